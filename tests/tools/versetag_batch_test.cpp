// versetag over many tracks and folders, and the saves that must not lose a
// tag: other programs changing or saving the track, limits, refused input.
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include <sstream>
#include <thread>

#include "platform/tailjournal.h"
#include "versetagfixture.h"

namespace {

using namespace versetagtest;

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> L;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) L.push_back(Line);
  return L;
}

// A folder tree with tracks in any case of ".mp3", other files, and tracks that
// cannot be read (a pipe, a link to nothing).
class FolderTest : public VersetagTest {
 protected:
  void SetUp() override {
    VersetagTest::SetUp();
    fs::create_directories(Dir / "music" / "sub" / "deeper");
    fs::create_directories(Dir / "music" / "empty");
    A = Track(Audio + Id3("A"), "music/a.mp3");
    B = Track(Audio + Id3("B"), "music/sub/B.MP3");
    C = Track(Audio + V2(Field("LYR", "c") + Field("INF", "\"quoted\" \\ tab\there, caf\xE9")) + Id3("C"),
              "music/sub/deeper/c.Mp3");
    Track("not a track", "music/notes.txt");
    Track("", "music/sub/mp3");
    Pipe = (Dir / "music" / "sub" / "pipe.mp3").string();
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
    Broken = (Dir / "music" / "broken.mp3").string();
    fs::create_symlink(Dir / "nowhere", Broken);
  }
  std::string A, B, C, Pipe, Broken;
};

TEST_F(FolderTest, ShowWalksFoldersAndNamesTheTracksThatFail) {
  const Result R = Run({"show", (Dir / "music").string(), "--json"});
  EXPECT_EQ(R.Status, 1);
  // One object per line, in name order; the unreadable ones named on stderr.
  const auto Out = Lines(R.Out);
  ASSERT_EQ(Out.size(), 3u) << R.Out;
  const std::string Want[] = {A, B, C};
  const std::string Titles[] = {"A", "B", "C"};
  for (int I = 0; I < 3; ++I) {
    const json J = json::parse(Out[I], nullptr, false);
    ASSERT_FALSE(J.is_discarded()) << Out[I];
    EXPECT_EQ(J["file"], Want[I]);
    EXPECT_EQ(J["title"], Titles[I]);
    // The same object as for the track alone, in the JSON library's own compact form.
    EXPECT_EQ(J, Show(Want[I]));
    EXPECT_EQ(nlohmann::ordered_json::parse(Out[I]).dump(), Out[I]);
  }
  // A last line keeps its tab; quotes, backslashes and accents come out escaped and whole.
  EXPECT_EQ(json::parse(Out[2])["info"], json({"\"quoted\" \\ tab\there, caf\u00e9"}));
  const auto Err = Lines(R.Err);
  ASSERT_EQ(Err.size(), 2u) << R.Err;
  EXPECT_NE(Err[0].find("'" + Broken + "'"), std::string::npos) << R.Err;
  EXPECT_NE(Err[1].find("'" + Pipe + "'"), std::string::npos) << R.Err;

  // Files and folders together; a single file alone keeps the one-object form.
  const Result Two = Run({"show", A, (Dir / "music" / "sub" / "deeper").string(), "--json"});
  EXPECT_EQ(Two.Status, 0) << Two.Err;
  EXPECT_EQ(Lines(Two.Out).size(), 2u);
  const Result One = Run({"show", A, "--json"});
  EXPECT_GT(Lines(One.Out).size(), 10u);
  EXPECT_FALSE(json::parse(One.Out, nullptr, false).is_discarded());
}

TEST_F(FolderTest, PlainShowHeadsEachTrack) {
  const Result R = Run({"show", A, B});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out.rfind("==> " + A + " <==\nFile:         " + A + "\n", 0), 0u) << R.Out;
  EXPECT_NE(R.Out.find("\n\n==> " + B + " <==\nFile:         " + B + "\n"), std::string::npos) << R.Out;
}

