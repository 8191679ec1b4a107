// The save journal, the track lock and the identity check.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "platform/filelock.h"
#include "platform/posixfile.h"
#include "platform/tailjournal.h"
#include "tagfixture.h"

namespace {

using namespace tagtest;

// A journal whose fields are all in range. Start 5000 and OldSize 5300 replace 300 bytes, and the
// 4096-byte guard fits before Start (5000 >= 4096).
TTailJournal SampleJournal() {
  TTailJournal J;
  J.Device = 0x0102030405060708ull;
  J.Inode = 42;
  J.Start = 5000;
  J.OldSize = 5300;
  J.GuardSize = 4096;
  J.GuardCrc = 0xDEADBEEF;
  J.Track = "/music/a track.mp3";
  J.Area = "LYRICSBEGIN..." + Id3("new");
  return J;
}

TEST(JournalFormat, RoundTripAndDamagedJournals) {
  const TTailJournal J = SampleJournal();
  const std::string Bytes = EncodeJournal(J);
  // The encoding is the fixed header followed directly by the path and the area, with no other
  // bytes.
  ASSERT_EQ(Bytes.size(), kJournalHeaderSize + J.Track.size() + J.Area.size());
  TTailJournal Back;
  ASSERT_TRUE(DecodeJournal(Bytes, Back));
  EXPECT_EQ(Back, J);

  // A journal whose fields are out of range, with both checksums made right.
  auto Reencoded = [](auto Change) {
    TTailJournal K = SampleJournal();
    Change(K);
    return EncodeJournal(K);
  };
  // Toggling bit 0x20 of one byte breaks a checksum or the magic without changing the length.
  auto Flip = [&Bytes](std::size_t At) {
    std::string B = Bytes;
    B[At] = static_cast<char>(B[At] ^ 0x20);
    return B;
  };
  struct Row {
    const char* Name;
    std::string Bytes;
  } Rows[] = {
      {"empty", ""},
      {"header only, cut", Bytes.substr(0, kJournalHeaderSize - 1)},
      {"cut in its area", Bytes.substr(0, Bytes.size() - 1)},
      {"one byte more", Bytes + "x"},
      {"another magic", Flip(0)},
      {"header byte changed", Flip(30)},
      {"header checksum changed", Flip(kJournalHeaderSize - 1)},
      {"path byte changed", Flip(kJournalHeaderSize + 2)},
      {"area byte changed", Flip(Bytes.size() - 10)},
      {"relative path", Reencoded([](TTailJournal& K) { K.Track = "music/a.mp3"; })},
      {"empty path", Reencoded([](TTailJournal& K) { K.Track.clear(); })},
      {"zero byte in the path", Reencoded([](TTailJournal& K) { K.Track = std::string("/a\0b", 4); })},
      {"empty area", Reencoded([](TTailJournal& K) { K.Area.clear(); })},
      {"area too large", Reencoded([](TTailJournal& K) { K.Area.assign(kJournalMaxArea + 1, 'a'); })},
      {"old size before the start", Reencoded([](TTailJournal& K) { K.OldSize = K.Start - 1; })},
      {"replacing more than a tag area", Reencoded([](TTailJournal& K) { K.OldSize = K.Start + kJournalMaxArea + 1; })},
      {"negative start", Reencoded([](TTailJournal& K) { K.Start = -1; })},
      {"guard larger than its limit", Reencoded([](TTailJournal& K) { K.GuardSize = kJournalMaxGuard + 1; })},
      {"guard before the file's start", Reencoded([](TTailJournal& K) {
         // A 4096-byte guard in front of Start 100 would begin before offset 0.
         K.Start = 100;
         K.OldSize = 300;
       })},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Why;
    // Out starts as J, so a failed decode is shown to leave its output untouched.
    TTailJournal Out = J;
    EXPECT_FALSE(DecodeJournal(R.Bytes, Out, &Why));
    EXPECT_NE(Why, "");
    EXPECT_EQ(Out, J);  // untouched
  }
}

TEST(JournalFormat, Names) {
  // The journal sits beside the track as "." + name + "-vmjournal". A 244-byte name gives 1 + 244
  // + 10 = 255 bytes, and 245 gives 256, so an empty result sends the journal to the state folder.
  EXPECT_EQ(JournalBesidePath("/m/song.mp3"), "/m/.song.mp3-vmjournal");
  EXPECT_EQ(JournalBesidePath("song.mp3"), ".song.mp3-vmjournal");
  EXPECT_EQ(JournalBesidePath("/m/" + std::string(244, 'n')), "/m/." + std::string(244, 'n') + "-vmjournal");
  EXPECT_EQ(JournalBesidePath("/m/" + std::string(245, 'n')), "");  // over 255 bytes: state folder
  // The variable is saved here and restored at the end, so other tests see the environment
  // unchanged.
  const char* Old = std::getenv("XDG_STATE_HOME");
  const std::string Keep = Old ? Old : "";
  ::setenv("XDG_STATE_HOME", "/state", 1);
  EXPECT_EQ(JournalFallbackFolder(), "/state/versemark/journals");
  EXPECT_EQ(JournalFallbackPath("/m/a.mp3").rfind("/state/versemark/journals/", 0), 0u);
  // Each track gets its own file in the fallback folder.
  EXPECT_NE(JournalFallbackPath("/m/a.mp3"), JournalFallbackPath("/m/b.mp3"));
  ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(JournalFallbackFolder().find("relative"), std::string::npos);
  if (Old)
    ::setenv("XDG_STATE_HOME", Keep.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

// A track with a save cut short, and the journal of that save.
class JournalReplayTest : public JournalDirTest {
 protected:
  // The track is 6000 bytes of audio followed by an old tag area with 300 bytes of lyrics. After
  // is the same audio with NewArea in place of that area.
  void SetUp() override {
    JournalDirTest::SetUp();
    Track = Make("t.mp3", Audio(6000) + V2({Field("LYR", std::string(300, 'o'))}) + Id3("old"));
    Before = ReadBytes(Track);
    NewArea = V2({Field("IND", "10"), Field("LYR", "new\r\n")}) + Id3("new");
    After = Audio(6000) + NewArea;
  }

  // The guard is the CRC of bytes 1904 to 5999, the 4096 bytes right before Start 6000. OldSize is
  // the whole old length, and the path is made canonical.
  TTailJournal JournalOf(const std::string& Path) {
    TTailJournal J;
    TFileIdentity Id;
    EXPECT_TRUE(FileIdentity(Path, Id));
    J.Device = Id.Device;
    J.Inode = Id.Inode;
    J.Start = 6000;
    J.OldSize = int64_t(Before.size());
    J.GuardSize = 4096;
    J.GuardCrc = JournalCrc(Before.substr(6000 - 4096, 4096));
    J.Track = fs::canonical(Path).string();
    J.Area = NewArea;
    return J;
  }
  // The handle is released at once, so the journal is left unlocked, as after a save that was cut
  // off.
  std::string WriteJournal(const TTailJournal& J) {
    TJournalHandle H;
    EXPECT_TRUE(JournalWrite(J, false, H));
    JournalRelease(H);
    return H.Path;
  }
  // The next open, by the tag store.
  void Open() {
    TMP3TagFile T;
    T.SetFileName(Track);
    ASSERT_TRUE(T.OpenFile(true));
    T.CloseFile();
  }

  std::string Track, Before, NewArea, After;
};

TEST_F(JournalReplayTest, TheNextOpenCompletesTheSaveFromEveryState) {
  // Wherever the save was cut, the track is before, half written, or after.
  const std::string Torn[] = {Before, Audio(6000) + NewArea.substr(0, 40) + Before.substr(6040), After,
                              Audio(6000) + NewArea + Before.substr(6000 + NewArea.size())};
  for (const auto& State : Torn) {
    WriteBytes(Track, State);
    const std::string J = WriteJournal(JournalOf(Track));
    EXPECT_EQ(J, PathOf(".t.mp3-vmjournal"));
    Reports.clear();
    Open();
    EXPECT_TRUE(SameBytes(ReadBytes(Track), After));
    EXPECT_FALSE(fs::exists(J));
    // Exactly one report is made per replay.
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_NE(Reports[0].find("completed the interrupted save"), std::string::npos) << Reports[0];
  }
}

TEST_F(JournalReplayTest, JournalsThatDoNotBelongAreRemovedUntouched) {
  // Calls JournalReplay directly to see its result for one journal path.
  auto Replay = [&](const std::string& JournalPath, std::string& Why) {
    const int Fd = FileOpen(Track, false);
    const TReplay R = JournalReplay(Fd, JournalPath, false, Why);
    FileClose(Fd);
    return R;
  };
  struct Row {
    const char* Name;
    std::function<std::string()> Write;  // writes the journal, returns its path
    TReplay Want;
  } Rows[] = {
      {"torn journal",
       [&] {
         const std::string P = WriteJournal(JournalOf(Track));
         fs::resize_file(P, fs::file_size(P) - 3);
         return P;
       },
       TReplay::Invalid},
      {"garbage",
       [&] {
         const std::string P = PathOf(".t.mp3-vmjournal");
         WriteBytes(P, "garbage");
         return P;
       },
       TReplay::Invalid},
      {"another file's",
       [&] {
         TTailJournal J = JournalOf(Track);
         J.Inode += 1;
         return WriteJournal(J);
       },
       TReplay::Foreign},
      {"a size the save could not have left",
       [&] {
         // With OldSize 6100 the track would have to be 6100 bytes long, which does not match the
         // track's actual length.
         TTailJournal J = JournalOf(Track);
         J.OldSize = 6100;
         return WriteJournal(J);
       },
       TReplay::Foreign},
      {"the audio in front changed",
       [&] {
         TTailJournal J = JournalOf(Track);
         J.GuardCrc ^= 1;
         return WriteJournal(J);
       },
       TReplay::Foreign},
      {"a link",
       [&] {
         const std::string Target = Make("elsewhere", EncodeJournal(JournalOf(Track)));
         const std::string P = PathOf(".t.mp3-vmjournal");
         fs::create_symlink(Target, P);
         return P;
       },
       TReplay::Invalid},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    WriteBytes(Track, Before);
    const std::string P = R.Write();
    std::string Why;
    EXPECT_EQ(Replay(P, Why), R.Want);
    EXPECT_NE(Why, "");
    // Whatever the result, the track keeps its bytes and the journal is removed. symlink_status
    // checks the link itself, not its target.
    EXPECT_TRUE(SameBytes(ReadBytes(Track), Before));
    EXPECT_FALSE(fs::exists(fs::symlink_status(P)));
  }
  EXPECT_TRUE(fs::exists(PathOf("elsewhere")));  // a link's target is not removed

  // A journal still held by its save is left alone.
  const std::string P = WriteJournal(JournalOf(Track));
  // A lock taken through a second descriptor stands in for the save that still holds its journal.
  const int Held = ::open(P.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  std::string Why;
  EXPECT_EQ(Replay(P, Why), TReplay::Busy);
  EXPECT_TRUE(fs::exists(P));
  ::close(Held);
  // Once that lock is gone, the same journal replays.
  EXPECT_EQ(Replay(P, Why), TReplay::Replayed);
}

// A folder that cannot take the journal sends it to the state folder, where the
// first open of the next program finds it.
TEST_F(JournalReplayTest, StateFolderWhenTheTracksFolderRefuses) {
  bool Refused = false;
  const TTailJournal J = JournalOf(Track);
  TJournalHandle H;
  {
    // Only the first Create fails, with EACCES, so the file beside the track cannot be made and
    // the second attempt goes to the state folder.
    TFaultGuard RefuseOnce([&Refused](const TFaultCall& C) {
      if (C.Op != TFileOp::Create || Refused) return kFaultGoOn;
      Refused = true;
      return TFaultAction{EACCES};
    });
    ASSERT_TRUE(JournalWrite(J, true, H));
  }
  JournalRelease(H);
  EXPECT_EQ(H.Path, JournalFallbackPath(J.Track));
  EXPECT_FALSE(fs::exists(PathOf(".t.mp3-vmjournal")));
  // The state folder is readable and writable only by its owner.
  EXPECT_EQ(fs::status(Dir / "state" / "versemark" / "journals").permissions() & fs::perms::all, fs::perms::owner_all);
  TMP3TagFile::RecoverInterruptedSaves();
  EXPECT_TRUE(SameBytes(ReadBytes(Track), After));
  EXPECT_FALSE(fs::exists(H.Path));

  // The journal of a track that is missing (a disk not mounted) is kept.
  TTailJournal Gone = J;
  Gone.Track = PathOf("gone.mp3");
  const std::string Kept = JournalFallbackPath(Gone.Track);
  WriteBytes(Kept, EncodeJournal(Gone));
  TMP3TagFile::RecoverInterruptedSaves();
  EXPECT_TRUE(fs::exists(Kept));
}

// A save with no interruption removes its journal and records the identity of the file it wrote.
TEST_F(JournalReplayTest, SaveLeavesNoJournalAndTakesItsLock) {
  TMP3TagWriteFile T;
  T.SetFileName(Track);
  T.SetID3Title("saved");
  ASSERT_TRUE(T.WriteLyrics3({"x"}, {}, {}, 2));
  EXPECT_EQ(T.LastSaveError(), TMP3TagWriteFile::TSaveError::None);
  EXPECT_FALSE(fs::exists(PathOf(".t.mp3-vmjournal")));
  TFileIdentity Now;
  ASSERT_TRUE(FileIdentity(Track, Now));
  EXPECT_EQ(T.SavedIdentity(), Now);

  // Another holder of the lock makes the save wait, then give up.
  const std::string Saved = ReadBytes(Track);
  // A 150 ms timeout keeps the locked save's wait short, and the timeout is set back to 2000
  // afterwards.
  TMP3TagFile::SetLockTimeout(150);
  const int Held = ::open(Track.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  T.SetID3Title("blocked");
  EXPECT_FALSE(T.WriteLyrics3({"y"}, {}, {}, 2));
  EXPECT_EQ(T.LastSaveError(), TMP3TagWriteFile::TSaveError::Locked);
  EXPECT_TRUE(SameBytes(ReadBytes(Track), Saved));
  ::close(Held);
  EXPECT_TRUE(T.WriteLyrics3({"y"}, {}, {}, 2));
  TMP3TagFile::SetLockTimeout(2000);

  // A record holding the lock keeps other records out until it closes.
  TMP3TagWriteFile Holder, Other;
  Holder.SetFileName(Track);
  ASSERT_TRUE(Holder.OpenFile(false));
  ASSERT_TRUE(Holder.LockFile());
  EXPECT_TRUE(Holder.IsLocked());
  TMP3TagFile::SetLockTimeout(50);
  Other.SetFileName(Track);
  EXPECT_FALSE(Other.WriteID3V1Tag());
  EXPECT_EQ(Other.LastSaveError(), TMP3TagWriteFile::TSaveError::Locked);
  // The holder's save goes on under the lock it already has, and that lock stays held after the
  // save.
  EXPECT_TRUE(Holder.WriteID3V1Tag());  // its own save goes on under its lock
  EXPECT_TRUE(Holder.IsLocked());
  Holder.CloseFile();
  EXPECT_TRUE(Other.WriteID3V1Tag());
  TMP3TagFile::SetLockTimeout(2000);
}

TEST_F(JournalReplayTest, ExpectedIdentityRefusesAChangedTrack) {
  TFileIdentity Read;
  ASSERT_TRUE(FileIdentity(Track, Read));
  TMP3TagWriteFile T;
  T.SetFileName(Track);
  T.SetExpectedIdentity(&Read);
  T.SetID3Title("mine");
  ASSERT_TRUE(T.WriteLyrics3({"a"}, {}, {}, 2));
  // The first save updates the expected identity, so the second save is not taken as a change by
  // someone else.
  ASSERT_TRUE(T.WriteLyrics3({"b"}, {}, {}, 2));  // its own save moved the expectation on
  const std::string Mine = ReadBytes(Track);

  struct Row {
    const char* Name;
    std::function<void()> Change;
  } Rows[] = {
      {"same bytes written again", [&] { WriteBytes(Track, Mine); }},
      {"cut", [&] { fs::resize_file(Track, Mine.size() - 10); }},
      {"changed, its size and modification time set back",
       [&] {
         struct stat St {};
         ASSERT_EQ(::stat(Track.c_str(), &St), 0);
         ::usleep(20000);  // a later change time, also on coarse clocks
         std::string Theirs = Mine;
         Theirs[Theirs.size() - 1] ^= 1;
         WriteBytes(Track, Theirs);
         const timespec Times[2] = {St.st_atim, St.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, Track.c_str(), Times, 0), 0);
       }},
      {"another file moved onto the name",
       [&] {
         const std::string Other = Make("other.mp3", Audio(100) + Id3("other"));
         fs::rename(Other, Track);
       }},
  };
  // Each row sets the expectation from the file just written, then changes the file. The save must
  // refuse with Changed and leave the other writer's bytes in place.
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    WriteBytes(Track, Mine);
    TFileIdentity Now;
    ASSERT_TRUE(FileIdentity(Track, Now));
    T.SetExpectedIdentity(&Now);
    ::usleep(2000);  // a later modification time, also on coarse clocks
    R.Change();
    const std::string Theirs = ReadBytes(Track);
    EXPECT_FALSE(T.WriteLyrics3({"c"}, {}, {}, 2));
    EXPECT_EQ(T.LastSaveError(), TMP3TagWriteFile::TSaveError::Changed);
    EXPECT_TRUE(SameBytes(ReadBytes(Track), Theirs));
  }
  // With no expectation, the same save goes ahead.
  T.SetExpectedIdentity(nullptr);
  EXPECT_TRUE(T.WriteLyrics3({"c"}, {}, {}, 2));
}

// A record holding a track open when another file is moved onto its name
// saves into the file the name now leads to.
TEST_F(JournalReplayTest, LockFollowsTheName) {
  // The record writes its ID3v1 tag into the file moved onto the name, not the one it opened
  // first.
  TMP3TagWriteFile T;
  T.SetFileName(Track);
  ASSERT_TRUE(T.OpenFile(false));
  const std::string Other = Make("other.mp3", Audio(100) + Id3("other"));
  fs::rename(Other, Track);
  T.SetID3Title("new");
  ASSERT_TRUE(T.WriteID3V1Tag());
  T.CloseFile();
  EXPECT_TRUE(SameBytes(ReadBytes(Track), Audio(100) + Id3("new")));
}

// A track opened read-only refuses the save with Open and writes neither the track nor a journal.
TEST_F(JournalReplayTest, OpenedForReadingOnlyNothingIsWritten) {
  TMP3TagWriteFile T;
  T.SetFileName(Track);
  ASSERT_TRUE(T.OpenFile(true));
  EXPECT_FALSE(T.WriteLyrics3({"b"}, {}, {}, 2));
  EXPECT_EQ(T.LastSaveError(), TMP3TagWriteFile::TSaveError::Open);
  T.CloseFile();
  EXPECT_TRUE(SameBytes(ReadBytes(Track), Before));
  EXPECT_FALSE(fs::exists(PathOf(".t.mp3-vmjournal")));
}

// SIGTERM arriving in the middle of a save ends the program after the save.
TEST_F(JournalReplayTest, TerminationWaitsForTheSave) {
  // The child raises SIGTERM when the save truncates the track. The parent then sees the child die
  // of that signal only after the save is complete and its journal is gone.
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    TFaultGuard Stop([](const TFaultCall& C) {
      if (C.Op == TFileOp::Truncate) ::raise(SIGTERM);
      return kFaultGoOn;
    });
    TMP3TagWriteFile T;
    T.SetFileName(Track);
    T.SetID3Title("new");
    T.WriteLyrics3({"new"}, {}, {}, 2);
    ::_exit(0);  // not reached: the signal ends the program right after the save
  }
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  ASSERT_TRUE(WIFSIGNALED(Status));
  EXPECT_EQ(WTERMSIG(Status), SIGTERM);
  // The finished tag area holds the index, the title and the lyrics, followed by the new ID3v1
  // tag.
  EXPECT_TRUE(
      SameBytes(ReadBytes(Track),
                Audio(6000) + V2({Field("IND", "10"), Field("ETT", "new"), Field("LYR", "new\r\n")}) + Id3("new")));
  EXPECT_FALSE(fs::exists(PathOf(".t.mp3-vmjournal")));
}

}  // namespace
