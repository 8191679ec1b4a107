// LRCLIB's lyrics to page lines and back.
#include "lyricsclient/lrclibtext.h"

#include "tags/lrctext.h"

#include <algorithm>
#include <cstdint>

namespace lyrics::lrclib {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Control characters as blanks (a zero byte would end the tag's field, a TAB
// or CR would split a line), trailing blanks dropped.
std::string Clean(std::string_view S) {
  // Control bytes and DEL become blanks, and the trailing blanks are then cut, so "Boats\t\r"
  // gives "Boats". Bytes from 0x80 up are left alone because of the unsigned cast, so UTF-8 text
  // passes through unchanged.
  std::string R(S);
  for (char& C : R)
    if (static_cast<unsigned char>(C) < ' ' || C == 0x7F) C = ' ';
  while (!R.empty() && R.back() == ' ') R.pop_back();
  return R;
}

// An empty string counts as blank. Bytes from 0x80 up count as text, so a line of UTF-8 letters is
// never blank.
bool Blank(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) <= ' '; });
}

// An LRC stamp at S[P]: "[m:ss]", "[mm:ss.x]" ... (1 to 3 minute digits, 0 to
// 3 fraction digits); its time in milliseconds and its length.
bool LrcStampAt(std::string_view S, std::size_t P, std::int64_t& Ms, std::size_t& Len) {
  if (P >= S.size() || S[P] != '[') return false;
  std::size_t I = P + 1;
  std::int64_t Min = 0;
  const std::size_t MinStart = I;
  while (I < S.size() && IsDigit(S[I]) && I - MinStart < 3) Min = Min * 10 + (S[I++] - '0');
  // The I + 3 bound keeps the reads at I + 1 and I + 2 inside S. Seconds are not checked against
  // 60, so "[00:75]" reads as 75000 ms.
  if (I == MinStart || I + 3 > S.size() || S[I] != ':' || !IsDigit(S[I + 1]) || !IsDigit(S[I + 2])) return false;
  const std::int64_t Sec = (S[I + 1] - '0') * 10 + (S[I + 2] - '0');
  I += 3;
  std::int64_t Frac = 0;
  if (I < S.size() && S[I] == '.') {
    ++I;
    const std::size_t FracStart = I;
    while (I < S.size() && IsDigit(S[I]) && I - FracStart < 3) Frac = Frac * 10 + (S[I++] - '0');
    // A dot with no digit after it, as in "[00:01.]", is not a stamp.
    if (I == FracStart) return false;
    for (std::size_t D = I - FracStart; D < 3; ++D) Frac *= 10;  // to milliseconds
  }
  // A fourth fraction digit stops the loop on a digit and fails this test, so "[00:01.1234]" is
  // refused.
  if (I >= S.size() || S[I] != ']') return false;
  Ms = (Min * 60 + Sec) * 1000 + Frac;
  // Len runs from '[' through ']', so the caller can step straight to a following stamp.
  Len = I + 1 - P;
  return true;
}

// "[mm:ss]" of a time in whole seconds; at most "[99:59]".
std::string PageStamp(std::int64_t Seconds) {
  // Negative times become "[00:00]" and anything past 5999 s becomes "[99:59]". For example 125
  // gives M 2 and S 5, so the result is "[02:05]".
  Seconds = std::clamp<std::int64_t>(Seconds, 0, 99 * 60 + 59);
  const int M = static_cast<int>(Seconds / 60), S = static_cast<int>(Seconds % 60);
  std::string R = "[00:00]";
  R[1] = static_cast<char>('0' + M / 10);
  R[2] = static_cast<char>('0' + M % 10);
  R[4] = static_cast<char>('0' + S / 10);
  R[5] = static_cast<char>('0' + S % 10);
  return R;
}

// The page's stamp "[mm:ss]" at S[P] (exactly that form).
bool PageStampAt(std::string_view S, std::size_t P, int& Seconds) {
  // The size test guards every index read below. Only the exact seven-character form matches, so
  // "[01:02.50]" fails at P + 6.
  if (P + 7 > S.size() || S[P] != '[' || S[P + 3] != ':' || S[P + 6] != ']') return false;
  for (std::size_t I : {P + 1, P + 2, P + 4, P + 5})
    if (!IsDigit(S[I])) return false;
  Seconds = ((S[P + 1] - '0') * 10 + (S[P + 2] - '0')) * 60 + (S[P + 4] - '0') * 10 + (S[P + 5] - '0');
  return true;
}

// "[xx:...]" with letters before the colon: an LRC tag such as "[ar:...]".
bool IsTagLine(std::string_view L, std::string_view Name = {}) {
  // Time stamps fail here because digits are not letters. A Name match compares L[I + 1] | 0x20
  // against Name, so "[OFFSET:...]" matches a lower-case Name.
  if (L.empty() || L[0] != '[' || L.find(']') == std::string_view::npos) return false;
  const std::size_t Colon = L.find(':');
  if (Colon == std::string_view::npos || Colon < 2) return false;
  for (std::size_t I = 1; I < Colon; ++I) {
    const char C = L[I];
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '#')) return false;
  }
  if (Name.empty()) return true;
  if (Colon - 1 != Name.size()) return false;
  for (std::size_t I = 0; I < Name.size(); ++I)
    if ((L[I + 1] | 0x20) != Name[I]) return false;
  return true;
}

}  // namespace

