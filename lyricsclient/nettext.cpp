// How the internet layer's failure texts name servers, statuses, times and sizes.
#include "lyricsclient/http.h"

#include <cstdio>

namespace lyrics {

std::string HostOfUrl(std::string_view Url) {
  if (const std::size_t P = Url.find("://"); P != std::string_view::npos) Url.remove_prefix(P + 3);
  Url = Url.substr(0, Url.find_first_of("/?#"));
  if (const std::size_t At = Url.rfind('@'); At != std::string_view::npos) Url.remove_prefix(At + 1);
  // A text for the user: printable, lower case, not endless.
  std::string Host;
  // Only the first 100 bytes are used. Each non-ASCII or unprintable byte, including each byte of
  // a UTF-8 character, becomes '?'.
  for (char C : Url.substr(0, 100)) {
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    Host += static_cast<unsigned char>(C) > ' ' && static_cast<unsigned char>(C) < 127 ? C : '?';
  }
  // An empty host would leave a gap in the failure text, so a wording stands in for it.
  return Host.empty() ? std::string("the server") : Host;
}

// Known codes get their reason, as in "404 Not Found"; any other code is the number alone, as in
// "418".
std::string StatusText(long Status) {
  const char* Reason = nullptr;
  switch (Status) {
    case 300:
      Reason = "Multiple Choices";
      break;
    case 304:
      Reason = "Not Modified";
      break;
    case 400:
      Reason = "Bad Request";
      break;
    case 401:
      Reason = "Unauthorized";
      break;
    case 403:
      Reason = "Forbidden";
      break;
    case 404:
      Reason = "Not Found";
      break;
    case 405:
      Reason = "Method Not Allowed";
      break;
    case 408:
      Reason = "Request Timeout";
      break;
    case 410:
      Reason = "Gone";
      break;
    case 429:
      Reason = "Too Many Requests";
      break;
    case 500:
      Reason = "Internal Server Error";
      break;
    case 502:
      Reason = "Bad Gateway";
      break;
    case 503:
      Reason = "Service Unavailable";
      break;
    case 504:
      Reason = "Gateway Timeout";
      break;
    default:
      break;
  }
  return Reason ? std::to_string(Status) + " " + Reason : std::to_string(Status);
}

// Whole minutes are named only from two minutes up, so 180000 gives "3 min" but 60000 gives "60
// s". 1500 gives "1.5 s".
std::string DurationText(std::chrono::milliseconds Time) {
  const long long Ms = Time.count();
  if (Ms >= 120000 && Ms % 60000 == 0) return std::to_string(Ms / 60000) + " min";
  if (Ms % 1000 == 0) return std::to_string(Ms / 1000) + " s";
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f s", static_cast<double>(Ms) / 1000.0);
  return Text;
}

// Only exact multiples take a unit, so 2097152 gives "2 MiB", while 1536 gives "1536 bytes" and 0
// gives "0 bytes".
std::string SizeText(std::size_t Bytes) {
  if (Bytes >= 1024 * 1024 && Bytes % (1024 * 1024) == 0) return std::to_string(Bytes / (1024 * 1024)) + " MiB";
  if (Bytes >= 1024 && Bytes % 1024 == 0) return std::to_string(Bytes / 1024) + " KiB";
  return std::to_string(Bytes) + " bytes";
}

}  // namespace lyrics
