#include "platform/filelock.h"

#include <pthread.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

static_assert(sizeof(sigset_t) <= sizeof(unsigned long[16]), "signal mask does not fit");

bool FileLockExclusive(int Fd, int TimeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs > 0 ? TimeoutMs : 0);
  // Short naps first, so that a save held up by another short save goes on soon.
  auto Nap = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // A file system without locks (some network and FUSE ones): saves go on
    // unlocked, still journaled and checked.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return true;
    if (errno != EWOULDBLOCK) return false;
    const auto Now = Clock::now();
    if (Now >= Deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(Nap, Deadline - Now));
    if (Nap < std::chrono::milliseconds(20)) Nap *= 2;
  }
}

void FileUnlock(int Fd) {
  if (Fd >= 0) ::flock(Fd, LOCK_UN);
}

TSignalDeferral::TSignalDeferral() {
  sigset_t Set, Old;
  sigemptyset(&Set);
  sigaddset(&Set, SIGINT);
  sigaddset(&Set, SIGTERM);
  sigaddset(&Set, SIGHUP);
  FBlocked = ::pthread_sigmask(SIG_BLOCK, &Set, &Old) == 0;
  std::memcpy(FOld, &Old, sizeof Old);
}

TSignalDeferral::~TSignalDeferral() {
  if (!FBlocked) return;
  const int Err = errno;
  sigset_t Old;
  std::memcpy(&Old, FOld, sizeof Old);
  ::pthread_sigmask(SIG_SETMASK, &Old, nullptr);  // pending signals arrive here
  errno = Err;
}

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }
