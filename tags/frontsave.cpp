// Saves that also replace the tag at the track's start: in place through the
// journal when the new front keeps its size, else by writing the track anew
// beside itself and renaming it over the old one.
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/filelock.h"
#include "platform/posixfile.h"
#include "platform/tailjournal.h"
#include "platform/trackcopy.h"
#include "tags/frontsave.h"
#include "tags/tags.h"
#include "tags/tagsimpl.h"

using namespace tagsimpl;

namespace {

std::string RealPath(const std::string& Name) {
  char* R = ::realpath(Name.c_str(), nullptr);
  if (!R) return {};
  std::string S(R);
  std::free(R);
  return S;
}

std::string FolderOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Where A and B, both Size bytes, first differ (Size: nowhere), and where
// their last difference ends (From: nowhere past From); whole blocks compared
// at once, as a tag mostly stays the same.
constexpr std::size_t kCompareBlock = 256;

std::size_t FirstDifference(const char* A, const char* B, std::size_t Size) {
  std::size_t I = 0;
  while (Size - I >= kCompareBlock && std::memcmp(A + I, B + I, kCompareBlock) == 0) I += kCompareBlock;
  while (I < Size && A[I] == B[I]) ++I;
  return I;
}

std::size_t LastDifferenceEnd(const char* A, const char* B, std::size_t From, std::size_t To) {
  while (To - From >= kCompareBlock && std::memcmp(A + To - kCompareBlock, B + To - kCompareBlock, kCompareBlock) == 0)
    To -= kCompareBlock;
  while (To > From && A[To - 1] == B[To - 1]) --To;
  return To;
}

std::string Megabytes(int64_t Bytes) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%.1f MB", static_cast<double>(Bytes) / 1e6);
  return Buf;
}

}  // namespace

bool TMP3TagWriteFile::SaveWithFront(int64_t Start, const std::string& NewArea) {
  TFrontPlan Plan;
  FFrontBuilder->Plan(FHandle, FTail->FileSize, Start, Plan);
  if (Plan.Refusal.empty() && Plan.OldSize > Start)
    Plan.Refusal = "the tag at the track's start reaches into the tag area at its end";
  if (Plan.Refusal.empty() && static_cast<int64_t>(Plan.OldBytes.size()) != Plan.OldSize)
    Plan.Refusal = "the tag at the track's start could not be read";
  if (!Plan.Refusal.empty()) {
    FSaveDetail = Plan.Refusal;
    return Fail(TSaveError::Front, 0);
  }
  const int64_t NewSize = static_cast<int64_t>(Plan.NewBytes.size());
  if (NewSize != Plan.OldSize) return RewriteTrack(Plan.OldSize, Plan.NewBytes, Start, NewArea);
  // In place: only the bytes that differ go through the journal.
  const char* const New = Plan.NewBytes.data();
  const char* const Old = Plan.OldBytes.data();
  const std::size_t From = FirstDifference(New, Old, Plan.NewBytes.size());
  const std::size_t To = LastDifferenceEnd(New, Old, From, Plan.NewBytes.size());
  if (To - From > static_cast<std::size_t>(kJournalMaxFront)) {
    FSaveDetail = "the tag at the track's start is too large to rewrite";
    return Fail(TSaveError::Front, EFBIG);
  }
  return ReplaceAreas(Start, NewArea, static_cast<int64_t>(From), Plan.NewBytes.substr(From, To - From),
                      Plan.OldBytes.substr(From, To - From));
}

