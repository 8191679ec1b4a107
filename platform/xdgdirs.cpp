// The user's XDG base folders.
#include "platform/xdgdirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

// An unset, empty or relative Var is ignored, as is a relative HOME, which then falls back to the
// password entry of the real user id.
std::string XdgFolder(const char* Var, const char* UnderHome) {
  if (const char* Set = std::getenv(Var); Set && Set[0] == '/') return Set;
  std::string Home;
  if (const char* H = std::getenv("HOME"); H && H[0] == '/') {
    Home = H;
  } else if (const passwd* Pw = ::getpwuid(::getuid()); Pw && Pw->pw_dir && Pw->pw_dir[0] == '/') {
    Home = Pw->pw_dir;
  }
  if (Home.empty()) return {};
  while (Home.size() > 1 && Home.back() == '/') Home.pop_back();
  return (Home == "/" ? std::string() : Home) + "/" + UnderHome;
}
