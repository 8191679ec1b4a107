// One writer at a time, and saves that signals cannot cut short.
//
// The lock is flock(2)'s exclusive advisory lock: it belongs to the open file
// (not to the process), so two opens of one track in one process exclude each
// other too, and it goes away with the last descriptor of that open, also when
// the process dies.
#pragma once

// Takes the exclusive lock of an open file, waiting up to TimeoutMs for
// another holder to let go. False with errno EWOULDBLOCK when the wait ran
// out, or another errno when the file cannot be locked. On a file system that
// has no locks it succeeds without one.
bool FileLockExclusive(int Fd, int TimeoutMs);
void FileUnlock(int Fd);

// Holds back SIGINT, SIGTERM and SIGHUP in the calling thread while it lives;
// any that arrived meanwhile are delivered when it ends. Wraps the few calls
// that must run to their end once begun.
class TSignalDeferral {
 public:
  TSignalDeferral();
  ~TSignalDeferral();
  TSignalDeferral(const TSignalDeferral&) = delete;
  TSignalDeferral& operator=(const TSignalDeferral&) = delete;

 private:
  unsigned long FOld[16];  // the caller's signal mask (a sigset_t)
  bool FBlocked = false;
};

// Ignores SIGXFSZ for the whole process, so that a write past the file-size
// limit fails with EFBIG (and the save puts the old tag back) instead of
// killing the program midway. Programs call it once at start.
void IgnoreFileSizeLimitSignal();
