// The file layer: plain POSIX file access with positioned reads and writes.
//
// Every function returns a failure result and leaves errno set; none throws.
// Reads and writes loop over EINTR and short transfers. All offsets and sizes
// are 64-bit, so files over 2 GB work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Opens an existing regular file, other openers allowed (POSIX never locks).
// ReadOnly: for reading only; else for reading and writing, which fails when
// the file is not writable (a file without any write permission counts as
// read-only, also for root). Folders and other non-regular files fail (EISDIR,
// EINVAL), as do names holding a zero byte (EINVAL). Returns the descriptor,
// or -1. Size, when given, receives the file's length at the time it was
// opened.
int FileOpen(const std::string& Name, bool ReadOnly, int64_t* Size = nullptr);

// Creates a regular file for writing, replacing the contents of an existing
// one. Folders, FIFOs and devices fail (EISDIR, EINVAL; a FIFO without a
// reader ENXIO) instead of blocking or being written, as do names holding a
// zero byte. Returns the descriptor, or -1.
int FileCreate(const std::string& Name);

void FileClose(int Fd);

// True when both names lead to one existing file (links and other spellings
// included).
bool FileSameAs(const std::string& A, const std::string& B);

// The file's length in bytes; false when it cannot be asked.
bool FileGetSize(int Fd, int64_t& Size);

// Reads up to Count bytes at Offset. Returns the number of bytes read, which
// is less than Count only at the end of the file, or -1 on an error.
int64_t FileReadAt(int Fd, void* Buffer, std::size_t Count, int64_t Offset);

// Writes Count bytes at Offset; true when all of them were written.
bool FileWriteAt(int Fd, const void* Buffer, std::size_t Count, int64_t Offset);

// Cuts (or extends) the file to Size bytes.
bool FileTruncate(int Fd, int64_t Size);

// Makes the file's data and size durable (fsync).
bool FileSync(int Fd);

// Makes the folder's entries (files created, removed) durable.
bool FolderSync(const std::string& Folder);

// Creates a new regular file for reading and writing: fails (EEXIST) when the
// name exists, symbolic links included. Mode as for open(2), less the umask.
int FileCreateNew(const std::string& Name, unsigned Mode = 0666);

// Removes a file (not a folder).
bool FileRemove(const std::string& Name);

// Gives the file From the name To, replacing what To named (rename(2)).
bool FileRename(const std::string& From, const std::string& To);

// What tells one state of a file from another: the file itself (device and
// inode), its size, its modification time to the nanosecond, and its inode
// change time, which every write moves on and no program can set back (a
// program that restores the modification time after a change still moves it).
struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = -1;
  int64_t MTimeNs = 0;
  int64_t CTimeNs = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file Name leads to; false when it is missing.
bool FileIdentity(const std::string& Name, TFileIdentity& Id);
// The identity of an open file.
bool FileIdentityOf(int Fd, TFileIdentity& Id);

// ---- Test hooks.

// Counts of read and write system calls and their bytes, since the last reset.
struct TFileIoCounters {
  uint64_t ReadCalls = 0, BytesRead = 0, WriteCalls = 0, BytesWritten = 0;
};
TFileIoCounters FileIoCounters();
void ResetFileIoCounters();

// The calls a fault hook is asked about: every changing call of a save is
// among them, and reads. Copy: a range copied between files; Meta: mode,
// owner or extended attributes set; Read: a FileReadAt call.
enum class TFileOp { Write, Truncate, Sync, Create, Remove, Copy, Rename, Meta, Read };

// One call as a fault hook sees it. Each count runs from 1 since the hook was
// set, over calls of its own kind.
struct TFaultCall {
  TFileOp Op;
  int Index;       // Read: among reads; any other: among the changing calls
  int WriteIndex;  // Write and Truncate: among writes and truncates; else 0
};

// What the call then does: runs (Error 0), or fails with the error number
// Error; a write failed with Partial first writes the first half of its
// bytes, as a disk that fills up midway would.
struct TFaultAction {
  int Error = 0;
  bool Partial = false;
};
inline constexpr TFaultAction kFaultGoOn{};

struct TFaultState;

// Sets a fault hook for the guard's lifetime: it is asked before each call
// TFileOp names and answers what the call does (a test may also end the
// process there). Guards nest: the hook set before comes back, with its
// counts, when the inner guard ends. With no hook set a call costs one load.
class TFaultGuard {
 public:
  explicit TFaultGuard(std::function<TFaultAction(const TFaultCall&)> Hook);
  ~TFaultGuard();
  TFaultGuard(const TFaultGuard&) = delete;
  TFaultGuard& operator=(const TFaultGuard&) = delete;

 private:
  TFaultState* State;
};

// Asks the fault hook about a changing call that the file layer's other files
// make; false with errno set when the call must fail.
bool FileOpAllowed(TFileOp Op);
