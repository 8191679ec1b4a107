// Fuzzes the LRC text functions: splitting, parsing and rendering, without files.
//
// The input is one LRC (or plain) text. Its lines, and its parse with each
// rule for fractions, raw and decoded as the editor and the tool decode it,
// are compared with plain models of the rules (line ends, line kinds, leading
// stamps with fractions cut or rounded, "[offset:]" moving every stamp,
// word stamps removed, artist and title tags). Every parse is
// rendered and parsed again, compared with a model of the rendering (stamps
// moved to the front, trimmed, cut, "[00:00]" added); the input's lines are
// also rendered directly as lyrics and information and compared byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzzfiles.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/lrctext.h"

namespace {

// ---- Models.

// Lines end at CR, LF or CR LF (LF CR is two ends); a last line is kept only
// when it is not empty.
TStrings SplitModel(const std::string& Text) {
  TStrings Lines;
  std::string Cur;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (C == '\r' || C == '\n') {
      Lines.push_back(Cur);
      Cur.clear();
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    } else {
      Cur += C;
    }
  }
  if (!Cur.empty()) Lines.push_back(Cur);
  return Lines;
}

bool Digit(char C) { return C >= '0' && C <= '9'; }

bool StampAt(const std::string& S, std::size_t I) {  // 0-based
  return I + 7 <= S.size() && S[I] == '[' && Digit(S[I + 1]) && Digit(S[I + 2]) && S[I + 3] == ':' && Digit(S[I + 4]) &&
         Digit(S[I + 5]) && S[I + 6] == ']';
}

// "[mm:ss.f]" with 1 to 3 fraction digits at I: its length, else 0.
std::size_t FractionStampAt(const std::string& S, std::size_t I) {
  if (I + 7 > S.size() || S[I] != '[' || !Digit(S[I + 1]) || !Digit(S[I + 2]) || S[I + 3] != ':' || !Digit(S[I + 4]) ||
      !Digit(S[I + 5]) || S[I + 6] != '.')
    return 0;
  std::size_t N = 0;
  while (N < 3 && I + 7 + N < S.size() && Digit(S[I + 7 + N])) ++N;
  if (N == 0 || I + 7 + N >= S.size() || S[I + 7 + N] != ']') return 0;
  return 8 + N;
}

// The whole stamp a fraction stamp at I becomes.
std::string WholeStampModel(const std::string& S, std::size_t I, bool Round) {
  const int Minutes = (S[I + 1] - '0') * 10 + (S[I + 2] - '0');
  const int Seconds = (S[I + 4] - '0') * 10 + (S[I + 5] - '0');
  if (!Round || S[I + 7] < '5' || Seconds > 59 || (Minutes == 99 && Seconds == 59)) return S.substr(I, 6) + "]";
  const int Total = Minutes * 60 + Seconds + 1;
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "[%02d:%02d]", Total / 60, Total % 60);
  return Buf;
}

std::string FractionsModel(std::string L, bool Round) {
  std::size_t I = 0;
  for (;;) {
    if (StampAt(L, I)) {
      I += 7;
    } else if (std::size_t N = FractionStampAt(L, I)) {
      L = L.substr(0, I) + WholeStampModel(L, I, Round) + L.substr(I + N);
      I += 7;
    } else {
      return L;
    }
  }
}

// The milliseconds of the stamp at I (whole or with a fraction).
long long StampMs(const std::string& S, std::size_t I, std::size_t Len) {
  long long Ms = (((S[I + 1] - '0') * 10 + (S[I + 2] - '0')) * 60 + (S[I + 4] - '0') * 10 + (S[I + 5] - '0')) * 1000LL;
  long long Scale = 100;
  for (std::size_t K = I + 7; K + 1 < I + Len; ++K, Scale /= 10) Ms += (S[K] - '0') * Scale;
  return Ms;
}

std::string MovedModel(long long Ms, long long Offset, bool Round) {
  long long T = Ms - Offset;
  if (T < 0) T = 0;
  long long Sec = (Round ? T + 500 : T) / 1000;
  if (Sec > 99 * 60 + 59) Sec = 99 * 60 + 59;
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "[%02d:%02d]", int(Sec / 60), int(Sec % 60));
  return Buf;
}

// With an offset: every leading stamp from its exact time, then every whole
// stamp behind them. Sets Lead to the end of the leading stamps.
std::string OffsetModel(std::string L, long long Offset, bool Round, std::size_t& Lead) {
  Lead = 0;
  for (;;) {
    std::size_t N = StampAt(L, Lead) ? 7 : FractionStampAt(L, Lead);
    if (N == 0) break;
    L = L.substr(0, Lead) + MovedModel(StampMs(L, Lead, N), Offset, Round) + L.substr(Lead + N);
    Lead += 7;
  }
  if (Lead == 0) return L;
  std::string Out = L.substr(0, Lead);
  for (std::size_t J = Lead; J < L.size();) {
    if (StampAt(L, J)) {
      Out += MovedModel(StampMs(L, J, 7), Offset, Round);
      J += 7;
    } else {
      Out += L[J++];
    }
  }
  return Out;
}

