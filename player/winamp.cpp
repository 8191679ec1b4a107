/*
 * Drives the player through the window-message layer. Each call first looks up the "Winamp v1.x"
 * window, installing the MPRIS adapter under that class unless some other class is there, and then
 * sends command or WM_USER messages. WinampWnd and WinampKind are refreshed by every FindWinamp.
 * WinampDir names the folder for the playlist file and the launcher. The playlist comes back
 * through a file the player writes there, which ReadPlaylist parses.
 */
#include "player/winamp.h"

#include "player/mpriswindow.h"
#include "player/playerstart.h"
#include "support/strutil.h"

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace winmsg;

HWND WinampWnd = 0;
TWinampKind WinampKind = TWinampKind::None;
std::string WinampDir;

namespace {

std::string OpenTrack;

constexpr std::size_t kLineCap = 255;

// The MPRIS player stands behind the class unless something else (a test's
// recording window) was put in its place.
void InstallDefaultWindow() {
  if (WindowClass(kWinampClass)) return;
  // A function-local static, made once and kept until exit; the class table holds only its
  // address.
  static player::TMprisWindow Session;
  SetWindowClass(kWinampClass, &Session);
}

LRESULT Send(UINT Message, WPARAM WParam, LPARAM LParam) { return SendMessageA(WinampWnd, Message, WParam, LParam); }

bool PressButton(WPARAM Id) {
  if (!FindWinamp()) return false;
  // The answer to the button message is ignored; finding the player is what counts as success.
  if (WinampKind == TWinampKind::V1x) Send(WM_COMMAND, Id, 0);
  return true;
}

int32_t ToInt32(LRESULT V) {
  // Out-of-range answers are clamped to the nearest int32 value rather than wrapped.
  return static_cast<int32_t>(
      std::clamp<LRESULT>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Reads a playlist file, one entry per line (LF, or CR LF), each cut to 255
// characters. False when the file cannot be opened.
bool ReadPlaylist(const std::string& Name, std::vector<std::string>* List) {
  std::FILE* F = std::fopen(Name.c_str(), "rb");
  if (!F) return false;
  std::string Line;
  // Tells a last line without LF apart from the end of input, so a trailing LF adds no empty
  // entry.
  bool Open = false;  // a line has begun
  auto Finish = [&] {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (List) List->push_back(Line.substr(0, kLineCap));
    Line.clear();
    Open = false;
  };
  char Buf[4096];
  std::size_t N;
  while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) {
    for (std::size_t I = 0; I < N; ++I) {
      if (Buf[I] == '\n') {
        // An LF always ends an entry, so a line holding only "\r" gives an empty entry.
        Finish();
      } else {
        Open = true;
        // Up to 256 bytes are kept, so a CR after 255 characters can still be stripped before the
        // cut. 255 letters plus CR give 255; 300 letters give the first 255.
        if (Line.size() <= kLineCap) Line.push_back(Buf[I]);  // one more, for a CR before LF
      }
    }
  }
  std::fclose(F);  // a read error ends the list where it happened
  if (Open) Finish();
  return true;
}

}  // namespace

std::string DefaultWinampDir() { return player::DefaultDir(); }

void SetWinampTrack(std::string_view FileName) { OpenTrack.assign(FileName); }
const std::string& WinampTrack() { return OpenTrack; }

bool FindWinamp() {
  InstallDefaultWindow();
  WinampWnd = FindWindowA(kWinampClass, nullptr);
  WinampKind = WinampWnd ? TWinampKind::V1x : TWinampKind::None;
  return WinampWnd != 0;
}

bool WinampStop() { return PressButton(kWinampStopButton); }
bool WinampPause() { return PressButton(kWinampPauseButton); }
bool WinampNext() { return PressButton(kWinampNextButton); }
bool WinampPrev() { return PressButton(kWinampPrevButton); }

bool GetWinampTimes(int32_t& LengthSec, int32_t& PositionMs) {
  LengthSec = 0;
  PositionMs = 0;
  if (!FindWinamp()) return false;
  if (WinampKind == TWinampKind::V1x) {
    LengthSec = ToInt32(Send(WM_USER, 1, kWinampGetTime));
    PositionMs = ToInt32(Send(WM_USER, 0, kWinampGetTime));
  }
  return true;
}

int GetWinampPlaylist(std::vector<std::string>* List) {
  int Index = -1;
  if (!FindWinamp()) return -1;
  if (List) List->clear();
  if (WinampKind == TWinampKind::V1x) {
    // The write-list answer doubles as the playing index.
    Index = ToInt32(Send(WM_USER, 0, kWinampWriteList));
    if (Index < 0) return -1;
  }
  const std::string Dir = player::DirOr(WinampDir);
  // WINAMP.PL is tried only when WINAMP.M3U cannot be opened. A failed open pushes nothing, so
  // List stays cleared.
  if (!ReadPlaylist(Dir + "WINAMP.M3U", List) && !ReadPlaylist(Dir + "WINAMP.PL", List)) return -2;
  return Index;
}

bool WinampPlayFile(std::string_view FileName, bool StartIfClosed) {
  if (!FindWinamp()) {
    if (!StartIfClosed) return false;
    return player::StartPlayer(FileName, player::DirOr(WinampDir) + "WINAMP.EXE");
  }
  if (WinampKind == TWinampKind::V1x) {
    Send(WM_USER, 0, kWinampClearList);
    // Each byte goes in its own message, cast through unsigned char so bytes above 127 do not
    // become huge wParams. The 0 sent after the loop ends the name.
    for (char C : FileName) Send(WM_USER, static_cast<unsigned char>(C), kWinampAddChar);
    Send(WM_USER, 0, kWinampAddChar);
    Send(WM_USER, 0, kWinampStartPlay);
  }
  return true;
}

void WinampCloseStarted() {
  // Only a program started here is closed; a player the user opened is left alone.
  if (player::StartedPlayerPid() <= 0) return;
  if (FindWinamp())
    Send(player::kWmClose, 0, 0);
  else
    player::EndStartedPlayer();
}
