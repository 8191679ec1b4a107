/*
 * Wraps POSIX file calls: it opens only regular files, reads and writes at an offset in chunks of
 * at most 1 GiB with EINTR retried, and also truncates, syncs, creates, removes, renames and
 * reports file identities. Reads, writes, truncations, syncs, exclusive creates, removals and
 * renames first go through AskFault. AskFault asks the hook of the innermost live TFaultGuard,
 * which can fail the call with a chosen errno; a write can also fail after half its bytes. Guards
 * form a stack through GFault and each guard's Outer. The global counters count every pread and
 * pwrite, retried ones included, and the bytes they moved.
 */
#include "platform/posixfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Reads numbers reads; Changes numbers every other operation; Writes numbers only writes and
// truncations, which also advance Changes.
struct TFaultState {
  std::function<TFaultAction(const TFaultCall&)> Hook;
  TFaultState* Outer;
  int Changes = 0, Writes = 0, Reads = 0;
};

namespace {

TFileIoCounters GCounters;
std::atomic<TFaultState*> GFault{nullptr};  // the innermost guard's hook

// Asks the fault hook about a call of Op; sets errno when the call must fail.
TFaultAction AskFault(TFileOp Op) {
  // The acquire load pairs with the release store in TFaultGuard, so the hook is fully built
  // before it is called.
  TFaultState* S = GFault.load(std::memory_order_acquire);
  if (!S) return kFaultGoOn;
  // Example: under a fresh guard, a write, a sync and a write get Index 1, 2 and 3, and WriteIndex
  // 1 and 2; WriteIndex stays 0 for other operations.
  TFaultCall Call{Op, 0, 0};
  if (Op == TFileOp::Read) {
    Call.Index = ++S->Reads;
  } else {
    Call.Index = ++S->Changes;
    if (Op == TFileOp::Write || Op == TFileOp::Truncate) Call.WriteIndex = ++S->Writes;
  }
  const TFaultAction Action = S->Hook(Call);
  if (Action.Error != 0) errno = Action.Error;
  return Action;
}

bool OpAllowed(TFileOp Op) { return AskFault(Op).Error == 0; }

// Largest single transfer; keeps every count within ssize_t.
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;

// Opens Name with Flags and makes sure it is a regular file. O_NONBLOCK keeps
// a FIFO (without a reader, for writing) from blocking the open; such files are
// refused, and the flag has no effect on regular files. Returns -1 with errno
// set on failure.
int OpenRegular(const std::string& Name, int Flags, struct stat& St) {
  if (Name.empty()) {
    errno = ENOENT;
    return -1;
  }
  // An embedded NUL would make the system open a shorter name, so it is refused before the call.
  if (Name.find('\0') != std::string::npos) {  // the system would see a shorter name
    errno = EINVAL;
    return -1;
  }
  int Fd;
  do {
    // The 0666 mode matters only when Flags hold O_CREAT, and the umask reduces it.
    Fd = ::open(Name.c_str(), Flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) return -1;
  bool Ok = ::fstat(Fd, &St) == 0;
  if (!Ok || !S_ISREG(St.st_mode)) {
    // errno is fstat's own error, EISDIR for a folder, or EINVAL for a FIFO, device or socket.
    int Err = !Ok ? errno : S_ISDIR(St.st_mode) ? EISDIR : EINVAL;
    ::close(Fd);
    errno = Err;
    return -1;
  }
  return Fd;
}

}  // namespace

int FileOpen(const std::string& Name, bool ReadOnly, int64_t* Size) {
  struct stat St;
  int Fd = OpenRegular(Name, ReadOnly ? O_RDONLY : O_RDWR, St);
  if (Fd < 0) return -1;
  // A file without any write permission is read-only, also for root.
  if (!ReadOnly && (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    ::close(Fd);
    errno = EACCES;
    return -1;
  }
  // Size comes from the same fstat that checked the file type.
  if (Size) *Size = static_cast<int64_t>(St.st_size);
  return Fd;
}

// O_TRUNC does nothing to FIFOs and devices, which are refused after the open.
int FileCreate(const std::string& Name) {
  struct stat St;
  return OpenRegular(Name, O_WRONLY | O_CREAT | O_TRUNC, St);
}

bool FileSameAs(const std::string& A, const std::string& B) {
  struct stat SA {
  }, SB{};
  // Equal device and inode numbers mean one file, so hard links and symlinks that stat follows
  // match; an empty or missing name gives false.
  return !A.empty() && !B.empty() && ::stat(A.c_str(), &SA) == 0 && ::stat(B.c_str(), &SB) == 0 &&
         SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
}

void FileClose(int Fd) {
  if (Fd >= 0) ::close(Fd);  // no retry on EINTR: the descriptor is gone either way
}

bool FileGetSize(int Fd, int64_t& Size) {
  struct stat St;
  if (::fstat(Fd, &St) != 0) return false;
  Size = static_cast<int64_t>(St.st_size);
  return true;
}

int64_t FileReadAt(int Fd, void* Buffer, std::size_t Count, int64_t Offset) {
  if (Offset < 0) {
    errno = EINVAL;
    return -1;
  }
  // The hook is asked once per call, not once per chunk.
  if (!OpAllowed(TFileOp::Read)) return -1;
  auto* P = static_cast<char*>(Buffer);
  std::size_t Done = 0;
  while (Done < Count) {
    // This stops the read rather than let the offset overflow, and returns the bytes already read.
    if (Offset > INT64_MAX - static_cast<int64_t>(Done)) break;  // past any file's end
    std::size_t Chunk = Count - Done < kMaxChunk ? Count - Done : kMaxChunk;
    ssize_t N = ::pread(Fd, P + Done, Chunk, static_cast<off_t>(Offset + static_cast<int64_t>(Done)));
    ++GCounters.ReadCalls;
    if (N < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (N == 0) break;  // end of file
    GCounters.BytesRead += static_cast<uint64_t>(N);
    Done += static_cast<std::size_t>(N);
  }
  // The result is short only at the end of the file or at the overflow stop above.
  return static_cast<int64_t>(Done);
}

bool FileWriteAt(int Fd, const void* Buffer, std::size_t Count, int64_t Offset) {
  // Offset + Count must fit in int64_t.
  if (Offset < 0 || static_cast<uint64_t>(Count) > static_cast<uint64_t>(INT64_MAX - Offset)) {
    errno = EINVAL;
    return false;
  }
  std::size_t Stop = Count;  // a failing write stops here, then fails
  bool Fails = false;
  int Err = 0;
  // A plain fault writes nothing. A partial one writes Count / 2 bytes first: 10 bytes give 5
  // written and then false, and 1 byte gives none.
  if (const TFaultAction Fault = AskFault(TFileOp::Write); Fault.Error != 0) {
    if (!Fault.Partial) return false;
    Err = Fault.Error;
    Fails = true;
    Stop = Count / 2;
  }
  const auto* P = static_cast<const char*>(Buffer);
  std::size_t Done = 0;
  while (Done < Stop) {
    std::size_t Chunk = Stop - Done < kMaxChunk ? Stop - Done : kMaxChunk;
    ssize_t N = ::pwrite(Fd, P + Done, Chunk, static_cast<off_t>(Offset + static_cast<int64_t>(Done)));
    ++GCounters.WriteCalls;
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of zero bytes is reported as EIO rather than retried endlessly.
    if (N == 0) {
      errno = EIO;
      return false;
    }
    GCounters.BytesWritten += static_cast<uint64_t>(N);
    Done += static_cast<std::size_t>(N);
  }
  // The fault's errno is set again because EINTR retries in the loop may have replaced it.
  if (Fails) errno = Err;
  return !Fails;
}

bool FileTruncate(int Fd, int64_t Size) {
  if (Size < 0) {
    errno = EINVAL;
    return false;
  }
  if (!OpAllowed(TFileOp::Truncate)) return false;
  int R;
  do {
    R = ::ftruncate(Fd, static_cast<off_t>(Size));
  } while (R != 0 && errno == EINTR);
  return R == 0;
}

bool FileSync(int Fd) {
  if (!OpAllowed(TFileOp::Sync)) return false;
  int R;
  do {
    R = ::fsync(Fd);
  } while (R != 0 && errno == EINTR);
  return R == 0;
}

bool FolderSync(const std::string& Folder) {
  if (!OpAllowed(TFileOp::Sync)) return false;
  // An empty name means the current folder; O_DIRECTORY refuses anything that is not a folder.
  const int Fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return false;
  int R;
  do {
    R = ::fsync(Fd);
  } while (R != 0 && errno == EINTR);
  // errno is kept across close so that the caller sees fsync's error.
  const int Err = errno;
  ::close(Fd);
  errno = Err;
  return R == 0;
}

int FileCreateNew(const std::string& Name, unsigned Mode) {
  if (Name.empty() || Name.find('\0') != std::string::npos) {
    errno = Name.empty() ? ENOENT : EINVAL;
    return -1;
  }
  if (!OpAllowed(TFileOp::Create)) return -1;
  int Fd;
  do {
    // O_EXCL fails when the name exists, and O_NOFOLLOW refuses a symlink as the last component;
    // unlike OpenRegular, no type check follows.
    Fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode);
  } while (Fd < 0 && errno == EINTR);
  return Fd;
}

bool FileRemove(const std::string& Name) {
  if (!OpAllowed(TFileOp::Remove)) return false;
  return ::unlink(Name.c_str()) == 0;
}

bool FileRename(const std::string& From, const std::string& To) {
  if (!OpAllowed(TFileOp::Rename)) return false;
  return ::rename(From.c_str(), To.c_str()) == 0;
}

bool FileOpAllowed(TFileOp Op) { return OpAllowed(Op); }

namespace {

void IdentityFrom(const struct stat& St, TFileIdentity& Id) {
  Id.Device = static_cast<uint64_t>(St.st_dev);
  Id.Inode = static_cast<uint64_t>(St.st_ino);
  Id.Size = static_cast<int64_t>(St.st_size);
  // Times are in nanoseconds, so changes within one second still differ.
  Id.MTimeNs = static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  Id.CTimeNs = static_cast<int64_t>(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
}

}  // namespace

// stat follows symlinks, so this describes the target; FileIdentityOf describes an already open
// descriptor.
bool FileIdentity(const std::string& Name, TFileIdentity& Id) {
  struct stat St;
  if (Name.empty() || Name.find('\0') != std::string::npos || ::stat(Name.c_str(), &St) != 0) return false;
  IdentityFrom(St, Id);
  return true;
}

bool FileIdentityOf(int Fd, TFileIdentity& Id) {
  struct stat St;
  if (::fstat(Fd, &St) != 0) return false;
  IdentityFrom(St, Id);
  return true;
}

// The counters are returned as a copy.
TFileIoCounters FileIoCounters() { return GCounters; }

void ResetFileIoCounters() { GCounters = TFileIoCounters{}; }

TFaultGuard::TFaultGuard(std::function<TFaultAction(const TFaultCall&)> Hook)
    : State(new TFaultState{std::move(Hook), GFault.load(std::memory_order_relaxed)}) {
  GFault.store(State, std::memory_order_release);
}

TFaultGuard::~TFaultGuard() {
  // Each guard puts back the hook it hid, so guards must end in the reverse order of their
  // creation.
  GFault.store(State->Outer, std::memory_order_release);
  delete State;
}
