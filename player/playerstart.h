// Starting a player for a file when none runs, and the folder the player
// link keeps its files in.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace player {

// "$XDG_RUNTIME_DIR/versemark/", else the cache folder + "versemark/",
// created with mode 0700 when missing; ends in "/".
std::string DefaultDir();

// The folder in use: Dir when not empty, else DefaultDir().
std::string DirOr(std::string_view Dir);

// True when audio can be heard: a PulseAudio or PipeWire server, or an ALSA
// playback device. Without one mpv needs the null output or it skips files.
bool HasSoundOutput();

// The mpv plugin that puts mpv on the bus, to name with --script= when mpv
// would not load it by itself; empty when it loads by itself or is missing.
QString MprisScriptToName();

// mpv's arguments for FileName: on the bus, no video window, no terminal,
// staying open at the end and when stopped.
QStringList MpvArguments(const QString& FileName);

// Starts a program for FileName, in this order: Launcher (when the file
// exists) with the name as its one argument, mpv, the desktop's default
// application. True when one of them started.
bool StartPlayer(std::string_view FileName, std::string_view Launcher);

// Process id of the player started last, 0 when none (or not known).
qint64 StartedPlayerPid();
// Names the player started; with no StartTime (see ProcessStartTime) it is
// never ended by a signal.
void SetStartedPlayerPid(qint64 Pid, quint64 StartTime = 0);

// When process Pid started, in clock ticks since boot (/proc); 0 when it
// does not run (or has ended and waits to be reaped).
quint64 ProcessStartTime(qint64 Pid);

// Ends the player started here by its process id (SIGTERM), when a process
// of that id runs and started when it did (not another one that got its id
// since). True when the signal was sent; the player is then forgotten.
bool EndStartedPlayer();

}  // namespace player
