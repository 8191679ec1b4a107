// The MPRIS player behind "Winamp v1.x", against a fake player on the test's
// private bus: every message of the set, the playlist file, players that
// are missing, odd or hung.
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

#include <unistd.h>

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
  }
  void TearDown() override {
    if (Window) winmsg::SetWindowClass(kWinampClass, Old);
    player::SetStartedPlayerPid(0);
  }

  TState With(auto Change) {
    TState S = Fake->State();
    Change(S);
    Fake->SetState(S);
    return S;
  }
  // Calls that change something (property reads left out).
  QStringList Commands() {
    QStringList Out;
    for (const QString& C : Fake->Calls())
      if (!C.startsWith("Get ")) Out << C;
    return Out;
  }

  QTemporaryDir Temp;
  TWinampDirGuard DirGuard{DirOf(Temp)};
  TFakeProcess Processes;  // program starts and opened addresses
  std::unique_ptr<TFakeMpris> Fake;
  std::unique_ptr<player::TMprisWindow> Window;
  winmsg::TWindowClass* Old = nullptr;
};

TEST_F(MprisTest, FindsThePlayerOnTheBus) {
  EXPECT_TRUE(FindWinamp());
  EXPECT_EQ(WinampKind, TWinampKind::V1x);
  EXPECT_EQ(Window->CurrentPlayer(), Fake->Service());
  Fake.reset();
  EXPECT_FALSE(FindWinamp());
  int32_t Len = 1, Pos = 1;
  EXPECT_FALSE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len + Pos, 0);
  EXPECT_FALSE(WinampPlayFile("/m/a.mp3", false));
  std::vector<std::string> List{"kept"};
  EXPECT_EQ(GetWinampPlaylist(&List), -1);
  EXPECT_EQ(List, std::vector<std::string>{"kept"});
}

TEST_F(MprisTest, NoBusIsNoPlayer) {
  player::TMprisWindow Nowhere(QStringLiteral("unix:path=/nonexistent/versemark-bus"));
  winmsg::SetWindowClass(kWinampClass, &Nowhere);
  QElapsedTimer T;
  T.start();
  EXPECT_FALSE(FindWinamp());
  EXPECT_FALSE(WinampStop());
  int32_t Len = 1, Pos = 1;
  EXPECT_FALSE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len + Pos, 0);
  EXPECT_LT(T.elapsed(), player::kPlayerCallTimeoutMs);
  winmsg::SetWindowClass(kWinampClass, Window.get());
}

TEST_F(MprisTest, PlayingOpensThePercentEncodedUriThenPlays) {
  const std::string Name = "/m/a b%#?\xC3\xA9.mp3";
  EXPECT_TRUE(WinampPlayFile(Name, false));
  EXPECT_EQ(Commands(), (QStringList{"OpenUri file:///m/a%20b%25%23%3F%C3%A9.mp3", "Play"}));
  EXPECT_EQ(Fake->State().Status, "Playing");
  EXPECT_TRUE(Processes.Started.empty());
}

TEST_F(MprisTest, PlaySentOnlyWhenNotPlaying) {
  const struct {
    const char* Row;
    const char* Status;
    bool ReportsStopped;
    QStringList After;  // commands after OpenUri
  } Rows[] = {
      {"playing: the new file plays on", "Playing", false, {}},
      {"paused: the pause state carries over", "Paused", false, {"Play"}},
      {"stopped", "Stopped", false, {"Play"}},
      {"says stopped while it plays", "Stopped", true, {"Play", "Pause", "Play"}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    With([&](TState& S) {
      S.Url = "file:///m/old.mp3";
      S.Status = Row.Status;
      S.ReportsStopped = Row.ReportsStopped;
    });
    Fake->ClearCalls();
    EXPECT_TRUE(WinampPlayFile("/m/new.mp3", false));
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
  EXPECT_EQ(Commands(), QStringList{"Play"});
}

TEST_F(MprisTest, ButtonsBecomePlayerCalls) {
  With([](TState& S) {
    S.Url = "file:///m/a.mp3";
    S.Status = "Playing";
  });
  EXPECT_TRUE(WinampPause());
  EXPECT_EQ(Fake->State().Status, "Paused");
  EXPECT_TRUE(WinampPause());
  EXPECT_EQ(Fake->State().Status, "Playing") << "pause again resumes";
  EXPECT_TRUE(WinampNext());
  EXPECT_TRUE(WinampPrev());
  EXPECT_TRUE(WinampStop());
  EXPECT_EQ(Commands(), (QStringList{"Pause", "Play", "Next", "Previous", "Stop"}));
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
      {"beyond 32 bits of milliseconds", 9'000'000'000'000'000, 9'000'000'000'000'000, false, 2147483647,
       2147483647},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    With([&](TState& S) {
      S.Url = "file:///m/a.mp3";
      S.LengthUs = Row.LengthUs;
      S.PositionUs = Row.PositionUs;
      S.PositionFails = Row.PositionFails;
    });
    int32_t Len = -1, Pos = -1;
    EXPECT_TRUE(GetWinampTimes(Len, Pos));
    EXPECT_EQ(Len, Row.Len);
    EXPECT_EQ(Pos, Row.Pos);
  }
  With([](TState& S) { S.Url.clear(); });
  int32_t Len = -1, Pos = -1;
  EXPECT_TRUE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len, 0) << "nothing loaded";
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
    std::vector<std::string> List;
    EXPECT_EQ(GetWinampPlaylist(&List), 0);
    EXPECT_EQ(List, std::vector<std::string>{Row.Name});
    EXPECT_EQ(ReadFile(Dir + "WINAMP.M3U"), Row.Name + "\n");
  }
  With([](TState& S) { S.Url.clear(); });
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
  std::vector<std::string> List;
  EXPECT_EQ(GetWinampPlaylist(&List), 2);
  EXPECT_EQ(List, (std::vector<std::string>{"/m/one.mp3", "http://radio.example/stream", "/m/three .mp3"}));

  // A current track id the list does not know: found by its file.
  With([](TState& S) { S.TrackId = "/0"; });
  EXPECT_EQ(GetWinampPlaylist(&List), 2);

  // A track list that lists nothing: the current file alone.
  With([](TState& S) { S.TrackUrls.clear(); });
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, std::vector<std::string>{"/m/three .mp3"});
}

