// The user's XDG base folders.
#pragma once

#include <string>

// The folder named by the environment variable Var when it holds an absolute
// path, else UnderHome (".local/state", ".local/share", ...) in the home
// folder ($HOME, or the password database's entry). Empty when there is no
// absolute home either.
std::string XdgFolder(const char* Var, const char* UnderHome);
