/*
 * Copies a track's bytes and metadata for a save that writes a new file, and handles that save's
 * temporary file. FileCopyRange walks the source's data ranges with SEEK_DATA and SEEK_HOLE and
 * passes each one to CopyData. CopyData uses copy_file_range in chunks and switches to
 * CopyByBuffer for the rest of the copy once the kernel refuses. FileCopyAttributes carries owner,
 * extended attributes and mode across. RewriteTempPath names the temporary file beside the track,
 * and RemoveRewriteLeftover clears one left by an earlier save unless it is locked or not this
 * user's.
 */
#include "platform/trackcopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/posixfile.h"

namespace {

constexpr std::string_view kSuffix = "-vmsave";
// Each chunk is one FileOpAllowed check and one inner copy loop, so the hooks see a large copy as
// several steps.
constexpr int64_t kCopyChunk = int64_t(8) << 20;  // one copy call at most
// Caps on the attribute name list and on each value read.
constexpr std::size_t kXattrListCap = 64 * 1024;
constexpr std::size_t kXattrValueCap = 64 * 1024;

std::string FolderOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Copies [From, From + Count) by reads and writes.
bool CopyByBuffer(int In, int64_t From, int Out, int64_t To, int64_t Count) {
  // The buffer is at most 1 MiB and never larger than the range. A read that returns fewer bytes
  // than asked means the file ended before From + Count; that counts as a failure (EIO), not as a
  // shorter copy.
  const std::size_t BufSize = static_cast<std::size_t>(std::min<int64_t>(Count, int64_t(1) << 20));
  std::unique_ptr<char[]> Buf(new char[BufSize]);
  while (Count > 0) {
    const std::size_t N = static_cast<std::size_t>(std::min<int64_t>(Count, static_cast<int64_t>(BufSize)));
    const int64_t Got = FileReadAt(In, Buf.get(), N, From);
    if (Got < 0) return false;
    if (Got != static_cast<int64_t>(N)) {
      errno = EIO;  // the file ended early: it changed meanwhile
      return false;
    }
    if (!FileWriteAt(Out, Buf.get(), N, To)) return false;
    From += Got;
    To += Got;
    Count -= Got;
  }
  return true;
}

// Copies one data range in chunks, each a changing call the fault hooks see.
bool CopyData(int In, int64_t From, int Out, int64_t To, int64_t Count, bool& UseBuffer) {
  // UseBuffer is shared with FileCopyRange, so once copy_file_range is refused, every later chunk
  // and range goes straight to CopyByBuffer. It is refused only when the first call of a chunk
  // fails with EXDEV, ENOSYS, EINVAL or EOPNOTSUPP. Since nothing of that chunk was written, the
  // chunk is then copied whole from From.
  while (Count > 0) {
    const int64_t N = std::min(Count, kCopyChunk);
    if (!FileOpAllowed(TFileOp::Copy)) return false;
    if (!UseBuffer) {
      loff_t InOff = From, OutOff = To;
      int64_t Done = 0;
      while (Done < N) {
        // copy_file_range may copy fewer bytes than asked. InOff and OutOff advance with each
        // call, and the loop repeats until the chunk is done.
        const ssize_t R = ::copy_file_range(In, &InOff, Out, &OutOff, static_cast<std::size_t>(N - Done), 0);
        if (R < 0) {
          if (errno == EINTR) continue;
          if (Done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            UseBuffer = true;
            break;
          }
          return false;
        }
        if (R == 0) {
          errno = EIO;  // the file ended early
          return false;
        }
        Done += R;
      }
      if (!UseBuffer) {
        From += N;
        To += N;
        Count -= N;
        continue;
      }
    }
    if (!CopyByBuffer(In, From, Out, To, N)) return false;
    From += N;
    To += N;
    Count -= N;
  }
  return true;
}

// 64-bit FNV-1a, used for the hashed temporary name below.
uint64_t Fnv(std::string_view S) {
  uint64_t H = 1469598103934665603ull;
  for (const char C : S) {
    H ^= static_cast<unsigned char>(C);
    H *= 1099511628211ull;
  }
  return H;
}

}  // namespace

// "/music/a.mp3" gives "/music/.a.mp3-vmsave". When the dot, the name and the seven-byte suffix
// would exceed NAME_MAX, the name becomes ".vmsave-" plus 16 hex digits of its hash, 24 bytes in
// all, so a very long name still gets a temporary name that fits.
std::string RewriteTempPath(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  const std::size_t NameAt = Slash == std::string::npos ? 0 : Slash + 1;
  const std::string Folder = Path.substr(0, NameAt);
  const std::string_view Name = std::string_view(Path).substr(NameAt);
  if (1 + Name.size() + kSuffix.size() <= NAME_MAX) return Folder + "." + std::string(Name) + std::string(kSuffix);
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llx", static_cast<unsigned long long>(Fnv(Name)));
  return Folder + ".vmsave-" + Hex;
}

// Negative offsets are refused up front. Each turn finds the next data at or after Pos and the
// hole after it, copies that range to the same distance past To, and continues from the hole.
// Holes are not written to Out. With From 0, Count 100 and data at 0..40 and 60..100, the two
// ranges go to To and To + 60.
bool FileCopyRange(int In, int64_t From, int Out, int64_t To, int64_t Count) {
  if (From < 0 || To < 0 || Count < 0) {
    errno = EINVAL;
    return false;
  }
  bool UseBuffer = false;
  const int64_t End = From + Count;
  int64_t Pos = From;
  while (Pos < End) {
    int64_t Data = ::lseek(In, static_cast<off_t>(Pos), SEEK_DATA);
    int64_t Hole = End;
    if (Data < 0) {
      if (errno == ENXIO) break;  // only a hole up to the file's end
      if (errno != EINVAL && errno != EOPNOTSUPP) return false;
      Data = Pos;  // no hole reporting here: everything is data
    } else {
      // Data that begins at End or later lies outside the range.
      if (Data >= End) break;
      const int64_t H = ::lseek(In, static_cast<off_t>(Data), SEEK_HOLE);
      // When SEEK_HOLE fails, the range runs to End.
      if (H >= 0) Hole = std::min(H, End);
    }
    if (!CopyData(In, Data, Out, To + (Data - From), Hole - Data, UseBuffer)) return false;
    Pos = Hole;
  }
  return true;
}