TEST_F(FolderTest, SetChangesEveryTrackAndNamesThoseThatFail) {
  const Result R = Run({"set", (Dir / "music").string(), "--artist", "Everyone"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(Lines(R.Err).size(), 2u) << R.Err;
  for (const auto& [File, Title] : {std::pair{A, "A"}, std::pair{B, "B"}, std::pair{C, "C"}}) {
    const json J = Show(File);
    EXPECT_EQ(J["artist"], "Everyone") << File;
    EXPECT_EQ(J["title"], Title) << File;
  }
  EXPECT_EQ(Show(C)["lyrics"], json({"c"}));  // other fields kept
  // A folder without tracks is an error of its own.
  const Result Empty = Run({"set", (Dir / "music" / "empty").string(), "--artist", "x"});
  EXPECT_EQ(Empty.Status, 1);
  EXPECT_NE(Empty.Err.find("no MP3 tracks"), std::string::npos) << Empty.Err;
}

// ---- Saves that lose nothing.

const std::string Id3Old = Id3("Old title", "Old artist");

// Another program changes the track between versetag's read and its write:
// the save is refused and the other program's change stays.
TEST_F(VersetagTest, ChangeBetweenReadAndWriteIsRefused) {
  struct Row {
    const char* Name;
    std::string Command;  // run by the test hook, in the test folder
  } Rows[] = {
      {"cut", "truncate -s 900 track.mp3"},
      {"appended", "printf junk >> track.mp3"},
      {"same size, new bytes", "printf X | dd of=track.mp3 bs=1 seek=10 conv=notrunc status=none"},
      {"another track moved onto the name", "mv other.mp3 track.mp3"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string File = Track(Audio + Id3Old);
    Track(std::string(500, 'o') + Id3("Other track"), "other.mp3");
    RunOptions O;
    O.Program = VERSETAG_RACING_PATH;
    O.Env = {"VERSETAG_TEST_BEFORE_SAVE=cd '" + Dir.string() + "' && sleep 0.01 && " + R.Command};
    const std::string Expected = [&] {
      // What the command makes of the track, on a copy.
      const fs::path Copy = Dir / "copy";
      fs::create_directories(Copy);
      fs::copy_file(File, Copy / "track.mp3", fs::copy_options::overwrite_existing);
      fs::copy_file(Dir / "other.mp3", Copy / "other.mp3", fs::copy_options::overwrite_existing);
      EXPECT_EQ(std::system(("cd '" + Copy.string() + "' && " + R.Command).c_str()), 0);
      return ReadFile(Copy / "track.mp3");
    }();
    const Result Res = Run({"set", File, "--title", "Mine"}, O);
    EXPECT_EQ(Res.Status, 1);
    EXPECT_NE(Res.Err.find("'" + File + "'"), std::string::npos) << Res.Err;
    EXPECT_NE(Res.Err.find("changed by another program"), std::string::npos) << Res.Err;
    EXPECT_EQ(ReadFile(File), Expected);
    EXPECT_FALSE(fs::exists(Dir / ".track.mp3-vmjournal"));
  }
}

TEST_F(VersetagTest, LockHeldByAnotherProgramIsWaitedForThenNamed) {
  const std::string File = Track(Audio + Id3Old);
  const int Held = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);  // not inherited by versetag
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  const auto T0 = std::chrono::steady_clock::now();
  const Result R = Run({"set", File, "--title", "x", "--lock-wait", "0.3"});
  const auto Waited = std::chrono::steady_clock::now() - T0;
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("cannot lock '" + File + "'"), std::string::npos) << R.Err;
  EXPECT_GE(Waited, std::chrono::milliseconds(300));
  EXPECT_EQ(ReadFile(File), Audio + Id3Old);
  // Let go within the wait: the save goes on.
  std::thread Release([Held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(Held);
  });
  const Result Later = Run({"set", File, "--title", "x"});
  Release.join();
  EXPECT_EQ(Later.Status, 0) << Later.Err;
  EXPECT_EQ(Show(File)["title"], "x");
}

TEST_F(VersetagTest, FileSizeLimitKeepsTheOldTagAndSaysSo) {
  const std::string File = Track(std::string(300000, 'a') + Id3Old);
  std::string Big;
  for (int I = 0; I < 900; ++I) Big += std::string(95, 'b') + "\n";
  WriteFile(Dir / "big.txt", Big);
  RunOptions O;
  O.FileSizeLimit = 320 * 1024;
  const Result R = Run({"set", File, "--title", "NEW", "--lyrics-file", (Dir / "big.txt").string(), "--info-file",
                        (Dir / "big.txt").string()},
                       O);
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("File too large; the old tag is kept"), std::string::npos) << R.Err;
  EXPECT_EQ(ReadFile(File), std::string(300000, 'a') + Id3Old);
  EXPECT_FALSE(fs::exists(Dir / ".track.mp3-vmjournal"));
}

