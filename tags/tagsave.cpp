// Saving safely: one writer at a time, a check that the track is still the one
// that was read, and a journal that makes every save all or nothing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/filelock.h"
#include "platform/posixfile.h"
#include "platform/tailjournal.h"
#include "platform/trackcopy.h"
#include "tags/mp3check.h"
#include "tags/tags.h"
#include "tags/tagsimpl.h"

using namespace tagsimpl;

namespace {

int GLockTimeoutMs = 2000;
bool GStateFolderScanned = false;

std::string Quoted(const std::string& S) { return "'" + S + "'"; }

// The absolute path without links; empty when it cannot be resolved.
std::string RealName(const std::string& Name) {
  char* R = ::realpath(Name.c_str(), nullptr);
  if (!R) return {};
  std::string S(R);
  std::free(R);
  return S;
}

bool Exists(const std::string& Name) {
  struct stat St;
  return !Name.empty() && ::lstat(Name.c_str(), &St) == 0;
}

// Whether Name leads to the file of identity Held.
bool NameLeadsTo(const std::string& Name, const TFileIdentity& Held) {
  TFileIdentity Named;
  return FileIdentity(Name, Named) && Named.Device == Held.Device && Named.Inode == Held.Inode;
}

// A journal of this user at Name (not emptied by a save that could not remove it).
bool OwnJournal(const std::string& Name) {
  struct stat St;
  return !Name.empty() && ::lstat(Name.c_str(), &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == ::geteuid() &&
         St.st_size > 0;
}

// Replays the journal at Journal onto Fd (open for writing and locked) and
// reports the outcome.
void ReplayAndReport(int Fd, const std::string& Track, const std::string& Journal, int LockWaitMs = 200) {
  std::string Why;
  TSignalDeferral Defer;
  switch (JournalReplay(Fd, Journal, true, Why, LockWaitMs)) {
    case TReplay::Replayed:
      ReportJournal("completed the interrupted save of " + Quoted(Track));
      break;
    case TReplay::Invalid:
      ReportJournal("removed the unfinished journal " + Quoted(Journal) + " (" + Why + "); " + Quoted(Track) +
                    " was not touched by its save");
      break;
    case TReplay::Foreign:
      ReportJournal("removed the journal " + Quoted(Journal) + ": it does not belong to " + Quoted(Track) +
                    " as it is now (" + Why + ")");
      break;
    case TReplay::Failed:
      ReportJournal("cannot complete the interrupted save of " + Quoted(Track) + " from " + Quoted(Journal) + ": " +
                    Why);
      break;
    case TReplay::Busy:
      break;  // its save is running and will remove it
  }
}

// Removes the unfinished new file of a save of Track that was cut short (the
// caller holds Track's lock) and reports it.
void RemoveLeftover(const std::string& Track) {
  std::string Why;
  switch (RemoveRewriteLeftover(Track, true, Why)) {
    case TLeftover::Removed:
      ReportJournal("removed the unfinished new file of a save of " + Quoted(Track) + " that was cut short; " +
                    Quoted(Track) + " was not touched by its save");
      break;
    case TLeftover::Failed:
      ReportJournal("cannot remove " + Quoted(RewriteTempPath(Track)) + ", left by a save cut short: " + Why);
      break;
    default:
      break;  // none, a save running, or not ours (a save says so when it meets it)
  }
}

// Opens Track for writing, takes its lock (waiting up to LockWaitMs), replays
// the journal at Journal when it is still there and removes the new file of a
// save cut short.
void RecoverTrack(const std::string& Track, const std::string& Journal, int LockWaitMs) {
  const int Fd = FileOpen(Track, false);
  if (Fd < 0) {
    ReportJournal("cannot complete the interrupted save of " + Quoted(Track) + " from " + Quoted(Journal) + ": " +
                  std::strerror(errno));
    return;
  }
  if (FileLockExclusive(Fd, LockWaitMs)) {
    // The name must still lead to the file locked.
    TFileIdentity Named, Held;
    if (FileIdentity(Track, Named) && FileIdentityOf(Fd, Held) && Named.Device == Held.Device &&
        Named.Inode == Held.Inode) {
      if (Exists(Journal)) ReplayAndReport(Fd, Track, Journal, std::min(LockWaitMs, 200));
      RemoveLeftover(Track);
    }
  } else if (errno == EWOULDBLOCK && LockWaitMs > 0) {  // the start-up scan leaves it for the open
    ReportJournal(Quoted(Track) + " is being saved by another program; read as it is now");
  }
  FileClose(Fd);  // lets go of the lock
}

// Journals of the user's state folder, kept there when their track's folder
// could not take them.
void ScanStateFolder() {
  const std::string Folder = JournalFallbackFolder();
  if (Folder.empty()) return;
  DIR* D = ::opendir(Folder.c_str());
  if (!D) return;
  std::vector<std::string> Names;
  while (const dirent* E = ::readdir(D)) {
    const std::string_view N = E->d_name;
    if (N.size() > 10 && N[0] != '.' && N.substr(N.size() - 10) == "-vmjournal")
      Names.emplace_back(Folder + "/" + std::string(N));
  }
  ::closedir(D);
  std::sort(Names.begin(), Names.end());
  for (const auto& Journal : Names) {
    // The journal names its track; reading it needs no lock, replaying does.
    // Only the user's own regular files are read: never a link, a FIFO, a
    // device or a file another user planted in a shared folder.
    const int Fd = ::open(Journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) continue;
    struct stat St {};
    std::string Bytes;
    if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == ::geteuid() && St.st_size <= kJournalMaxSize) {
      Bytes.resize(static_cast<std::size_t>(St.st_size));
      if (FileReadAt(Fd, Bytes.data(), Bytes.size(), 0) != St.st_size) Bytes.clear();
    } else {
      FileClose(Fd);
      continue;  // not ours: left alone
    }
    FileClose(Fd);
    // No lock is waited for here: a track or journal held by a running save
    // is left for the next open of that track.
    TTailJournal J;
    if (DecodeJournal(Bytes, J)) {
      if (Exists(J.Track)) RecoverTrack(J.Track, Journal, 0);
      // A track that is missing may be on a disk not mounted now: kept.
      continue;
    }
    // Not whole: a save cut short before it touched its track, or one still
    // writing it (which holds the journal's lock). An empty track handle
    // cannot replay, so only the lock and the checks in JournalReplay run.
    std::string Why;
    if (JournalReplay(-1, Journal, false, Why, 0) == TReplay::Invalid)
      ReportJournal("removed the unfinished journal " + Quoted(Journal) + " (" + Why + ")");
  }
}

}  // namespace