// The mode is set last, after the owner, because changing the owner can clear set-id bits. Set-id
// bits whose owner or group could not be given are dropped, so the copy never carries them for
// this user.
bool FileCopyAttributes(int In, int Out, std::string& Why) {
  struct stat St;
  if (::fstat(In, &St) != 0) {
    Why = "cannot read the track's mode";
    return false;
  }
  mode_t Mode = St.st_mode & 07777;
  // Owner and group: as far as allowed; an owner this user cannot give keeps
  // the file this user's, without the set-id bits.
  if (!FileOpAllowed(TFileOp::Meta)) return Why = "cannot set the owner", false;
  // Tries the full owner first; failing that, the user stays owner and the track's group is tried,
  // and set-gid is dropped too if even that fails.
  if (::fchown(Out, St.st_uid, St.st_gid) != 0) {
    Mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (::fchown(Out, static_cast<uid_t>(-1), St.st_gid) != 0) Mode &= ~static_cast<mode_t>(S_ISGID);
  }
  // Extended attributes, ACLs among them.
  ssize_t ListSize = ::flistxattr(In, nullptr, 0);
  if (ListSize > 0) {
    std::vector<char> List(std::min<std::size_t>(static_cast<std::size_t>(ListSize), kXattrListCap));
    ListSize = ::flistxattr(In, List.data(), List.size());
    if (ListSize < 0) {
      Why = "cannot list the track's extended attributes";
      return false;
    }
    std::vector<char> Value;
    // The list holds NUL-terminated names back to back. A value that cannot be read, is larger
    // than kXattrValueCap or cannot be set is skipped, unless its name starts with "user." or
    // "system.posix_acl_"; then the copy ends with Why set.
    for (std::size_t At = 0; At < static_cast<std::size_t>(ListSize);) {
      const std::string Name(List.data() + At);
      At += Name.size() + 1;
      const bool Needed = Name.rfind("user.", 0) == 0 || Name.rfind("system.posix_acl_", 0) == 0;
      ssize_t N = ::fgetxattr(In, Name.c_str(), nullptr, 0);
      bool Ok = N >= 0 && static_cast<std::size_t>(N) <= kXattrValueCap;
      if (Ok) {
        Value.resize(static_cast<std::size_t>(N));
        N = ::fgetxattr(In, Name.c_str(), Value.data(), Value.size());
        Ok = N >= 0 && FileOpAllowed(TFileOp::Meta) &&
             ::fsetxattr(Out, Name.c_str(), Value.data(), static_cast<std::size_t>(N), 0) == 0;
      }
      if (!Ok && Needed) {
        Why = "cannot copy the extended attribute " + Name;
        return false;
      }
    }
  }
  if (!FileOpAllowed(TFileOp::Meta) || ::fchmod(Out, Mode) != 0) {
    Why = "cannot set the mode";
    return false;
  }
  return true;
}

// Space free to unprivileged callers (f_bavail) times the fragment size, capped at INT64_MAX.
bool FolderFreeBytes(const std::string& Folder, int64_t& Free) {
  struct statvfs V;
  if (::statvfs(Folder.c_str(), &V) != 0) return false;
  const unsigned long long Bytes = static_cast<unsigned long long>(V.f_bavail) * V.f_frsize;
  Free = Bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(Bytes);
  return true;
}

// st_blocks counts 512-byte units, so a sparse file reports less than its size; the result is -1
// when fstat fails.
int64_t FileAllocatedBytes(int Fd) {
  struct stat St;
  if (::fstat(Fd, &St) != 0) return -1;
  return static_cast<int64_t>(St.st_blocks) * 512;
}

// lstat never follows a link, so only a regular file of this user is touched; anything else is
// Foreign and left alone. The opened file is then compared by device and inode with the lstat
// result, so a name swapped in between is not removed (Busy). A lock held elsewhere means a save
// is still writing the file (Busy). Closing the descriptor drops the lock taken here.
TLeftover RemoveRewriteLeftover(const std::string& Path, bool Sync, std::string& Why) {
  const std::string Temp = RewriteTempPath(Path);
  struct stat St;
  if (::lstat(Temp.c_str(), &St) != 0) return TLeftover::None;
  if (!S_ISREG(St.st_mode) || St.st_uid != ::geteuid()) {
    Why = S_ISREG(St.st_mode) ? "another user's file" : "not a regular file";
    return TLeftover::Foreign;
  }
  const int Fd = ::open(Temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) {
    Why = std::strerror(errno);
    return TLeftover::Failed;
  }
  struct stat Held;
  TLeftover Result = TLeftover::Removed;
  if (::fstat(Fd, &Held) != 0 || Held.st_ino != St.st_ino || Held.st_dev != St.st_dev) {
    Why = "it changed while looked at";
    Result = TLeftover::Busy;
  } else if (::flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    Why = "its save is still running";
    Result = TLeftover::Busy;
  } else if (!FileRemove(Temp)) {
    Why = std::strerror(errno);
    Result = TLeftover::Failed;
  } else if (Sync) {
    FolderSync(FolderOf(Temp));
  }
  ::close(Fd);
  return Result;
}
