// LRC text: parsing and rendering.
#include "tags/lrctext.h"

#include "support/strutil.h"
#include "tags/stamptime.h"

#include <algorithm>
#include <cstdint>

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
  // Only the first fraction digit decides, so "[00:04.49" stays at 4 seconds. "[00:59.5" becomes
  // 60 seconds, which carries over to "[01:00".
  if (F < '5') return;
  int Minutes = Two(L, I + 1), Seconds = Two(L, I + 4);
  // A seconds field such as "75" is not a real time, so it is left as it is rather than carried.
  if (Seconds > 59) return;
  if (++Seconds == 60) {
    // One hundred minutes would not fit the two-digit field, so "[99:59" keeps its value and the
    // fraction is simply cut.
    if (Minutes == 99) return;
    ++Minutes;
    Seconds = 0;
  }
  L[I + 1] = static_cast<char>('0' + Minutes / 10);
  L[I + 2] = static_cast<char>('0' + Minutes % 10);
  L[I + 4] = static_cast<char>('0' + Seconds / 10);
  L[I + 5] = static_cast<char>('0' + Seconds % 10);
}

// The leading stamp at I of L, "[mm:ss]" or "[mm:ss.f]" (1 to 3 fraction
// digits): its length (0: none) and its time in milliseconds.
std::size_t LeadingStampAt(const std::string& L, std::size_t I, std::int64_t& Ms) {
  if (L.size() < I + 7 || L[I] != '[' || !IsDigit(L[I + 1]) || !IsDigit(L[I + 2]) || L[I + 3] != ':' ||
      !IsDigit(L[I + 4]) || !IsDigit(L[I + 5]))
    return 0;
  // Whole seconds first: "[01:05" gives (1 * 60 + 5) * 1000 = 65000.
  Ms = (Two(L, I + 1) * 60 + Two(L, I + 4)) * 1000;
  if (L[I + 6] == ']') return 7;
  if (L[I + 6] != '.') return 0;
  std::size_t K = I + 7;
  // Scale weights the fraction digits as tenths, hundredths and thousandths, so ".7" adds 700,
  // ".75" adds 750 and ".753" adds 753.
  std::int64_t Frac = 0, Scale = 100;
  while (K < L.size() && K < I + 10 && IsDigit(L[K])) {
    Frac += (L[K] - '0') * Scale;
    Scale /= 10;
    ++K;
  }
  // The stamp is refused when there are no fraction digits or no "]" after at most three of them.
  // A fourth digit fails here.
  if (K == I + 7 || K >= L.size() || L[K] != ']') return 0;
  Ms += Frac;
  return K + 1 - I;
}

// "[mm:ss]" for Ms less Offset: cut or rounded to the second, within 00:00 .. 99:59.
std::string MovedStamp(std::int64_t Ms, std::int64_t Offset, TStampFraction Fraction) {
  // This is 599900 / 100 = 5999 seconds, which is 99:59. Every result therefore has two-digit
  // minutes and is exactly 7 bytes long.
  constexpr std::int64_t kLast = MaxStampCentis(TStampPrecision::Seconds) / 100;
  // The offset is taken from the exact time and floored at zero. For example, 4700 ms with an
  // offset of 250 and Round gives (4450 + 500) / 1000 = 4, which is "[00:04]".
  Ms = std::max<std::int64_t>(Ms - Offset, 0);
  const std::int64_t Seconds = std::min((Fraction == TStampFraction::Round ? Ms + 500 : Ms) / 1000, kLast);
  return StampText(static_cast<std::int32_t>(Seconds * 100), TStampPrecision::Seconds);
}

// Turns every leading "[mm:ss.f]" stamp (1 to 3 fraction digits) into
// "[mm:ss]"; with an Offset, every leading stamp is moved from its exact time
// and the "[mm:ss]" stamps behind it too. Returns where the leading stamps end.
std::size_t FixStamps(std::string& L, TStampFraction Fraction, std::int64_t Offset) {
  std::size_t I = 0;
  for (;;) {
    std::int64_t Ms = 0;
    const std::size_t N = LeadingStampAt(L, I, Ms);
    if (N == 0) break;
    if (Offset != 0) {
      // The stamp is moved from its exact time, fraction included, so rounding happens only after
      // the shift.
      L.replace(I, N, MovedStamp(Ms, Offset, Fraction));
    } else if (N > 7) {
      if (Fraction == TStampFraction::Round) Round(L, I, L[I + 7]);
      // For "[00:04.70]", N is 10: the three bytes ".70" go and the "]" stays.
      L.erase(I + 6, N - 7);  // leaves "[mm:ss]"
    }
    I += 7;
  }
  // Stamps behind the words move only on a lyrics line with an offset.
  if (Offset == 0 || I == 0) return I;
  // IsStampAt counts positions from 1, hence J + 1.
  for (std::size_t J = I; J + 7 <= L.size(); ++J)
    if (IsStampAt(L, J + 1)) {
      L.replace(J, 7, MovedStamp((Two(L, J + 1) * 60 + Two(L, J + 4)) * 1000, Offset, Fraction));
      // This skip, together with the loop's ++J, passes the 7-byte stamp that was just written.
      J += 6;
    }
  return I;
}

