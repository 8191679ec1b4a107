// The player link's functions against a recording window: the exact
// messages, the playlist file, and the programs started when no player runs.
#include "player/fileuri.h"
#include "player/playerstart.h"
#include "player/winamp.h"
#include "playerutil.h"
#include "recwindow.h"
#include "tests/common/fakeprocess.h"

#include <gtest/gtest.h>

using namespace winmsg;

namespace {

// Each test gets a recording window in place of the player, a temporary folder that WinampDir
// points to, and a recorder of started programs and opened addresses, so results are read from
// Window.Log and Processes.
class WinampTest : public ::testing::Test {
 protected:
  TRecordingWindow Window;
  QTemporaryDir Temp;
  // Temp is declared first, so its folder exists before the guard points WinampDir at it, and
  // WinampDir is restored before the folder is removed.
  TWinampDirGuard DirGuard{DirOf(Temp)};
  TFakeProcess Processes;  // program starts and opened addresses
  std::string Dir = DirOf(Temp);
};

// A lookup that finds the window sets the handle and the kind, and a second lookup keeps the same
// handle. Once the window is gone both are reset, and neither case sends a message.
TEST_F(WinampTest, LookupSetsHandleAndKind) {
  EXPECT_TRUE(FindWinamp());
  EXPECT_NE(WinampWnd, 0u);
  EXPECT_EQ(WinampKind, TWinampKind::V1x);
  const HWND First = WinampWnd;
  EXPECT_TRUE(FindWinamp());
  EXPECT_EQ(WinampWnd, First) << "the same window keeps its handle";

  Window.Present = false;
  EXPECT_FALSE(FindWinamp());
  EXPECT_EQ(WinampWnd, 0u);
  EXPECT_EQ(WinampKind, TWinampKind::None);
  EXPECT_TRUE(Window.Log.empty());
}

// The message layer gives a handle only for a class lookup without a title. It answers 0, and logs
// nothing, for handle 0 or a handle it does not know.
TEST_F(WinampTest, MessageLayerRefusesTitlesAndUnknownHandles) {
  EXPECT_EQ(FindWindowA(kWinampClass, "Winamp"), 0u);
  EXPECT_EQ(FindWindowA("No Such Class", nullptr), 0u);
  EXPECT_EQ(SendMessageA(0, WM_USER, 0, 105), 0);
  EXPECT_EQ(SendMessageA(123456, WM_USER, 0, 105), 0);
  EXPECT_TRUE(Window.Log.empty());
}

TEST_F(WinampTest, ButtonsSendTheirCommandOnce) {
  const struct {
    const char* Name;
    bool (*Press)();
    WPARAM Id;
  } Rows[] = {{"stop", WinampStop, 40047},
              {"pause", WinampPause, 40046},
              {"next", WinampNext, 40048},
              {"previous", WinampPrev, 40044}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Window.Log.clear();
    Window.Present = true;
    EXPECT_TRUE(Row.Press());
    EXPECT_EQ(Window.Log, std::vector<TMsg>{Command(Row.Id)});
    Window.Present = false;
    EXPECT_FALSE(Row.Press());
    // The log is not cleared after the press with no window, so a size of 1 shows that press sent
    // nothing.
    EXPECT_EQ(Window.Log.size(), 1u);
  }
}

TEST_F(WinampTest, TimesAskLengthThenPosition) {
  // The answer tells the two questions apart by WParam: 1 asks for the length (7627 here) and 0
  // for the position (61234). The log shows the length is asked first.
  Window.Answer = [](const TMsg& M) -> LRESULT { return M.WParam == 1 ? 7627 : 61234; };
  int32_t Len = -5, Pos = -5;
  EXPECT_TRUE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len, 7627);
  EXPECT_EQ(Pos, 61234);
  EXPECT_EQ(Window.Log, (std::vector<TMsg>{User(1, 105), User(0, 105)}));

  // Passed on as the player gives them, held to 32 bits.
  Window.Answer = [](const TMsg& M) -> LRESULT { return M.WParam == 1 ? -1 : LRESULT(1) << 40; };
  // -1 comes through unchanged, while 2 to the 40th is held to INT32_MAX; keeping only its low 32
  // bits would have given 0.
  EXPECT_TRUE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len, -1);
  EXPECT_EQ(Pos, INT32_MAX);

  Window.Present = false;
  Window.Log.clear();
  EXPECT_FALSE(GetWinampTimes(Len, Pos));
  EXPECT_EQ(Len, 0);
  EXPECT_EQ(Pos, 0);
  EXPECT_TRUE(Window.Log.empty());
}

