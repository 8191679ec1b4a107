// The player link: drives the media player whose window class is
// "Winamp v1.x" with the version 1.x window messages. On Linux that window is
// any MPRIS player on the session bus (player/mpriswindow.h).
//
// Plain functions over three variables; every call looks the player up afresh,
// never raises, never shows a message and never waits for the player: the
// answers are those the player gave last (player/mpriswindow.h). A player
// that lets a call go unanswered for player::kPlayerCallTimeoutMs is skipped
// (times read 0) until it answers again.
#pragma once

#include "player/winmsg.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kWinampClass = "Winamp v1.x";

// The version 1.x message set: WM_COMMAND button ids and WM_USER lParam codes.
inline constexpr winmsg::WPARAM kWinampPrevButton = 40044;
inline constexpr winmsg::WPARAM kWinampPauseButton = 40046;
inline constexpr winmsg::WPARAM kWinampStopButton = 40047;
inline constexpr winmsg::WPARAM kWinampNextButton = 40048;
inline constexpr winmsg::LPARAM kWinampAddChar = 100;  // wParam: character; 0 ends the name
inline constexpr winmsg::LPARAM kWinampClearList = 101;
inline constexpr winmsg::LPARAM kWinampStartPlay = 102;
inline constexpr winmsg::LPARAM kWinampGetTime = 105;    // wParam 1: length (s); 0: position (ms)
inline constexpr winmsg::LPARAM kWinampWriteList = 120;  // answers the current index, <0 failure

enum class TWinampKind { None, V1x };

// The player's window as found by the last lookup, 0 when none.
extern winmsg::HWND WinampWnd;
// Which interface the last lookup found.
extern TWinampKind WinampKind;
// Folder of the player's playlist file and of its "WINAMP.EXE" launcher,
// ending in "/". Set once at start-up, normally to DefaultWinampDir(); while
// empty, DefaultWinampDir() is used.
extern std::string WinampDir;

// A folder of the user's own where the playlist file can always be written:
// "$XDG_RUNTIME_DIR/versemark/", else the user's cache folder + "versemark/";
// created (mode 0700) when missing. Ends in "/".
std::string DefaultWinampDir();

// The track open in the editor (its full name), or empty: with several
// players, one that plays it is followed.
void SetWinampTrack(std::string_view FileName);
const std::string& WinampTrack();

// Looks the player up; sets WinampWnd and WinampKind.
bool FindWinamp();

// Has the player write its playlist and reads it back into List (cleared
// first; may be null). Returns the playing index (0 or more), -1 when no
// player runs or it reports no current track (List left untouched when no
// player runs), -2 when no playlist file could be read. Lines are taken as
// they stand, cut to 255 characters.
int GetWinampPlaylist(std::vector<std::string>* List);

// Replaces the player's playlist by FileName and plays it. With no player
// running and StartIfClosed: starts WinampDir + "WINAMP.EXE" with the name
// as its one argument when that file exists, else mpv (controllable over
// MPRIS, no video window, silent when there is no sound device), else opens
// the file with the desktop's default application. True when the file was
// handed to a player or a program was started for it.
bool WinampPlayFile(std::string_view FileName, bool StartIfClosed);

// The player's buttons; true when the player was found.
bool WinampStop();
bool WinampPause();
bool WinampNext();
bool WinampPrev();

// Length of the current track in seconds and play position in ms, both 0
// when no player runs (or it does not answer). True when the player was found.
bool GetWinampTimes(int32_t& LengthSec, int32_t& PositionMs);

// Asks the player this program started, if it still runs, to quit (it has
// no window of its own to close); without a bus, or when it is not on it,
// ends the process by its id. For the editor's shut-down.
void WinampCloseStarted();
