#include "editor/stampindex.h"

#include <algorithm>

void TStampIndex::Build(QStringView Text, TStampPrecision Finest) {
  FEntries.clear();
  const std::u16string_view S(Text.utf16(), std::size_t(Text.size()));
  int Line = 0;
  for (std::size_t P = 0; P < S.size(); ++P) {
    const char16_t C = S[P];
    if (C == u'\n' || C == u'\x2029' || (C == u'\r' && (P + 1 == S.size() || S[P + 1] != u'\n'))) {
      ++Line;
    } else if (C == u'[') {
      const TStampTime T = StampAt(S, P, Finest);
      if (T.Length) {
        FEntries.emplace_back(T.Centis, Line);
        P += T.Length - 1;
      }
    }
  }
  // Several stamps on one line, and lines out of time order, are all found.
  std::sort(FEntries.begin(), FEntries.end());
}

int TStampIndex::LineAt(std::int32_t Centis) const {
  // The last entry at or before Centis; then the first entry of that time.
  auto It = std::upper_bound(FEntries.begin(), FEntries.end(), std::pair(Centis, INT32_MAX));
  if (It == FEntries.begin()) return -1;
  const std::int32_t Time = std::prev(It)->first;
  return std::lower_bound(FEntries.begin(), It, std::pair(Time, INT32_MIN))->second;
}