// Two programs saving one track in loops: each save waits for the other, and
// the track ends as one writer's whole tag with nothing stale in front.
TEST_F(VersetagTest, TwoWritersInLoops) {
  const std::string File = Track(Audio + Id3Old);
  std::string Big;
  for (int I = 0; I < 500; ++I) Big += "a long line of the first writer " + std::to_string(I) + "\n";
  WriteFile(Dir / "big.txt", Big);
  WriteFile(Dir / "small.txt", "second writer\n");
  const std::vector<std::string> Args[2] = {{"set", File, "--title", "First", "--author", "One", "--lyrics-file",
                                             (Dir / "big.txt").string(), "--image", "one.jpg\tcover", "--no-sync"},
                                            {"set", File, "--title", "Second", "--lyrics-file",
                                             (Dir / "small.txt").string(), "--image", "", "--author", "", "--no-sync"}};
  std::string Ends[2];
  for (int W = 0; W < 2; ++W) {
    const std::string Copy = Track(Audio + Id3Old, "copy" + std::to_string(W) + ".mp3");
    auto A = Args[W];
    A[1] = Copy;
    ASSERT_EQ(Run(A).Status, 0);
    Ends[W] = ReadFile(Copy);
  }
  int Failed[2] = {0, 0};
  auto Loop = [&](int W) {
    for (int I = 0; I < 12; ++I) {
      std::vector<std::string> All{VERSETAG_PATH};
      All.insert(All.end(), Args[W].begin(), Args[W].end());
      std::vector<char*> Argv;
      for (auto& S : All) Argv.push_back(S.data());
      Argv.push_back(nullptr);
      const pid_t Pid = ::fork();
      if (Pid == 0) {
        const int Null = ::open("/dev/null", O_WRONLY);
        ::dup2(Null, 1);
        ::dup2(Null, 2);
        ::execv(VERSETAG_PATH, Argv.data());
        ::_exit(127);
      }
      int St = 0;
      ::waitpid(Pid, &St, 0);
      Failed[W] += !(WIFEXITED(St) && WEXITSTATUS(St) == 0);
    }
  };
  std::thread T0(Loop, 0), T1(Loop, 1);
  T0.join();
  T1.join();
  EXPECT_EQ(Failed[0] + Failed[1], 0);
  const std::string Now = ReadFile(File);
  EXPECT_TRUE(Now == Ends[0] || Now == Ends[1]) << "size " << Now.size();
}

// ---- Input that would not read back as given.

