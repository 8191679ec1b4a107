// Small helpers for the tests that drive a player: environment changes undone
// at the end of a scope, executable stand-in programs, whole-file reads and
// writes, generated tones and waiting for a condition.
#pragma once

#include "player/mpriswindow.h"
#include "player/winamp.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>

class TEnvGuard {
 public:
  // Value nullopt unsets the variable.
  TEnvGuard(const char* Name, std::optional<QByteArray> Value) : FName(Name) {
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

inline void WriteScript(const std::string& Name, const std::string& Body = "exit 0\n") {
  WriteFile(Name, "#!/bin/sh\n" + Body);
  chmod(Name.c_str(), 0755);
}

inline std::string DirOf(const QTemporaryDir& Dir) { return QFile::encodeName(Dir.path()).toStdString() + "/"; }

// Makes a sine tone of Seconds as an MP3; false when sox cannot (it needs
// libsox-fmt-mp3 for MP3).
inline bool MakeTone(const std::string& Name, int Seconds) {
  const QString File = QFile::decodeName(QByteArray::fromStdString(Name));
  QProcess Sox;
  Sox.start("sox", {"-n", "-r", "22050", "-c", "1", File, "synth", QString::number(Seconds), "sine", "440"});
  return Sox.waitForFinished(20000) && Sox.exitStatus() == QProcess::NormalExit && Sox.exitCode() == 0 &&
         QFileInfo(File).size() > 0;
}

// Waits until Done() holds, at most Ms, handling the thread's events between
// tries (timers of a window under test keep running). True when it held.
inline bool WaitFor(const std::function<bool()>& Done, int Ms) {
  QElapsedTimer T;
  T.start();
  while (!Done()) {
    if (T.elapsed() > Ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  return true;
}

// Lets the MPRIS player window (when it is the one in use) finish what it
// sent: looks the player up and handles events until no question or command
// is on its way, twice, so the second round sees what the first one's
// answers changed. False when it did not finish within Ms.
inline bool SettlePlayer(int Ms = 10000) {
  auto* Window = dynamic_cast<player::TMprisWindow*>(winmsg::WindowClass(kWinampClass));
  if (!Window) return true;
  for (int Round = 0; Round < 2; ++Round) {
    FindWinamp();
    if (!WaitFor([&] { return !Window->Busy(); }, Ms)) return false;
  }
  return true;
}
