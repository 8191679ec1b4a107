#include "editor/stamptext.h"

#include "tags/stamptime.h"

#include <algorithm>
#include <string_view>

namespace {

bool IsBreak(QChar C) { return C == QLatin1Char('\r') || C == QLatin1Char('\n'); }

}  // namespace

bool LooksLikeStamp(const QString& Text, int P) {
  if (P < 0 || P >= Text.size() || Text[P] != QLatin1Char('[')) return false;
  const int Last = std::min<int>(P + 6, int(Text.size()) - 1);
  for (int I = P + 1; I <= Last; ++I)
    if (Text[I] == QLatin1Char(']')) return true;
  return false;
}

int StampInsertPos(const QString& Text, int Caret) {
  const int Len = int(Text.size());
  int P = std::clamp(Caret, 0, Len);
  while (P > 0 && !IsBreak(Text[P - 1])) --P;
  // The groups at the line start, whatever they hold. A group left open
  // ends with its line: the stamp never goes to another line.
  while (P < Len && Text[P] == QLatin1Char('[')) {
    while (P < Len && Text[P] != QLatin1Char(']') && !IsBreak(Text[P])) ++P;
    if (P < Len && Text[P] == QLatin1Char(']'))
      ++P;
    else
      break;
  }
  return P;
}

int NextStampLine(const QString& Text, int P) {
  const int Len = int(Text.size());
  P = std::clamp(P, 0, Len);
  while (P < Len && !IsBreak(Text[P])) ++P;
  while (P < Len && IsBreak(Text[P])) ++P;
  if (P >= Len) P = std::max(0, Len - 1);
  return P;
}

TStampDeletion StampToDelete(const QString& Text, int Caret, bool Hundredths) {
  TStampDeletion D;
  const std::u16string_view S(QStringView(Text).utf16(), std::size_t(Text.size()));
  auto Take = [&](int P) {
    if (Hundredths && P < Text.size() &&
        StampAt(S, std::size_t(P), TStampPrecision::Hundredths).Precision == TStampPrecision::Hundredths) {
      D.Stamp = P;
      D.Length = 10;
    } else if (LooksLikeStamp(Text, P)) {
      D.Stamp = P;
    }
  };
  int P = std::clamp(Caret, 0, int(Text.size()));
  // The caret's position and each earlier one of its line, nearest first.
  while (P > 0) {
    if (D.Stamp < 0) Take(P);
    if (IsBreak(Text[P - 1])) break;
    --P;
  }
  D.Caret = P;
  // The loop never tries position 0; a stamp there counts when the caret is
  // on the first line (never one of the line before the caret's).
  if (D.Stamp < 0 && P == 0) Take(0);
  return D;
}

QString WithoutStamps(QString Text, bool& Changed) {
  Changed = false;
  int I = 0;
  while (Text.size() - I >= kStampLength) {
    if (LooksLikeStamp(Text, I)) {
      Text.remove(I, kStampLength);
      Changed = true;
    } else {
      ++I;
    }
  }
  return Text;
}
