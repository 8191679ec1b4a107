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

// Asked before each write or truncate call, numbered from 1 since the hook was
// set; false makes that call fail with EIO.
void SetWriteFaultHook(std::function<bool(int CallIndex)> Hook);  // empty function clears it
// With Partial, a write the hook fails first writes the first half of its
// bytes, as a disk that fills up midway would. Cleared with the hook.
void SetWriteFaultPartial(bool Partial);

// The changing calls a fault hook can fail: every one of a save is among them.
// Copy: a range copied between files; Meta: mode, owner or extended
// attributes set.
enum class TFileOp { Write, Truncate, Sync, Create, Remove, Copy, Rename, Meta };

// Asked before each changing call (write, truncate, sync, create, remove),
// numbered from 1 since the hook was set. It returns 0 to let the call run, or
// the error number the call then fails with (a test may also end the process
// here). A write it fails writes the first half of its bytes first when
// SetWriteFaultPartial is on. Independent of SetWriteFaultHook.
void SetFileFaultHook(std::function<int(TFileOp Op, int CallIndex)> Hook);  // empty clears it
// Asks the hooks about a changing call that the file layer's other files make;
// false with errno set when the call must fail.
bool FileOpAllowed(TFileOp Op);

// Asked before each FileReadAt call, numbered from 1 since the hook was set;
// false makes that call fail with EIO.
void SetReadFaultHook(std::function<bool(int CallIndex)> Hook);  // empty function clears it