namespace tagsimpl {

bool RecoverJournals(const std::string& Name) {
  if (!GStateFolderScanned) TMP3TagFile::RecoverInterruptedSaves();
  const std::string Journal = JournalBesidePath(Name);
  if (Exists(Journal) || Exists(RewriteTempPath(Name))) RecoverTrack(Name, Journal, GLockTimeoutMs);
  // A journal of the user's still there: its save is neither completed nor dropped.
  const std::string Real = RealName(Name);
  return OwnJournal(Journal) ||
         (!Real.empty() && (OwnJournal(JournalBesidePath(Real)) || OwnJournal(JournalFallbackPath(Real))));
}

}  // namespace tagsimpl

void TMP3TagFile::RecoverInterruptedSaves() {
  GStateFolderScanned = true;
  ScanStateFolder();
}

void TMP3TagFile::SetLockTimeout(int Ms) { GLockTimeoutMs = Ms; }
int TMP3TagFile::LockTimeout() { return GLockTimeoutMs; }

bool TMP3TagFile::LockFile() {
  if (!IsOpen()) {
    errno = EBADF;
    return false;
  }
  if (FLocked) return true;
  // Every try shares one wait: a name replaced meanwhile costs no second one.
  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(GLockTimeoutMs);
  for (int Try = 0; Try < 4; ++Try) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    if (!FileLockExclusive(FHandle, static_cast<int>(std::max<int64_t>(Left, 0)))) return false;
    TFileIdentity Named, Held;
    if (!FileIdentityOf(FHandle, Held)) return false;
    if (FileIdentity(FFileName, Named) && Named.Device == Held.Device && Named.Inode == Held.Inode) {
      FLocked = true;
      if (!FReadOnly) CompletePendingSaves();
      return FreshTail();
    }
    // The name leads to another file now (or to none): take that one.
    if (!OpenFile(FReadOnly)) return false;
  }
  errno = EAGAIN;
  return false;
}

