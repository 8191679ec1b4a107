// Fuzzes what the internet layer reads from a server before curl's own
// checks matter to it: the lines of an answer's head (status, headers) and the
// server names its texts take from addresses (a redirect's Location).
//
// The input is split into lines, each given to THttpHead as curl hands them
// over; the status stays within three digits, at most kMaxHeaders headers of
// bounded size are kept, names and values are trimmed and names hold no ":".
// The whole input, and each line, also goes through HostOfUrl, whose result
// is printable without blanks, lower case and at most 100 characters (or
// "the server" when the address names none).

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lyricsclient/http.h"

namespace {

void Check(bool Ok, const char* What) {
  if (Ok) return;
  std::fprintf(stderr, "invariant failed: %s\n", What);
  std::abort();
}

bool Trimmed(const std::string& S) {
  return S.empty() || (static_cast<unsigned char>(S.front()) > ' ' && static_cast<unsigned char>(S.back()) > ' ');
}

void CheckHost(std::string_view Url) {
  const std::string H = lyrics::HostOfUrl(Url);
  if (H == "the server") return;  // no name in the address
  Check(!H.empty() && H.size() <= 100, "host empty or too long");
  for (char C : H) {
    Check(static_cast<unsigned char>(C) > ' ' && static_cast<unsigned char>(C) < 127, "host not printable");
    Check(!(C >= 'A' && C <= 'Z'), "host not lower case");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  lyrics::THttpHead Head;
  std::size_t Pos = 0;
  while (Pos < Input.size()) {
    std::size_t End = Input.find('\n', Pos);
    End = End == std::string_view::npos ? Input.size() : End + 1;
    const std::string_view Line = Input.substr(Pos, End - Pos);
    Head.Line(Line);
    CheckHost(Line);
    Pos = End;
    Check(Head.Status >= 0 && Head.Status <= 999, "status beyond three digits");
    Check(Head.Headers.size() <= lyrics::THttpHead::kMaxHeaders, "too many headers");
    Check(!Head.Complete || Head.Status >= 200, "complete without a final status");
  }
  for (const auto& [Name, Value] : Head.Headers) {
    Check(Name.size() <= lyrics::THttpHead::kMaxHeaderLine && Value.size() <= lyrics::THttpHead::kMaxHeaderLine,
          "header too long");
    Check(Trimmed(Name) && Trimmed(Value), "header not trimmed");
    Check(Name.find(':') == std::string::npos, "colon in a header name");
    std::string First;  // the value of the first header of that name
    for (const auto& [N, V] : Head.Headers)
      if (N.size() == Name.size() && std::equal(N.begin(), N.end(), Name.begin(), [](char A, char B) {
            return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B));
          })) {
        First = V;
        break;
      }
    Check(Head.Find(Name) == First, "a kept header is not found");
    (void)Value;
  }
  CheckHost(Input);
  return 0;
}
