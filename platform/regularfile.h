// Opening files that others may have put in place (settings, pictures named by
// a tag, text chosen for import) without hanging: a FIFO without a writer, a
// device or a folder is refused instead of read. Plain POSIX, header only, so
// that the converter module can use it too.
#pragma once

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens Name for reading without waiting (O_NONBLOCK), then refuses anything
// but a regular file (errno EISDIR for a folder, EINVAL for the rest). With
// NoFollow a symbolic link is refused too (ELOOP): for names the program
// itself chooses. Returns the descriptor, or -1 with errno set. St, when
// given, receives the file's status.
inline int OpenRegularFile(const char* Name, bool NoFollow = false, struct stat* St = nullptr) {
  if (!Name || !*Name) {
    errno = ENOENT;
    return -1;
  }
  int Fd;
  do {
    Fd = ::open(Name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (NoFollow ? O_NOFOLLOW : 0));
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) return -1;
  struct stat Own {};
  struct stat& S = St ? *St : Own;
  if (::fstat(Fd, &S) != 0 || !S_ISREG(S.st_mode)) {
    const int Err = S_ISDIR(S.st_mode) ? EISDIR : S_ISREG(S.st_mode) ? errno : EINVAL;
    ::close(Fd);
    errno = Err;
    return -1;
  }
  // Reads block as usual from here on (a regular file never waits anyway).
  const int Flags = ::fcntl(Fd, F_GETFL);
  if (Flags >= 0) ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK);
  return Fd;
}
