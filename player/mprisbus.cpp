/*
 * Runs the per-player queues: Call adds a message to the player's TService, Pump sends the head
 * only when nothing is out and the player is not held, and Answered clears Sending, holds the
 * player on a timeout, hands on the reply and pumps the next. Every asynchronous call goes through
 * Send, whose watcher is a child of FContext, so destroying FContext discards all answers still
 * due. FInFlight rises for each call queued or sent and falls once when its answer is handled,
 * dropped calls included. Connected reconnects on BusRetrySeconds' schedule and first forgets
 * every player's state.
 */
#include "player/mprisbus.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaObject>

#include <algorithm>
#include <atomic>

namespace player {

// Receives the players' signals on the bus and hands them on.
class TSignalRelay : public QObject {
  Q_OBJECT
 public:
  explicit TSignalRelay(std::function<void()> Changed) : FChanged(std::move(Changed)) {}
 public slots:
  // The message is ignored: a PropertiesChanged or Seeked from any sender triggers the same
  // callback.
  void Changed(const QDBusMessage&) { FChanged(); }

 private:
  std::function<void()> FChanged;
};

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Tries 10 s apart for the first minute, then a minute apart.
constexpr int kQuickRetries = 6;
constexpr int kQuickRetrySeconds = 10;
constexpr int kSlowRetrySeconds = 60;

QString NewConnectionName() {
  // Each object gets its own connection name, so one object's disconnectFromBus cannot close
  // another's connection; the atomic counter keeps the numbers distinct across threads.
  static std::atomic<int> Count{0};
  return QStringLiteral("versemark-player-%1").arg(++Count);
}

bool IsTimeout(const QDBusMessage& Reply) {
  if (Reply.type() != QDBusMessage::ErrorMessage) return false;
  const QString Name = Reply.errorName();
  // Qt's NoReply and Timeout and the bus's own TimedOut all count as a timeout.
  return Name == QDBusError::errorString(QDBusError::NoReply) || Name == QDBusError::errorString(QDBusError::Timeout) ||
         Name == QStringLiteral("org.freedesktop.DBus.Error.TimedOut");
}

// No reply at all: the message never left or the connection went.
bool IsLost(const QDBusMessage& Reply) {
  if (Reply.type() == QDBusMessage::ReplyMessage) return false;
  // A message that is neither a reply nor an error counts as lost.
  if (Reply.type() != QDBusMessage::ErrorMessage) return true;
  return Reply.errorName() == QDBusError::errorString(QDBusError::Disconnected);
}

}  // namespace

// E.g. failures 1 to 6 wait 10 s each; from the seventh on, 60 s.
int BusRetrySeconds(int Failures) { return Failures <= kQuickRetries ? kQuickRetrySeconds : kSlowRetrySeconds; }

TMprisBus::TMprisBus(const QString& Address)
    : FAddress(Address), FName(NewConnectionName()), FBus(FName), FContext(std::make_unique<QObject>()) {}

TMprisBus::~TMprisBus() {
  FContext.reset();  // watchers first: no answer is handed on any more
  FRelay.reset();
  FServices.clear();
  QDBusConnection::disconnectFromBus(FName);
}

bool TMprisBus::Connected() {
  if (FBus.isConnected()) return true;
  // After a failure no new try starts before that failure count's wait has passed; the first try
  // and a lost connection that had worked (FFailures 0) try at once.
  if (FTries > 0 && FFailures > 0 && FSinceTry.elapsed() < BusRetrySeconds(FFailures) * 1000LL) return false;
  ++FTries;
  FSinceTry.start();
  while (!FServices.empty()) Forget(FServices.begin()->first);
  QDBusConnection::disconnectFromBus(FName);
  FBus = FAddress.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, FName)
                            : QDBusConnection::connectToBus(FAddress, FName);
  if (FBus.isConnected()) {
    FFailures = 0;
    if (FRelay) {
      // The match rules are added on each new connection, which is why OnPlayerSignal must be set
      // first; the empty service matches every sender.
      FBus.connect(QString(), kMprisPath, kProperties, QStringLiteral("PropertiesChanged"), FRelay.get(),
                   SLOT(Changed(QDBusMessage)));
      FBus.connect(QString(), kMprisPath, kMprisPlayer, QStringLiteral("Seeked"), FRelay.get(),
                   SLOT(Changed(QDBusMessage)));
    }
    return true;
  }
  ++FFailures;
  return false;
}