bool TMP3TagFile::HeldIdentity(TFileIdentity& Id) const { return IsOpen() && FileIdentityOf(FHandle, Id); }

void TMP3TagFile::CompletePendingSaves() {
  // Beside the name given, beside the file itself when that is elsewhere, and
  // in the state folder.
  const std::string Real = RealName(FFileName);
  std::string Journals[3] = {JournalBesidePath(FFileName)};
  if (!Real.empty()) {
    if (Real != FFileName) Journals[1] = JournalBesidePath(Real);
    Journals[2] = JournalFallbackPath(Real);
  }
  for (const auto& J : Journals)
    if (Exists(J)) ReplayAndReport(FHandle, FFileName, J);
  RemoveLeftover(Real.empty() ? FFileName : Real);
}

// ---- TMP3TagWriteFile: the steps of a save.

void TMP3TagWriteFile::SetExpectedIdentity(const TFileIdentity* Id) {
  FHasExpected = Id != nullptr;
  FExpected = Id ? *Id : TFileIdentity{};
}

bool TMP3TagWriteFile::Fail(TSaveError Error, int Errno) {
  FSaveError = Error;
  FSaveErrno = Errno;
  errno = Errno;
  return false;
}

// Opens the file when it is closed, takes its lock, and checks that it is the
// file expected; then takes a fresh snapshot of its end.
bool TMP3TagWriteFile::BeginSave() {
  FSaveError = TSaveError::None;
  FSaveErrno = 0;
  FSaveDetail.clear();
  FSaveOpened = !IsOpen();
  FSaveLocked = false;
  if (FSaveOpened && !OpenFile(false)) {
    FSaveOpened = false;
    return Fail(TSaveError::Open, errno ? errno : ENOENT);
  }
  if (FReadOnly) {
    EndSave();
    return Fail(TSaveError::Open, EBADF);
  }
  if (!FLocked) {
    if (!LockFile()) {
      const int Err = errno;
      EndSave();
      return Fail(Err == EWOULDBLOCK ? TSaveError::Locked : TSaveError::Open, Err);
    }
    FSaveLocked = true;
  }
  if (FHasExpected) {
    // The file held open is the one read, and the name still leads to it: a
    // file moved onto the name since the lock was taken is not written past.
    TFileIdentity Named, Held;
    if (!FileIdentityOf(FHandle, Held) || !(Held == FExpected) || !FileIdentity(FFileName, Named) ||
        Named.Device != Held.Device || Named.Inode != Held.Inode) {
      EndSave();
      return Fail(TSaveError::Changed, 0);
    }
  }
  if (!FreshTail()) {
    const int Err = errno;
    EndSave();
    return Fail(TSaveError::Read, Err);
  }
  // A tag goes only into MPEG audio: never appended to a text file or
  // anything else a name or a link leads to.
  const int64_t Size = FTail->FileSize;
  std::string Head(static_cast<std::size_t>(std::min<int64_t>(Size, kMp3HeadBytes)), '\0');
  if (!FTail->Ensure(Size - static_cast<int64_t>(kMp3TailBytes), Size) || FTail->Failed ||
      FileReadAt(FHandle, Head.data(), Head.size(), 0) != static_cast<int64_t>(Head.size())) {
    const int Err = errno ? errno : EIO;
    EndSave();
    return Fail(TSaveError::Read, Err);
  }
  const int64_t TailFrom = std::max<int64_t>(0, Size - static_cast<int64_t>(kMp3TailBytes));
  if (!LooksLikeMp3(Head, FTail->Bytes(TailFrom, Size))) {
    EndSave();
    FSaveDetail = "not an MP3 file";
    return Fail(TSaveError::NotMp3, 0);
  }
  return true;
}

void TMP3TagWriteFile::EndSave() {
  if (FSaveLocked && FLocked) {
    FileUnlock(FHandle);
    FLocked = false;
  }
  if (FSaveOpened) CloseFile();
  FSaveOpened = FSaveLocked = false;
}

bool TMP3TagWriteFile::ReplaceTagArea(int64_t Start, const std::string& NewArea) {
  if (FFrontBuilder) return SaveWithFront(Start, NewArea);
  return ReplaceAreas(Start, NewArea);
}

