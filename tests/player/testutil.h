// Small helpers for the player tests: environment changes undone at the end
// of a scope, executable stand-in programs, whole-file reads and writes.
#pragma once

#include "player/winamp.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>

// Sets or unsets one environment variable for the guard's lifetime and puts back the earlier state
// when destroyed. Only the Name pointer is kept, so the string it points to must outlive the
// guard.
class TEnvGuard {
 public:
  // Value nullopt unsets the variable.
  TEnvGuard(const char* Name, std::optional<QByteArray> Value) : FName(Name) {
    // Only a variable that is set is remembered, so a variable that held an empty value comes back
    // set and empty, while a missing one comes back missing.
    if (qEnvironmentVariableIsSet(Name)) FOld = qgetenv(Name);
    if (Value)
      qputenv(Name, *Value);
    else
      qunsetenv(Name);
  }
  ~TEnvGuard() {
    if (FOld)
      qputenv(FName, *FOld);
    else
      qunsetenv(FName);
  }
  // Copies are deleted because two guards would each restore the same variable.
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;

 private:
  const char* FName;
  std::optional<QByteArray> FOld;
};

// Sets WinampDir for a scope.
class TWinampDirGuard {
 public:
  explicit TWinampDirGuard(std::string Dir) : FOld(WinampDir) { WinampDir = std::move(Dir); }
  ~TWinampDirGuard() { WinampDir = FOld; }
  TWinampDirGuard(const TWinampDirGuard&) = delete;
  TWinampDirGuard& operator=(const TWinampDirGuard&) = delete;

 private:
  std::string FOld;
};

inline void WriteFile(const std::string& Name, const std::string& Data) {
  std::ofstream(Name, std::ios::binary) << Data;
}

inline std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The shell line and mode 0755 make the file runnable as a program, which is what the start tests
// look for.
inline void WriteScript(const std::string& Name, const std::string& Body = "exit 0\n") {
  WriteFile(Name, "#!/bin/sh\n" + Body);
  chmod(Name.c_str(), 0755);
}

// Encodes the path in the local file-name encoding and adds a slash, so a file name can be
// appended directly.
inline std::string DirOf(const QTemporaryDir& Dir) { return QFile::encodeName(Dir.path()).toStdString() + "/"; }