// The new track: NewFront, the audio between the old front and Start copied
// unchanged (holes kept), NewArea; written beside the track under a hidden
// name, synced, given the track's mode, owner and attributes, and renamed
// over it. Until the rename the track is untouched; a failure removes the new
// file.
bool TMP3TagWriteFile::RewriteTrack(int64_t OldFrontSize, const std::string& NewFront, int64_t Start,
                                    const std::string& NewArea) {
  const std::string Real = RealPath(FFileName);
  struct stat St;
  if (Real.empty() || ::fstat(FHandle, &St) != 0) return Fail(TSaveError::Open, errno ? errno : ENOENT);
  if (St.st_nlink > 1) {
    FSaveDetail = "the track has " + std::to_string(St.st_nlink) +
                  " names (hard links); writing it anew would leave the other names with the old file";
    return Fail(TSaveError::HardLinked, EMLINK);
  }
  const int64_t Audio = Start - OldFrontSize;
  const int64_t NewFrontSize = static_cast<int64_t>(NewFront.size());
  const int64_t NewEnd = NewFrontSize + Audio + static_cast<int64_t>(NewArea.size());
  rlimit Limit{};
  if (::getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
      static_cast<uint64_t>(NewEnd) > static_cast<uint64_t>(Limit.rlim_cur))
    return Fail(TSaveError::Write, EFBIG);
  // Room for a second copy of the track's allocated blocks and the new tags.
  const std::string Folder = FolderOf(Real);
  int64_t Free = 0;
  const int64_t Needed =
      FileAllocatedBytes(FHandle) + NewFrontSize + static_cast<int64_t>(NewArea.size()) + (int64_t(1) << 20);
  if (FolderFreeBytes(Folder, Free) && Free < Needed) {
    FSaveDetail = "saving writes the track anew and needs " + Megabytes(Needed) + " on its disk; " + Megabytes(Free) +
                  " are free";
    return Fail(TSaveError::NoSpace, ENOSPC);
  }
  const std::string Temp = RewriteTempPath(Real);
  std::string Why;
  const TLeftover Left = RemoveRewriteLeftover(Real, FSync, Why);
  if (Left == TLeftover::Foreign || Left == TLeftover::Busy || Left == TLeftover::Failed) {
    FSaveDetail = "'" + Temp + "' is in the way (" + Why + ")";
    return Fail(TSaveError::Write, EEXIST);
  }

  bool Ok = false;
  int Err = 0;
  TSignalDeferral Defer;  // SIGINT, SIGTERM, SIGHUP wait for the end of the save
  const int Fd = FileCreateNew(Temp, 0600);
  if (Fd < 0) {
    Err = errno;
    FSaveDetail = "cannot create '" + Temp + "'";
    return Fail(Err == ENOSPC || Err == EDQUOT ? TSaveError::NoSpace : TSaveError::Write, Err);
  }
  // Held until the save ends (and with the file, once it is the track): a
  // program opening the track meanwhile waits, and none takes the new file
  // for the remains of a dead save.
  ::flock(Fd, LOCK_EX | LOCK_NB);
  TFileIdentity Named, Held;
  Ok = FileTruncate(Fd, NewEnd) && FileWriteAt(Fd, NewFront.data(), NewFront.size(), 0) &&
       FileCopyRange(FHandle, OldFrontSize, Fd, NewFrontSize, Audio) &&
       FileWriteAt(Fd, NewArea.data(), NewArea.size(), NewFrontSize + Audio);
  if (!Ok) Err = errno;
  if (Ok && !FileCopyAttributes(FHandle, Fd, Why)) {
    Err = errno;
    Ok = false;
    FSaveDetail = Why;
  }
  if (Ok && FSync && !FileSync(Fd)) {
    Err = errno;
    Ok = false;
  }
  // The name must still lead to the file read.
  if (Ok && !(FileIdentity(Real, Named) && FileIdentityOf(FHandle, Held) && Named.Device == Held.Device &&
              Named.Inode == Held.Inode)) {
    FileRemove(Temp);
    FileClose(Fd);
    return Fail(TSaveError::Changed, 0);
  }
  if (Ok && !FileRename(Temp, Real)) {
    Err = errno;
    Ok = false;
  }
  if (!Ok) {
    FileRemove(Temp);
    FileClose(Fd);
    if (FSync) FolderSync(Folder);
    return Fail(Err == ENOSPC || Err == EDQUOT ? TSaveError::NoSpace : TSaveError::Write, Err ? Err : EIO);
  }
  // Renamed: the save stands. A folder that cannot be synced leaves the old
  // track or the new one after a power cut, each whole.
  if (FSync) FolderSync(Folder);
  FileClose(FHandle);  // the old file, and its lock
  FHandle = Fd;
  NewTail(NewEnd);
  FileIdentityOf(FHandle, FSavedIdentity);
  if (FHasExpected) FExpected = FSavedIdentity;
  return true;
}
