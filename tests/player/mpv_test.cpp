// The player link end to end with the real mpv, headless, on the test's
// private bus: started for a generated 30-second track, then polled, paused,
// asked for its file, given another file, stopped and closed.
#include "player/playerstart.h"
#include "player/winamp.h"
#include "playerutil.h"
#include "privatebus.h"

#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

// Deadlines are long: the machine may be busy. Waiting ends as soon as the
// condition holds.
constexpr int kLong = 10000;

struct TTimes {
  int32_t Len = 0, Pos = 0;
};
// The times after the player link's questions are answered.
TTimes Times() {
  TTimes T;
  SettlePlayer();
  GetWinampTimes(T.Len, T.Pos);
  return T;
}

// True once two readings Ms apart show the same position (within 20 ms):
// the player is paused.
bool Frozen(int Ms = 300) {
  const int32_t Before = Times().Pos;
  QThread::msleep(Ms);
  return std::abs(Times().Pos - Before) <= 20;
}

class MpvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("mpv").isEmpty()) GTEST_SKIP() << "mpv is not installed";
    if (QStandardPaths::findExecutable("sox").isEmpty()) GTEST_SKIP() << "sox is not installed";
    ASSERT_TRUE(HavePrivateBus()) << "needs a private session bus";
    ASSERT_EQ(winmsg::WindowClass(kWinampClass), nullptr) << "the session's own player window is under test";
    if (!MakeTone(Song, 30) || !MakeTone(Short, 10)) GTEST_SKIP() << "sox cannot write MP3 (libsox-fmt-mp3)";
    player::SetStartedPlayerPid(0);
  }
  void TearDown() override {
    if (const qint64 Pid = player::StartedPlayerPid(); Pid > 0) kill(static_cast<pid_t>(Pid), SIGKILL);
    player::SetStartedPlayerPid(0);
  }

  QTemporaryDir Temp;
  std::string Dir = DirOf(Temp);
  TWinampDirGuard DirGuard{Dir};
  // mpv reads its settings from here alone: silent even with a sound card.
  TEnvGuard MpvHome{"MPV_HOME", [this] {
                      WriteFile(Dir + "mpv.conf", "ao=null\n");
                      return QFile::encodeName(Temp.path());
                    }()};
  std::string Song = Dir + "song a%b #1?.mp3";
  std::string Short = Dir + "short \xC3\xA9.mp3";
};

TEST_F(MpvTest, PlaysPausesNamesStopsAndCloses) {
  ASSERT_FALSE(FindWinamp());
  ASSERT_TRUE(WinampPlayFile(Song, true));
  ASSERT_GT(player::StartedPlayerPid(), 0);
  ASSERT_TRUE(WaitFor(FindWinamp, kLong)) << "mpv did not come on the bus";
  ASSERT_TRUE(WaitFor([] { return Times().Len > 0; }, kLong));
  EXPECT_EQ(Times().Len, 30);

  // About two seconds in: from the first reading of a second on, the next
  // reading is at most three seconds.
  ASSERT_TRUE(WaitFor([] { return Times().Pos >= 1000; }, kLong)) << "mpv does not play";
  EXPECT_LE(Times().Pos, 3000);

  EXPECT_TRUE(WinampPause());
  EXPECT_TRUE(WaitFor([] { return Frozen(); }, kLong)) << "pause freezes the position";
  const int32_t Paused = Times().Pos;
  EXPECT_GE(Paused, 1000);

  std::vector<std::string> List;
  SettlePlayer();
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, std::vector<std::string>{Song});

  // Another file replaces the paused one and plays.
  EXPECT_TRUE(WinampPlayFile(Short, true));
  EXPECT_TRUE(WaitFor([] { return Times().Len == 10; }, kLong));
  EXPECT_TRUE(WaitFor([] { return Times().Pos > 300; }, kLong)) << "the new file plays";
  SettlePlayer();
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, std::vector<std::string>{Short});

  EXPECT_TRUE(WinampStop());
  EXPECT_TRUE(WaitFor([] { return Times().Pos == 0; }, kLong));
  EXPECT_TRUE(FindWinamp()) << "stopping leaves the player running";
  SettlePlayer();
  EXPECT_EQ(GetWinampPlaylist(&List), -1) << "nothing plays";

  // Played again from idle, then paused: the pause button must still work.
  EXPECT_TRUE(WinampPlayFile(Song, true));
  EXPECT_TRUE(WaitFor([] { return Times().Pos > 300; }, kLong));
  EXPECT_TRUE(WinampPause());
  EXPECT_TRUE(WaitFor([] { return Frozen(); }, kLong)) << "pause freezes the position";
  EXPECT_GT(Times().Pos, 300);

  WinampCloseStarted();
  EXPECT_TRUE(WaitFor([] { return !FindWinamp(); }, kLong)) << "the player started here quits";
}

}  // namespace
