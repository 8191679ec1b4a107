/*
 * Runs a scripted MPRIS player on D-Bus from its own thread, which connects to the bus, registers
 * a virtual object at the MPRIS path, claims the service name and then runs its event loop. Each
 * incoming message is answered by the virtual object while it holds the owner's mutex; it updates
 * the shared TState and appends to the call log, and the test thread reads and writes the same
 * state under that mutex. Seek and Hang post work onto the player thread's event loop through its
 * Context object. The same program can also run as a separate fake player process.
 */
#include "fakempris.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <iostream>
#include <string>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackList = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// GetTracksMetadata turns these paths back into indexes by skipping the seven characters of
// "/track/".
QDBusObjectPath TrackPath(int I) { return QDBusObjectPath(QStringLiteral("/track/%1").arg(I)); }

}  // namespace

class TFakeObject : public QDBusVirtualObject {
 public:
  explicit TFakeObject(TFakeMpris& Owner) : FOwner(Owner) {}

  // No introspection data is offered; messages are dispatched by interface and member alone.
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& Msg, const QDBusConnection& Bus) override {
    // The delay is read under the lock and slept outside it, so the test can still change state
    // meanwhile; the sleep is on the bus thread, so delayed answers still go out one at a time.
    int Delay;
    {
      QMutexLocker Lock(&FOwner.FMutex);
      Delay = FOwner.FState.AnswerDelayMs;
    }
    if (Delay > 0) QThread::msleep(static_cast<unsigned long>(Delay));
    QMutexLocker Lock(&FOwner.FMutex);
    TFakeMpris::TState& S = FOwner.FState;
    const qint64 Now = FOwner.FClock.elapsed();
    // Celluloid's deferred "Playing" has no timer; the next message at or after PlayingAtMs
    // applies it, and only while a file is still loaded.
    if (S.PlayingAtMs >= 0 && Now >= S.PlayingAtMs) {
      S.PlayingAtMs = -1;
      if (!S.Url.isEmpty()) S.Status = QStringLiteral("Playing");
    }
    const QString Member = Msg.member();
    const QVariantList Args = Msg.arguments();
    QString Record = Member;
    QDBusMessage Reply = Msg.createReply();
    const QString StatusBefore = S.Status;

    // Properties.Get takes the interface name, then the property name; an unknown property answers
    // InvalidArgs.
    if (Msg.interface() == kProperties && Member == QLatin1String("Get") && Args.size() == 2) {
      const QString Prop = Args[1].toString();
      Record += ' ' + Prop;
      const auto Value = Property(S, Args[0].toString(), Prop);
      Reply = Value ? Msg.createReply(QVariant::fromValue(QDBusVariant(*Value)))
                    : Msg.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), Prop);
    } else if (Msg.interface() == kPlayer && Member == QLatin1String("OpenUri") && S.HasOpenUri) {
      Record += ' ' + Args.value(0).toString();
      S.Url = Args.value(0).toString();
      S.LengthUs = S.LoadLengthUs;
      S.PositionUs = 0;
      // Example: OpenUri at Now = 1000 reports "Paused" and sets PlayingAtMs = 1080, so the first
      // message handled at 1080 ms or later sees "Playing".
      if (S.CelluloidOrder) {
        S.Status = QStringLiteral("Paused");
        S.PlayingAtMs = Now + 80;
      }
    } else if (Msg.interface() == kPlayer && Member == QLatin1String("Play")) {
      // In Celluloid order, Play on a playing player pauses it; otherwise Play starts only when a
      // file is loaded.
      if (S.CelluloidOrder && S.Status == QLatin1String("Playing"))
        S.Status = QStringLiteral("Paused");
      else if (!S.Url.isEmpty())
        S.Status = QStringLiteral("Playing");
    } else if (Msg.interface() == kPlayer && Member == QLatin1String("Pause")) {
      // Pause ends ReportsStopped, so PlaybackStatus reports the real status from then on.
      S.ReportsStopped = false;
      if (S.Status == QLatin1String("Playing")) S.Status = QStringLiteral("Paused");
    } else if (Msg.interface() == kPlayer && Member == QLatin1String("Stop")) {
      S.Status = QStringLiteral("Stopped");
      S.Url.clear();
      S.LengthUs = 0;
      S.PositionUs = 0;
    } else if ((Msg.interface() == kPlayer &&
                (Member == QLatin1String("Next") || Member == QLatin1String("Previous"))) ||
               (Msg.interface() == kRoot && Member == QLatin1String("Quit"))) {
      // recorded only
    } else if (Msg.interface() == kTrackList && Member == QLatin1String("GetTracksMetadata") && S.HasTrackList) {
      QList<QVariantMap> Items;
      for (const QDBusObjectPath& Id : qdbus_cast<QList<QDBusObjectPath>>(Args.value(0))) {
        // For "/track/3" this gives 3; ids without the prefix or past the end of TrackUrls are
        // left out of the answer.
        const int I = Id.path().mid(7).toInt();
        if (Id.path().startsWith(QLatin1String("/track/")) && I >= 0 && I < S.TrackUrls.size())
          Items.append(
              {{QStringLiteral("mpris:trackid"), QVariant::fromValue(Id)},
               {S.TrackListUsesUri ? QStringLiteral("xesam:uri") : QStringLiteral("xesam:url"), S.TrackUrls[I]}});
      }
      Reply = Msg.createReply(QVariant::fromValue(Items));
    } else {
      Reply = Msg.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), Member);
    }
    // Every call is logged, including those answered with an error.
    FOwner.FCalls << Record;
    const bool Changed = S.Status != StatusBefore;
    // The reply is sent before PropertiesChanged, so the caller gets its answer before the status
    // signal.
    Bus.send(Reply);
    if (Changed && S.EmitsSignals) {
      QDBusMessage Signal = QDBusMessage::createSignal(kPath, kProperties, QStringLiteral("PropertiesChanged"));
      // The signal carries the interface, the changed properties and an empty list of invalidated
      // properties.
      Signal << kPlayer << QVariantMap{{QStringLiteral("PlaybackStatus"), S.Status}} << QStringList();
      Bus.send(Signal);
    }
    return true;
  }

 private:
  static std::optional<QVariant> Property(const TFakeMpris::TState& S, const QString& Iface, const QString& Prop) {
    if (Iface == kPlayer) {
      // ReportsStopped overrides only PlaybackStatus; the other properties still follow the real
      // state.
      if (Prop == QLatin1String("PlaybackStatus")) return S.ReportsStopped ? QStringLiteral("Stopped") : S.Status;
      if (Prop == QLatin1String("Position")) {
        if (S.PositionFails) return std::nullopt;
        return QVariant::fromValue<qlonglong>(S.PositionUs);
      }
      if (Prop == QLatin1String("Metadata")) {
        QVariantMap M;
        // With no file loaded, Metadata holds only the "/noplaylist" track id, with no url or
        // length.
        if (S.Url.isEmpty()) {
          M.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/noplaylist")));
        } else {
          M.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(S.TrackId)));
          M.insert(QStringLiteral("xesam:url"), S.Url);
          M.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(S.LengthUs));
        }
        return M;
      }
    } else if (Iface == kRoot) {
      if (Prop == QLatin1String("DesktopEntry")) return S.DesktopEntry;
      if (Prop == QLatin1String("HasTrackList")) return S.HasTrackList;
      if (Prop == QLatin1String("Identity")) return S.Identity;
    } else if (Iface == kTrackList && S.HasTrackList && Prop == QLatin1String("Tracks")) {
      QList<QDBusObjectPath> Ids;
      for (int I = 0; I < S.TrackUrls.size(); ++I) Ids << TrackPath(I);
      return QVariant::fromValue(Ids);
    }
    return std::nullopt;
  }

  TFakeMpris& FOwner;
};