// The word stamp "<m:ss>" .. "<mmm:ss.xxx>" at I: its length, 0 for none.
std::size_t WordStampAt(const std::string& L, std::size_t I) {
  if (I >= L.size() || L[I] != '<') return 0;
  std::size_t K = I + 1;
  while (K < L.size() && K < I + 4 && IsDigit(L[K])) ++K;
  // "K + 3 > L.size()" keeps the reads of the colon and the two second digits inside the line.
  if (K == I + 1 || K + 3 > L.size() || L[K] != ':' || !IsDigit(L[K + 1]) || !IsDigit(L[K + 2])) return 0;
  K += 3;
  if (K < L.size() && L[K] == '.') {
    const std::size_t F = ++K;
    while (K < L.size() && K < F + 3 && IsDigit(L[K])) ++K;
    // A dot with no digit after it is not a word stamp.
    if (K == F) return 0;
  }
  return K < L.size() && L[K] == '>' ? K + 1 - I : 0;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

}  // namespace

bool LrcOffsetOf(std::string_view L, std::int64_t& Ms) {
  // A line shorter than 8 bytes cannot match, so it is no offset.
  if (UpperStr(L.substr(0, 8)) != "[OFFSET:") return false;
  std::size_t I = 8;
  while (I < L.size() && L[I] == ' ') ++I;
  bool Minus = false;
  if (I < L.size() && (L[I] == '+' || L[I] == '-')) Minus = L[I++] == '-';
  std::int64_t V = 0;
  std::size_t Digits = 0;
  for (; I < L.size() && IsDigit(L[I]) && Digits < 9; ++I, ++Digits) V = V * 10 + (L[I] - '0');
  while (I < L.size() && L[I] == ' ') ++I;
  if (Digits == 0 || I >= L.size() || L[I] != ']') return false;
  Ms = Minus ? -V : V;
  return true;
}

TStrings SplitTextLines(std::string_view Text) {
  TStrings Lines;
  std::size_t P = 0;
  while (P < Text.size()) {
    // A CR directly followed by LF counts as one line end. A final line end adds no empty line,
    // because the loop stops once P reaches the end of the text.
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

std::size_t RemoveWordStamps(std::string& L, std::size_t From) {
  std::size_t Count = 0;
  // Searching again from P is correct because an erase shifts the text behind it back to P.
  for (std::size_t P = L.find('<', From); P != std::string::npos; P = L.find('<', P)) {
    const std::size_t N = WordStampAt(L, P);
    if (N == 0) {
      ++P;
      continue;
    }
    // B and E widen over the blanks on each side of the stamp. B never goes in front of From.
    std::size_t B = P, E = P + N;
    while (B > From && IsBlank(L[B - 1])) --B;
    while (E < L.size() && IsBlank(L[E])) ++E;
    // At the line's end the stamp goes together with the blanks on both sides: "a <00:01> "
    // becomes "a".
    if (E == L.size()) {
      L.erase(B, E - B);
      P = B;
    } else {
      // After a blank, or at From, the stamp goes with the blanks behind it: "a <00:01> b" becomes
      // "a b". Otherwise only the stamp goes: "a<00:01> b" becomes "a b".
      L.erase(P, (B < P || P == From ? E : P + N) - P);
    }
    ++Count;
  }
  return Count;
}

TLRCText ParseLRC(std::string_view Text, const TLRCParseOptions& Options) {
  TLRCText R;
  TStrings Lines = SplitTextLines(Text);
  std::int64_t Offset = 0;
  // The offset is found before any line is handled, so it also moves the lines above it. The
  // offset line itself is later skipped as another tag.
  for (const std::string& L : Lines)
    if (LrcOffsetOf(L, Offset)) break;
  for (std::string& L : Lines) {
    if (L.empty()) continue;
    if (L[0] != '[') {
      R.Info.push_back(std::move(L));
      continue;
    }
    const std::size_t Lead = FixStamps(L, Options.Fraction, Offset);
    if (Lead > 0) {
      // Word stamps are removed only behind the leading stamps.
      R.WordStamps += RemoveWordStamps(L, Lead);
      R.Lyrics.push_back(std::move(L));
      continue;
    }
    const std::size_t P = L.find(']');
    if (P == std::string::npos) continue;
    const std::string Tag = UpperStr(std::string_view(L).substr(0, 4));
    const std::string_view Value = P > 4 ? std::string_view(L).substr(4, P - 4) : std::string_view();
    std::string* Name = Tag == "[AR:" ? &R.Artist : Tag == "[TI:" ? &R.Title : nullptr;
    // A tag whose value holds only blanks or control characters can still be replaced by a later
    // one of the same name.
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
    // Every leading "[" is dropped, so a line like "[[x" is written as "x".
    const std::size_t I = Line.find_first_not_of('[');
    Put(I == std::string::npos ? std::string_view() : std::string_view(Line).substr(I));
  }
  for (std::string Line : Text.Lyrics) {
    // 1-based positions, as the stamp test counts.
    std::size_t I = 1;
    while (I < Line.size() && IsStampAt(Line, I)) I += 7;
    // Position I, the first one after the leading stamps, holds no stamp, so the search starts one
    // position after it.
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
    // Without a leading stamp the line would read back as an information line, so it gets
    // "[00:00]".
    if (!IsStampAt(Line, 1)) Line = "[00:00]" + Line;
    Put(Line);
  }
  return Out;
}
