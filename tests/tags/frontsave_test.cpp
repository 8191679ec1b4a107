// Placing a new ID3v2 tag at the track's start along with the tag area at its
// end: in place when it fits, else a new file renamed over the track; never
// losing the track, its holes, its mode or attributes, nor its other names.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "id3v2fixture.h"
#include "platform/filelock.h"
#include "platform/tailjournal.h"
#include "platform/trackcopy.h"
#include "tagfixture.h"
#include "tags/id3v2lyrics.h"

namespace {

using namespace tagtest;
using namespace id3test;

const TStrings Lyrics3Lines = {"[00:01]one", "[00:02]two"};
const std::vector<std::string> Lrc = {"[00:01.20]one", "[00:02.40]two"};

class FrontSave : public JournalDirTest {
 protected:
  // A save of the Lyrics3 tag with (With) or without the ID3v2 lyrics.
  bool Save(const std::string& Path, bool With = true, TMP3TagWriteFile* Rec = nullptr) {
    TMP3TagWriteFile Own;
    TMP3TagWriteFile& F = Rec ? *Rec : Own;
    TID3v2LyricsWriter Writer({Lrc, true});
    if (!Rec) F.SetFileName(Path);
    F.SetFrontBuilder(With ? &Writer : nullptr);
    F.SetID3Title("Title");
    const bool Ok = F.WriteLyrics3(Lyrics3Lines, {"info"}, {}, 2);
    Error = F.LastSaveError();
    Detail = F.LastSaveDetail();
    F.SetFrontBuilder(nullptr);
    return Ok;
  }
  // What a save without the ID3v2 lyrics makes of Bytes: its tag area.
  std::string TailOf(const std::string& Bytes, std::size_t Keep) {
    const std::string P = PathOf("reference.mp3");
    WriteBytes(P, Bytes);
    EXPECT_TRUE(Save(P, false));
    const std::string After = ReadBytes(P);
    fs::remove(P);
    return After.substr(Keep);
  }
  static uint64_t Inode(const std::string& P) {
    struct stat St {};
    ::stat(P.c_str(), &St);
    return St.st_ino;
  }
  // Files in the folder other than the tracks named.
  std::vector<std::string> Others(std::initializer_list<std::string> Names) {
    std::vector<std::string> R;
    for (const auto& E : fs::directory_iterator(Dir)) {
      const std::string N = E.path().filename().string();
      if (N != "state" && std::find(Names.begin(), Names.end(), N) == Names.end()) R.push_back(N);
    }
    return R;
  }