// Expected: one 101, then each byte of the name as a 100 with the byte unsigned in WParam, a 100
// with 0 to end the name, then one 102. "/m/a b" takes entries 1 to 6, so entry 7 is the first
// byte of the two-byte character.
TEST_F(WinampTest, PlayingSendsTheNameOneCharacterAtATime) {
  const std::string Name = "/m/a b\xC3\xA9.mp3";  // blank and a two-byte character, unquoted
  EXPECT_TRUE(WinampPlayFile(Name, true));
  std::vector<TMsg> Want{User(0, 101)};
  for (unsigned char C : Name) Want.push_back(User(C, 100));
  Want.push_back(User(0, 100));
  Want.push_back(User(0, 102));
  EXPECT_EQ(Window.Log, Want);
  EXPECT_EQ(Window.Log[7], User(0xC3, 100)) << "a byte of a UTF-8 name is one character";
  EXPECT_TRUE(Processes.Started.empty());
  EXPECT_TRUE(Processes.Urls.empty());
}

// With the start flag false, a missing window means failure, even though a launcher is ready in
// WinampDir.
TEST_F(WinampTest, NoPlayerAndNoStartDoesNothing) {
  Window.Present = false;
  WriteScript(Dir + "WINAMP.EXE");
  EXPECT_FALSE(WinampPlayFile("/m/a.mp3", false));
  EXPECT_TRUE(Window.Log.empty());
  EXPECT_TRUE(Processes.Started.empty());
  EXPECT_TRUE(Processes.Urls.empty());
}

// Starting a player: the launcher in WinampDir, else mpv, else the desktop.
class StartTest : public WinampTest {
 protected:
  QTemporaryDir Bin;  // the only folder on PATH
  // PATH names only Bin, so mpv is found only when a test writes it there; a copy installed on the
  // machine is never picked.
  TEnvGuard Path{"PATH", QFile::encodeName(Bin.path())};
  std::string Track = "/m/a b.mp3";
  void SetUp() override { Window.Present = false; }
};

// The launcher in WinampDir wins over mpv, and the name with a blank reaches it as one argument.
TEST_F(StartTest, LauncherGetsTheNameAsOneArgument) {
  WriteScript(Dir + "WINAMP.EXE");
  WriteScript(DirOf(Bin) + "mpv");
  EXPECT_TRUE(WinampPlayFile(Track, true));
  ASSERT_EQ(Processes.Started.size(), 1u);
  EXPECT_EQ(Processes.Started[0], (QStringList{QString::fromStdString(Dir + "WINAMP.EXE"), "/m/a b.mp3"}));
  EXPECT_TRUE(Window.Log.empty()) << "the started program gets the file on its command line";
}

TEST_F(StartTest, MpvWhenThereIsNoLauncher) {
  WriteScript(DirOf(Bin) + "mpv");
  EXPECT_TRUE(WinampPlayFile(Track, true));
  ASSERT_EQ(Processes.Started.size(), 1u);
  const QStringList Args = Processes.Started[0];
  EXPECT_EQ(Args.first(), QString::fromStdString(DirOf(Bin) + "mpv"));
  for (const char* Option : {"--no-video", "--no-terminal", "--idle=yes", "--keep-open=yes"})
    EXPECT_TRUE(Args.contains(Option)) << Option;
  EXPECT_EQ(Args.contains("--ao=null"), !player::HasSoundOutput());
  EXPECT_EQ(Args.mid(Args.size() - 2), (QStringList{"--", "/m/a b.mp3"})) << "a name like an option stays a name";
  EXPECT_TRUE(Processes.Urls.empty());
}

// With neither launcher nor mpv, the file goes to the desktop as a file URI with the blank written
// as %20.
TEST_F(StartTest, DesktopOpensTheFileWithoutMpv) {
  EXPECT_TRUE(WinampPlayFile(Track, true));
  EXPECT_TRUE(Processes.Started.empty());
  EXPECT_EQ(Processes.Urls, std::vector<QString>{"file:///m/a%20b.mp3"});
}

