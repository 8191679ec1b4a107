/*
 * Reorders one right-to-left line into visual order. Both VisualReverse overloads wrap each
 * character in a Unit keyed by its code-page byte, pass the vector through the shared ReverseUnits
 * step, and rebuild the text from the kept characters. The byte overload keys each byte by itself;
 * the char32_t overload keys through KeyOf. RunStarters and RunStoppers, built once before use,
 * decide where a left-to-right run begins and ends.
 */
#include "support/rtltext.h"

#include "support/codepage.h"

#include <algorithm>
#include <bitset>
#include <vector>

namespace {

constexpr std::size_t kMaxLine = 255;        // short string capacity
constexpr unsigned char kUnmappedKey = 128;  // class of characters the code page cannot hold

std::bitset<256> MakeStarters() {
  std::bitset<256> B;
  for (int C = '0'; C <= '9'; ++C) B.set(static_cast<std::size_t>(C));
  for (int C = 'A'; C <= 'Z'; ++C) B.set(static_cast<std::size_t>(C));
  for (int C = 'a'; C <= 'z'; ++C) B.set(static_cast<std::size_t>(C));
  return B;
}

std::bitset<256> MakeStoppers() {
  std::bitset<256> B;
  for (char C : std::string_view("()<>[]{}")) B.set(static_cast<unsigned char>(C));
  // This range includes kUnmappedKey, so a character the code page cannot hold ends a run.
  for (int C = 128; C <= 250; ++C) B.set(static_cast<std::size_t>(C));
  return B;
}

const std::bitset<256> RunStarters = MakeStarters();
const std::bitset<256> RunStoppers = MakeStoppers();

// One character: its code-page byte (the class) and the character kept.
struct Unit {
  unsigned char Key;
  char32_t Ch;
};

void ReverseUnits(std::vector<Unit>& U) {
  std::reverse(U.begin(), U.end());
  const std::size_t N = U.size();
  std::size_t I = 0;
  while (I < N) {
    const unsigned char C = U[I].Key;
    if (C == static_cast<unsigned char>(ColourEscape)) {
      // Back to lead character first, then its code byte.
      if (I > 0) std::swap(U[I - 1], U[I]);
      ++I;
    } else if (RunStarters.test(C)) {
      // J reaches the first stopper, and J is at least I + 1 because U[I] is a starter and not a
      // stopper.
      std::size_t J = I;
      while (J < N && !RunStoppers.test(U[J].Key)) ++J;
      std::size_t E = J - 1;
      while (!RunStarters.test(U[E].Key)) --E;  // stops at I at the latest
      if (E > I)
        std::reverse(U.begin() + static_cast<std::ptrdiff_t>(I), U.begin() + static_cast<std::ptrdiff_t>(E) + 1);
      I = E + 1;
    } else {
      if (C == '(')
        U[I] = Unit{')', U')'};
      else if (C == ')')
        U[I] = Unit{'(', U'('};
      ++I;
    }
  }
}

unsigned char KeyOf(char32_t Ch) {
  if (Ch < 0x80) return static_cast<unsigned char>(Ch);
  char Utf8[5] = {};
  std::size_t Len;
  if (Ch < 0x800) {
    Utf8[0] = static_cast<char>(0xC0 | (Ch >> 6));
    Utf8[1] = static_cast<char>(0x80 | (Ch & 0x3F));
    Len = 2;
  } else if (Ch < 0x10000) {
    Utf8[0] = static_cast<char>(0xE0 | (Ch >> 12));
    Utf8[1] = static_cast<char>(0x80 | ((Ch >> 6) & 0x3F));
    Utf8[2] = static_cast<char>(0x80 | (Ch & 0x3F));
    Len = 3;
  } else {
    Utf8[0] = static_cast<char>(0xF0 | (Ch >> 18));
    Utf8[1] = static_cast<char>(0x80 | ((Ch >> 12) & 0x3F));
    Utf8[2] = static_cast<char>(0x80 | ((Ch >> 6) & 0x3F));
    Utf8[3] = static_cast<char>(0x80 | (Ch & 0x3F));
    Len = 4;
  }
  std::size_t Lost = 0;
  const std::string B = Utf8ToAnsi(std::string_view(Utf8, Len), &Lost);
  // A character that needs several bytes, or loses data in conversion, gets the unmapped key.
  if (Lost != 0 || B.size() != 1) return kUnmappedKey;
  return static_cast<unsigned char>(B[0]);
}

}  // namespace

std::string VisualReverse(std::string_view S) {
  S = S.substr(0, std::min(S.size(), kMaxLine));
  std::vector<Unit> U;
  U.reserve(S.size());
  // The cast through unsigned char keeps codes above 127 intact when they are narrowed back to
  // char.
  for (char C : S) U.push_back(Unit{static_cast<unsigned char>(C), static_cast<unsigned char>(C)});
  ReverseUnits(U);
  std::string R;
  R.reserve(U.size());
  for (const Unit& X : U) R.push_back(static_cast<char>(X.Ch));
  return R;
}

std::u32string VisualReverse(std::u32string_view S) {
  S = S.substr(0, std::min(S.size(), kMaxLine));
  std::vector<Unit> U;
  U.reserve(S.size());
  for (char32_t Ch : S) U.push_back(Unit{KeyOf(Ch), Ch});
  ReverseUnits(U);
  std::u32string R;
  R.reserve(U.size());
  for (const Unit& X : U) R.push_back(X.Ch);
  return R;
}
