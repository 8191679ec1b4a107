// The stored pages in tests/lyricsclient/pages/.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// Reads the named page under LYRICS_PAGES_DIR as raw bytes, throwing std::runtime_error naming it
// when it cannot be opened.
inline std::string ReadTestPage(const std::string& Name) {
  std::ifstream In(std::string(LYRICS_PAGES_DIR) + "/" + Name, std::ios::binary);
  if (!In) throw std::runtime_error("test page missing: " + Name);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}