  TMP3TagWriteFile::TSaveError Error{};
  std::string Detail;
  const std::string Audio = MpegAudio(200);
  const std::string OldTail = V2({Field("LYR", "old\r\n")}) + Id3("old");
};

using E = TMP3TagWriteFile::TSaveError;

TEST_F(FrontSave, FitsInPlace) {
  const std::string Front = Tag(3, Frame(3, "TIT2", TextData("t")) + Frame(3, "APIC", std::string(3000, 'p')), 8000);
  const std::string P = Make("t.mp3", Front + Audio + OldTail);
  const uint64_t Ino = Inode(P);
  ASSERT_TRUE(Save(P)) << Detail;
  const std::string Now = ReadBytes(P);
  EXPECT_EQ(Inode(P), Ino);
  const TID3v2Lyrics R = ParseID3v2Lyrics(Now);
  ASSERT_TRUE(R.Complete);
  EXPECT_EQ(R.Size, static_cast<int64_t>(Front.size()));
  EXPECT_EQ(R.Uslt.at(0).Text, "[00:01.20]one\n[00:02.40]two");
  EXPECT_EQ(R.Sylt.at(0).Entries, (std::vector<TSyltEntry>{{1200, "one"}, {2400, "two"}}));
  // Audio untouched, tail as a save without ID3v2 writes it.
  EXPECT_TRUE(SameBytes(Now.substr(Front.size(), Audio.size()), Audio));
  EXPECT_TRUE(
      SameBytes(Now.substr(Front.size() + Audio.size()), TailOf(Front + Audio + OldTail, Front.size() + Audio.size())));
  EXPECT_TRUE(Others({"t.mp3"}).empty());
  // Saving again writes little: the lyrics frames stay where they are.
  ResetFileIoCounters();
  ASSERT_TRUE(Save(P));
  EXPECT_LT(FileIoCounters().BytesWritten, 4096u);  // journal and tail; the front is as it was
  EXPECT_TRUE(SameBytes(ReadBytes(P), Now));
}

TEST_F(FrontSave, GrowsIntoANewFile) {
  for (const bool HadTag : {false, true}) {
    SCOPED_TRACE(HadTag);
    const std::string Front = HadTag ? Tag(4, Frame(4, "TIT2", TextData("t")), 10) : "";
    const std::string P = Make("t.mp3", Front + Audio + OldTail);
    const uint64_t Ino = Inode(P);
    TMP3TagWriteFile Rec;
    Rec.SetFileName(P);
    TFileIdentity Before;
    ASSERT_TRUE(FileIdentity(P, Before));
    Rec.SetExpectedIdentity(&Before);
    ASSERT_TRUE(Rec.OpenFile(false));
    ASSERT_TRUE(Rec.LockFile());  // held from read to save, as the editor does
    ASSERT_TRUE(Save(P, true, &Rec)) << Detail;
    EXPECT_NE(Inode(P), Ino);
    const std::string Now = ReadBytes(P);
    const TID3v2Lyrics R = ParseID3v2Lyrics(Now);
    ASSERT_TRUE(R.Complete);
    EXPECT_EQ(R.Version, HadTag ? 4 : 3);
    EXPECT_EQ((R.Size - static_cast<int64_t>(Front.size())) % 4096, 0);
    EXPECT_TRUE(SameBytes(Now.substr(R.Size, Audio.size()), Audio));
    EXPECT_TRUE(
        SameBytes(Now.substr(R.Size + Audio.size()), TailOf(Front + Audio + OldTail, Front.size() + Audio.size())));
    EXPECT_TRUE(Others({"t.mp3"}).empty());
    // The record holds the new file, locked, and knows its identity.
    TFileIdentity Saved;
    ASSERT_TRUE(FileIdentity(P, Saved));
    EXPECT_EQ(Rec.SavedIdentity(), Saved);
    EXPECT_TRUE(Rec.IsLocked());
    const int Other = FileOpen(P, true);
    EXPECT_FALSE(FileLockExclusive(Other, 0));
    FileClose(Other);
    ASSERT_TRUE(Save(P, true, &Rec)) << Detail;  // the expected identity moved on
    Rec.CloseFile();
  }
}

TEST_F(FrontSave, SparseTrackStaysSparse) {
  const std::string P = PathOf("sparse.mp3");
  const int64_t Size = int64_t(256) << 20;
  {
    const int Fd = ::open(P.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::pwrite(Fd, Audio.data(), Audio.size(), 0), static_cast<ssize_t>(Audio.size()));
    ASSERT_EQ(::pwrite(Fd, Audio.data(), 4096, Size / 2), 4096);
    ASSERT_EQ(::pwrite(Fd, OldTail.data(), OldTail.size(), Size), static_cast<ssize_t>(OldTail.size()));
    const int64_t Alloc = FileAllocatedBytes(Fd);
    ::close(Fd);
    if (Alloc > (int64_t(8) << 20)) GTEST_SKIP() << "this file system has no holes";
  }
  ASSERT_TRUE(Save(P)) << Detail;
  const int Fd = FileOpen(P, true);
  const int64_t Alloc = FileAllocatedBytes(Fd);
  TID3v2Lyrics R;
  int64_t Len = 0;
  FileGetSize(Fd, Len);
  ASSERT_TRUE(ReadID3v2Lyrics(Fd, Len, R));
  std::string Mid(4096, '\0');
  FileReadAt(Fd, Mid.data(), Mid.size(), R.Size + Size / 2);
  FileClose(Fd);
  EXPECT_LT(Alloc, int64_t(8) << 20);
  EXPECT_EQ(Mid, Audio.substr(0, 4096));
  EXPECT_GT(Len, R.Size + Size);
  TMP3TagFile T;
  T.SetFileName(P);
  TStrings L;
  ASSERT_TRUE(T.ReadLyrics3(&L, nullptr, nullptr));
  EXPECT_EQ(L, Lyrics3Lines);
  EXPECT_EQ(T.TagStart(), R.Size + Size);
}

TEST_F(FrontSave, KeepsModeOwnerAndAttributes) {
  const std::string P = Make("t.mp3", Audio + OldTail);
  ASSERT_EQ(::chmod(P.c_str(), 0640), 0);
  const bool Xattr = ::setxattr(P.c_str(), "user.versemark.test", "value", 5, 0) == 0;
  struct stat Before {};
  ::stat(P.c_str(), &Before);
  ASSERT_TRUE(Save(P)) << Detail;
  struct stat After {};
  ::stat(P.c_str(), &After);
  EXPECT_NE(After.st_ino, Before.st_ino);
  EXPECT_EQ(After.st_mode & 07777, 0640u);
  EXPECT_EQ(After.st_uid, Before.st_uid);
  EXPECT_EQ(After.st_gid, Before.st_gid);
  if (Xattr) {
    char V[16] = {};
    EXPECT_EQ(::getxattr(P.c_str(), "user.versemark.test", V, sizeof V), 5);
    EXPECT_STREQ(V, "value");
  }
}

TEST_F(FrontSave, HardLinkedTrackIsNotReplaced) {
  const std::string Bytes = Audio + OldTail;
  const std::string P = Make("t.mp3", Bytes);
  ASSERT_EQ(::link(P.c_str(), PathOf("other name.mp3").c_str()), 0);
  EXPECT_FALSE(Save(P));
  EXPECT_EQ(Error, E::HardLinked);
  EXPECT_NE(Detail.find("hard links"), std::string::npos) << Detail;
  EXPECT_EQ(ReadBytes(P), Bytes);
  EXPECT_EQ(ReadBytes(PathOf("other name.mp3")), Bytes);
  // A tag that fits is written in place, for every name.
  const std::string Q = Make("q.mp3", Tag(3, "", 9000) + Bytes);
  ASSERT_EQ(::link(Q.c_str(), PathOf("q2.mp3").c_str()), 0);
  ASSERT_TRUE(Save(Q)) << Detail;
  EXPECT_EQ(ReadBytes(PathOf("q2.mp3")), ReadBytes(Q));
  EXPECT_EQ(ParseID3v2Lyrics(ReadBytes(PathOf("q2.mp3"))).Uslt.size(), 1u);
}

TEST_F(FrontSave, SymlinkedTrackIsReplacedBehindItsLink) {
  const std::string P = Make("real.mp3", Audio + OldTail);
  ASSERT_EQ(::symlink("real.mp3", PathOf("link.mp3").c_str()), 0);
  ASSERT_TRUE(Save(PathOf("link.mp3"))) << Detail;
  EXPECT_TRUE(fs::is_symlink(PathOf("link.mp3")));
  EXPECT_EQ(ParseID3v2Lyrics(ReadBytes(P)).Uslt.size(), 1u);
}

// Every changing call of a growing save failing in turn (a full disk, an I/O
// error): the save reports it and the track stays as it was, nothing beside it.
TEST_F(FrontSave, FailuresLeaveTheTrackAndNothingElse) {
  const std::string Bytes = Audio + OldTail;
  const std::string P = Make("t.mp3", Bytes);
  int Calls = 0;
  {
    TFaultGuard Count([&](const TFaultCall&) { return ++Calls, kFaultGoOn; });
    ASSERT_TRUE(Save(P));
  }
  const std::string After = ReadBytes(P);
  for (int N = 1; N <= Calls; ++N) {
    for (const int Err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::to_string(N) + (Err == ENOSPC ? " ENOSPC" : " EIO"));
      WriteBytes(P, Bytes);
      TFileOp Failed{};
      bool Ok;
      {
        TFaultGuard Fail(
            [&](const TFaultCall& C) { return C.Index == N ? (Failed = C.Op, TFaultAction{Err}) : kFaultGoOn; });
        Ok = Save(P);
      }
      const std::string Now = ReadBytes(P);
      // Failing the last folder sync leaves the save standing.
      EXPECT_TRUE(Ok ? Now == After : Now == Bytes);
      if (!Ok && Err == ENOSPC && (Failed == TFileOp::Copy || Failed == TFileOp::Write)) {
        EXPECT_EQ(Error, E::NoSpace);
      }
      EXPECT_TRUE(Others({"t.mp3"}).empty());
    }
  }
}