TEST_F(VersetagTest, RefusedInputNamesWhatIsWrong) {
  const std::string File = Track(Audio + Id3Old);
  WriteFile(Dir / "huge.lrc", std::string((1 << 20) + 1, 'x'));
  WriteFile(Dir / "utf16.lrc", std::string("[\0t\0i\0:\0x\0]\0\n\0", 14));
  WriteFile(Dir / "utf16be.txt", std::string("\0H\0i\0\n", 6));
  const std::string Fifo = (Dir / "pipe.lrc").string();
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  struct Row {
    const char* Name;
    std::vector<std::string> Args;
    std::string Says;
  } Rows[] = {
      {"LRC file over 1 MiB", {"import-lrc", File, (Dir / "huge.lrc").string()}, "more than 1048576 bytes"},
      {"device", {"import-lrc", File, "/dev/zero"}, "'/dev/zero': it is a device"},
      {"pipe", {"import-lrc", File, Fifo}, "it is a pipe"},
      {"folder", {"import-lrc", File, Dir.string()}, "it is a folder"},
      {"UTF-16 LRC without byte-order mark",
       {"import-lrc", File, (Dir / "utf16.lrc").string()},
       "UTF-16 text without a byte-order mark"},
      {"UTF-16 lyrics without byte-order mark",
       {"set", File, "--lyrics-file", (Dir / "utf16be.txt").string()},
       "UTF-16 text without a byte-order mark"},
      {"image item with ||",
       {"set", File, "--image", "a.jpg", "--image", "b.jpg||c"},
       "image item 2 'b.jpg||c' holds \"||\""},
      {"image item with a line feed",
       {"set", File, "--image", "a\nb.jpg"},
       "image item 1 'a\\nb.jpg' holds a line feed"},
      {"image item with a carriage return",
       {"set", File, "--image", "a\rb.jpg"},
       "image item 1 'a\\rb.jpg' holds a carriage return"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const auto T0 = std::chrono::steady_clock::now();
    const Result Res = Run(R.Args);
    EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::seconds(5));
    EXPECT_EQ(Res.Status, 1);
    EXPECT_NE(Res.Err.find(R.Says), std::string::npos) << Res.Err;
    EXPECT_EQ(Lines(Res.Err).size(), 1u) << Res.Err;
    EXPECT_EQ(ReadFile(File), Audio + Id3Old);
  }
}

TEST_F(VersetagTest, ClosedOutputIsAFailureWithOneLine) {
  const std::string File = Track(Audio + Id3Old);
  RunOptions Closed, Pipe;
  Closed.CloseOut = true;
  Pipe.OutToClosedPipe = true;
  for (const auto* O : {&Closed, &Pipe}) {
    for (const auto& Args : std::vector<std::vector<std::string>>{{"show", File}, {"show", File, File, "--json"}}) {
      const Result R = Run(Args, *O);
      EXPECT_EQ(R.Status, 1);
      EXPECT_EQ(Lines(R.Err).size(), 1u) << R.Err;
      EXPECT_NE(R.Err.find("standard output"), std::string::npos) << R.Err;
    }
  }
}

// ---- Links, FIFOs and files that are no MPEG audio.

// A folder walk leaves links out (naming those that look like tracks); with
// --follow it takes them, and a tag still goes only into MPEG audio.
TEST_F(VersetagTest, FolderWalksAndLinks) {
  const std::string Bashrc = "# ~/.bashrc\nalias ll='ls -l'\n";
  const struct {
    const char* Row;
    std::function<void(const fs::path& Link)> Make;
    int FollowStatus;
    const char* FollowSays;  // on standard error with --follow ("": nothing)
    bool FollowWrites;       // --follow writes the tag into the link's target
  } Rows[] = {
      {"link to a text file", [&](const fs::path& L) { fs::create_symlink(Dir / "bashrc", L); }, 1, "not an MP3 file",
       false},
      {"link to a FIFO", [&](const fs::path& L) { fs::create_symlink(Dir / "fifo", L); }, 1, "not a regular file",
       false},
      {"link to a device", [&](const fs::path& L) { fs::create_symlink("/dev/null", L); }, 1, "not a regular file",
       false},
      {"link to a track", [&](const fs::path& L) { fs::create_symlink(Dir / "elsewhere.mp3", L); }, 0, "", true},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    fs::remove_all(Dir / "music");
    fs::remove(Dir / "fifo");
    fs::create_directories(Dir / "music");
    WriteFile(Dir / "bashrc", Bashrc);
    ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
    const std::string Elsewhere = Track(Audio + Id3Old, "elsewhere.mp3");
    const std::string Real = Track(Audio + Id3Old, "music/a.mp3");
    const fs::path Link = Dir / "music" / "zz.mp3";
    R.Make(Link);
    // Left out, and named.
    const Result Plain = Run({"set", (Dir / "music").string(), "--title", "Mine"});
    EXPECT_EQ(Plain.Status, 0) << Plain.Err;
    EXPECT_NE(Plain.Err.find("left out '" + Link.string() + "': a symbolic link"), std::string::npos) << Plain.Err;
    EXPECT_EQ(Show(Real)["title"], "Mine");
    EXPECT_EQ(ReadFile(Dir / "bashrc"), Bashrc);
    EXPECT_EQ(ReadFile(Elsewhere), Audio + Id3Old);
    // Followed.
    const Result Follow = Run({"set", "--follow", (Dir / "music").string(), "--title", "Followed"});
    EXPECT_EQ(Follow.Status, R.FollowStatus) << Follow.Err;
    if (*R.FollowSays) {
      EXPECT_NE(Follow.Err.find(R.FollowSays), std::string::npos) << Follow.Err;
      EXPECT_NE(Follow.Err.find("'" + Link.string() + "'"), std::string::npos) << Follow.Err;
    }
    EXPECT_EQ(ReadFile(Dir / "bashrc"), Bashrc);
    EXPECT_EQ(Show(Elsewhere)["title"], R.FollowWrites ? "Followed" : "Old title");
    EXPECT_EQ(Show(Real)["title"], "Followed");
  }
}

