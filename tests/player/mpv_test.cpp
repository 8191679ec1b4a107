// The player link end to end with the real mpv, headless, on the test's
// private bus: started for a generated 30-second track, then polled, paused,
// asked for its file, given another file, stopped and closed.
#include "player/playerstart.h"
#include "player/winamp.h"
#include "privatebus.h"
#include "testutil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// Makes a sine tone of Seconds as an MP3; false when sox cannot.
bool MakeTone(const std::string& Name, int Seconds) {
  QProcess Sox;
  Sox.start("sox", {"-n", "-r", "22050", "-c", "1", QFile::decodeName(QByteArray::fromStdString(Name)), "synth",
                    QString::number(Seconds), "sine", "440"});
  return Sox.waitForFinished(20000) && Sox.exitStatus() == QProcess::NormalExit && Sox.exitCode() == 0 &&
         QFileInfo(QFile::decodeName(QByteArray::fromStdString(Name))).size() > 0;
}

bool WaitFor(const std::function<bool()>& Done, int Ms) {
  QElapsedTimer T;
  T.start();
  while (!Done()) {
    if (T.elapsed() > Ms) return false;
    QThread::msleep(50);
  }
  return true;
}

struct TTimes {
  int32_t Len = 0, Pos = 0;
};
TTimes Times() {
  TTimes T;
  GetWinampTimes(T.Len, T.Pos);
  return T;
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
  ASSERT_TRUE(WaitFor(FindWinamp, 5000)) << "mpv did not come on the bus";
  ASSERT_TRUE(WaitFor([] { return Times().Len > 0; }, 3000));

  QThread::msleep(2000);
  TTimes T = Times();
  EXPECT_EQ(T.Len, 30);
  EXPECT_GE(T.Pos, 1000);
  EXPECT_LE(T.Pos, 3000);

  EXPECT_TRUE(WinampPause());
  const int32_t Paused = Times().Pos;
  QThread::msleep(400);
  EXPECT_NEAR(Times().Pos, Paused, 50) << "pause freezes the position";

  std::vector<std::string> List;
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, std::vector<std::string>{Song});

  // Another file replaces the paused one and plays.
  EXPECT_TRUE(WinampPlayFile(Short, true));
  EXPECT_TRUE(WaitFor([] { return Times().Len == 10; }, 3000));
  EXPECT_TRUE(WaitFor([] { return Times().Pos > 300; }, 3000)) << "the new file plays";
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, std::vector<std::string>{Short});

  EXPECT_TRUE(WinampStop());
  EXPECT_TRUE(WaitFor([] { return Times().Pos == 0; }, 2000));
  EXPECT_TRUE(FindWinamp()) << "stopping leaves the player running";
  EXPECT_EQ(GetWinampPlaylist(&List), -1) << "nothing plays";

  // Played again from idle, then paused: the pause button must still work.
  EXPECT_TRUE(WinampPlayFile(Song, true));
  EXPECT_TRUE(WaitFor([] { return Times().Pos > 300; }, 3000));
  EXPECT_TRUE(WinampPause());
  const int32_t Again = Times().Pos;
  QThread::msleep(400);
  EXPECT_NEAR(Times().Pos, Again, 50);

  WinampCloseStarted();
  EXPECT_TRUE(WaitFor([] { return !FindWinamp(); }, 3000)) << "the player started here quits";
}

}  // namespace
