// A scripted MPRIS 2 player for tests and benchmarks: owns
// "org.mpris.MediaPlayer2.<Suffix>" on a bus and answers from its own thread,
// recording every call. Hang() stops it answering until Release().
//
// Its model follows mpv: OpenUri replaces the current file and keeps the
// play state (a stopped player stays stopped), Stop forgets the file. With
// CelluloidOrder it follows Celluloid instead: OpenUri reports "Paused" at
// once and "Playing" 80 ms later, and Play toggles.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class TFakeMpris {
 public:
  struct TState {
    QString Status = QStringLiteral("Stopped");
    QString Url;                       // "xesam:url"; empty: no current track
    qint64 LengthUs = 0;               // "mpris:length"
    qint64 PositionUs = 0;             // "Position"
    qint64 LoadLengthUs = 30'000'000;  // length a file opened by OpenUri gets
    QString TrackId = QStringLiteral("/0");
    bool HasOpenUri = true;       // false: OpenUri is an unknown method
    bool PositionFails = false;   // "Position" answers with an error
    bool ReportsStopped = false;  // answers "Stopped" whatever it does, until paused
    bool HasTrackList = false;    // the TrackList interface lists TrackUrls
    QStringList TrackUrls;
    QString DesktopEntry = QStringLiteral("fakeplayer");
    QString Identity = QStringLiteral("Fake player");
    int AnswerDelayMs = 0;  // every answer waits this long (one at a time)
    bool CelluloidOrder = false;
    bool TrackListUsesUri = false;  // track list items carry "xesam:uri", not "xesam:url"
    qint64 PlayingAtMs = -1;        // CelluloidOrder: when "Playing" follows (ms since the fake began)
    bool EmitsSignals = true;       // PropertiesChanged after a command changed its status
  };

  TFakeMpris(const QString& BusAddress, const QString& Suffix);
  ~TFakeMpris();
  TFakeMpris(const TFakeMpris&) = delete;
  TFakeMpris& operator=(const TFakeMpris&) = delete;

  bool Ready() const { return FReady; }  // on the bus
  QString Service() const { return FService; }

  TState State();
  void SetState(const TState& State);
  // Calls answered so far: "Play", "OpenUri file:///...", "Get Position", ...
  QStringList Calls();
  void ClearCalls();

  // Jumps to Us, as the user seeking in the player, and says so (Seeked).
  void Seek(qint64 Us);

  // Blocks the player's thread: calls queue up unanswered until Release().
  void Hang();
  void Release();

 private:
  class TThread;
  friend class TFakeObject;
  QString FService;
  QMutex FMutex;
  TState FState;
  QStringList FCalls;
  QElapsedTimer FClock;
  QSemaphore FGate;
  std::atomic<bool> FReady{false};
  std::atomic<bool> FHung{false};
  TThread* FThread = nullptr;
};

// A fake player in another process: this program started again with
// "--fake-mpris SUFFIX". It plays a 200-second track at 12 s on the session
// bus until its standard input closes. False when it did not come up in 5 s.
bool StartFakePlayerProcess(QProcess& Player, const QString& Suffix);
// At the start of a test program's main: when it was started as such a fake
// player, runs it and returns true with its exit status.
bool RunAsFakePlayer(int argc, char** argv, int& Status);