TEST_F(StartTest, AFailedStartTriesTheNextWay) {
  WriteScript(Dir + "WINAMP.EXE");
  WriteScript(DirOf(Bin) + "mpv");
  // With every start failing, the launcher and mpv are both tried (two starts) before the desktop
  // (one address), and the call still succeeds through the desktop. False comes back only when
  // opening the address fails too.
  Processes.StartResult = false;
  EXPECT_TRUE(WinampPlayFile(Track, true));
  EXPECT_EQ(Processes.Started.size(), 2u);
  EXPECT_EQ(Processes.Urls.size(), 1u);
  Processes.OpenUrlResult = false;
  EXPECT_FALSE(WinampPlayFile(Track, true)) << "nothing started: not reported as success";
}

// MprisScriptToName names the system plugin only when that file exists and the mpv home folder has
// no scripts/mpris.so of its own; once that copy is made the answer is empty.
TEST_F(StartTest, MpvIsToldOfTheMprisPluginOnlyWhenItWouldNotLoadIt) {
  QTemporaryDir Home;
  TEnvGuard MpvHome("MPV_HOME", QFile::encodeName(Home.path()));
  const QString Plugin = QFileInfo::exists("/usr/lib/mpv-mpris/mpris.so") ? "/usr/lib/mpv-mpris/mpris.so" : "";
  EXPECT_EQ(player::MprisScriptToName(), Plugin);
  QDir(Home.path()).mkdir("scripts");
  WriteFile(DirOf(Home) + "scripts/mpris.so", "");
  EXPECT_EQ(player::MprisScriptToName(), "");
}

// ---- Reading the playlist back.

class PlaylistTest : public WinampTest {
 protected:
  std::vector<std::string> List{"left over"};
  void Answer(LRESULT Index) {
    Window.Answer = [Index](const TMsg&) { return Index; };
  }
};

// WINAMP.M3U is read when both files exist. Lines are split at \n with a trailing \r dropped, and
// both an empty line and a last line without a newline are kept. Only message 120 is sent, and a
// null list still returns the index.
TEST_F(PlaylistTest, ReadsTheM3uAndReturnsTheIndex) {
  WriteFile(Dir + "WINAMP.M3U", "/m/one.mp3\n/m/two.mp3\r\n\n/m/last.mp3");
  WriteFile(Dir + "WINAMP.PL", "/m/other.mp3\n");
  Answer(1);
  EXPECT_EQ(GetWinampPlaylist(&List), 1);
  EXPECT_EQ(List, (std::vector<std::string>{"/m/one.mp3", "/m/two.mp3", "", "/m/last.mp3"}));
  EXPECT_EQ(Window.Log, std::vector<TMsg>{User(0, 120)});
  EXPECT_EQ(GetWinampPlaylist(nullptr), 1);
}

TEST_F(PlaylistTest, FallsBackToThePlFile) {
  WriteFile(Dir + "WINAMP.PL", "/m/other.mp3\n");
  Answer(3);
  EXPECT_EQ(GetWinampPlaylist(&List), 3) << "the index is passed on unchanged";
  EXPECT_EQ(List, std::vector<std::string>{"/m/other.mp3"});
}

// A 300-byte line keeps its first 255 bytes and the rest is skipped, so "next" is the following
// entry; a 255-byte line ending in \r\n is kept whole.
TEST_F(PlaylistTest, LongLinesAreCutAndTheNextLineStillRead) {
  const std::string Long(300, 'x');
  WriteFile(Dir + "WINAMP.M3U", Long + "\nnext\n" + std::string(255, 'y') + "\r\n");
  Answer(0);
  EXPECT_EQ(GetWinampPlaylist(&List), 0);
  EXPECT_EQ(List, (std::vector<std::string>{Long.substr(0, 255), "next", std::string(255, 'y')}));
}

// Three outcomes. Index -1 from the player clears the list and returns -1. No playlist file clears
// it and returns -2. No window returns -1, sends nothing and leaves the list as it was.
TEST_F(PlaylistTest, FailuresLeaveTheirMarks) {
  WriteFile(Dir + "WINAMP.M3U", "/m/one.mp3\n");
  Answer(-1);
  EXPECT_EQ(GetWinampPlaylist(&List), -1);
  EXPECT_TRUE(List.empty()) << "cleared, and no file read";

  std::remove((Dir + "WINAMP.M3U").c_str());
  List = {"left over"};
  Answer(0);
  EXPECT_EQ(GetWinampPlaylist(&List), -2);
  EXPECT_TRUE(List.empty());

  Window.Present = false;
  List = {"left over"};
  Window.Log.clear();
  EXPECT_EQ(GetWinampPlaylist(&List), -1);
  EXPECT_EQ(List, std::vector<std::string>{"left over"}) << "untouched without a player";
  EXPECT_TRUE(Window.Log.empty());
}

