#include "player/mprisbus.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusVariant>

#include <atomic>

namespace player {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QString NewConnectionName() {
  static std::atomic<int> Count{0};
  return QStringLiteral("versemark-player-%1").arg(++Count);
}

bool IsTimeout(const QDBusMessage& Reply) {
  if (Reply.type() != QDBusMessage::ErrorMessage) return false;
  const QString Name = Reply.errorName();
  return Name == QDBusError::errorString(QDBusError::NoReply) ||
         Name == QDBusError::errorString(QDBusError::Timeout) ||
         Name == QStringLiteral("org.freedesktop.DBus.Error.TimedOut");
}

}  // namespace

TMprisBus::TMprisBus(const QString& Address) : FAddress(Address), FName(NewConnectionName()), FBus(FName) {}

TMprisBus::~TMprisBus() {
  FHeld.clear();
  QDBusConnection::disconnectFromBus(FName);
}

bool TMprisBus::Connected() {
  if (FBus.isConnected()) return true;
  const auto Now = std::chrono::steady_clock::now();
  if (FTried && Now - FLastTry < std::chrono::seconds(1)) return false;
  FTried = true;
  FLastTry = Now;
  FHeld.clear();
  QDBusConnection::disconnectFromBus(FName);
  FBus = FAddress.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, FName)
                            : QDBusConnection::connectToBus(FAddress, FName);
  return FBus.isConnected();
}

std::optional<QDBusMessage> TMprisBus::CallBus(const QString& Method, const QVariantList& Args) {
  if (!Connected()) return std::nullopt;
  QDBusMessage Msg = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, Method);
  Msg.setArguments(Args);
  QDBusMessage Reply = FBus.call(Msg, QDBus::Block, kPlayerCallTimeoutMs);
  if (Reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  return Reply;
}

QStringList TMprisBus::PlayerNames() {
  QStringList Players;
  const auto Reply = CallBus(QStringLiteral("ListNames"), {});
  if (!Reply || Reply->arguments().isEmpty()) return Players;
  const QString Prefix = kMprisRoot + '.';
  for (const QString& Name : Reply->arguments().first().toStringList())
    if (Name.startsWith(Prefix)) Players << Name;
  Players.sort();
  // Forget players that left the bus.
  for (auto It = FHeld.begin(); It != FHeld.end();)
    It = Players.contains(It->first) ? std::next(It) : FHeld.erase(It);
  return Players;
}

qint64 TMprisBus::PidOf(const QString& Name) {
  const auto Reply = CallBus(QStringLiteral("GetConnectionUnixProcessID"), {Name});
  if (!Reply || Reply->arguments().isEmpty()) return 0;
  return Reply->arguments().first().toLongLong();
}

bool TMprisBus::Answering(const QString& Service) {
  auto It = FHeld.find(Service);
  if (It == FHeld.end()) return true;
  if (!It->second.isFinished()) return false;
  if (IsTimeout(It->second.reply())) {
    StartProbe(Service);  // still silent: ask again, in the background
    return false;
  }
  FHeld.erase(It);  // it answered (even with an error): talk to it again
  return true;
}

void TMprisBus::StartProbe(const QString& Service) {
  QDBusMessage Probe = QDBusMessage::createMethodCall(Service, kMprisPath, kProperties, QStringLiteral("Get"));
  Probe.setArguments({kMprisPlayer, QStringLiteral("PlaybackStatus")});
  FHeld.insert_or_assign(Service, FBus.asyncCall(Probe, kPlayerCallTimeoutMs));
}

std::optional<QDBusMessage> TMprisBus::Call(const QString& Service, const QString& Interface,
                                            const QString& Method, const QVariantList& Args) {
  if (!Connected() || !Answering(Service)) return std::nullopt;
  QDBusMessage Msg = QDBusMessage::createMethodCall(Service, kMprisPath, Interface, Method);
  Msg.setArguments(Args);
  QDBusMessage Reply = FBus.call(Msg, QDBus::Block, kPlayerCallTimeoutMs);
  if (IsTimeout(Reply)) {
    StartProbe(Service);
    return std::nullopt;
  }
  if (Reply.type() != QDBusMessage::ReplyMessage && Reply.type() != QDBusMessage::ErrorMessage)
    return std::nullopt;  // not sent (connection lost)
  return Reply;
}

std::optional<QVariant> TMprisBus::Get(const QString& Service, const QString& Interface, const QString& Property) {
  const auto Reply = Call(Service, kProperties, QStringLiteral("Get"), {Interface, Property});
  if (!Reply || Reply->type() != QDBusMessage::ReplyMessage || Reply->arguments().isEmpty()) return std::nullopt;
  return Reply->arguments().first().value<QDBusVariant>().variant();
}

QVariantMap AsMap(const QVariant& Value) {
  if (Value.metaType() == QMetaType::fromType<QDBusArgument>()) {
    QVariantMap Map;
    const QDBusArgument Arg = Value.value<QDBusArgument>();
    if (Arg.currentType() == QDBusArgument::MapType) Arg >> Map;
    return Map;
  }
  return Value.toMap();
}

}  // namespace player
