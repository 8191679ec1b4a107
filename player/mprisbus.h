// Calls to MPRIS players on one D-Bus connection that never hold the caller
// long: each call waits at most kPlayerCallTimeoutMs, and a player that let a
// call time out gets no further calls until it answers a probe sent in the
// background. So a hung player costs one timeout, then nothing.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <map>
#include <optional>

namespace player {

inline constexpr int kPlayerCallTimeoutMs = 400;

inline const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kMprisRoot = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kMprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kMprisTrackList = QStringLiteral("org.mpris.MediaPlayer2.TrackList");

class TMprisBus {
 public:
  // Address empty: the session bus.
  explicit TMprisBus(const QString& Address = {});
  ~TMprisBus();
  TMprisBus(const TMprisBus&) = delete;
  TMprisBus& operator=(const TMprisBus&) = delete;

  // Connects when not connected (again at most once a second).
  bool Connected();

  // Bus names of the MPRIS players now on the bus, sorted.
  QStringList PlayerNames();
  // Process id of a bus name's owner; 0 when unknown.
  qint64 PidOf(const QString& Name);

  // Calls Method of Interface on Service's MPRIS object. No value when there
  // was no answer: no bus, a timeout, or Service has not yet answered since
  // an earlier timeout. An answer may be an error reply.
  std::optional<QDBusMessage> Call(const QString& Service, const QString& Interface, const QString& Method,
                                   const QVariantList& Args = {});
  // A property's value; no value when there was no answer or an error.
  std::optional<QVariant> Get(const QString& Service, const QString& Interface, const QString& Property);

  // False while Service is held back after a timeout.
  bool Answering(const QString& Service);

 private:
  std::optional<QDBusMessage> CallBus(const QString& Method, const QVariantList& Args);
  void StartProbe(const QString& Service);

  QString FAddress;
  QString FName;  // connection name, unique per object
  QDBusConnection FBus;
  std::chrono::steady_clock::time_point FLastTry{};
  bool FTried = false;
  std::map<QString, QDBusPendingCall> FHeld;  // services held back, with their probe
};

// An a{sv} value (as Get gives "Metadata") as a map.
QVariantMap AsMap(const QVariant& Value);

}  // namespace player