// ---- The folder and file names.

TEST(PlayerDirTest, RuntimeFolderElseCacheFolder) {
  QTemporaryDir Runtime, Cache;
  TEnvGuard R("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
  TEnvGuard C("XDG_CACHE_HOME", QFile::encodeName(Cache.path()));
  // The folder is made under XDG_RUNTIME_DIR with mode 0700; without that variable it is made
  // under XDG_CACHE_HOME.
  EXPECT_EQ(DefaultWinampDir(), DirOf(Runtime) + "versemark/");
  struct stat St {};
  ASSERT_EQ(stat((DirOf(Runtime) + "versemark").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  {
    TEnvGuard NoRuntime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(DefaultWinampDir(), DirOf(Cache) + "versemark/");
    EXPECT_TRUE(QFileInfo(Cache.path() + "/versemark").isDir());
  }
  TWinampDirGuard Empty("");
  EXPECT_EQ(player::DirOr(WinampDir), DirOf(Runtime) + "versemark/");
  EXPECT_EQ(player::DirOr("/x/"), "/x/");
}

TEST(FileUriTest, NamesBecomePercentEncodedUris) {
  const struct {
    const char* Name;
    const char* Uri;
  } Rows[] = {
      {"/m/plain.mp3", "file:///m/plain.mp3"},
      {"/m/a b.mp3", "file:///m/a%20b.mp3"},
      {"/m/100%.mp3", "file:///m/100%25.mp3"},
      {"/m/#1 hit.mp3", "file:///m/%231%20hit.mp3"},
      {"/m/why?.mp3", "file:///m/why%3F.mp3"},
      {"/m/caf\xC3\xA9 \xE2\x99\xAA.mp3", "file:///m/caf%C3%A9%20%E2%99%AA.mp3"},
      {"/m/latin1 \xE9.mp3", "file:///m/latin1%20%E9.mp3"},  // not UTF-8: the byte as it is
      {"/m/a+b;c=d&e'f.mp3", "file:///m/a%2Bb%3Bc%3Dd%26e%27f.mp3"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    // Each row is checked both ways, so %, #, ?, +, ;, =, & and ' must be escaped and unescaped
    // again. A byte that is not part of valid UTF-8 is escaped as that byte.
    EXPECT_EQ(player::FileUri(Row.Name), QString(Row.Uri));
    EXPECT_EQ(player::LocalPathOfUri(Row.Uri), Row.Name);
  }
  EXPECT_TRUE(player::FileUri("rel.mp3").startsWith("file:///"));
  EXPECT_TRUE(player::FileUri("rel.mp3").endsWith("/rel.mp3"));
}

TEST(FileUriTest, PlayerUrisBecomeLocalNames) {
  QTemporaryDir Temp;
  const std::string Dir = DirOf(Temp);
  // This file exists under its literal name, so a URI naming it must not be unescaped, while the
  // same name under /m, which does not exist, is unescaped.
  WriteFile(Dir + "50%41.mp3", "");  // a name that reads as an escape
  const struct {
    const char* Row;
    QString Uri;
    std::string Name;
  } Rows[] = {
      {"unencoded blanks and signs", "file:///m/a b%#?\xC3\xA9.mp3", "/m/a b%#?\xC3\xA9.mp3"},
      {"localhost", "file://localhost/m/a%20b.mp3", "/m/a b.mp3"},
      {"another machine", "file://server/m/a.mp3", ""},
      {"no authority", "file:/m/a.mp3", "/m/a.mp3"},
      {"upper-case scheme", "FILE:///m/a.mp3", "/m/a.mp3"},
      {"not a file", "http://example.com/a.mp3", ""},
      {"empty", "", ""},
      {"escaped zero byte", "file:///m/a%00b", "/m/a%00b"},
      {"existing unencoded name wins", "file://" + QString::fromStdString(Dir) + "50%41.mp3", Dir + "50%41.mp3"},
      {"else the escape is read", "file:///m/50%41.mp3", "/m/50A.mp3"},
  };
  // LocalPathOfUri accepts unescaped characters, an empty or localhost authority, no authority and
  // an upper-case scheme. Another host, another scheme or an empty text give an empty name, and
  // %00 is left as written.
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    EXPECT_EQ(player::LocalPathOfUri(Row.Uri), Row.Name);
  }
}

}  // namespace
