// The head of an HTTP answer, line by line (outside input: bounded, checked).
#include "lyricsclient/http.h"

#include <algorithm>

namespace lyrics {

namespace {

// Removes every byte at or below the space from both ends, so a line's CR and LF and any tabs go
// too; bytes of 0x80 and up are compared as unsigned and stay.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
  return S;
}

// Only ASCII letters fold, so "Retry-After" matches "retry-after"; the sizes are compared first,
// so std::equal never reads past B.
bool SameName(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           auto Low = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
           return Low(X) == Low(Y);
         });
}

std::string FindIn(const std::vector<std::pair<std::string, std::string>>& Headers, std::string_view Name) {
  for (const auto& [K, V] : Headers)
    if (SameName(K, Name)) return V;
  return {};
}

}  // namespace

void THttpHead::Line(std::string_view Text) {
  Text = Text.substr(0, kMaxHeaderLine);
  // A status line drops the previous answer's headers, so after interim 1xx answers only the final
  // answer's head remains.
  if (Text.rfind("HTTP/", 0) == 0) {  // a new answer
    Headers.clear();
    Complete = false;
    Status = 0;
    // Up to three digits after the first space: "HTTP/1.1 404 Not Found" gives 404 and "HTTP/2
    // 200" gives 200; with no space or no digit the status stays 0.
    const std::size_t Sp = Text.find(' ');
    if (Sp != std::string_view::npos)
      for (std::size_t I = Sp + 1; I < Text.size() && I < Sp + 4 && Text[I] >= '0' && Text[I] <= '9'; ++I)
        Status = Status * 10 + (Text[I] - '0');
  } else if (Trim(Text).empty()) {
    // A 1xx head ends without completing, so the status line that follows is still read as a new
    // answer.
    if (Status >= 200) Complete = true;
  } else if (const std::size_t Colon = Text.find(':');
             Colon != std::string_view::npos && Headers.size() < kMaxHeaders && !Complete) {
    // Lines after the head has ended, lines beyond kMaxHeaders and lines without a colon are
    // dropped.
    Headers.emplace_back(Trim(Text.substr(0, Colon)), Trim(Text.substr(Colon + 1)));
  }
}

std::string THttpHead::Find(std::string_view Name) const { return FindIn(Headers, Name); }

std::string THttpAnswer::Header(std::string_view Name) const { return FindIn(Headers, Name); }

}  // namespace lyrics
