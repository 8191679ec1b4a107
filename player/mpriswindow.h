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
// Nothing here waits for a player. Each look-up sends the questions of the
// next round (the names on the bus, then each player's status and current
// track, the followed one's position and track list) and answers from what
// the last answers said: the position goes on from its last answer while
// the player plays; a player that says it changed (pause, seek) is asked
// again at once. Commands go to the player in order, one after another.
// The player followed is chosen at each look-up (player/playerchoice.h).
#pragma once

#include "player/mprisbus.h"
#include "player/winmsg.h"

#include <QDBusObjectPath>
#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace player {

inline constexpr winmsg::UINT kWmClose = 0x0010;
// After OpenUri, how long a player may take to report "Playing" by itself
// before it is told to play.
inline constexpr int kSettleMs = 300;
// How far the position is carried on past its last answer.
inline constexpr int kCarryOnMs = 3000;

class TMprisWindow : public winmsg::TWindowClass {
 public:
  // Address empty: the session bus.
  explicit TMprisWindow(const QString& BusAddress = {});
  ~TMprisWindow() override;

  std::uintptr_t FindWindow() override;
  winmsg::LRESULT WindowProc(std::uintptr_t Window, winmsg::UINT Message, winmsg::WPARAM WParam,
                             winmsg::LPARAM LParam) override;

  // The bus name of the player the last lookup chose; empty when none.
  const QString& CurrentPlayer() const { return FCurrent; }
  // True while questions or commands are on their way.
  bool Busy() const;
  TMprisBus& Bus() { return FBus; }

 private:
  using TStep = std::function<void()>;  // a command's end: the next may start
  struct TTrackItem {
    QString Id, Url;
  };
  struct TPlayer {
    std::uintptr_t Key = 0;
    qint64 Pid = 0;
    bool PidAsked = false;
    bool Asking = false;  // a round of questions is on its way
    bool Again = false;   // it changed meanwhile: ask again when the round ends
    int Answers = 0;      // answers of the round still to come
    // What the player said last.
    QString Status;
    QString Url, TrackId;
    qint64 LengthUs = 0;
    bool PositionKnown = false;
    qint64 PositionUs = 0;
    qint64 PositionAtMs = 0;  // on FClock
    // Its names; asked once.
    bool RootAsked = false;
    bool Browser = false;
    // The open track.
    bool PlaysTrack = false;
    qint64 TrackSince = -1;
    // The track list: unknown, none, or the ids and their items.
    enum { ListUnknown, ListNone, ListKept } List = ListUnknown;
    QList<QDBusObjectPath> TrackIds;
    std::vector<TTrackItem> Items;
    // Commands waiting, the first one running.
    std::deque<std::function<void(TStep)>> Commands;
    bool Running = false;
  };

  TPlayer* Find(const QString& Name);
  void LookUp();
  void NamesArrived(const QStringList& Names);
  void Ask(const QString& Name);
  void AskTrackList(const QString& Name);
  void Answered(const QString& Name);
  void TrackChanged(TPlayer& P);
  void Choose();
  void PlayerChanged();

  void Queue(const QString& Name, std::function<void(TStep)> Command);
  void RunNext(const QString& Name);
  void Button(const QString& Player, winmsg::WPARAM Id);
  void PlayPending(const QString& Player);
  void Settle(const QString& Player, qint64 Until, TStep Done);
  void PlayUnlessPlaying(const QString& Player, TStep Done);
  void Close();
  int32_t LengthSec(const QString& Player);
  int32_t PositionMs(const QString& Player);
  int32_t WritePlaylist(const QString& Player);

  TMprisBus FBus;
  QElapsedTimer FClock;
  bool FKnown = false;    // names listed at least once on this connection
  bool FListing = false;  // the names are being asked
  bool FChanged = false;  // a player's signal waits to be handled
  QString FCurrent;
  std::map<QString, TPlayer> FPlayers;      // players now on the bus
  std::map<QString, std::uintptr_t> FKeys;  // bus name -> window key, kept
  std::string FName;                        // the file name being assembled
  std::vector<std::string> FPending;        // names completed since the list was cleared
  QObject FContext;                         // owns the timers of waiting commands
};

}  // namespace player