void TMprisBus::OnPlayerSignal(std::function<void()> Changed) {
  FRelay = std::make_unique<TSignalRelay>(std::move(Changed));
}

std::optional<QStringList> TMprisBus::ListNamesNow() {
  if (!Connected()) return std::nullopt;
  const QDBusMessage Msg = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, "ListNames");
  // Blocks at most kFirstListTimeoutMs; an error or an empty reply gives nullopt.
  const QDBusMessage Reply = FBus.call(Msg, QDBus::Block, kFirstListTimeoutMs);
  if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty()) return std::nullopt;
  return Reply.arguments().first().toStringList();
}

void TMprisBus::Send(const QDBusMessage& Message, TDone Done) {
  auto* Watcher = new QDBusPendingCallWatcher(FBus.asyncCall(Message, kPlayerCallTimeoutMs), FContext.get());
  QObject::connect(Watcher, &QDBusPendingCallWatcher::finished, FContext.get(),
                   [this, Watcher, Done = std::move(Done)](QDBusPendingCallWatcher*) {
                     // deleteLater defers deletion to the event loop, so the reply is still read
                     // from the watcher after this line.
                     Watcher->deleteLater();
                     const QDBusMessage Reply = Watcher->reply();
                     Done(&Reply);
                   });
}

bool TMprisBus::CallBus(const QString& Method, const QVariantList& Args, TDone Done) {
  if (!Connected()) return false;
  QDBusMessage Msg = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, Method);
  Msg.setArguments(Args);
  ++FInFlight;
  Send(Msg, [this, Done = std::move(Done)](const QDBusMessage* Reply) {
    --FInFlight;
    // A timeout or a lost connection reaches Done as null; an error reply reaches it as itself.
    Done(Reply && !IsLost(*Reply) && !IsTimeout(*Reply) ? Reply : nullptr);
  });
  return true;
}

bool TMprisBus::Call(const QString& Service, const QString& Interface, const QString& Method, const QVariantList& Args,
                     TDone Done, bool Command) {
  // A held Service refuses the call, and Answering sends it a probe.
  if (!Connected() || !Answering(Service)) return false;
  QDBusMessage Msg = QDBusMessage::createMethodCall(Service, kMprisPath, Interface, Method);
  Msg.setArguments(Args);
  TService& S = FServices[Service];
  auto At = S.Queue.end();
  if (Command)  // after the commands already waiting, before the reads
    At = std::find_if(S.Queue.begin(), S.Queue.end(), [](const TQueued& Q) { return !Q.Command; });
  S.Queue.insert(At, TQueued{Msg, std::move(Done), Command});
  ++FInFlight;
  Pump(Service);
  return true;
}

bool TMprisBus::Get(const QString& Service, const QString& Interface, const QString& Property,
                    std::function<void(std::optional<QVariant>)> Done, bool Command) {
  return Call(
      Service, kProperties, QStringLiteral("Get"), {Interface, Property},
      [Done = std::move(Done)](const QDBusMessage* Reply) {
        if (!Reply || Reply->type() != QDBusMessage::ReplyMessage || Reply->arguments().isEmpty()) {
          Done(std::nullopt);
          return;
        }
        Done(Reply->arguments().first().value<QDBusVariant>().variant());
      },
      Command);
}

void TMprisBus::Pump(const QString& Service) {
  auto It = FServices.find(Service);
  // One call per player at a time: nothing is sent while one awaits its answer, the queue is empty
  // or the player is held.
  if (It == FServices.end() || It->second.Sending || It->second.Queue.empty() || It->second.Held) return;
  TQueued Next = std::move(It->second.Queue.front());
  It->second.Queue.pop_front();
  It->second.Sending = true;
  Send(Next.Message,
       [this, Service, Done = std::move(Next.Done)](const QDBusMessage* Reply) { Answered(Service, Reply, Done); });
}

