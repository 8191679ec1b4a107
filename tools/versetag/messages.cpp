// Messages on standard error: one line each, file names quoted.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "support/codepage.h"
#include "tools/versetag/common.h"

namespace versetag {

void Warn(const std::string& Text) { std::cerr << kProg << ": warning: " << Text << '\n'; }

void Error(const std::string& Text) { std::cerr << kProg << ": " << Text << '\n'; }

// Wraps the text in single quotes. Newline, carriage return and tab become \n, \r and \t, and
// other C0 controls and DEL become \x plus two upper-case hex digits. Every other byte passes
// unchanged, UTF-8 included, so a, byte 1, b gives 'a\x01b'.
std::string Quoted(std::string_view S) {
  std::string R = "'";
  for (const char C : S) {
    const auto U = static_cast<unsigned char>(C);
    if (C == '\n') {
      R += "\\n";
    } else if (C == '\r') {
      R += "\\r";
    } else if (C == '\t') {
      R += "\\t";
    } else if (U < 0x20 || U == 0x7F) {
      // The longest escape, \x7F, takes four characters plus the terminator, well within eight.
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "\\x%02X", U);
      R += Hex;
    } else {
      R += C;
    }
  }
  return R + "'";
}

// Code 0 gives "unknown error" rather than the system's text for no error.
std::string SysError(int Code) { return Code ? std::strerror(Code) : "unknown error"; }

void WarnLost(std::string_view Field, std::size_t Lost) {
  if (Lost > 0)
    Warn(std::string(Field) + ": " + std::to_string(Lost) + " character(s) not in code page " +
         std::to_string(AnsiCodePage()) + ", replaced by '?'");
}

// Like WarnLost, but for a field whose full text is still written elsewhere, in the place named by
// KeptBy.
void WarnKept(std::string_view Field, std::size_t Lost, std::string_view KeptBy) {
  if (Lost > 0)
    Warn(std::string(Field) + ": " + std::to_string(Lost) + " character(s) not in code page " +
         std::to_string(AnsiCodePage()) + " are kept whole in " + std::string(KeptBy) +
         "; the Lyrics3 tag has '?' in their place");
}

std::string ToAnsi(std::string_view Field, std::string_view Utf8) {
  std::size_t Lost = 0;
  std::string S = Utf8ToAnsi(Utf8, &Lost);
  WarnLost(Field, Lost);
  return S;
}

// Only reports the cut; the caller does the cutting.
void WarnCut(std::string_view Field, std::size_t Length, std::size_t Cap) {
  if (Length > Cap) Warn(std::string(Field) + ": cut to " + std::to_string(Cap) + " characters");
}

}  // namespace versetag
