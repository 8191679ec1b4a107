// The MPRIS player behind "Winamp v1.x", against fake players on the test's
// private bus: every message of the set, the playlist file, the player
// chosen among several, and players that are missing, odd, slow or hung.
// Nothing waits for a player: the tests let the answers come in
// (SettlePlayer) before they look at what the player link knows.
#include "fakempris.h"
#include "player/fileuri.h"
#include "player/mpriswindow.h"
#include "player/playerstart.h"
#include "player/winamp.h"
#include "playerutil.h"
#include "privatebus.h"
#include "tests/common/fakeprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

#include <unistd.h>

// Texts in test failures as text.
inline void PrintTo(const QString& S, std::ostream* Out) { *Out << '"' << S.toStdString() << '"'; }
inline void PrintTo(const QStringList& L, std::ostream* Out) { *Out << '{' << L.join(", ").toStdString() << '}'; }

namespace {

using TState = TFakeMpris::TState;

// A player window on the private bus in place of the session's, with one
// fake player on it.
class MprisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePrivateBus()) GTEST_SKIP() << "no private session bus (dbus-run-session missing)";
    Fake = std::make_unique<TFakeMpris>(PrivateBusAddress(), "fake");
    ASSERT_TRUE(Fake->Ready());
    Window = std::make_unique<player::TMprisWindow>(PrivateBusAddress());
    Old = winmsg::SetWindowClass(kWinampClass, Window.get());
    player::SetStartedPlayerPid(0);
    SetWinampTrack("");
  }
  void TearDown() override {
    if (Window) winmsg::SetWindowClass(kWinampClass, Old);
    player::SetStartedPlayerPid(0);
    SetWinampTrack("");
  }

  TState With(auto Change, TFakeMpris* Player = nullptr) {
    if (!Player) Player = Fake.get();
    TState S = Player->State();
    Change(S);
    Player->SetState(S);
    return S;
  }
  // Calls that change something (property reads left out).
  QStringList Commands(TFakeMpris* Player = nullptr) {
    QStringList Out;
    for (const QString& C : (Player ? Player : Fake.get())->Calls())
      if (!C.startsWith("Get ")) Out << C;
    return Out;
  }
  void Settle() { ASSERT_TRUE(SettlePlayer()); }

  QTemporaryDir Temp;
  TWinampDirGuard DirGuard{DirOf(Temp)};
  TFakeProcess Processes;  // program starts and opened addresses
  std::unique_ptr<TFakeMpris> Fake;
  std::unique_ptr<player::TMprisWindow> Window;
  winmsg::TWindowClass* Old = nullptr;
};

TEST_F(MprisTest, FindsThePlayerOnTheBus) {
  EXPECT_TRUE(FindWinamp()) << "the first look waits for the bus's list of names";
  EXPECT_EQ(WinampKind, TWinampKind::V1x);
  EXPECT_EQ(Window->CurrentPlayer(), Fake->Service());
  Fake.reset();
  Settle();
  EXPECT_FALSE(FindWinamp());
  int32_t Len = 1, Pos = 1;
  EXPECT_FALSE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len + Pos, 0);
  EXPECT_FALSE(WinampPlayFile("/m/a.mp3", false));
  std::vector<std::string> List{"kept"};
  EXPECT_EQ(GetWinampPlaylist(&List), -1);
  EXPECT_EQ(List, std::vector<std::string>{"kept"});
}

TEST_F(MprisTest, NoBusIsNoPlayerAndIsTriedAgainRarely) {
  player::TMprisWindow Nowhere(QStringLiteral("unix:path=/nonexistent/versemark-bus"));
  winmsg::SetWindowClass(kWinampClass, &Nowhere);
  QElapsedTimer T;
  T.start();
  EXPECT_FALSE(FindWinamp());
  EXPECT_FALSE(WinampStop());
  int32_t Len = 1, Pos = 1;
  EXPECT_FALSE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len + Pos, 0);
  // A second of ticks: one try to reach the bus, not one per tick.
  for (int I = 0; I < 50; ++I) GetWinampTimes(Len, Pos);
  EXPECT_EQ(Nowhere.Bus().ConnectTries(), 1);
  EXPECT_LT(T.elapsed(), player::kPlayerCallTimeoutMs);
  winmsg::SetWindowClass(kWinampClass, Window.get());
}

