#include "player/mpriswindow.h"

#include "platform/posixfile.h"
#include "player/fileuri.h"
#include "player/playerchoice.h"
#include "player/playerstart.h"
#include "player/winamp.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace player {

namespace {

// A player's track list is taken up to this many entries.
constexpr int kTrackListCap = 10000;
// Players followed on the bus, at most (the first by name, and the one
// followed now).
constexpr int kPlayerCap = 256;
// Between two questions while a player settles after OpenUri.
constexpr int kSettlePollMs = 30;
// The quit at shut-down waits at most this long for its answer.
constexpr int kQuitWaitMs = 50;

const QString kPlaying = QStringLiteral("Playing");

int32_t Clamp32(qint64 V) {
  return static_cast<int32_t>(
      std::clamp<qint64>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// "mpris:trackid" is an object path, but some players send a string.
QString TrackId(const QVariant& V) {
  if (V.metaType() == QMetaType::fromType<QDBusObjectPath>()) return V.value<QDBusObjectPath>().path();
  return V.toString();
}

bool IsOpenTrack(const QString& Url) {
  const std::string& Track = WinampTrack();
  if (Track.empty() || Url.isEmpty()) return false;
  const std::string Path = LocalPathOfUri(Url);
  return !Path.empty() && (Path == Track || FileSameAs(Path, Track));
}

}  // namespace

TMprisWindow::TMprisWindow(const QString& BusAddress) : FBus(BusAddress) {
  qDBusRegisterMetaType<QList<QVariantMap>>();
  FClock.start();
  FBus.OnPlayerSignal([this] { PlayerChanged(); });
}

// A player paused, played, seeked or changed its track by itself: what was
// said last no longer holds, so every player is asked again (there are few;
// the signal's sender is a unique name, not the player's).
void TMprisWindow::PlayerChanged() {
  if (FChanged) return;
  FChanged = true;
  QTimer::singleShot(0, &FContext, [this] {
    FChanged = false;
    for (auto& [Name, P] : FPlayers) {
      if (P.Asking)
        P.Again = true;
      else
        Ask(Name);
    }
  });
}

TMprisWindow::~TMprisWindow() = default;

TMprisWindow::TPlayer* TMprisWindow::Find(const QString& Name) {
  auto It = FPlayers.find(Name);
  return It == FPlayers.end() ? nullptr : &It->second;
}

bool TMprisWindow::Busy() const {
  if (FListing || FChanged || FBus.InFlight() > 0) return true;
  return std::any_of(FPlayers.begin(), FPlayers.end(),
                     [](const auto& E) { return E.second.Running || !E.second.Commands.empty(); });
}

std::uintptr_t TMprisWindow::FindWindow() {
  const int Tries = FBus.ConnectTries();
  const bool Connected = FBus.Connected();
  if (FBus.ConnectTries() != Tries) {  // a new connection, or none: nothing known of it
    FPlayers.clear();
    FKnown = FListing = false;
  }
  if (!Connected) {
    FCurrent.clear();
    return 0;
  }
  if (!FKnown && !FListing) {
    // The first look on a connection waits (briefly) for the bus's own
    // answer, so a running player is not taken for none.
    FKnown = true;
    if (const auto Names = FBus.ListNamesNow())
      NamesArrived(*Names);
    else
      LookUp();
  } else {
    LookUp();
  }
  Choose();
  return FCurrent.isEmpty() ? 0 : FKeys[FCurrent];
}

void TMprisWindow::LookUp() {
  if (FListing) return;
  FListing = FBus.CallBus(QStringLiteral("ListNames"), {}, [this](const QDBusMessage* Reply) {
    FListing = false;
    if (Reply && Reply->type() == QDBusMessage::ReplyMessage && !Reply->arguments().isEmpty())
      NamesArrived(Reply->arguments().first().toStringList());
  });
}

void TMprisWindow::NamesArrived(const QStringList& Names) {
  QStringList Players;
  const QString Prefix = kMprisRoot + '.';
  for (const QString& Name : Names)
    if (Name.startsWith(Prefix)) Players << Name;
  if (Players.size() > kPlayerCap) {
    const bool Current = Players.contains(FCurrent);
    Players.sort();
    Players.resize(kPlayerCap);
    if (Current && !Players.contains(FCurrent)) Players.back() = FCurrent;
  }
  for (auto It = FPlayers.begin(); It != FPlayers.end();) {
    if (Players.contains(It->first)) {
      ++It;
    } else {
      FBus.Forget(It->first);
      It = FPlayers.erase(It);
    }
  }
  for (const QString& Name : Players) {
    TPlayer& P = FPlayers[Name];
    if (P.Key == 0) {
      auto Key = FKeys.find(Name);
      if (Key == FKeys.end()) Key = FKeys.emplace(Name, FKeys.size() + 1).first;
      P.Key = Key->second;
      P.Browser = IsBrowserPlayer(Name, {}, {});
    }
    Ask(Name);
  }
}

// One round of questions to one player; answers are counted back in
// Answered().
void TMprisWindow::Ask(const QString& Name) {
  TPlayer* P = Find(Name);
  if (!P || P->Asking || !FBus.Answering(Name)) return;
  P->Asking = true;
  P->Answers = 1;  // held until every question is out
  auto Count = [this, Name](bool Sent) {
    if (TPlayer* Q = Find(Name); Q && Sent) ++Q->Answers;
  };

  const qint64 Ours = StartedPlayerPid();
  const bool OursKnown =
      std::any_of(FPlayers.begin(), FPlayers.end(), [Ours](const auto& E) { return E.second.Pid == Ours; });
  if (!P->PidAsked || (Ours > 0 && !OursKnown)) {
    P->PidAsked = true;
    Count(FBus.CallBus(QStringLiteral("GetConnectionUnixProcessID"), {Name}, [this, Name](const QDBusMessage* R) {
      if (TPlayer* Q = Find(Name); Q && R && R->type() == QDBusMessage::ReplyMessage && !R->arguments().isEmpty())
        Q->Pid = R->arguments().first().toLongLong();
      Answered(Name);
    }));
  }
  if (!P->RootAsked) {
    P->RootAsked = true;
    auto Names = std::make_shared<QStringList>();
    auto Root = [this, Name, Names](std::optional<QVariant> V) {
      if (V) *Names << V->toString();
      if (TPlayer* Q = Find(Name)) Q->Browser = Q->Browser || IsBrowserPlayer(Name, Names->value(0), Names->value(1));
      Answered(Name);
    };
    Count(FBus.Get(Name, kMprisRoot, QStringLiteral("DesktopEntry"), Root));
    Count(FBus.Get(Name, kMprisRoot, QStringLiteral("Identity"), Root));
  }
  Count(FBus.Get(Name, kMprisPlayer, QStringLiteral("PlaybackStatus"), [this, Name](std::optional<QVariant> V) {
    if (TPlayer* Q = Find(Name)) Q->Status = V ? V->toString() : QString();
    Answered(Name);
  }));
  Count(FBus.Get(Name, kMprisPlayer, QStringLiteral("Metadata"), [this, Name](std::optional<QVariant> V) {
    if (TPlayer* Q = Find(Name)) {
      const QVariantMap M = V ? AsMap(*V) : QVariantMap();
      Q->Url = M.value(QStringLiteral("xesam:url")).toString();
      Q->TrackId = TrackId(M.value(QStringLiteral("mpris:trackid")));
      Q->LengthUs = M.value(QStringLiteral("mpris:length")).toLongLong();
    }
    Answered(Name);
  }));
  // The position of the player followed and of any that plays or pauses.
  if (Name == FCurrent || PlayStateOf(P->Status) == TPlayState::Playing ||
      PlayStateOf(P->Status) == TPlayState::Paused) {
    const qint64 Sent = FClock.elapsed();
    Count(FBus.Get(Name, kMprisPlayer, QStringLiteral("Position"), [this, Name, Sent](std::optional<QVariant> V) {
      if (TPlayer* Q = Find(Name)) {
        // Some players answer with an error when stopped.
        Q->PositionKnown = V.has_value();
        Q->PositionUs = V ? V->toLongLong() : 0;
        Q->PositionAtMs = (Sent + FClock.elapsed()) / 2;  // the middle of the wait
      }
      Answered(Name);
    }));
  }
  if (Name == FCurrent && P->List != TPlayer::ListNone) AskTrackList(Name);
  Answered(Name);
}

void TMprisWindow::AskTrackList(const QString& Name) {
  TPlayer* P = Find(Name);
  const bool Sent = FBus.Get(Name, kMprisTrackList, QStringLiteral("Tracks"), [this, Name](std::optional<QVariant> V) {
    TPlayer* Q = Find(Name);
    if (!Q) return;
    if (!V) {
      if (FBus.Answering(Name)) Q->List = TPlayer::ListNone;  // it has none
      Answered(Name);
      return;
    }
    Q->List = TPlayer::ListKept;
    QList<QDBusObjectPath> Ids = qdbus_cast<QList<QDBusObjectPath>>(*V);
    if (Ids.size() > kTrackListCap) Ids.resize(kTrackListCap);
    if (Ids == Q->TrackIds && Q->Items.size() == static_cast<std::size_t>(Ids.size())) {
      Answered(Name);
      return;
    }
    Q->TrackIds = Ids;
    Q->Items.clear();
    if (Ids.isEmpty()) {
      Answered(Name);
      return;
    }
    const bool Asked = FBus.Call(
        Name, kMprisTrackList, QStringLiteral("GetTracksMetadata"), {QVariant::fromValue(Ids)},
        [this, Name, Ids](const QDBusMessage* R) {
          TPlayer* Q = Find(Name);
          if (Q && Q->TrackIds == Ids && R && R->type() == QDBusMessage::ReplyMessage && !R->arguments().isEmpty()) {
            const QDBusArgument Arg = R->arguments().first().value<QDBusArgument>();
            QList<QVariantMap> Items;
            if (Arg.currentType() == QDBusArgument::ArrayType) Arg >> Items;
            for (const QVariantMap& Item : Items)
              if (Q->Items.size() < static_cast<std::size_t>(kTrackListCap))
                Q->Items.push_back({TrackId(Item.value(QStringLiteral("mpris:trackid"))),
                                    Item.value(QStringLiteral("xesam:url")).toString()});
          }
          Answered(Name);
        });
    if (Asked) return;  // its answer closes this question too
    Answered(Name);
  });
  if (Sent && P) ++P->Answers;
}

void TMprisWindow::Answered(const QString& Name) {
  TPlayer* P = Find(Name);
  if (!P || --P->Answers > 0) return;
  P->Asking = false;
  TrackChanged(*P);
  if (P->Again) {
    P->Again = false;
    Ask(Name);
  }
}

// Notes when a player begins playing the open track.
void TMprisWindow::TrackChanged(TPlayer& P) {
  const bool Plays = PlayStateOf(P.Status) == TPlayState::Playing && IsOpenTrack(P.Url);
  if (Plays && P.TrackSince < 0) P.TrackSince = FClock.elapsed();
  if (!Plays) P.TrackSince = -1;
}

void TMprisWindow::Choose() {
  std::vector<TPlayerSeen> Seen;
  const qint64 Ours = StartedPlayerPid();
  for (auto& [Name, P] : FPlayers) {
    TPlayerSeen S;
    S.Name = Name;
    S.State = FBus.Answering(Name) ? PlayStateOf(P.Status) : TPlayState::Unknown;
    S.Browser = P.Browser;
    S.StartedHere = Ours > 0 && P.Pid == Ours;
    S.PlaysTrack = IsOpenTrack(P.Url);
    S.TrackSince = P.TrackSince;
    Seen.push_back(S);
  }
  const int I = ChoosePlayer(Seen, FCurrent);
  FCurrent = I < 0 ? QString() : Seen[static_cast<std::size_t>(I)].Name;
}

winmsg::LRESULT TMprisWindow::WindowProc(std::uintptr_t Window, winmsg::UINT Message, winmsg::WPARAM WParam,
                                         winmsg::LPARAM LParam) {
  if (Message == kWmClose) {
    Close();
    return 0;
  }
  QString Player;
  for (const auto& [Name, Key] : FKeys)
    if (Key == Window) Player = Name;
  if (Player.isEmpty() || !Find(Player)) return 0;

  if (Message == winmsg::WM_COMMAND) {
    Button(Player, WParam);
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

// ---- Commands: one after another per player, each ending with its step.

void TMprisWindow::Queue(const QString& Name, std::function<void(TStep)> Command) {
  TPlayer* P = Find(Name);
  if (!P || !FBus.Answering(Name)) return;  // a player that does not answer gets nothing
  P->Commands.push_back(std::move(Command));
  if (!P->Running) RunNext(Name);
}

void TMprisWindow::RunNext(const QString& Name) {
  TPlayer* P = Find(Name);
  if (!P) return;
  if (P->Commands.empty()) {
    P->Running = false;
    Ask(Name);  // what the commands changed
    return;
  }
  P->Running = true;
  auto Command = std::move(P->Commands.front());
  P->Commands.pop_front();
  auto Done = std::make_shared<bool>(false);
  Command([this, Name, Done] {
    if (*Done) return;
    *Done = true;
    // Not from inside the command: its caller may still be on the stack.
    QTimer::singleShot(0, &FContext, [this, Name] { RunNext(Name); });
  });
}

void TMprisWindow::Button(const QString& Player, winmsg::WPARAM Id) {
  QString Method;
  switch (Id) {
    case kWinampPrevButton:
      Method = QStringLiteral("Previous");
      break;
    case kWinampStopButton:
      Method = QStringLiteral("Stop");
      break;
    case kWinampNextButton:
      Method = QStringLiteral("Next");
      break;
    case kWinampPauseButton:
      break;
    default:
      return;
  }
  if (!Method.isEmpty()) {
    Queue(Player, [this, Player, Method](TStep Done) {
      if (!FBus.Call(
              Player, kMprisPlayer, Method, {}, [Done](const QDBusMessage*) { Done(); }, true))
        Done();
    });
    return;
  }
  // The pause button resumes when paused. Some players report "Stopped"
  // while they play, so anything but "Paused" pauses.
  Queue(Player, [this, Player](TStep Done) {
    const bool Asked = FBus.Get(
        Player, kMprisPlayer, QStringLiteral("PlaybackStatus"),
        [this, Player, Done](std::optional<QVariant> V) {
          const QString S = V ? V->toString() : QString();
          if (S.isEmpty()) return Done();
          const bool Resume = S == QLatin1String("Paused");
          if (TPlayer* P = Find(Player);
              P && !Resume && P->PositionKnown && PlayStateOf(P->Status) == TPlayState::Playing) {
            // The position stops where it is.
            P->PositionUs = qint64(PositionMs(Player)) * 1000;
            P->PositionAtMs = FClock.elapsed();
          }
          if (TPlayer* P = Find(Player)) P->Status = Resume ? QStringLiteral("Playing") : QStringLiteral("Paused");
          if (!FBus.Call(
                  Player, kMprisPlayer, Resume ? QStringLiteral("Play") : QStringLiteral("Pause"), {},
                  [Done](const QDBusMessage*) { Done(); }, true))
            Done();
        },
        true);
    if (!Asked) Done();
  });
}

void TMprisWindow::PlayPending(const QString& Player) {
  std::vector<std::string> Files;
  Files.swap(FPending);
  if (Files.empty()) {
    Queue(Player, [this, Player](TStep Done) { PlayUnlessPlaying(Player, Done); });
    return;
  }
  const std::string File = Files.front();
  Queue(Player, [this, Player, File](TStep Done) {
    const QString Uri = FileUri(File);
    const bool Sent = FBus.Call(
        Player, kMprisPlayer, QStringLiteral("OpenUri"), {Uri},
        [this, Player, File, Uri, Done](const QDBusMessage* Reply) {
          if (!Reply) return Done();  // no answer: nothing more to ask of it now
          if (Reply->type() == QDBusMessage::ErrorMessage) {
            // A player that cannot open a file: the program's own way of
            // playing it, never a program the player names.
            StartPlayer(File, DirOr(WinampDir) + "WINAMP.EXE");
            return Done();
          }
          if (TPlayer* P = Find(Player)) {
            P->Url = Uri;
            P->PositionKnown = false;  // a new file: its position comes with the next answer
          }
          Settle(Player, FClock.elapsed() + kSettleMs, Done);
        },
        true);
    if (!Sent) Done();
  });
}

// Some players go on playing after OpenUri by themselves, some only after a
// while (Celluloid reports "Paused" first), some stay paused: wait a little
// for "Playing" before telling it to play, for Play toggles in some.
void TMprisWindow::Settle(const QString& Player, qint64 Until, TStep Done) {
  const bool Asked = FBus.Get(
      Player, kMprisPlayer, QStringLiteral("PlaybackStatus"),
      [this, Player, Until, Done](std::optional<QVariant> V) {
        if (!V) return Done();
        if (V->toString() == kPlaying) {
          if (TPlayer* P = Find(Player)) P->Status = kPlaying;
          return Done();
        }
        if (FClock.elapsed() < Until) {
          QTimer::singleShot(kSettlePollMs, &FContext, [this, Player, Until, Done] { Settle(Player, Until, Done); });
          return;
        }
        // Not playing by itself (the pause state carries over to a new file).
        if (!FBus.Call(
                Player, kMprisPlayer, QStringLiteral("Play"), {},
                [this, Player, Done](const QDBusMessage* R) {
                  if (!R) return Done();
                  // A player that went on reporting "Stopped" while it plays
                  // comes right after Pause and Play.
                  const bool Asked = FBus.Get(
                      Player, kMprisPlayer, QStringLiteral("PlaybackStatus"),
                      [this, Player, Done](std::optional<QVariant> S) {
                        if (!S || S->toString() != QLatin1String("Stopped")) return Done();
                        FBus.Call(Player, kMprisPlayer, QStringLiteral("Pause"), {}, nullptr, true);
                        if (!FBus.Call(
                                Player, kMprisPlayer, QStringLiteral("Play"), {},
                                [Done](const QDBusMessage*) { Done(); }, true))
                          Done();
                      },
                      true);
                  if (!Asked) Done();
                },
                true))
          Done();
      },
      true);
  if (!Asked) Done();
}

// Play without a new file: play unless it plays.
void TMprisWindow::PlayUnlessPlaying(const QString& Player, TStep Done) { Settle(Player, 0, Done); }

void TMprisWindow::Close() {
  const qint64 Ours = StartedPlayerPid();
  if (Ours <= 0) return;
  for (const auto& [Name, P] : FPlayers)
    if (P.Pid == Ours && FBus.CallNow(Name, kMprisRoot, QStringLiteral("Quit"), kQuitWaitMs)) {
      SetStartedPlayerPid(0);
      return;
    }
  // Not on the bus, or not answering: ended by its process id.
  EndStartedPlayer();
}

// ---- Answers from what the player said last.

int32_t TMprisWindow::LengthSec(const QString& Player) {
  const TPlayer* P = Find(Player);
  if (!P || !FBus.Answering(Player)) return 0;
  return P->LengthUs > 0 ? Clamp32(P->LengthUs / 1000000) : 0;
}

int32_t TMprisWindow::PositionMs(const QString& Player) {
  const TPlayer* P = Find(Player);
  if (!P || !FBus.Answering(Player) || !P->PositionKnown) return 0;
  qint64 Ms = P->PositionUs / 1000;
  // While it plays, the position goes on from its last answer.
  if (PlayStateOf(P->Status) == TPlayState::Playing)
    Ms += std::clamp<qint64>(FClock.elapsed() - P->PositionAtMs, 0, kCarryOnMs);
  if (P->LengthUs > 0) Ms = std::min(Ms, P->LengthUs / 1000);
  // Just after a paused load the position can be slightly negative.
  return Ms > 0 ? Clamp32(Ms) : 0;
}

int32_t TMprisWindow::WritePlaylist(const QString& Player) {
  const TPlayer* P = Find(Player);
  if (!P || !FBus.Answering(Player)) return -1;
  std::vector<QString> Urls;
  int32_t Index = -1;
  // The track list, when the player keeps one and it names the current
  // track with a URL (Celluloid's gives "xesam:uri" instead).
  if (!P->Items.empty()) {
    for (std::size_t I = 0; I < P->Items.size() && Index < 0; ++I)
      if (!P->TrackId.isEmpty() && P->Items[I].Id == P->TrackId) Index = static_cast<int32_t>(I);
    for (std::size_t I = 0; I < P->Items.size() && Index < 0 && !P->Url.isEmpty(); ++I)
      if (LocalPathOfUri(P->Items[I].Url) == LocalPathOfUri(P->Url)) Index = static_cast<int32_t>(I);
    if (Index >= 0 && !P->Items[static_cast<std::size_t>(Index)].Url.isEmpty())
      for (const TTrackItem& Item : P->Items) Urls.push_back(Item.Url);
    else
      Index = -1;
  }
  // Else the current file alone.
  if (Index < 0) {
    if (LocalPathOfUri(P->Url).empty()) return -1;  // nothing plays
    Urls.assign(1, P->Url);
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
