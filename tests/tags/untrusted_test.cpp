// Files, folders and names that others put in place: what a save writes into,
// where its journal goes, what the start-up scan reads, and outside files
// that are no regular files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/posixfile.h"
#include "platform/profile.h"
#include "platform/regularfile.h"
#include "platform/tailjournal.h"
#include "tagfixture.h"

namespace {

using namespace tagtest;
using E = TMP3TagWriteFile::TSaveError;

constexpr uid_t kOtherUser = 65534;  // nobody

class UntrustedTest : public JournalDirTest {
 protected:
  void TearDown() override {
    TMP3TagFile::SetLockTimeout(2000);
    JournalDirTest::TearDown();
  }
  bool Save(const std::string& Path, TMP3TagWriteFile& T) {
    T.SetFileName(Path);
    T.SetID3Title("new");
    return T.WriteLyrics3({"la"}, {}, {}, 2);
  }
};

// Only MPEG audio takes a tag: whatever else a name or a link leads to is
// refused before anything is written.
TEST_F(UntrustedTest, TagsGoOnlyIntoMpegAudio) {
  const struct {
    const char* Row;
    std::string Bytes;
    bool Mp3;
  } Rows[] = {
      {"shell start-up file", "# ~/.bashrc\nexport PATH=$HOME/bin:$PATH\n", false},
      {"empty file", "", false},
      {"zeros", std::string(4000, '\0'), false},
      {"ID3v2 header", std::string("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0') + "audio", true},
      {"MPEG frame", "\xFF\xFB\x90\x00" + std::string(500, 'a'), true},
      {"ends in an ID3v1 tag", std::string(500, 'x') + Id3("old"), true},
      {"ends in a Lyrics3 tag", std::string(500, 'x') + V2({Field("LYR", "old")}), true},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    const std::string Target = Make("target", R.Bytes);
    const std::string Link = PathOf("zz.mp3");
    fs::remove(Link);
    fs::create_symlink(Target, Link);
    TMP3TagWriteFile T;
    EXPECT_EQ(Save(Link, T), R.Mp3);
    if (R.Mp3) continue;
    EXPECT_EQ(T.LastSaveError(), E::NotMp3);
    EXPECT_EQ(T.LastSaveDetail(), "not an MP3 file");
    EXPECT_TRUE(SameBytes(ReadBytes(Target), R.Bytes));
    EXPECT_FALSE(fs::exists(PathOf(".target-vmjournal")));
    EXPECT_FALSE(fs::exists(PathOf(".zz.mp3-vmjournal")));
  }
}

// Whoever can write the track's folder cannot block its saves: the journal
// goes to the user's state folder.
TEST_F(UntrustedTest, JournalLeavesFoldersOthersCanWrite) {
  const struct {
    const char* Row;
    std::function<void(const fs::path& Folder, const std::string& Beside)> Plant;
    bool PlantedStays;
  } Rows[] = {
      {"folder of another user",
       [](const fs::path& F, const std::string&) { ASSERT_EQ(::chown(F.c_str(), kOtherUser, -1), 0); }, false},
      {"sticky world-writable folder",
       [](const fs::path& F, const std::string&) { fs::permissions(F, fs::perms(01777)); }, false},
      {"group-writable folder", [](const fs::path& F, const std::string&) { fs::permissions(F, fs::perms(0770)); },
       false},
      {"journal name a FIFO", [](const fs::path&, const std::string& B) { ASSERT_EQ(::mkfifo(B.c_str(), 0666), 0); },
       true},
      {"journal name a folder", [](const fs::path&, const std::string& B) { fs::create_directory(B); }, true},
      {"journal name another user's file",
       [](const fs::path&, const std::string& B) {
         WriteBytes(B, "planted");
         ASSERT_EQ(::chown(B.c_str(), kOtherUser, -1), 0);
       },
       true},
  };
  int Index = 0;
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    const fs::path Folder = Dir / ("f" + std::to_string(Index++));
    fs::create_directory(Folder);
    fs::permissions(Folder, fs::perms(0700));
    const std::string Track = (Folder / "t.mp3").string();
    WriteBytes(Track, Audio(3000) + Id3("old"));
    const std::string Beside = JournalBesidePath(Track);
    R.Plant(Folder, Beside);
    // Where the journal is while the track is written.
    bool InStateFolder = false;
    int Writes = 0;
    {
      TFaultGuard Look([&](const TFaultCall& C) {
        if (C.Op == TFileOp::Write && ++Writes == 2) InStateFolder = fs::exists(JournalFallbackPath(Track));
        return kFaultGoOn;
      });
      TMP3TagWriteFile T;
      EXPECT_TRUE(Save(Track, T)) << T.LastSaveDetail();
    }
    EXPECT_TRUE(InStateFolder);
    EXPECT_EQ(fs::exists(fs::symlink_status(Beside)), R.PlantedStays);
    EXPECT_FALSE(fs::exists(JournalFallbackPath(Track)));
    TMP3TagFile Back;
    Back.SetFileName(Track);
    ASSERT_TRUE(Back.OpenFile(true));
    ASSERT_TRUE(Back.ReadID3Tag());
    EXPECT_EQ(Back.ID3Title(), "new");
  }
}

// When the state folder cannot take the journal either, the error says what
// blocked the save.
TEST_F(UntrustedTest, BlockedJournalSaysWhy) {
  const std::string Track = Make("t.mp3", Audio(3000) + Id3("old"));
  fs::permissions(Dir, fs::perms(01777));
  WriteBytes(Dir / "state", "a file where the state folder would be");
  TMP3TagWriteFile T;
  EXPECT_FALSE(Save(Track, T));
  EXPECT_EQ(T.LastSaveError(), E::Write);
  EXPECT_NE(T.LastSaveDetail().find("others can write the folder"), std::string::npos) << T.LastSaveDetail();
  EXPECT_NE(T.LastSaveDetail().find("journal folder"), std::string::npos) << T.LastSaveDetail();
  EXPECT_TRUE(SameBytes(ReadBytes(Track), Audio(3000) + Id3("old")));
}

// A journal of a save cut short, beside its track.
std::string PlantJournal(const std::string& Track, const std::string& Before, const std::string& Area,
                         const std::string& At) {
  TTailJournal J;
  struct stat St {};
  ::stat(Track.c_str(), &St);
  J.Device = St.st_dev;
  J.Inode = St.st_ino;
  J.Start = 3000;
  J.OldSize = static_cast<int64_t>(Before.size());
  J.GuardSize = 1024;
  J.GuardCrc = JournalCrc(Before.substr(3000 - 1024, 1024));
  J.Track = fs::canonical(Track).string();
  J.Area = Area;
  WriteBytes(At, EncodeJournal(J));
  return At;
}

// The start-up scan of the state folder reads only the user's own regular
// files and waits for no lock: planted links, FIFOs, other users' journals and
// saves still running are left alone.
TEST_F(UntrustedTest, StartUpScanReadsOnlyOwnJournalsAndNeverWaits) {
  const fs::path State = Dir / "state" / "versemark" / "journals";
  fs::create_directories(State);
  const std::string Before = Audio(3000) + Id3("old");
  const std::string Track = Make("t.mp3", Before);
  const std::string Area = Id3("planted");
  const struct {
    const char* Row;
    std::function<std::string(const std::string& Name)> Plant;  // returns what must stay unchanged
  } Rows[] = {
      {"link to a device",
       [](const std::string& N) {
         fs::create_symlink("/dev/zero", N);
         return std::string();
       }},
      {"FIFO",
       [](const std::string& N) {
         ::mkfifo(N.c_str(), 0666);
         return std::string();
       }},
      {"folder",
       [](const std::string& N) {
         fs::create_directory(N);
         return std::string();
       }},
      {"another user's whole journal",
       [&](const std::string& N) {
         PlantJournal(Track, Before, Area, N);
         ::chown(N.c_str(), kOtherUser, -1);
         return ReadBytes(N);
       }},
  };
  int Index = 0;
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    const std::string Name = (State / ("planted" + std::to_string(Index++) + "-vmjournal")).string();
    const std::string Kept = R.Plant(Name);
    TMP3TagFile::RecoverInterruptedSaves();
    EXPECT_TRUE(fs::exists(fs::symlink_status(Name)));
    if (!Kept.empty()) {
      EXPECT_EQ(ReadBytes(Name), Kept);
    }
    EXPECT_TRUE(SameBytes(ReadBytes(Track), Before));
    fs::remove_all(Name);
  }
  // A journal of the user's whose track another program holds locked: left
  // for the next open, without waiting for the lock (which is held for longer
  // than the test may run).
  const std::string Mine = PlantJournal(Track, Before, Area, (State / "mine-vmjournal").string());
  TMP3TagFile::SetLockTimeout(600000);
  const int Held = ::open(Track.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  TMP3TagFile::RecoverInterruptedSaves();
  EXPECT_TRUE(fs::exists(Mine));
  EXPECT_TRUE(SameBytes(ReadBytes(Track), Before));
  ::close(Held);
  TMP3TagFile::SetLockTimeout(2000);
  TMP3TagFile::RecoverInterruptedSaves();
  EXPECT_FALSE(fs::exists(Mine));
  EXPECT_TRUE(SameBytes(ReadBytes(Track), Audio(3000) + Area));
}

// A read of a track whose cut-short save cannot be completed (the track
// cannot be written) is told so: what it reads may be half written.
TEST_F(UntrustedTest, ReadWithAPendingSaveIsToldSo) {
  const std::string Before = Audio(3000) + Id3("old");
  const std::string Track = Make("t.mp3", Before);
  PlantJournal(Track, Before, Id3("new"), JournalBesidePath(Track));
  fs::permissions(Track, fs::perms(0444));
  TMP3TagFile T;
  T.SetFileName(Track);
  ASSERT_TRUE(T.OpenFile(true));
  EXPECT_TRUE(T.SavePending());
  T.CloseFile();
  fs::permissions(Track, fs::perms(0644));
  ASSERT_TRUE(T.OpenFile(true));
  EXPECT_FALSE(T.SavePending());
  ASSERT_TRUE(T.ReadID3Tag());
  EXPECT_EQ(T.ID3Title(), "new");
}

// A file moved onto the track's name while the save writes is caught: the
// save fails (its change went to a file no name leads to), and the file now
// under the name is not written.
TEST_F(UntrustedTest, FileMovedOntoTheNameDuringTheSaveIsCaught) {
  const std::string Track = Make("t.mp3", Audio(3000) + Id3("mine"));
  const std::string Theirs = Audio(2000) + Id3("theirs");
  const std::string Moved = Make("theirs.mp3", Theirs);
  TMP3TagWriteFile T;
  T.SetFileName(Track);
  ASSERT_TRUE(T.OpenFile(false));
  ASSERT_TRUE(T.LockFile());
  TFileIdentity Read;
  ASSERT_TRUE(T.HeldIdentity(Read));
  T.SetExpectedIdentity(&Read);
  int Writes = 0;
  {
    TFaultGuard Move([&](const TFaultCall& C) {
      if (C.Op == TFileOp::Write && ++Writes == 2) fs::rename(Moved, Track);  // just before the track's write
      return kFaultGoOn;
    });
    T.SetID3Title("new");
    EXPECT_FALSE(T.WriteLyrics3({"x"}, {}, {}, 2));
  }
  EXPECT_EQ(T.LastSaveError(), E::Changed);
  EXPECT_TRUE(SameBytes(ReadBytes(Track), Theirs));
  EXPECT_FALSE(fs::exists(JournalBesidePath(Track)));
}

// Outside files that are no regular files are refused at once, never waited
// for: settings, pictures, text to import.
TEST_F(UntrustedTest, OutsideFilesThatAreNoRegularFiles) {
  const std::string Regular = Make("regular", "[Settings]\nKey=1\n");
  const std::string Fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0666), 0);
  const std::string Link = PathOf("link");
  fs::create_symlink(Regular, Link);
  const struct {
    const char* Row;
    std::string Name;
    bool NoFollow;
    int Errno;  // 0: opened
  } Rows[] = {
      {"regular file", Regular, false, 0},
      {"FIFO without a writer", Fifo, false, EINVAL},
      {"FIFO, not following links", Fifo, true, EINVAL},
      {"folder", Dir.string(), false, EISDIR},
      {"device", "/dev/zero", false, EINVAL},
      {"link to a regular file", Link, false, 0},
      {"link, where the name is ours", Link, true, ELOOP},
      {"missing", PathOf("missing"), false, ENOENT},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    errno = 0;
    const int Fd = OpenRegularFile(R.Name.c_str(), R.NoFollow);
    EXPECT_EQ(Fd >= 0, R.Errno == 0);
    if (Fd >= 0) {
      char C = 0;
      EXPECT_EQ(::read(Fd, &C, 1), 1);  // reads as usual
      ::close(Fd);
    } else {
      EXPECT_EQ(errno, R.Errno);
    }
  }
  // A settings file that is a FIFO reads as empty settings, and is not
  // written through when the folder takes no new file.
  const TProfileFile Settings(Fifo);
  EXPECT_TRUE(Settings.Load().Sections().empty());
  EXPECT_EQ(TProfileFile(Regular).Load().Sections(), std::vector<std::string>{"Settings"});
}

}  // namespace