// "[offset:" in any case, blanks, a sign, 1 to 9 digits, blanks, "]".
bool OffsetTagModel(const std::string& L, long long& Ms) {
  if (L.size() < 8) return false;
  std::string Head = L.substr(0, 8);
  for (char& C : Head)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  if (Head != "[offset:") return false;
  std::size_t I = 8;
  while (I < L.size() && L[I] == ' ') ++I;
  long long Sign = 1;
  if (I < L.size() && (L[I] == '-' || L[I] == '+')) Sign = L[I++] == '-' ? -1 : 1;
  const std::size_t First = I;
  long long V = 0;
  while (I < L.size() && I - First < 9 && Digit(L[I])) V = V * 10 + (L[I++] - '0');
  if (I == First) return false;
  while (I < L.size() && L[I] == ' ') ++I;
  if (I >= L.size() || L[I] != ']') return false;
  Ms = Sign * V;
  return true;
}

// "<" 1-3 digits ":" 2 digits ["." 1-3 digits] ">" at I: its length, else 0.
std::size_t WordStampModelAt(const std::string& S, std::size_t I) {
  if (S[I] != '<') return 0;
  std::size_t K = I + 1, D = 0;
  while (K < S.size() && D < 3 && Digit(S[K])) ++K, ++D;
  if (D == 0 || K + 2 >= S.size() || S[K] != ':' || !Digit(S[K + 1]) || !Digit(S[K + 2])) return 0;
  K += 3;
  if (K < S.size() && S[K] == '.') {
    std::size_t F = 0;
    ++K;
    while (K < S.size() && F < 3 && Digit(S[K])) ++K, ++F;
    if (F == 0) return 0;
  }
  return K < S.size() && S[K] == '>' ? K + 1 - I : 0;
}

bool Blank(char C) { return C == ' ' || C == '\t'; }

// Word stamps out of L from Lead on, with the blanks the rule takes.
std::string WordsModel(std::string L, std::size_t Lead, std::size_t& Count) {
  std::size_t P = Lead;
  while (P < L.size()) {
    std::size_t N = WordStampModelAt(L, P);
    if (N == 0) {
      ++P;
      continue;
    }
    ++Count;
    std::size_t Before = 0, After = 0;
    while (P - Before > Lead && Blank(L[P - Before - 1])) ++Before;
    while (P + N + After < L.size() && Blank(L[P + N + After])) ++After;
    if (P + N + After == L.size()) {
      L = L.substr(0, P - Before);
      break;
    }
    const bool TakeAfter = Before > 0 || P == Lead;
    L = L.substr(0, P) + L.substr(P + N + (TakeAfter ? After : 0));
  }
  return L;
}

bool HasText(const std::string& S) {
  for (char C : S)
    if (static_cast<unsigned char>(C) > 32) return true;
  return false;
}

// Where the leading stamps of a line end.
std::size_t LeadModel(const std::string& L) {
  std::size_t I = 0;
  while (StampAt(L, I)) I += 7;
  return I;
}

TLRCText ParseModel(const TStrings& Lines, bool Round) {
  TLRCText M;
  long long Offset = 0;
  for (const std::string& Raw : Lines)
    if (OffsetTagModel(Raw, Offset)) break;
  for (const std::string& Raw : Lines) {
    if (Raw.empty()) continue;
    if (Raw[0] != '[') {
      M.Info.push_back(Raw);
      continue;
    }
    std::size_t Lead = 0;
    std::string L = Offset != 0 ? OffsetModel(Raw, Offset, Round, Lead) : FractionsModel(Raw, Round);
    if (Offset == 0) Lead = LeadModel(L);
    if (Lead > 0) {
      M.Lyrics.push_back(WordsModel(L, Lead, M.WordStamps));
      continue;
    }
    std::size_t Close = L.find(']');
    if (Close == std::string::npos) continue;
    std::string Tag = L.substr(0, 4);
    for (char& C : Tag)
      if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    std::string Value = Close > 4 ? L.substr(4, Close - 4) : std::string();
    if (!HasText(Value)) continue;
    if (Tag == "[AR:" && M.Artist.empty())
      M.Artist = Value;
    else if (Tag == "[TI:" && M.Title.empty())
      M.Title = Value;
  }
  return M;
}

