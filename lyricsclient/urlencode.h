// Percent-encoding of a query value, shared by the lyrics site's and LRCLIB's
// requests.
#pragma once

#include <string>
#include <string_view>

// Text with every byte but ASCII letters, digits and those in Kept as %XX
// (upper-case hex); a blank becomes "+" when SpaceAsPlus (form encoding).
inline std::string PercentEncode(std::string_view Text, std::string_view Kept, bool SpaceAsPlus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(Text.size() * 3);
  for (char C : Text) {
    const auto U = static_cast<unsigned char>(C);
    if (C == ' ' && SpaceAsPlus) {
      Out += '+';
    } else if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
               Kept.find(C) != std::string_view::npos) {
      Out += C;
    } else {
      Out += '%';
      Out += kHex[U >> 4];
      Out += kHex[U & 15];
    }
  }
  return Out;
}
