// The .lrc file beside a track: its name, its text, and when a write may
// replace what is there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tagfixture.h"
#include "tags/lrcsidecar.h"

namespace {

namespace fs = std::filesystem;
using tagtest::ReadBytes;
using tagtest::WriteBytes;

// LrcSidecarName always puts a lower-case ".lrc" in place of the last extension of the final name,
// so "SONG.MP3" gives "SONG.lrc". A name that is only a dot and an extension gets ".lrc" appended
// instead. A name ending in "/", or an empty one, gives "".
TEST(LrcSidecar, Name) {
  struct Row {
    const char* Name;
    std::string Track, Want;
  } Rows[] = {
      {"extension replaced", "/m/a/Song.mp3", "/m/a/Song.lrc"},
      {"upper-case extension", "/m/SONG.MP3", "/m/SONG.lrc"},
      {"only the last extension", "/m/a.b.mp3", "/m/a.b.lrc"},
      {"no extension", "/m/Song", "/m/Song.lrc"},
      {"hidden file keeps its dot", "/m/.mp3", "/m/.mp3.lrc"},
      {"dot in a folder is not an extension", "/m.d/Song", "/m.d/Song.lrc"},
      {"relative name", "Song.mp3", "Song.lrc"},
      {"folder only", "/m/", ""},
      {"empty", "", ""},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(LrcSidecarName(R.Track), R.Want);
  }
}

// The length field is in milliseconds and is rounded to whole seconds: 185499 becomes 3:05, and
// 59500 becomes 1:00. -1 and empty fields are left out. Stamps get two fraction digits, cut rather
// than rounded, so ".456" becomes ".45". A line with several stamps becomes one line per stamp,
// and all lines are sorted by time. An unstamped line takes the time of the line before it, or 0.
// In tag values, "]", CR and LF each become a blank.
TEST(LrcSidecar, Render) {
  struct Row {
    const char* Name;
    TLrcSidecar In;
    std::string Want;
  } Rows[] = {
      {"tags in order, length, hundredths",
       {"Song", "Band", "Album", 185'499, {"[00:01]One", "[00:02.5]Two", "[00:03.456]Three"}},
       "[ti:Song]\r\n[ar:Band]\r\n[al:Album]\r\n[length: 3:05]\r\n"
       "[00:01.00]One\r\n[00:02.50]Two\r\n[00:03.45]Three\r\n"},
      {"unknown length and empty fields left out", {"", "", "", -1, {"[00:01.00]x"}}, "[00:01.00]x\r\n"},
      {"one line per stamp, in time order",
       {"", "", "", -1, {"[00:10]Verse", "[00:05][00:20]Chorus"}},
       "[00:05.00]Chorus\r\n[00:10.00]Verse\r\n[00:20.00]Chorus\r\n"},
      {"unstamped lines keep their place",
       {"", "", "", -1, {"Intro", "[00:04]a", "b", "[00:09]c"}},
       "[00:00.00]Intro\r\n[00:04.00]a\r\n[00:04.00]b\r\n[00:09.00]c\r\n"},
      {"stamps behind the words stay words", {"", "", "", -1, {"[00:01]a [00:02]b"}}, "[00:01.00]a [00:02]b\r\n"},
      {"tag values on one line", {"A]b\r\nc", "", "", 0, {}}, "[ti:A b  c]\r\n[length: 0:00]\r\n"},
      {"length to the nearest second", {"", "", "", 59'500, {}}, "[length: 1:00]\r\n"},
      {"any script whole", {"Песня", "", "", -1, {"[01:00]夜の歌"}}, "[ti:Песня]\r\n[01:00.00]夜の歌\r\n"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(RenderLrcSidecar(R.In), R.Want);
  }
}

// Each test works in its own folder, named after the process and the test, holding Song.mp3.
class LrcSidecarFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("lrcsidecar_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Track = (Dir / "Song.mp3").string();
    WriteBytes(Track, "audio");
  }
  void TearDown() override { fs::remove_all(Dir); }
  // Files in the folder besides the track.
  std::vector<std::string> Others() const {
    std::vector<std::string> R;
    for (const auto& E : fs::directory_iterator(Dir))
      if (E.path().filename() != "Song.mp3") R.push_back(E.path().filename().string());
    std::sort(R.begin(), R.end());
    return R;
  }
  fs::path Dir;
  std::string Track;
};

// An existing sidecar, found in any case of the extension, is replaced only in three cases: it
// matches a text in the list of known texts, it already holds the new text (Unchanged), or Force
// is set. Otherwise the result is Foreign. A FIFO or a symbolic link fails even with Force.
// JudgeLrcSidecar reaches the same verdict without writing anything. Name returns the full path of
// the chosen file.
TEST_F(LrcSidecarFiles, WhenAWriteReplacesTheFile) {
  const std::string Ours = "[00:01.00]old\r\n", New = "[00:01.00]new\r\n";
  enum Kind { None, Regular, Fifo, Link };
  struct Row {
    const char* Name;
    const char* Existing;  // its name; null: none
    Kind What;
    std::string Before;
    bool Force;
    TLrcWriteResult Want;
    const char* WantName;
    std::string After;  // the text under WantName afterwards
  } Rows[] = {
      {"new file", nullptr, None, "", false, TLrcWriteResult::Written, "Song.lrc", New},
      {"ours unchanged: replaced", "Song.lrc", Regular, Ours, false, TLrcWriteResult::Written, "Song.lrc", New},
      {"already the new text", "Song.lrc", Regular, New, false, TLrcWriteResult::Unchanged, "Song.lrc", New},
      {"foreign: refused", "Song.lrc", Regular, "[00:01]someone's\n", false, TLrcWriteResult::Foreign, "Song.lrc",
       "[00:01]someone's\n"},
      {"foreign, forced", "Song.lrc", Regular, "[00:01]someone's\n", true, TLrcWriteResult::Written, "Song.lrc", New},
      {"any case of the extension found", "Song.LrC", Regular, Ours, false, TLrcWriteResult::Written, "Song.LrC", New},
      {"foreign under another case", "Song.LRC", Regular, "x", false, TLrcWriteResult::Foreign, "Song.LRC", "x"},
      {"FIFO refused, forced too", "Song.lrc", Fifo, "", true, TLrcWriteResult::Failed, "Song.lrc", ""},
      {"symbolic link refused, forced too", "Song.lrc", Link, "", true, TLrcWriteResult::Failed, "Song.lrc", ""},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Everything but the track is removed, so each row starts from an empty folder.
    for (const auto& E : fs::directory_iterator(Dir))
      if (E.path().filename() != "Song.mp3") fs::remove(E.path());
    const fs::path Target = Dir / "target.txt";
    if (R.Existing) {
      const fs::path P = Dir / R.Existing;
      if (R.What == Regular) WriteBytes(P, R.Before);
      if (R.What == Fifo) {
        ASSERT_EQ(::mkfifo(P.c_str(), 0644), 0);
      }
      if (R.What == Link) {
        WriteBytes(Target, Ours);
        // A relative link named like the sidecar, pointing at target.txt.
        fs::create_symlink(Target.filename(), P);
      }
    }
    std::string Name, Why;
    // Judged alike beforehand, with nothing written.
    const std::vector<std::string> Before = Others();
    EXPECT_EQ(JudgeLrcSidecar(Track, New, {Ours}, R.Force, Name, Why), R.Want) << Why;
    // Judging must leave the folder and the existing file exactly as they were.
    EXPECT_EQ(Others(), Before);
    if (R.What == Regular) {
      EXPECT_EQ(ReadBytes(Dir / R.Existing), R.Before);
    }
    EXPECT_EQ(WriteLrcSidecar(Track, New, {Ours}, R.Force, Name, Why), R.Want) << Why;
    EXPECT_EQ(Name, (Dir / R.WantName).string());
    if (R.What == Regular || R.What == None) {
      EXPECT_EQ(ReadBytes(Dir / R.WantName), R.After);
    }
    if (R.What == Link) {
      EXPECT_TRUE(fs::is_symlink(Dir / R.WantName));
      // The link is neither followed nor replaced, and its target keeps its text.
      EXPECT_EQ(ReadBytes(Target), Ours);  // the link's target untouched
    }
    if (R.What == Fifo) {
      EXPECT_TRUE(fs::is_fifo(Dir / R.WantName));
    }
    // Nothing left beside the track but the sidecar (and the link's target).
    std::vector<std::string> Want = {R.WantName};
    if (R.What == Link) Want.push_back("target.txt");
    std::sort(Want.begin(), Want.end());
    EXPECT_EQ(Others(), Want);
  }
}

TEST_F(LrcSidecarFiles, ReplacedFileKeepsItsPermissions) {
  const fs::path P = Dir / "Song.lrc";
  WriteBytes(P, "[00:01.00]old\r\n");
  ::chmod(P.c_str(), 0640);
  std::string Name, Why;
  // Writing over a known sidecar must keep its mode bits, here 0640.
  ASSERT_EQ(WriteLrcSidecar(Track, "x\r\n", {"[00:01.00]old\r\n"}, false, Name, Why), TLrcWriteResult::Written);
  struct stat St;
  ASSERT_EQ(::stat(P.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0640u);
}

// ReadLrcSidecar finds the sidecar in any case of the extension. It drops a byte-order mark and
// parses like ParseLRC, so the fraction is cut and the album and length tags are not kept. With no
// file it returns false with an empty Name. A file over kLrcSidecarMaxBytes returns false and an
// empty result, but still names the file.
TEST_F(LrcSidecarFiles, Read) {
  struct Row {
    const char* Name;
    const char* File;  // null: none
    std::string Bytes;
    bool Ok;
    TLRCText Want;
  } Rows[] = {
      {"none", nullptr, "", false, {}},
      {"parsed, byte-order mark dropped",
       "Song.lrc",
       "\xEF\xBB\xBF[ti:T]\r\n[ar:A]\r\n[al:B]\r\n[length: 3:05]\r\n[00:01.50]x\r\n",
       true,
       {"A", "T", {}, {"[00:01]x"}}},
      {"upper-case extension", "Song.LRC", "[00:02]y\n", true, {"", "", {}, {"[00:02]y"}}},
      {"too large", "Song.lrc", std::string(kLrcSidecarMaxBytes + 1, 'x'), false, {}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    for (const auto& E : fs::directory_iterator(Dir))
      if (E.path().filename() != "Song.mp3") fs::remove(E.path());
    if (R.File) WriteBytes(Dir / R.File, R.Bytes);
    TLRCText Got;
    std::string Name, Why;
    EXPECT_EQ(ReadLrcSidecar(Track, Got, Name, Why), R.Ok) << Why;
    EXPECT_EQ(Got, R.Want);
    EXPECT_EQ(Name, R.File ? (Dir / R.File).string() : std::string());
  }
}

// A FIFO is refused at once instead of waiting for a writer. A symbolic link is refused with the
// reason "it is a symbolic link".
TEST_F(LrcSidecarFiles, ReadRefusesWhatIsNoRegularFile) {
  const fs::path P = Dir / "Song.lrc";
  ASSERT_EQ(::mkfifo(P.c_str(), 0644), 0);
  std::string Text, Why;
  EXPECT_FALSE(ReadLrcSidecarFile(P.string(), Text, Why));  // returns at once: no writer awaited
  fs::remove(P);
  WriteBytes(Dir / "t", "[00:01]x");
  fs::create_symlink("t", P);
  EXPECT_FALSE(ReadLrcSidecarFile(P.string(), Text, Why));
  EXPECT_EQ(Why, "it is a symbolic link");
}

// A write removes the hidden leftovers of killed writes, named "." + sidecar name (either case of
// the extension) + "." + eight characters + ".tmp". It keeps files of any other shape: seven
// characters, another case of the track's name, a trailing suffix or no leading dot. It also keeps
// a leftover whose file is locked.
TEST_F(LrcSidecarFiles, LeftoversOfKilledWritesGoUnlessAWriteHoldsThem) {
  // Hidden files of killed writes (either case of the extension), one a
  // running write holds, and names that only look alike.
  const std::vector<std::string> Dead = {".Song.lrc.0badf00d.tmp", ".Song.LRC.12345678.tmp"};
  const std::vector<std::string> Kept = {".Song.lrc.live0001.tmp", ".Song.lrc.1234567.tmp", ".song.lrc.12345678.tmp",
                                         ".Song.lrc.12345678.tmp.x", "Song.lrc.12345678.tmp"};
  for (const auto& N : Dead) WriteBytes(Dir / N, "x");
  for (const auto& N : Kept) WriteBytes(Dir / N, "x");
  // The live file is given a name of the dead shape, so only the lock held below protects it.
  fs::rename(Dir / ".Song.lrc.live0001.tmp", Dir / ".Song.lrc.abcdef01.tmp");
  const int Held = ::open((Dir / ".Song.lrc.abcdef01.tmp").c_str(), O_RDONLY);
  // An exclusive flock held for the whole write stands for a write still running.
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  std::string Name, Why;
  ASSERT_EQ(WriteLrcSidecar(Track, "x\r\n", {}, false, Name, Why), TLrcWriteResult::Written) << Why;
  ::close(Held);
  std::vector<std::string> Want = {"Song.lrc",
                                   ".Song.lrc.abcdef01.tmp",
                                   ".Song.lrc.1234567.tmp",
                                   ".song.lrc.12345678.tmp",
                                   ".Song.lrc.12345678.tmp.x",
                                   "Song.lrc.12345678.tmp"};
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Others(), Want);
}

}  // namespace
