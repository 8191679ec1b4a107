// The "Winamp v1.x" window on Linux: any MPRIS 2 player on the bus (mpv with
// its MPRIS plugin, VLC, Rhythmbox, Audacious, ...), driven by the version
// 1.x messages.
//
//   WM_COMMAND 40044/40046/40047/40048  Previous / pause button / Stop / Next
//   WM_USER 101, 100, 102               the file name assembled from 100 and
//                                       started by 102 becomes OpenUri + Play
//   WM_USER 105 (wParam 1 / 0)          length in s ("mpris:length") /
//                                       position in ms ("Position")
//   WM_USER 120                         writes WINAMP.M3U in WinampDir and
//                                       answers the current index, -1 if none
//   WM_CLOSE                            Quit, only for the player this
//                                       program started
//
// With several players on the bus, the one this program started wins, then
// the one used last, then the first by name.
#pragma once

#include "player/mprisbus.h"
#include "player/winmsg.h"

#include <map>
#include <string>
#include <vector>

namespace player {

inline constexpr winmsg::UINT kWmClose = 0x0010;

class TMprisWindow : public winmsg::TWindowClass {
 public:
  // Address empty: the session bus.
  explicit TMprisWindow(const QString& BusAddress = {});

  std::uintptr_t FindWindow() override;
  winmsg::LRESULT WindowProc(std::uintptr_t Window, winmsg::UINT Message, winmsg::WPARAM WParam,
                             winmsg::LPARAM LParam) override;

  // The bus name of the player the last lookup chose; empty when none.
  const QString& CurrentPlayer() const { return FCurrent; }

 private:
  void Button(const QString& Player, winmsg::WPARAM Id);
  void PlayPending(const QString& Player);
  void OpenElsewhere(const QString& Player, const std::string& FileName);
  int32_t LengthSec(const QString& Player);
  int32_t PositionMs(const QString& Player);
  int32_t WritePlaylist(const QString& Player);
  QString Status(const QString& Player);
  QVariantMap Metadata(const QString& Player);
  bool PlayerCall(const QString& Player, const QString& Method, const QVariantList& Args = {});

  TMprisBus FBus;
  QString FCurrent;
  std::map<QString, std::uintptr_t> FKeys;  // bus name -> window key
  std::string FName;                        // the file name being assembled
  std::vector<std::string> FPending;        // names completed since the list was cleared
};

}  // namespace player