TEST_F(MprisTest, APlayerWithoutOpenUriGetsTheFileThroughItsProgram) {
  QTemporaryDir Bin;
  TEnvGuard Path("PATH", QFile::encodeName(Bin.path()));
  WriteScript(DirOf(Bin) + "fakeplayer");
  With([](TState& S) { S.HasOpenUri = false; });
  EXPECT_TRUE(WinampPlayFile("/m/a b.mp3", false));
  ASSERT_EQ(Processes.Started.size(), 1u);
  EXPECT_EQ(Processes.Started[0], (QStringList{QString::fromStdString(DirOf(Bin) + "fakeplayer"), "/m/a b.mp3"}));
  EXPECT_FALSE(Commands().contains("Play"));
}

TEST_F(MprisTest, AHungPlayerCostsOneTimeoutAndLosesNothing) {
  With([](TState& S) {
    S.Url = "file:///m/a.mp3";
    S.Status = "Playing";
    S.LengthUs = 200'000'000;
    S.PositionUs = 12'000'000;
  });
  Fake->ClearCalls();
  Fake->Hang();

  QElapsedTimer T;
  T.start();
  int32_t Len = -1, Pos = -1;
  EXPECT_TRUE(GetWinampTimes(Len, Pos)) << "still on the bus";
  EXPECT_EQ(Len + Pos, 0) << "shows 00:00";
  EXPECT_GE(T.elapsed(), player::kPlayerCallTimeoutMs - 50);
  EXPECT_LT(T.elapsed(), player::kPlayerCallTimeoutMs + 300) << "one timeout, not one per message";

  // Five more ticks while it hangs: none of them waits or queues a call.
  T.restart();
  for (int I = 0; I < 5; ++I) EXPECT_TRUE(GetWinampTimes(Len, Pos));
  EXPECT_TRUE(WinampPause());
  EXPECT_EQ(GetWinampPlaylist(nullptr), -1);
  EXPECT_LT(T.elapsed(), player::kPlayerCallTimeoutMs);

  Fake->Release();
  // Its answers come back within a tick or two.
  QElapsedTimer Wait;
  Wait.start();
  do {
    QThread::msleep(20);
    GetWinampTimes(Len, Pos);
  } while (Len == 0 && Wait.elapsed() < 3000);
  EXPECT_EQ(Len, 200);
  EXPECT_EQ(Pos, 12000);
  // What reached the player while it hung: the call that timed out and one probe.
  const QStringList Calls = Fake->Calls();
  ASSERT_GE(Calls.size(), 2);
  EXPECT_EQ(Calls.mid(0, 2), (QStringList{"Get Metadata", "Get PlaybackStatus"}));
  EXPECT_EQ(Fake->State().Status, "Playing") << "the pause pressed while it hung was never sent";
}

TEST_F(MprisTest, ThePlayerStartedHereWinsThenTheOneUsedLast) {
  ASSERT_TRUE(FindWinamp());
  EXPECT_EQ(Window->CurrentPlayer(), Fake->Service());

  TFakeMpris Earlier(PrivateBusAddress(), "aaa");  // first by name
  ASSERT_TRUE(FindWinamp());
  EXPECT_EQ(Window->CurrentPlayer(), Fake->Service()) << "the one used last";

  QProcess Other;
  Other.start(QCoreApplication::applicationFilePath(), {"--fake-mpris", "ours"});
  ASSERT_TRUE(Other.waitForReadyRead(5000));
  player::SetStartedPlayerPid(Other.processId());
  ASSERT_TRUE(FindWinamp());
  EXPECT_EQ(Window->CurrentPlayer(), "org.mpris.MediaPlayer2.ours");
  Other.closeWriteChannel();
  ASSERT_TRUE(Other.waitForFinished(5000));

  ASSERT_TRUE(FindWinamp());
  EXPECT_EQ(Window->CurrentPlayer(), "org.mpris.MediaPlayer2.aaa") << "the one used last is gone: first by name";
}

TEST_F(MprisTest, ClosingQuitsOnlyThePlayerStartedHere) {
  WinampCloseStarted();
  player::SetStartedPlayerPid(getpid() + 100000);
  WinampCloseStarted();
  EXPECT_TRUE(Commands().isEmpty());
  player::SetStartedPlayerPid(getpid());  // the fake answers from this process
  WinampCloseStarted();
  EXPECT_EQ(Commands(), QStringList{"Quit"});
}

}  // namespace
