// Runs a test or benchmark program on a session bus of its own: the program
// starts itself again under dbus-run-session, which ends the bus (and every
// player started on it) when the program ends. Never the user's own bus: when
// no private bus can be had, the program runs with no bus at all.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

inline constexpr const char* kPrivateBusMark = "VERSEMARK_PRIVATE_BUS";

// Call first in main(). Returns only when the program is to run here.
inline void EnterPrivateBus(int argc, char** argv) {
  for (int I = 1; I < argc; ++I)
    if (std::strncmp(argv[I], "--gtest_list_tests", 18) == 0) return;  // listing needs no bus
  if (qgetenv(kPrivateBusMark) == "1") return;
  char Self[4096] = {};
  if (readlink("/proc/self/exe", Self, sizeof Self - 1) > 0) {
    std::vector<char*> Args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), Self};
    for (int I = 1; I < argc; ++I) Args.push_back(argv[I]);
    Args.push_back(nullptr);
    setenv(kPrivateBusMark, "1", 1);
    execvp(Args[0], Args.data());
  }
  setenv(kPrivateBusMark, "0", 1);  // no dbus-run-session
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

inline bool HavePrivateBus() {
  return qgetenv(kPrivateBusMark) == "1" && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

inline QString PrivateBusAddress() { return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); }