void TMprisBus::Answered(const QString& Service, const QDBusMessage* Reply, const TDone& Done) {
  --FInFlight;
  // Only a timeout holds the player; a lost answer just reaches Done as null.
  const bool TimedOut = Reply && IsTimeout(*Reply);
  const bool Lost = !Reply || IsLost(*Reply);
  // The service may have been forgotten while the call was out; then only Done runs and Pump finds
  // nothing.
  if (auto It = FServices.find(Service); It != FServices.end()) {
    It->second.Sending = false;
    if (TimedOut) Hold(Service);
  }
  if (Done) Done(TimedOut || Lost ? nullptr : Reply);
  Pump(Service);
}

void TMprisBus::Hold(const QString& Service) {
  TService& S = FServices[Service];
  S.Held = true;
  // The calls still waiting get no answer.
  std::deque<TQueued> Dropped;
  Dropped.swap(S.Queue);
  // Each Done runs later from the event loop, never inside Hold, and is queued on FContext, so it
  // is discarded if the object goes first.
  for (TQueued& Q : Dropped)
    QMetaObject::invokeMethod(
        FContext.get(),
        [this, Done = std::move(Q.Done)] {
          --FInFlight;
          if (Done) Done(nullptr);
        },
        Qt::QueuedConnection);
}

void TMprisBus::Probe(const QString& Service) {
  TService& S = FServices[Service];
  // At most one probe per player is out at a time; it bypasses the queue and Sending.
  if (S.Probing) return;
  S.Probing = true;
  QDBusMessage Msg = QDBusMessage::createMethodCall(Service, kMprisPath, kProperties, QStringLiteral("Get"));
  Msg.setArguments({kMprisPlayer, QStringLiteral("PlaybackStatus")});
  ++FInFlight;
  Send(Msg, [this, Service](const QDBusMessage* Reply) {
    --FInFlight;
    auto It = FServices.find(Service);
    if (It == FServices.end()) return;
    It->second.Probing = false;
    // Any answer, an error too, means it listens again.
    if (Reply && !IsTimeout(*Reply) && !IsLost(*Reply)) {
      It->second.Held = false;
      Pump(Service);
    }
  });
}

bool TMprisBus::Answering(const QString& Service) {
  auto It = FServices.find(Service);
  if (It == FServices.end() || !It->second.Held) return true;
  // While held, each check sends a probe if the bus is up.
  if (FBus.isConnected()) Probe(Service);
  return false;
}

int TMprisBus::Pending(const QString& Service) const {
  auto It = FServices.find(Service);
  if (It == FServices.end()) return 0;
  // E.g. two queued and one sent gives 3.
  return static_cast<int>(It->second.Queue.size()) + (It->second.Sending ? 1 : 0);
}

void TMprisBus::Forget(const QString& Service) {
  auto It = FServices.find(Service);
  if (It == FServices.end()) return;
  Hold(Service);  // hands the waiting calls their empty answers
  // Hold already moved the waiting calls out, so their empty answers still run after the erase.
  FServices.erase(Service);
}

bool TMprisBus::CallNow(const QString& Service, const QString& Interface, const QString& Method, int TimeoutMs) {
  // Unlike the other calls this never reconnects and blocks up to TimeoutMs; an error reply counts
  // as failure.
  if (!FBus.isConnected() || !Answering(Service)) return false;
  const QDBusMessage Msg = QDBusMessage::createMethodCall(Service, kMprisPath, Interface, Method);
  return FBus.call(Msg, QDBus::Block, TimeoutMs).type() == QDBusMessage::ReplyMessage;
}

QVariantMap AsMap(const QVariant& Value) {
  // An a{sv} arrives as an unparsed QDBusArgument; it is read only when it holds a map, else an
  // empty map results.
  if (Value.metaType() == QMetaType::fromType<QDBusArgument>()) {
    QVariantMap Map;
    const QDBusArgument Arg = Value.value<QDBusArgument>();
    if (Arg.currentType() == QDBusArgument::MapType) Arg >> Map;
    return Map;
  }
  return Value.toMap();
}

}  // namespace player

#include "mprisbus.moc"