class TFakeMpris::TThread : public QThread {
 public:
  TThread(TFakeMpris& Owner, QString Address) : FOwner(Owner), FAddress(std::move(Address)) {}
  QObject* Context = nullptr;
  QString Connection;

 protected:
  void run() override {
    // A process-wide counter gives each fake its own connection name, so several fakes in one
    // process do not share a connection.
    static std::atomic<int> Count{0};
    const QString Name = QStringLiteral("fake-mpris-%1").arg(++Count);
    Connection = Name;
    {
      QDBusConnection Bus = QDBusConnection::connectToBus(FAddress, Name);
      TFakeObject Object(FOwner);
      QObject Here;
      // Context lets other threads queue lambdas onto this thread's event loop; it is cleared
      // before Here is destroyed.
      Context = &Here;
      if (Bus.isConnected() && Bus.registerVirtualObject(kPath, &Object, QDBusConnection::SingleNode) &&
          Bus.registerService(FOwner.FService))
        FOwner.FReady = true;
      exec();
      Bus.unregisterService(FOwner.FService);
      Bus.unregisterObject(kPath);
      Context = nullptr;
    }
    // The inner scope has closed, so this thread's connection object is gone before the named
    // connection is dropped.
    QDBusConnection::disconnectFromBus(Name);
  }