TEST_F(FrontSave, TooLittleRoomIsRefusedFirst) {
  const std::string Mnt = PathOf("small");
  fs::create_directory(Mnt);
  if (::mount("tmpfs", Mnt.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
  const std::string P = Mnt + "/t.mp3";
  const std::string Bytes = MpegAudio(1500) + OldTail;  // 600 KB: a second copy does not fit
  WriteBytes(P, Bytes);
  EXPECT_FALSE(Save(P));
  EXPECT_EQ(Error, E::NoSpace);
  EXPECT_NE(Detail.find("free"), std::string::npos) << Detail;
  EXPECT_EQ(ReadBytes(P), Bytes);
  EXPECT_EQ(fs::directory_iterator(Mnt)->path().filename(), "t.mp3");
  ::umount(Mnt.c_str());
}

TEST_F(FrontSave, ReadOnlyTrackAndUnreadableTag) {
  const std::string Ro = Make("ro.mp3", Audio + OldTail);
  ::chmod(Ro.c_str(), 0444);
  EXPECT_FALSE(Save(Ro));
  EXPECT_EQ(Error, E::Open);
  EXPECT_EQ(ReadBytes(Ro), Audio + OldTail);
  // A tag that cannot be read completely is not written; the tail alone can be.
  const std::string Bad = Tag(3, Frame(3, "TIT2", "x", 0, 0, 99), 50);
  const std::string P = Make("t.mp3", Bad + Audio + OldTail);
  EXPECT_FALSE(Save(P));
  EXPECT_EQ(Error, E::Front);
  EXPECT_NE(Detail.find("cannot be read completely"), std::string::npos) << Detail;
  EXPECT_EQ(ReadBytes(P), Bad + Audio + OldTail);
  ASSERT_TRUE(Save(P, false));
  EXPECT_EQ(ReadBytes(P).substr(0, Bad.size() + Audio.size()), Bad + Audio);
  // A tag reaching past the file's end is not read either.
  const std::string Past = Tag(3, Frame(3, "TIT2", TextData("t")), 0, 0, 900000);
  const std::string Q = Make("past.mp3", Past + Audio + OldTail);
  EXPECT_FALSE(Save(Q));
  EXPECT_NE(Detail.find("past the file's end"), std::string::npos) << Detail;
}

TEST_F(FrontSave, LeftoversOfACutShortSaveGoAtTheNextOpen) {
  const std::string P = Make("t.mp3", Audio + OldTail);
  const std::string Temp = RewriteTempPath(P);
  EXPECT_EQ(Temp, PathOf(".t.mp3-vmsave"));
  auto Open = [&] {
    TMP3TagFile T;
    T.SetFileName(P);
    ASSERT_TRUE(T.OpenFile(true));
  };
  WriteBytes(Temp, "half a track");
  Open();
  EXPECT_FALSE(fs::exists(Temp));
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("unfinished new file"), std::string::npos) << Reports[0];
  // A save still writing it holds its lock: left alone.
  WriteBytes(Temp, "being written");
  const int Held = ::open(Temp.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  Open();
  EXPECT_TRUE(fs::exists(Temp));
  ::close(Held);
  Open();
  EXPECT_FALSE(fs::exists(Temp));
  // Not ours (a link): left, and a growing save says what is in the way.
  ASSERT_EQ(::symlink("/nowhere", Temp.c_str()), 0);
  Open();
  EXPECT_TRUE(fs::is_symlink(Temp));
  EXPECT_FALSE(Save(P));
  EXPECT_NE(Detail.find("in the way"), std::string::npos) << Detail;
  EXPECT_EQ(ReadBytes(P), Audio + OldTail);
  // A name too long for the suffix gets a short hashed one.
  EXPECT_EQ(RewriteTempPath("/m/" + std::string(250, 'n')).rfind("/m/.vmsave-", 0), 0u);
}

// The journal carries the front range: a save cut after its journal is
// completed by the next open, front and tail.
TEST_F(FrontSave, JournalWithAFrontRange) {
  const std::string Front = Tag(3, Frame(3, "TIT2", TextData("old title")), 100);
  const std::string P = Make("t.mp3", Front + Audio + OldTail);
  const std::string NewFront = Tag(3, Frame(3, "TIT2", TextData("new title")), 100);
  const std::string NewArea = V2({Field("LYR", "new\r\n")}) + Id3("new");
  TTailJournal J;
  TFileIdentity Id;
  ASSERT_TRUE(FileIdentity(P, Id));
  J.Device = Id.Device;
  J.Inode = Id.Inode;
  J.Start = static_cast<int64_t>(Front.size() + Audio.size());
  J.OldSize = static_cast<int64_t>(Front.size() + Audio.size() + OldTail.size());
  J.GuardSize = 4096;
  J.GuardCrc = JournalCrc(Audio.substr(Audio.size() - 4096));
  J.Track = fs::canonical(P).string();
  J.Area = NewArea;
  J.FrontAt = 10;
  J.Front = NewFront.substr(10, 30);
  const std::string Bytes = EncodeJournal(J);
  EXPECT_EQ(Bytes.substr(0, 8), "VMJOURN2");
  TTailJournal Back;
  ASSERT_TRUE(DecodeJournal(Bytes, Back));
  EXPECT_EQ(Back, J);
  // Front ranges that overlap the guard or the area are not journals.
  for (const int64_t At : {J.Start - 4096 - 29, J.Start, J.Start + 1}) {
    TTailJournal K = J;
    K.FrontAt = At;
    std::string Why;
    EXPECT_FALSE(DecodeJournal(EncodeJournal(K), Back, &Why)) << At;
    EXPECT_EQ(Why, "front range out of range");
  }
  TJournalHandle H;
  ASSERT_TRUE(JournalWrite(J, false, H));
  JournalRelease(H);
  TMP3TagFile T;
  T.SetFileName(P);
  ASSERT_TRUE(T.OpenFile(true));
  T.CloseFile();
  EXPECT_TRUE(SameBytes(ReadBytes(P), NewFront.substr(0, 40) + Front.substr(40) + Audio + NewArea));
  EXPECT_TRUE(Others({"t.mp3"}).empty());
}

}  // namespace
