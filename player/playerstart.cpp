/*
 * Starts a program to play a file and remembers which process it started, so the shut-down can end
 * that same process later. StartPlayer tries the launcher, then mpv with arguments that
 * MpvArguments builds from the sound setup and the plugin's place, then the desktop's default
 * application. Only the first two record a process id. StartedPid and StartedAt are shared by
 * Started, SetStartedPlayerPid and EndStartedPlayer. A signal is sent only while the process with
 * that id still has the recorded start time.
 */
#include "player/playerstart.h"

#include "platform/processseam.h"
#include "player/fileuri.h"
#include "support/strutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace player {

namespace {

// Process id of the last program started here, 0 when none; its start time is StartedAt.
qint64 StartedPid = 0;
quint64 StartedAt = 0;

// Records a program started for a file.
void Started(qint64 Pid) {
  StartedPid = Pid;
  // The start time is read at once, while the process surely runs. A pid whose /proc entry cannot
  // be read gets 0, which keeps EndStartedPlayer from signalling it.
  StartedAt = Pid > 0 ? ProcessStartTime(Pid) : 0;
}

// Makes Dir (and its parents) with mode 0700; true when it is a folder now.
bool MakeOwnDir(const QString& Dir) {
  if (QFileInfo(Dir).isDir()) return true;
  if (!QDir().mkpath(Dir)) return false;
  // mkpath follows the umask, so the mode is narrowed afterwards. A failed chmod is not checked;
  // only whether the folder exists decides the result.
  chmod(QFile::encodeName(Dir).constData(), 0700);
  return QFileInfo(Dir).isDir();
}

QString EnvDir(const char* Name) {
  const QString Dir = qEnvironmentVariable(Name);
  // An unset or relative value counts as unset.
  return QDir::isAbsolutePath(Dir) ? Dir : QString();
}

// Folders mpv loads scripts from by itself.
QStringList MpvScriptDirs() {
  const QString Home = EnvDir("MPV_HOME");
  if (!Home.isEmpty()) return {Home + "/scripts"};  // replaces every other config folder
  QString Config = EnvDir("XDG_CONFIG_HOME");
  if (Config.isEmpty()) Config = QDir::homePath() + "/.config";
  return {Config + "/mpv/scripts", QDir::homePath() + "/.mpv/scripts", "/etc/mpv/scripts"};
}

}  // namespace

std::string DefaultDir() {
  const QString Runtime = EnvDir("XDG_RUNTIME_DIR");
  QString Dir;
  if (!Runtime.isEmpty() && QFileInfo(Runtime).isDir()) Dir = Runtime + "/versemark";
  // Falls back when there is no runtime folder or the subfolder cannot be made there. The cache
  // folder's result is not checked, so the returned name may not exist.
  if (Dir.isEmpty() || !MakeOwnDir(Dir)) {
    Dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/versemark";
    MakeOwnDir(Dir);
  }
  return QFile::encodeName(Dir).toStdString() + "/";
}

std::string DirOr(std::string_view Dir) { return Dir.empty() ? DefaultDir() : std::string(Dir); }

bool HasSoundOutput() {
  if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
  const QString Runtime = EnvDir("XDG_RUNTIME_DIR");
  if (!Runtime.isEmpty() &&
      (QFileInfo::exists(Runtime + "/pulse/native") || QFileInfo::exists(Runtime + "/pipewire-0")))
    return true;
  // ALSA playback devices are named pcmC<card>D<device>p.
  const QStringList Devices = QDir("/dev/snd").entryList({"pcmC*p"}, QDir::System);
  return !Devices.isEmpty();
}

QString MprisScriptToName() {
  for (const QString& Dir : MpvScriptDirs())
    if (!QDir(Dir).entryList({"mpris.*"}, QDir::Files).isEmpty()) return {};
  const QString Plugin = QStringLiteral("/usr/lib/mpv-mpris/mpris.so");
  return QFileInfo::exists(Plugin) ? Plugin : QString();
}

QStringList MpvArguments(const QString& FileName) {
  QStringList Args{"--no-terminal", "--no-video", "--force-window=no", "--idle=yes", "--keep-open=yes"};
  if (!HasSoundOutput()) Args << "--ao=null";
  if (const QString Script = MprisScriptToName(); !Script.isEmpty()) Args << "--script=" + Script;
  // "--" ends the options, so a file name beginning with '-' is still taken as a file.
  Args << "--" << FileName;
  return Args;
}

bool StartPlayer(std::string_view FileName, std::string_view Launcher) {
  const QString Name = QFile::decodeName(QByteArray(FileName.data(), static_cast<qsizetype>(FileName.size())));
  qint64 Pid = 0;
  // The launcher runs only when its file exists; if it fails to start, mpv is tried next.
  if (!Launcher.empty() && ExistFile(Launcher)) {
    const QString Program = QFile::decodeName(QByteArray(Launcher.data(), static_cast<qsizetype>(Launcher.size())));
    if (ui::Processes().StartProgramPid(Program, {Name}, &Pid)) {
      Started(Pid);
      return true;
    }
  }
  if (const QString Mpv = QStandardPaths::findExecutable("mpv"); !Mpv.isEmpty()) {
    if (ui::Processes().StartProgramPid(Mpv, MpvArguments(Name), &Pid)) {
      Started(Pid);
      return true;
    }
  }
  // This path records no process id, so StartedPid keeps whatever it held before.
  return ui::Processes().OpenUrl(FileUri(FileName));
}

qint64 StartedPlayerPid() { return StartedPid; }

void SetStartedPlayerPid(qint64 Pid, quint64 StartTime) {
  StartedPid = Pid;
  StartedAt = StartTime;
}

quint64 ProcessStartTime(qint64 Pid) {
  if (Pid <= 0) return 0;
  const std::string Name = "/proc/" + std::to_string(Pid) + "/stat";
  std::FILE* F = std::fopen(Name.c_str(), "re");
  if (!F) return 0;
  char Buf[1024];
  const std::size_t N = std::fread(Buf, 1, sizeof Buf - 1, F);
  std::fclose(F);
  Buf[N] = 0;
  // "pid (name) state ppid ...": the name may hold anything, so the fields
  // are counted from its last ")". The start time is field 22.
  const char* P = std::strrchr(Buf, ')');
  if (!P || P[1] != ' ') return 0;
  // Field 3 is the state: a Z or X process no longer runs, even though it has a start time.
  if (P[2] == 'Z' || P[2] == 'X') return 0;  // ended
  int Field = 2;
  // Field starts at 2 for the name, and each space moves to the next field, so P stops on the
  // first character of field 22. For "7 (sh) S 1 ...", the space after ")" makes field 3, "S".
  for (; *P && Field < 22; ++P)
    if (*P == ' ') ++Field;
  return std::strtoull(P, nullptr, 10);
}

bool EndStartedPlayer() {
  // Comparing start times keeps a pid that another process has reused from being signalled. With
  // no recorded time, nothing is signalled.
  if (StartedPid <= 0 || StartedAt == 0 || ProcessStartTime(StartedPid) != StartedAt) return false;
  if (kill(static_cast<pid_t>(StartedPid), SIGTERM) != 0) return false;
  // Clears both the id and the start time, so a second call returns false.
  SetStartedPlayerPid(0);
  return true;
}

}  // namespace player
