#include "player/mpriswindow.h"

#include "platform/processseam.h"
#include "player/fileuri.h"
#include "player/playerstart.h"
#include "player/winamp.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace player {

namespace {

int32_t Clamp32(qint64 V) {
  return static_cast<int32_t>(std::clamp<qint64>(V, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

// "mpris:trackid" is an object path, but some players send a string.
QString TrackId(const QVariant& V) {
  if (V.metaType() == QMetaType::fromType<QDBusObjectPath>()) return V.value<QDBusObjectPath>().path();
  return V.toString();
}

}  // namespace

TMprisWindow::TMprisWindow(const QString& BusAddress) : FBus(BusAddress) {}

std::uintptr_t TMprisWindow::FindWindow() {
  const QStringList Players = FBus.PlayerNames();
  if (Players.isEmpty()) {
    FCurrent.clear();
    return 0;
  }
  QString Chosen;
  if (Players.size() > 1) {
    if (const qint64 Ours = StartedPlayerPid(); Ours > 0)
      for (const QString& Name : Players)
        if (FBus.PidOf(Name) == Ours) {
          Chosen = Name;
          break;
        }
    if (Chosen.isEmpty() && Players.contains(FCurrent)) Chosen = FCurrent;
  }
  if (Chosen.isEmpty()) Chosen = Players.first();
  FCurrent = Chosen;
  auto It = FKeys.find(Chosen);
  if (It == FKeys.end()) It = FKeys.emplace(Chosen, FKeys.size() + 1).first;
  return It->second;
}

winmsg::LRESULT TMprisWindow::WindowProc(std::uintptr_t Window, winmsg::UINT Message, winmsg::WPARAM WParam,
                                         winmsg::LPARAM LParam) {
  QString Player;
  for (const auto& [Name, Key] : FKeys)
    if (Key == Window) Player = Name;
  if (Player.isEmpty()) return 0;

  if (Message == winmsg::WM_COMMAND) {
    Button(Player, WParam);
    return 0;
  }
  if (Message == kWmClose) {
    const qint64 Ours = StartedPlayerPid();
    if (Ours > 0 && FBus.PidOf(Player) == Ours) FBus.Call(Player, kMprisRoot, QStringLiteral("Quit"));
    return 0;
  }
  if (Message != winmsg::WM_USER) return 0;
  switch (LParam) {
    case kWinampClearList:
      FName.clear();
      FPending.clear();
      return 0;
    case kWinampAddChar:
      if (WParam == 0) {
        FPending.push_back(FName);
        FName.clear();
      } else {
        FName.push_back(static_cast<char>(WParam & 0xFF));
      }
      return 0;
    case kWinampStartPlay:
      PlayPending(Player);
      return 0;
    case kWinampGetTime:
      if (WParam == 1) return LengthSec(Player);
      if (WParam == 0) return PositionMs(Player);
      return 0;
    case kWinampWriteList:
      return WritePlaylist(Player);
    default:
      return 0;
  }
}

bool TMprisWindow::PlayerCall(const QString& Player, const QString& Method, const QVariantList& Args) {
  const auto Reply = FBus.Call(Player, kMprisPlayer, Method, Args);
  return Reply && Reply->type() == QDBusMessage::ReplyMessage;
}

QString TMprisWindow::Status(const QString& Player) {
  const auto V = FBus.Get(Player, kMprisPlayer, QStringLiteral("PlaybackStatus"));
  return V ? V->toString() : QString();
}

QVariantMap TMprisWindow::Metadata(const QString& Player) {
  const auto V = FBus.Get(Player, kMprisPlayer, QStringLiteral("Metadata"));
  return V ? AsMap(*V) : QVariantMap();
}

void TMprisWindow::Button(const QString& Player, winmsg::WPARAM Id) {
  switch (Id) {
    case kWinampPrevButton:
      PlayerCall(Player, QStringLiteral("Previous"));
      break;
    case kWinampStopButton:
      PlayerCall(Player, QStringLiteral("Stop"));
      break;
    case kWinampNextButton:
      PlayerCall(Player, QStringLiteral("Next"));
      break;
    case kWinampPauseButton: {
      // The pause button resumes when paused. Some players report "Stopped"
      // while they play, so anything but "Paused" pauses.
      const QString S = Status(Player);
      if (S == QLatin1String("Paused"))
        PlayerCall(Player, QStringLiteral("Play"));
      else if (!S.isEmpty())
        PlayerCall(Player, QStringLiteral("Pause"));
      break;
    }
    default:
      break;
  }
}

void TMprisWindow::PlayPending(const QString& Player) {
  std::vector<std::string> Files;
  Files.swap(FPending);
  if (!Files.empty()) {
    const auto Reply = FBus.Call(Player, kMprisPlayer, QStringLiteral("OpenUri"), {FileUri(Files.front())});
    if (!Reply) return;  // no answer: nothing more to ask of it now
    if (Reply->type() == QDBusMessage::ErrorMessage) {
      OpenElsewhere(Player, Files.front());
      return;
    }
  }
  // The pause state carries over to a new file, so play unless playing
  // already (some players toggle or restart on Play).
  if (Status(Player) == QLatin1String("Playing")) return;
  PlayerCall(Player, QStringLiteral("Play"));
  // A player that went on reporting "Stopped" while it plays comes right
  // after Pause and Play.
  if (Status(Player) == QLatin1String("Stopped")) {
    PlayerCall(Player, QStringLiteral("Pause"));
    PlayerCall(Player, QStringLiteral("Play"));
  }
}

// A player without OpenUri: hand the file to its own program, which passes it
// to the running instance.
void TMprisWindow::OpenElsewhere(const QString& Player, const std::string& FileName) {
  const auto Entry = FBus.Get(Player, kMprisRoot, QStringLiteral("DesktopEntry"));
  if (!Entry) return;
  const QString Program = QStandardPaths::findExecutable(Entry->toString());
  if (Entry->toString().isEmpty() || Program.isEmpty()) return;
  ui::Processes().StartProgram(Program, {QFile::decodeName(QByteArray(FileName.data(), qsizetype(FileName.size())))});
}

int32_t TMprisWindow::LengthSec(const QString& Player) {
  const qint64 Us = Metadata(Player).value(QStringLiteral("mpris:length")).toLongLong();
  return Us > 0 ? Clamp32(Us / 1000000) : 0;
}

int32_t TMprisWindow::PositionMs(const QString& Player) {
  // Some players answer with an error when stopped; just after a paused load
  // the position can be slightly negative.
  const auto V = FBus.Get(Player, kMprisPlayer, QStringLiteral("Position"));
  const qint64 Us = V ? V->toLongLong() : 0;
  return Us > 0 ? Clamp32(Us / 1000) : 0;
}

int32_t TMprisWindow::WritePlaylist(const QString& Player) {
  const QVariantMap Current = Metadata(Player);
  const QString CurrentUrl = Current.value(QStringLiteral("xesam:url")).toString();
  std::vector<QString> Urls;
  int32_t Index = -1;

  // The track list, when the player keeps one and it lists something.
  if (const auto Tracks = FBus.Get(Player, kMprisTrackList, QStringLiteral("Tracks")); Tracks) {
    const auto Ids = qdbus_cast<QList<QDBusObjectPath>>(*Tracks);
    if (!Ids.isEmpty()) {
      const auto Reply = FBus.Call(Player, kMprisTrackList, QStringLiteral("GetTracksMetadata"),
                                   {QVariant::fromValue(Ids)});
      if (Reply && Reply->type() == QDBusMessage::ReplyMessage && !Reply->arguments().isEmpty()) {
        const QDBusArgument Arg = Reply->arguments().first().value<QDBusArgument>();
        QList<QVariantMap> Items;
        if (Arg.currentType() == QDBusArgument::ArrayType) Arg >> Items;
        const QString CurrentId = TrackId(Current.value(QStringLiteral("mpris:trackid")));
        for (const QVariantMap& Item : Items) {
          const QString Url = Item.value(QStringLiteral("xesam:url")).toString();
          if (Index < 0 && !CurrentId.isEmpty() && TrackId(Item.value(QStringLiteral("mpris:trackid"))) == CurrentId)
            Index = static_cast<int32_t>(Urls.size());
          Urls.push_back(Url);
        }
        if (Index < 0 && !CurrentUrl.isEmpty())
          for (std::size_t I = 0; I < Urls.size() && Index < 0; ++I)
            if (LocalPathOfUri(Urls[I]) == LocalPathOfUri(CurrentUrl)) Index = static_cast<int32_t>(I);
      }
    }
  }
  // Else the current file alone.
  if (Index < 0) {
    if (LocalPathOfUri(CurrentUrl).empty()) return -1;  // nothing plays
    Urls.assign(1, CurrentUrl);
    Index = 0;
  }

  QByteArray Text;
  for (const QString& Url : Urls) {
    std::string Path = LocalPathOfUri(Url);
    // A line per entry: a name that holds a line break stays a URI.
    if (Path.empty() || Path.find_first_of("\r\n") != std::string::npos) Path = Url.toStdString();
    Text.append(Path.data(), qsizetype(Path.size()));
    Text.append('\n');
  }
  QSaveFile File(QFile::decodeName(QByteArray::fromStdString(DirOr(WinampDir) + "WINAMP.M3U")));
  if (!File.open(QIODevice::WriteOnly) || File.write(Text) != Text.size() || !File.commit()) return -1;
  return Index;
}

}  // namespace player