// Followed links that lead back up do not make the walk run in circles.
TEST_F(VersetagTest, FollowedLinksToFoldersAreWalkedOnce) {
  fs::create_directories(Dir / "music" / "sub");
  const std::string A = Track(Audio + Id3Old, "music/sub/a.mp3");
  fs::create_directory_symlink(Dir / "music", Dir / "music" / "sub" / "up");
  const Result R = Run({"show", "--follow", (Dir / "music").string(), "--json"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  ASSERT_EQ(Lines(R.Out).size(), 1u) << R.Out;
  EXPECT_EQ(json::parse(Lines(R.Out)[0])["file"], A);
}

// A file named as a track that is no MPEG audio never gets a tag.
TEST_F(VersetagTest, NoTagIntoAFileThatIsNoMpegAudio) {
  const std::string Text = "not audio at all\n";
  const std::string File = Track(Text, "notes.mp3");
  const Result R = Run({"set", File, "--title", "x"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("cannot write the tag of '" + File + "': not an MP3 file; nothing written"), std::string::npos)
      << R.Err;
  EXPECT_EQ(ReadFile(File), Text);
}

// A journal of a save cut short that cannot be completed (the track cannot be
// written): show and export-lrc do not show a tag that may be half written.
TEST_F(VersetagTest, ReadsRefuseATagWithAPendingSave) {
  const std::string Before = Audio + Id3Old;
  const std::string File = Track(Before);
  TTailJournal J;
  struct stat St {};
  ASSERT_EQ(::stat(File.c_str(), &St), 0);
  J.Device = St.st_dev;
  J.Inode = St.st_ino;
  J.Start = static_cast<int64_t>(Audio.size());
  J.OldSize = static_cast<int64_t>(Before.size());
  J.Track = fs::canonical(File).string();
  J.Area = Id3("New title");
  WriteFile(JournalBesidePath(File), EncodeJournal(J));
  fs::permissions(File, fs::perms(0444));
  const std::string Lrc = (Dir / "out.lrc").string();
  for (const auto& Args : std::vector<std::vector<std::string>>{{"show", File}, {"export-lrc", File, Lrc}}) {
    const Result R = Run(Args);
    EXPECT_EQ(R.Status, 1) << Args[0];
    EXPECT_NE(R.Err.find("cannot be completed now"), std::string::npos) << R.Err;
    EXPECT_EQ(R.Out, "") << Args[0];
  }
  EXPECT_FALSE(fs::exists(Lrc));
  fs::permissions(File, fs::perms(0644));
  const Result Done = Run({"show", File, "--json"});  // the next open that can write completes it
  EXPECT_EQ(Done.Status, 0) << Done.Err;
  EXPECT_NE(Done.Err.find("completed the interrupted save"), std::string::npos) << Done.Err;
  EXPECT_EQ(json::parse(Done.Out, nullptr, false)["title"], "New title");
}

}  // namespace