 private:
  TFakeMpris& FOwner;
  QString FAddress;
};

TFakeMpris::TFakeMpris(const QString& BusAddress, const QString& Suffix)
    : FService(QStringLiteral("org.mpris.MediaPlayer2.") + Suffix) {
  // Registered so that the list of maps returned by GetTracksMetadata can be marshalled.
  qDBusRegisterMetaType<QList<QVariantMap>>();
  FClock.start();
  FThread = new TThread(*this, BusAddress);
  FThread->start();
  QElapsedTimer T;
  T.start();
  while (!FReady && T.elapsed() < 3000 && FThread->isRunning()) QThread::msleep(2);
}

TFakeMpris::~TFakeMpris() {
  // Release comes first, so a thread blocked by Hang can return to its event loop and act on quit;
  // otherwise wait would not return.
  Release();
  FThread->quit();
  FThread->wait();
  delete FThread;
}

TFakeMpris::TState TFakeMpris::State() {
  QMutexLocker Lock(&FMutex);
  return FState;
}

void TFakeMpris::SetState(const TState& State) {
  QMutexLocker Lock(&FMutex);
  FState = State;
}

QStringList TFakeMpris::Calls() {
  QMutexLocker Lock(&FMutex);
  return FCalls;
}

void TFakeMpris::ClearCalls() {
  QMutexLocker Lock(&FMutex);
  FCalls.clear();
}

void TFakeMpris::Seek(qint64 Us) {
  {
    QMutexLocker Lock(&FMutex);
    // The position changes even when the thread has no Context; only the Seeked signal depends on
    // it.
    FState.PositionUs = Us;
  }
  if (!FThread->Context) return;
  const QString Connection = FThread->Connection;
  QMetaObject::invokeMethod(
      FThread->Context,
      [Connection, Us] {
        QDBusMessage Signal = QDBusMessage::createSignal(kPath, kPlayer, QStringLiteral("Seeked"));
        Signal << QVariant::fromValue<qlonglong>(Us);
        // The lambda runs on the bus thread and finds the connection by its name.
        QDBusConnection(Connection).send(Signal);
      },
      Qt::QueuedConnection);
}

void TFakeMpris::Hang() {
  // The exchange keeps a second Hang from queueing a second block; the queued acquire holds the
  // event loop, so incoming calls wait unanswered.
  if (FHung.exchange(true) || !FThread->Context) return;
  QMetaObject::invokeMethod(
      FThread->Context, [this] { FGate.acquire(); }, Qt::QueuedConnection);
}

void TFakeMpris::Release() {
  // A permit is released only when a Hang is pending, so no spare permit is left for a later Hang.
  if (FHung.exchange(false)) FGate.release();
}

namespace {

int RunFakePlayerProcess(const QString& Suffix) {
  TFakeMpris Player(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), Suffix);
  if (!Player.Ready()) return 1;
  TFakeMpris::TState S;
  S.Url = QStringLiteral("file:///m/a.mp3");
  S.Status = QStringLiteral("Playing");
  S.LengthUs = 200'000'000;
  S.PositionUs = 12'000'000;
  Player.SetState(S);
  // This line is what StartFakePlayerProcess waits for with waitForReadyRead.
  std::cout << "ready" << std::endl;
  std::string Line;
  // The input is ignored; closing standard input ends the loop and destroys the player.
  while (std::getline(std::cin, Line)) {
  }
  return 0;
}

}  // namespace

bool StartFakePlayerProcess(QProcess& Player, const QString& Suffix) {
  // Starts the running executable again, and RunAsFakePlayer recognises the two arguments there.
  Player.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fake-mpris"), Suffix});
  return Player.waitForReadyRead(5000);
}

bool RunAsFakePlayer(int argc, char** argv, int& Status) {
  // Exactly "--fake-mpris SUFFIX" is required; any other command line leaves the program to run
  // normally.
  if (argc != 3 || std::strcmp(argv[1], "--fake-mpris") != 0) return false;
  QCoreApplication App(argc, argv);
  Status = RunFakePlayerProcess(QString::fromLocal8Bit(argv[2]));
  return true;
}