// Replaces everything from Start to the file's end by NewArea, and the bytes
// at FrontAt by Front (of OldFront's size, in front of Start): journal first,
// then the track, then the journal goes. A failed step puts the old bytes back.
bool TMP3TagWriteFile::ReplaceAreas(int64_t Start, const std::string& NewArea, int64_t FrontAt,
                                    const std::string& Front, const std::string& OldFront) {
  TTailImage& Image = *FTail;
  const int64_t OldSize = Image.FileSize;
  int64_t NewEnd = 0;
  if (__builtin_add_overflow(Start, static_cast<int64_t>(NewArea.size()), &NewEnd))
    return Fail(TSaveError::TooLarge, EFBIG);
  // Past the file-size limit (ulimit -f) the write would stop midway, and the
  // old area, as far out, could not go back either: refused before any write.
  rlimit Limit{};
  if (::getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
      static_cast<uint64_t>(NewEnd) > static_cast<uint64_t>(Limit.rlim_cur))
    return Fail(TSaveError::Write, EFBIG);
  // The old area, to put back, and the bytes in front (after the front range),
  // which tell the file to a replay.
  const int64_t FrontEnd = FrontAt + static_cast<int64_t>(Front.size());
  const int64_t GuardFrom = std::max<int64_t>(FrontEnd, Start - kJournalMaxGuard);
  if (!Image.Ensure(GuardFrom, OldSize) || Image.Failed) return Fail(TSaveError::Read, errno ? errno : EIO);
  const std::string OldArea = Start < OldSize ? Image.Bytes(Start, OldSize) : std::string();
  TTailJournal J;
  J.Track = RealName(FFileName);
  TFileIdentity Held;
  if (J.Track.empty() || !FileIdentityOf(FHandle, Held)) return Fail(TSaveError::Open, errno);
  J.Device = Held.Device;
  J.Inode = Held.Inode;
  J.Start = Start;
  J.OldSize = OldSize;
  J.GuardSize = static_cast<uint32_t>(Start - GuardFrom);
  J.GuardCrc = JournalCrc(Image.Bytes(GuardFrom, Start));
  J.Area = NewArea;
  J.FrontAt = FrontAt;
  J.Front = Front;

  bool Ok = false, Pending = false;
  int Err = 0;
  int64_t Size = OldSize;
  {
    TSignalDeferral Defer;  // SIGINT, SIGTERM, SIGHUP wait for the end of the save
    TJournalHandle H;
    if (!JournalWrite(J, FSync, H, &FSaveDetail)) {
      Err = errno;
    } else {
      Ok = (Front.empty() || FileWriteAt(FHandle, Front.data(), Front.size(), FrontAt)) &&
           FileWriteAt(FHandle, NewArea.data(), NewArea.size(), Start) && FileTruncate(FHandle, NewEnd) &&
           (!FSync || FileSync(FHandle));
      if (Ok && FHasExpected && !NameLeadsTo(FFileName, Held)) {
        // Another file was moved onto the name meanwhile: the change went to
        // a file no name leads to, and the one under the name is not ours to write.
        JournalRemove(H, FSync);
        NewTail(NewEnd);
        return Fail(TSaveError::Changed, 0);
      }
      if (Ok) {
        Size = NewEnd;
        JournalRemove(H, FSync);  // failing, it is emptied: the save stands
      } else {
        Err = errno;
        const bool Restored = (OldFront.empty() || FileWriteAt(FHandle, OldFront.data(), OldFront.size(), FrontAt)) &&
                              (OldArea.empty() || FileWriteAt(FHandle, OldArea.data(), OldArea.size(), Start)) &&
                              FileTruncate(FHandle, OldSize) && (!FSync || FileSync(FHandle));
        if (Restored) {
          JournalRemove(H, FSync);
        } else {
          // Neither state on disk: the journal stays, and the next open completes the save.
          JournalRelease(H);
          Pending = true;
          if (!FileGetSize(FHandle, Size)) Size = 0;
        }
      }
    }
  }
  NewTail(Size);  // the held bytes are stale now
  if (!Ok) return Fail(Pending ? TSaveError::Pending : TSaveError::Write, Err ? Err : EIO);
  FileIdentityOf(FHandle, FSavedIdentity);
  if (FHasExpected) FExpected = FSavedIdentity;
  return true;
}