// One lyrics line as the rendering writes it; empty when it is left out.
std::string RenderLineModel(std::string L) {
  std::size_t Lead = 0;  // end of the leading stamps
  while (Lead + 1 < L.size() && StampAt(L, Lead)) Lead += 7;
  // Later stamps move to the end of the leading ones, each in front of those
  // moved before it; the scan goes on behind the moved stamp.
  for (std::size_t J = Lead + 1; J + 1 < L.size();) {
    if (StampAt(L, J)) {
      std::string Stamp = L.substr(J, 7);
      L.erase(J, 7);
      L.insert(Lead, Stamp);
      J += 7;
    } else {
      ++J;
    }
  }
  L = TrimStr(L.substr(0, 255));
  if (!L.empty() && !StampAt(L, 0)) L = "[00:00]" + L;
  return L;
}

std::string RenderModel(const TLRCText& In) {
  std::string Out;
  if (!In.Artist.empty()) Out += "[ar:" + In.Artist + "]\r\n";
  if (!In.Title.empty()) Out += "[ti:" + In.Title + "]\r\n";
  for (const std::string& L : In.Info) {
    std::size_t I = L.find_first_not_of('[');
    Out += (I == std::string::npos ? std::string() : L.substr(I)) + "\r\n";
  }
  for (const std::string& L : In.Lyrics) {
    std::string R = RenderLineModel(L);
    if (!R.empty()) Out += R + "\r\n";
  }
  return Out;
}

// ---- Checks.

void CheckSame(const TLRCText& Got, const TLRCText& Want) {
  FUZZ_CHECK(Got.Lyrics == Want.Lyrics);
  FUZZ_CHECK(Got.Info == Want.Info);
  FUZZ_CHECK(Got.Artist == Want.Artist);
  FUZZ_CHECK(Got.Title == Want.Title);
  FUZZ_CHECK(Got.WordStamps == Want.WordStamps);
}

// Renders a parse and parses the rendering, compared with the models.
void RenderRoundTrip(const TLRCText& In) {
  const std::string Text = RenderLRC(In);
  FUZZ_CHECK(Text == RenderModel(In));
  const TLRCText Back = ParseLRC(Text);

  TLRCText Want;
  for (const std::string& L : In.Info) {
    std::size_t I = L.find_first_not_of('[');
    if (I != std::string::npos) Want.Info.push_back(L.substr(I));
  }
  for (const std::string& L : In.Lyrics) {
    std::string E = RenderLineModel(L);
    if (E.empty()) continue;
    // Moving the stamps may join the parts of a word stamp.
    const std::string F = FractionsModel(E, false);
    Want.Lyrics.push_back(WordsModel(F, LeadModel(F), Want.WordStamps));
  }
  FUZZ_CHECK(Back.Lyrics == Want.Lyrics);
  FUZZ_CHECK(Back.Info == Want.Info);
  FUZZ_CHECK(Back.WordStamps == Want.WordStamps);
  // "[ar:" + artist + "]" reads back whole unless the artist holds a "]" or a line end.
  auto Whole = [](const std::string& S) { return S.find_first_of("]\r\n") == std::string::npos; };
  if (Whole(In.Artist)) FUZZ_CHECK(Back.Artist == In.Artist);
  if (Whole(In.Title)) FUZZ_CHECK(Back.Title == In.Title);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const TStrings Raw = SplitModel(Text);
  FUZZ_CHECK(SplitTextLines(Text) == Raw);

  // Decoded as a whole, the text has the lines the line-by-line rule gives.
  SetAnsiCodePage(1252);
  std::string Decoded = Text;
  const std::size_t Lost = DecodeText(Decoded);
  TStrings DecodedLines = Raw;
  FUZZ_CHECK(DecodeTextLines(DecodedLines) == Lost);
  TStrings Want = DecodedLines;
  if (Want == TStrings{""} && Decoded.empty()) Want.clear();  // the byte-order mark alone
  FUZZ_CHECK(SplitTextLines(Decoded) == Want);

  for (bool Decode : {false, true}) {
    const std::string& In = Decode ? Decoded : Text;
    const TStrings& Lines = Decode ? DecodedLines : Raw;
    for (TStampFraction Fraction : {TStampFraction::Cut, TStampFraction::Round}) {
      TLRCParseOptions Options;
      Options.Fraction = Fraction;
      const TLRCText Got = ParseLRC(In, Options);
      CheckSame(Got, ParseModel(Lines, Fraction == TStampFraction::Round));
      RenderRoundTrip(Got);
    }
  }

  // The lines as they are, rendered as lyrics and as information.
  TLRCText Direct;
  Direct.Lyrics = Raw;
  Direct.Info = Raw;
  if (!Raw.empty()) Direct.Artist = Raw.front();
  FUZZ_CHECK(RenderLRC(Direct) == RenderModel(Direct));
  return 0;
}
