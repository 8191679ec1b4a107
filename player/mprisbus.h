// Calls to MPRIS players on one D-Bus connection that never hold the caller:
// every call is sent and its answer handed to a function later, from the
// event loop. Each player gets its calls one at a time, in order (a slow
// player is not flooded); commands go before reads not yet sent. A call left
// unanswered for kPlayerCallTimeoutMs holds the player back: its waiting
// calls are dropped and it gets nothing more until it answers a probe.
//
// Without a bus, reaching it is tried again after 10 s, and after a minute
// of failures every 60 s.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace player {

// How long an answer may take before the call counts as lost.
inline constexpr int kPlayerCallTimeoutMs = 1000;
// The one call that waits: the first list of names on a new connection,
// answered by the bus itself.
inline constexpr int kFirstListTimeoutMs = 50;

inline const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kMprisRoot = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kMprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kMprisTrackList = QStringLiteral("org.mpris.MediaPlayer2.TrackList");

// Seconds before the next try to reach the bus after Failures failed tries
// in a row (1 or more).
int BusRetrySeconds(int Failures);

class TMprisBus {
 public:
  // Answer: null when there was none (a timeout, a lost connection, the call
  // dropped); else the reply, which may be an error reply.
  using TDone = std::function<void(const QDBusMessage* Answer)>;

  // Address empty: the session bus.
  explicit TMprisBus(const QString& Address = {});
  ~TMprisBus();
  TMprisBus(const TMprisBus&) = delete;
  TMprisBus& operator=(const TMprisBus&) = delete;

  // Connects when not connected, when the retry time has come.
  bool Connected();
  // Changed is called (from the event loop) whenever a player says that its
  // state changed (PropertiesChanged, Seeked). Set before connecting.
  void OnPlayerSignal(std::function<void()> Changed);
  // Tries to reach the bus so far.
  int ConnectTries() const { return FTries; }

  // The names on the bus, asked with a wait of at most kFirstListTimeoutMs.
  std::optional<QStringList> ListNamesNow();

  // A call to the bus itself (ListNames, GetConnectionUnixProcessID).
  // False, and Done is never called, when there is no bus.
  bool CallBus(const QString& Method, const QVariantList& Args, TDone Done);

  // Queues a call to Service's MPRIS object; Command puts it before the reads
  // still waiting. False, and Done is never called, when there is no bus or
  // Service is held back; else Done (which may be empty) is called once.
  bool Call(const QString& Service, const QString& Interface, const QString& Method, const QVariantList& Args,
            TDone Done, bool Command = false);
  // Reads a property: Done gets its value, or nothing (no answer, an error).
  bool Get(const QString& Service, const QString& Interface, const QString& Property,
           std::function<void(std::optional<QVariant>)> Done, bool Command = false);

  // False while Service is held back after a timeout (a probe is sent to it
  // now and then).
  bool Answering(const QString& Service);
  // Calls to Service queued or unanswered.
  int Pending(const QString& Service) const;
  // Calls of any kind unanswered.
  int InFlight() const { return FInFlight; }
  // Service left the bus: its queue and state go.
  void Forget(const QString& Service);

  // A call that waits at most TimeoutMs, for the shut-down: true when Service
  // answered without an error.
  bool CallNow(const QString& Service, const QString& Interface, const QString& Method, int TimeoutMs);

 private:
  struct TQueued {
    QDBusMessage Message;
    TDone Done;
    bool Command;
  };
  struct TService {
    std::deque<TQueued> Queue;
    bool Sending = false;
    bool Held = false;
    bool Probing = false;
  };

  void Send(const QDBusMessage& Message, TDone Done);
  void Pump(const QString& Service);
  void Answered(const QString& Service, const QDBusMessage* Answer, const TDone& Done);
  void Hold(const QString& Service);
  void Probe(const QString& Service);

  QString FAddress;
  QString FName;  // connection name, unique per object
  QDBusConnection FBus;
  QElapsedTimer FSinceTry;
  int FTries = 0;
  int FFailures = 0;
  int FInFlight = 0;
  std::map<QString, TService> FServices;
  // Owns the answer watchers: they go, unanswered, with the object.
  std::unique_ptr<QObject> FContext;
  std::unique_ptr<QObject> FRelay;  // receives the players' signals
};

// An a{sv} value (as Get gives "Metadata") as a map.
QVariantMap AsMap(const QVariant& Value);

}  // namespace player