TEST(BusRetryTest, TenSecondsApartForAMinuteThenAMinute) {
  const struct { int Failures, Seconds; } Rows[] = {{1, 10}, {2, 10}, {6, 10}, {7, 60}, {100, 60}};
  for (const auto& Row : Rows) EXPECT_EQ(player::BusRetrySeconds(Row.Failures), Row.Seconds) << Row.Failures;
}

TEST_F(MprisTest, PlayingOpensThePercentEncodedUriThenPlays) {
  const std::string Name = "/m/a b%#?\xC3\xA9.mp3";
  EXPECT_TRUE(WinampPlayFile(Name, false));
  Settle();
  EXPECT_EQ(Commands(), (QStringList{"OpenUri file:///m/a%20b%25%23%3F%C3%A9.mp3", "Play"}));
  EXPECT_EQ(Fake->State().Status, "Playing");
  EXPECT_TRUE(Processes.Started.empty());
}

TEST_F(MprisTest, PlaySentOnlyWhenNotPlaying) {
  const struct {
    const char* Row;
    const char* Status;
    bool ReportsStopped;
    bool Celluloid;
    QStringList After;  // commands after OpenUri
  } Rows[] = {
      {"playing: the new file plays on", "Playing", false, false, {}},
      {"paused: the pause state carries over", "Paused", false, false, {"Play"}},
      {"stopped", "Stopped", false, false, {"Play"}},
      {"says stopped while it plays", "Stopped", true, false, {"Play", "Pause", "Play"}},
      // Celluloid: "Paused" right after OpenUri, "Playing" 80 ms later; its
      // Play toggles, so a Play would pause it.
      {"celluloid, idle", "Stopped", false, true, {}},
      {"celluloid, paused", "Paused", false, true, {}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    With([&](TState& S) {
      S.Url = "file:///m/old.mp3";
      S.Status = Row.Status;
      S.ReportsStopped = Row.ReportsStopped;
      S.CelluloidOrder = Row.Celluloid;
    });
    Settle();
    Fake->ClearCalls();
    EXPECT_TRUE(WinampPlayFile("/m/new.mp3", false));
    Settle();
    EXPECT_EQ(Commands(), QStringList{"OpenUri file:///m/new.mp3"} + Row.After);
    EXPECT_EQ(Fake->State().Status, "Playing");
  }
}

TEST_F(MprisTest, StartPlayWithoutANameResumes) {
  With([](TState& S) {
    S.Url = "file:///m/a.mp3";
    S.Status = "Paused";
  });
  ASSERT_TRUE(FindWinamp());
  winmsg::SendMessageA(WinampWnd, winmsg::WM_USER, 0, kWinampStartPlay);
  Settle();
  EXPECT_EQ(Commands(), QStringList{"Play"});
}

TEST_F(MprisTest, ButtonsBecomePlayerCallsInOrder) {
  With([](TState& S) {
    S.Url = "file:///m/a.mp3";
    S.Status = "Playing";
  });
  Settle();
  // Pressed quickly one after another: they reach the player in order, each
  // pause deciding by the state the command before it left.
  EXPECT_TRUE(WinampPause());
  EXPECT_TRUE(WinampPause());
  EXPECT_TRUE(WinampNext());
  EXPECT_TRUE(WinampPrev());
  Settle();
  EXPECT_EQ(Commands(), (QStringList{"Pause", "Play", "Next", "Previous"}));
  EXPECT_EQ(Fake->State().Status, "Playing") << "pause again resumes";
  EXPECT_TRUE(WinampStop());
  Settle();
  EXPECT_EQ(Fake->State().Status, "Stopped");
}

TEST_F(MprisTest, TimesComeFromLengthAndPosition) {
  const struct {
    const char* Row;
    qint64 LengthUs, PositionUs;
    bool PositionFails;
    int32_t Len, Pos;
  } Rows[] = {
      {"whole seconds and milliseconds, cut", 7'627'999'999, 61'234'999, false, 7627, 61234},
      {"just after a paused load", 30'000'000, -189'374, false, 30, 0},
      {"position refused when stopped", 30'000'000, 5'000'000, true, 30, 0},
      {"no length", 0, 0, false, 0, 0},
      {"beyond 32 bits of milliseconds", 9'000'000'000'000'000, 9'000'000'000'000'000, false, 2147483647, 2147483647},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    With([&](TState& S) {
      S.Url = "file:///m/a.mp3";
      S.Status = "Paused";
      S.LengthUs = Row.LengthUs;
      S.PositionUs = Row.PositionUs;
      S.PositionFails = Row.PositionFails;
    });
    Settle();
    int32_t Len = -1, Pos = -1;
    EXPECT_TRUE(GetWinampTimes(Len, Pos));
    EXPECT_EQ(Len, Row.Len);
    EXPECT_EQ(Pos, Row.Pos);
  }
  With([](TState& S) { S.Url.clear(); });
  Settle();
  int32_t Len = -1, Pos = -1;
  EXPECT_TRUE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len, 0) << "nothing loaded";
}

TEST_F(MprisTest, ThePositionGoesOnWhilePlayingBetweenAnswers) {
  With([](TState& S) {
    S.Url = "file:///m/a.mp3";
    S.Status = "Playing";
    S.LengthUs = 200'000'000;
    S.PositionUs = 12'000'000;
  });
  Settle();
  int32_t Len = 0, Pos = 0;
  GetWinampTimes(Len, Pos);
  EXPECT_GE(Pos, 12'000);
  QThread::msleep(400);  // no events: no new answer
  int32_t Later = 0;
  GetWinampTimes(Len, Later);
  EXPECT_GE(Later, Pos + 350) << "a stamp taken between two answers is where the player is";
  EXPECT_LE(Later, 12'000 + player::kCarryOnMs);

  With([](TState& S) { S.Status = "Paused"; });
  Settle();
  GetWinampTimes(Len, Pos);
  EXPECT_EQ(Pos, 12'000) << "paused: the position as it said";
}

// A seek in the player itself is followed at once, not a tick later: a
// stamp right after it is where the player is.
TEST_F(MprisTest, ASeekInThePlayerIsFollowedAtOnce) {
  With([](TState& S) {
    S.Url = "file:///m/a.mp3";
    S.Status = "Playing";
    S.LengthUs = 200'000'000;
    S.PositionUs = 12'000'000;
  });
  Settle();
  Fake->ClearCalls();
  Fake->Seek(100'000'000);
  // Events alone, no look-up: only the player's signal can make the window
  // ask for the position; then the answer comes in.
  QElapsedTimer T;
  T.start();
  while ((!Fake->Calls().contains("Get Position") || Window->Busy()) && T.elapsed() < 10'000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  int32_t Len = 0, Pos = 0;
  GetWinampTimes(Len, Pos);
  EXPECT_GE(Pos, 100'000);
  EXPECT_LT(Pos, 100'000 + player::kCarryOnMs);
}

TEST_F(MprisTest, PlaylistNamesTheCurrentFile) {
  const std::string Dir = DirOf(Temp);
  const struct {
    const char* Row;
    QString Url;
    std::string Name;
  } Rows[] = {
      {"percent-encoded", player::FileUri(Dir + "a b%#?\xC3\xA9.mp3"), Dir + "a b%#?\xC3\xA9.mp3"},
      {"given back unencoded", QString::fromStdString("file://" + Dir + "a b%#?\xC3\xA9.mp3"),
       Dir + "a b%#?\xC3\xA9.mp3"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    With([&](TState& S) { S.Url = Row.Url; });
    Settle();
    std::vector<std::string> List;
    EXPECT_EQ(GetWinampPlaylist(&List), 0);
    EXPECT_EQ(List, std::vector<std::string>{Row.Name});
    EXPECT_EQ(ReadFile(Dir + "WINAMP.M3U"), Row.Name + "\n");
  }
  With([](TState& S) { S.Url.clear(); });
  Settle();
  std::vector<std::string> List{"kept"};
  EXPECT_EQ(GetWinampPlaylist(&List), -1) << "nothing plays";
  EXPECT_TRUE(List.empty());
}

TEST_F(MprisTest, PlaylistFromTheTrackListWhenItListsTracks) {
  With([](TState& S) {
    S.HasTrackList = true;
    S.TrackUrls = {"file:///m/one.mp3", "http://radio.example/stream", "file:///m/three%20.mp3"};
    S.Url = "file:///m/three%20.mp3";
    S.TrackId = "/track/2";
  });
  Settle();
  std::vector<std::string> List;
  EXPECT_EQ(GetWinampPlaylist(&List), 2);
  EXPECT_EQ(List, (std::vector<std::string>{"/m/one.mp3", "http://radio.example/stream", "/m/three .mp3"}));

  // A current track id the list does not know: found by its file.
  With([](TState& S) { S.TrackId = "/0"; });
  Settle();
  EXPECT_EQ(GetWinampPlaylist(&List), 2);

  // Celluloid's list gives "xesam:uri": the current file alone, never an
  // empty line.
  With([](TState& S) {
    S.TrackListUsesUri = true;
    S.TrackUrls << "file:///m/four.mp3";  // a new list
    S.TrackId = "/track/2";
  });
  Settle();
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, std::vector<std::string>{"/m/three .mp3"});

  // A track list that lists nothing: the current file alone.
  With([](TState& S) {
    S.TrackListUsesUri = false;
    S.TrackUrls.clear();
  });
  Settle();
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, std::vector<std::string>{"/m/three .mp3"});
}

TEST_F(MprisTest, APlayerWithoutOpenUriNeverRunsTheProgramItNames) {
  QTemporaryDir Bin;
  TEnvGuard Path("PATH", QFile::encodeName(Bin.path()));
  for (const char* Program : {"rm", "fakeplayer", "mpv"}) WriteScript(DirOf(Bin) + Program);
  for (const char* Entry : {"rm", "fakeplayer", "/bin/rm"}) {
    SCOPED_TRACE(Entry);
    With([&](TState& S) {
      S.HasOpenUri = false;
      S.DesktopEntry = Entry;
    });
    Processes.Started.clear();
    EXPECT_TRUE(WinampPlayFile("/m/a b.mp3", false));
    Settle();
    // The program's own way: mpv, given the file after "--".
    ASSERT_EQ(Processes.Started.size(), 1u);
    EXPECT_EQ(Processes.Started[0].first(), QString::fromStdString(DirOf(Bin) + "mpv"));
    EXPECT_EQ(Processes.Started[0].last(), "/m/a b.mp3");
    EXPECT_FALSE(Commands().contains("Play"));
    player::SetStartedPlayerPid(0);
  }
}

// Every call returns before the player could have answered it.
TEST_F(MprisTest, ASlowPlayerNeverHoldsTheCaller) {
  With([](TState& S) {
    S.Url = "file:///m/a.mp3";
    S.Status = "Paused";
    S.LengthUs = 200'000'000;
    S.PositionUs = 12'000'000;
    S.AnswerDelayMs = 300;
  });
  int32_t Len = -1, Pos = -1;
  EXPECT_TRUE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len + Pos, 0) << "no answer yet";
  // The answers come in while the caller goes on.
  EXPECT_TRUE(WaitFor(
      [&] {
        GetWinampTimes(Len, Pos);
        return Len == 200 && Pos == 12'000;
      },
      10'000));
  Fake->ClearCalls();
  WinampPlayFile("/m/b.mp3", false);
  WinampPause();
  GetWinampPlaylist(nullptr);
  EXPECT_TRUE(Commands().isEmpty()) << "nothing reached it yet";
  EXPECT_TRUE(SettlePlayer(20'000));
  EXPECT_EQ(Commands(), (QStringList{"OpenUri file:///m/b.mp3", "Play", "Pause"}));
  GetWinampTimes(Len, Pos);
  EXPECT_EQ(Len, 30) << "not taken for a hung player";
}

TEST_F(MprisTest, AHungPlayerCostsNothingAndLosesNothing) {
  With([](TState& S) {
    S.Url = "file:///m/a.mp3";
    S.Status = "Paused";
    S.LengthUs = 200'000'000;
    S.PositionUs = 12'000'000;
  });
  Settle();
  Fake->ClearCalls();
  Fake->Hang();

  // Ticks, stamps and buttons while it hangs: none waits; the last answers
  // stand until its time is up, then it reads as 00:00.
  QElapsedTimer T;
  T.start();
  int32_t Len = -1, Pos = -1;
  while (T.elapsed() < player::kPlayerCallTimeoutMs + 500) {
    EXPECT_TRUE(GetWinampTimes(Len, Pos)) << "still on the bus";
    if (T.elapsed() < player::kPlayerCallTimeoutMs / 2) {
      EXPECT_EQ(Pos, 12'000) << "the last known position";
    }
    WinampPause();
    GetWinampPlaylist(nullptr);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  EXPECT_EQ(Len + Pos, 0) << "shows 00:00 once its time is up";
  EXPECT_EQ(GetWinampPlaylist(nullptr), -1);

  Fake->Release();
  // Its answers come back within a tick or two.
  EXPECT_TRUE(WaitFor(
      [&] {
        GetWinampTimes(Len, Pos);
        return Len == 200 && Pos == 12'000;
      },
      5000));
  // What reached the player while it hung: one question, then a probe now
  // and then; never the pauses pressed meanwhile.
  const QStringList Calls = Fake->Calls();
  EXPECT_FALSE(Calls.contains("Pause") || Calls.contains("Play")) << Calls.join(", ").toStdString();
  EXPECT_EQ(Fake->State().Status, "Paused");
}

// ---- Which player is followed.

TEST_F(MprisTest, ThePlayingPlayerIsFollowedNotTheFirstByName) {
  TFakeMpris Idle(PrivateBusAddress(), "aaa.qmmp");  // first by name
  ASSERT_TRUE(Idle.Ready());
  With([](TState& S) {
    S.Url = "file:///m/vlc.mp3";
    S.Status = "Playing";
    S.LengthUs = 100'000'000;
    S.PositionUs = 42'000'000;
  });
  Settle();
  EXPECT_EQ(Window->CurrentPlayer(), Fake->Service());
  int32_t Len = 0, Pos = 0;
  GetWinampTimes(Len, Pos);
  EXPECT_EQ(Len, 100);
  std::vector<std::string> List;
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, std::vector<std::string>{"/m/vlc.mp3"});
  Idle.ClearCalls();
  Fake->ClearCalls();
  WinampPlayFile("/m/new.mp3", false);
  Settle();
  EXPECT_TRUE(Commands().contains("OpenUri file:///m/new.mp3"));
  EXPECT_TRUE(Commands(&Idle).isEmpty()) << "the idle player is left alone";
}

TEST_F(MprisTest, ABrowserTabNeverTakesThePlaceOfTheMusicPlayer) {
  const struct {
    const char* Row;
    const char* Suffix;
    const char* Entry;
    const char* Identity;
  } Browsers[] = {
      {"chromium by name", "chromium.instance4242", "chromium", "Chromium"},
      {"firefox by name", "firefox.instance_1_57", "firefox-esr", "Mozilla Firefox"},
      {"plasma integration", "plasma-browser-integration", "org.kde.plasma.browser_integration",
       "Plasma Browser Integration"},
      {"by its desktop entry", "instance99", "com.brave.Browser", "Brave"},
  };
  With([](TState& S) {
    S.Url = "file:///m/song.mp3";
    S.Status = "Paused";  // paused by the user to type
  });
  for (const auto& Row : Browsers) {
    SCOPED_TRACE(Row.Row);
    TFakeMpris Tab(PrivateBusAddress(), Row.Suffix);
    ASSERT_TRUE(Tab.Ready());
    With(
        [&](TState& S) {
          S.Url = "https://video.example/watch";
          S.Status = "Playing";
          S.DesktopEntry = Row.Entry;
          S.Identity = Row.Identity;
        },
        &Tab);
    Settle();
    EXPECT_EQ(Window->CurrentPlayer(), Fake->Service());
  }
}

TEST_F(MprisTest, ThePlayerStartedHereWinsThenTheOneUsedLast) {
  ASSERT_TRUE(FindWinamp());
  EXPECT_EQ(Window->CurrentPlayer(), Fake->Service());

  TFakeMpris Earlier(PrivateBusAddress(), "aaa");  // first by name
  Settle();
  EXPECT_EQ(Window->CurrentPlayer(), Fake->Service()) << "the one used last";

  QProcess Other;
  ASSERT_TRUE(StartFakePlayerProcess(Other, "ours"));
  player::SetStartedPlayerPid(Other.processId());
  Settle();
  EXPECT_EQ(Window->CurrentPlayer(), "org.mpris.MediaPlayer2.ours");
  Other.closeWriteChannel();
  ASSERT_TRUE(Other.waitForFinished(5000));

  Settle();
  EXPECT_EQ(Window->CurrentPlayer(), "org.mpris.MediaPlayer2.aaa") << "the one used last is gone: first by name";
}

TEST_F(MprisTest, OfTwoPlayingTheOneThatBeganTheOpenTrackLastIsFollowed) {
  SetWinampTrack("/m/song.mp3");
  TFakeMpris Other(PrivateBusAddress(), "other");
  ASSERT_TRUE(Other.Ready());
  With([](TState& S) {
    S.Url = "file:///m/song.mp3";
    S.Status = "Playing";
  });
  With(
      [](TState& S) {
        S.Url = "file:///m/else.mp3";
        S.Status = "Playing";
      },
      &Other);
  Settle();
  EXPECT_EQ(Window->CurrentPlayer(), Fake->Service());
  // The other one begins the open track too: now it played it last.
  With([](TState& S) { S.Url = "file:///m/song.mp3"; }, &Other);
  Settle();
  EXPECT_EQ(Window->CurrentPlayer(), Other.Service());
  Settle();
  EXPECT_EQ(Window->CurrentPlayer(), Other.Service()) << "and stays followed";
}

// ---- The player started here, at shut-down.

TEST_F(MprisTest, ClosingQuitsOnlyThePlayerStartedHere) {
  Settle();
  WinampCloseStarted();
  player::SetStartedPlayerPid(getpid() + 100000);
  WinampCloseStarted();
  EXPECT_TRUE(Commands().isEmpty());
  player::SetStartedPlayerPid(getpid());  // the fake answers from this process
  Settle();
  WinampCloseStarted();
  EXPECT_EQ(Commands(), QStringList{"Quit"});
  EXPECT_EQ(player::StartedPlayerPid(), 0);
}

// A started player that is not on the bus, or with no bus at all, is ended
// by its process id: only the process that was started, never one that got
// its id since.
TEST(StartedPlayerTest, EndedByItsIdWithoutABus) {
  QTemporaryDir Temp;
  TWinampDirGuard DirGuard{DirOf(Temp)};
  WriteScript(DirOf(Temp) + "WINAMP.EXE", "exec sleep 60\n");
  player::TMprisWindow Nowhere(QStringLiteral("unix:path=/nonexistent/versemark-bus"));
  winmsg::TWindowClass* Old = winmsg::SetWindowClass(kWinampClass, &Nowhere);

  ASSERT_TRUE(WinampPlayFile("/m/a.mp3", true));
  const qint64 Pid = player::StartedPlayerPid();
  ASSERT_GT(Pid, 0);
  const quint64 Began = player::ProcessStartTime(Pid);
  ASSERT_NE(Began, 0u);

  // Another process under the same id (as if the player ended and its id came
  // round again) is left alone.
  player::SetStartedPlayerPid(Pid, Began + 1);
  WinampCloseStarted();
  QThread::msleep(100);
  EXPECT_EQ(player::ProcessStartTime(Pid), Began);

  player::SetStartedPlayerPid(Pid, Began);
  WinampCloseStarted();
  EXPECT_TRUE(WaitFor([&] { return player::ProcessStartTime(Pid) == 0; }, 5000)) << "the player ended";
  EXPECT_EQ(player::StartedPlayerPid(), 0);
  if (player::ProcessStartTime(Pid) != 0) kill(static_cast<pid_t>(Pid), SIGKILL);
  winmsg::SetWindowClass(kWinampClass, Old);
}

}  // namespace