// CR LF ends one line, not two, so "a\r\n\r\nb" gives "a", "" and "b". "a\n" gives only "a", and
// an empty text gives no lines.
TLines SplitLines(std::string_view Text) {
  TLines Lines;
  std::size_t Start = 0;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\r' && Text[I] != '\n') continue;
    Lines.emplace_back(Text.substr(Start, I - Start));
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    Start = I + 1;
  }
  if (Start < Text.size()) Lines.emplace_back(Text.substr(Start));
  return Lines;
}

TLines SyncedToLines(std::string_view Synced) {
  const TLines In = SplitLines(Synced);
  // The first line that LrcOffsetOf accepts sets Offset; without one it stays 0.
  std::int64_t Offset = 0;
  for (const std::string& L : In)
    if (LrcOffsetOf(L, Offset)) break;
  TLines Out;
  // Only pushed lines change this flag; skipped blank and tag lines leave it as it was.
  bool LastStampOnly = false;
  for (const std::string& L : In) {
    std::string Stamps;
    std::size_t P = 0, Len = 0;
    std::int64_t Ms = 0;
    // Every leading stamp is kept. For example "[00:04.70]" with Offset 300 gives (4400 + 500) /
    // 1000 = 4, so the stamp is "[00:04]". A time that the offset would make negative becomes 0.
    while (LrcStampAt(L, P, Ms, Len)) {
      // A positive offset shows the lines that much sooner; .500 s and more rounds up.
      Stamps += PageStamp((std::max<std::int64_t>(Ms - Offset, 0) + 500) / 1000);
      P += Len;
    }
    if (Stamps.empty()) {
      // A tag such as "[ar:x]" reaches this test because LrcStampAt needs digits.
      if (Blank(L) || IsTagLine(L)) continue;
      Out.push_back(Clean(L));
      LastStampOnly = false;
      continue;
    }
    // The service's blank after the stamps (kept before a "[", which would
    // read as one more stamp).
    if (P < L.size() && L[P] == ' ' && (P + 1 == L.size() || L[P + 1] != '[')) ++P;
    // Word stamps ("<00:04.90>") have no place in a page line.
    std::string Rest = L.substr(P);
    RemoveWordStamps(Rest);
    const std::string Text = Clean(Rest);
    // A line that is only stamps stays, as for example "[00:05]".
    LastStampOnly = Text.empty();
    Out.push_back(Stamps + Text);
  }
  // Only the last output line is dropped. A stamp-only line followed only by blank or tag lines is
  // still the last one and goes.
  if (LastStampOnly) Out.pop_back();
  return Out;
}

// Empty lines inside the text stay. Lines made only of blanks become empty through Clean and are
// trimmed when they are at either end.
TLines PlainToLines(std::string_view Plain) {
  TLines Out;
  for (const std::string& L : SplitLines(Plain)) Out.push_back(Clean(L));
  while (!Out.empty() && Out.back().empty()) Out.pop_back();
  const auto First = std::find_if(Out.begin(), Out.end(), [](const std::string& L) { return !L.empty(); });
  Out.erase(Out.begin(), First);
  return Out;
}

// Bytes of the form 10xxxxxx are UTF-8 continuation bytes and are not counted. Each line adds 2
// for CR LF, the last included, so {"Hé"} counts 1 + 1 + 2 = 4.
std::size_t PageLength(const TLines& Lines) {
  std::size_t N = 0;
  for (const std::string& L : Lines) {
    for (char C : L)
      if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) ++N;
    N += 2;
  }
  return N;
}

TPublishTexts PublishTexts(const TLines& Lines) {
  struct TStamped {
    int Seconds;
    std::size_t Order;
    std::string Text;
  };
  TPublishTexts R;
  std::vector<std::string> Plain;
  std::vector<TStamped> Synced;
  for (const std::string& L : Lines) {
    std::string Text;
    std::vector<int> Stamps;
    // A page stamp is taken out wherever it stands in the line, not only at its start; every other
    // byte goes to Text.
    for (std::size_t P = 0; P < L.size();) {
      int Seconds = 0;
      if (PageStampAt(L, P, Seconds)) {
        Stamps.push_back(Seconds);
        P += 7;
      } else {
        Text += L[P++];
      }
    }
    std::string_view T = Text;
    while (!T.empty() && static_cast<unsigned char>(T.front()) <= ' ') T.remove_prefix(1);
    const std::string Line = Clean(T);
    Plain.push_back(Line);
    // Each stamp gives its own synced line with the same text, so "[00:01][00:30]La" yields two
    // lines.
    for (int S : Stamps) Synced.push_back({S, Synced.size(), Line});
  }
  while (!Plain.empty() && Plain.back().empty()) Plain.pop_back();
  const auto First = std::find_if(Plain.begin(), Plain.end(), [](const std::string& L) { return !L.empty(); });
  Plain.erase(Plain.begin(), First);
  for (std::size_t I = 0; I < Plain.size(); ++I) R.Plain += (I ? "\n" : "") + Plain[I];

  // A stable sort keeps lines with equal seconds in page order.
  std::stable_sort(Synced.begin(), Synced.end(),
                   [](const TStamped& A, const TStamped& B) { return A.Seconds < B.Seconds; });
  R.AnyStamp = !Synced.empty();
  for (std::size_t I = 0; I < Synced.size(); ++I) {
    std::string Stamp = PageStamp(Synced[I].Seconds);
    // ".00" inserted at index 6 turns "[02:05]" into "[02:05.00]". A stamp-only line ends in a
    // single blank.
    Stamp.insert(6, ".00");
    R.Synced += (I ? "\n" : "") + Stamp + " " + Synced[I].Text;
  }
  return R;
}

}  // namespace lyrics::lrclib
