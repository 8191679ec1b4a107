// LRC text: parsing and rendering.
#include "tags/lrctext.h"

#include "support/strutil.h"

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

int Two(const std::string& S, std::size_t I) { return (S[I] - '0') * 10 + (S[I + 1] - '0'); }

// Holds something other than blanks and control characters.
bool HasText(std::string_view S) {
  for (char C : S)
    if (static_cast<unsigned char>(C) > 32) return true;
  return false;
}

// Rounds the "[mm:ss" at I, whose fraction starts with the digit F, to the
// nearest second in place; seconds beyond 59 and "[99:59" stay.
void Round(std::string& L, std::size_t I, char F) {
  if (F < '5') return;
  int Minutes = Two(L, I + 1), Seconds = Two(L, I + 4);
  if (Seconds > 59) return;
  if (++Seconds == 60) {
    if (Minutes == 99) return;
    ++Minutes;
    Seconds = 0;
  }
  L[I + 1] = static_cast<char>('0' + Minutes / 10);
  L[I + 2] = static_cast<char>('0' + Minutes % 10);
  L[I + 4] = static_cast<char>('0' + Seconds / 10);
  L[I + 5] = static_cast<char>('0' + Seconds % 10);
}

// Turns every leading "[mm:ss.f]" stamp (1 to 3 fraction digits) into "[mm:ss]".
void FixLeadingFractions(std::string& L, TStampFraction Fraction) {
  std::size_t I = 0;
  for (;;) {
    if (IsStampAt(L, I + 1)) {
      I += 7;
      continue;
    }
    if (L.size() >= I + 9 && L[I] == '[' && IsDigit(L[I + 1]) && IsDigit(L[I + 2]) && L[I + 3] == ':' &&
        IsDigit(L[I + 4]) && IsDigit(L[I + 5]) && L[I + 6] == '.') {
      std::size_t K = I + 7;
      while (K < L.size() && K < I + 10 && IsDigit(L[K])) ++K;
      if (K > I + 7 && K < L.size() && L[K] == ']') {
        if (Fraction == TStampFraction::Round) Round(L, I, L[I + 7]);
        L.erase(I + 6, K - (I + 6));  // leaves "[mm:ss]"
        I += 7;
        continue;
      }
    }
    break;
  }
}

}  // namespace

TStrings SplitTextLines(std::string_view Text) {
  TStrings Lines;
  std::size_t P = 0;
  while (P < Text.size()) {
    const std::size_t End = Text.find_first_of("\r\n", P);
    if (End == std::string_view::npos) {
      Lines.emplace_back(Text.substr(P));
      break;
    }
    Lines.emplace_back(Text.substr(P, End - P));
    P = End + 1;
    if (Text[End] == '\r' && P < Text.size() && Text[P] == '\n') ++P;
  }
  return Lines;
}

TLRCText ParseLRC(std::string_view Text, const TLRCParseOptions& Options) {
  TLRCText R;
  for (std::string& L : SplitTextLines(Text)) {
    if (L.empty()) continue;
    if (L[0] != '[') {
      R.Info.push_back(std::move(L));
      continue;
    }
    FixLeadingFractions(L, Options.Fraction);
    if (IsStampAt(L, 1)) {
      R.Lyrics.push_back(std::move(L));
      continue;
    }
    const std::size_t P = L.find(']');
    if (P == std::string::npos) continue;
    const std::string Tag = UpperStr(std::string_view(L).substr(0, 4));
    const std::string_view Value = P > 4 ? std::string_view(L).substr(4, P - 4) : std::string_view();
    std::string* Name = Tag == "[AR:" ? &R.Artist : Tag == "[TI:" ? &R.Title : nullptr;
    if (Name && !HasText(*Name)) Name->assign(Value);
  }
  if (!HasText(R.Artist)) R.Artist.clear();
  if (!HasText(R.Title)) R.Title.clear();
  return R;
}

std::string RenderLRC(const TLRCText& Text) {
  std::string Out;
  auto Put = [&Out](std::string_view Line) {
    Out += Line;
    Out += "\r\n";
  };
  if (!Text.Artist.empty()) Put("[ar:" + Text.Artist + "]");
  if (!Text.Title.empty()) Put("[ti:" + Text.Title + "]");
  for (const auto& Line : Text.Info) {
    const std::size_t I = Line.find_first_not_of('[');
    Put(I == std::string::npos ? std::string_view() : std::string_view(Line).substr(I));
  }
  for (std::string Line : Text.Lyrics) {
    // 1-based positions, as the stamp test counts.
    std::size_t I = 1;
    while (I < Line.size() && IsStampAt(Line, I)) I += 7;
    std::size_t J = I + 1;
    while (J < Line.size()) {
      if (IsStampAt(Line, J)) {
        std::string Stamp = Line.substr(J - 1, 7);
        Line.erase(J - 1, 7);
        Line.insert(I - 1, Stamp);
        J += 7;
      } else {
        ++J;
      }
    }
    Line = TrimStr(std::string_view(Line).substr(0, kShortStrCap));
    if (Line.empty()) continue;
    if (!IsStampAt(Line, 1)) Line = "[00:00]" + Line;
    Put(Line);
  }
  return Out;
}
