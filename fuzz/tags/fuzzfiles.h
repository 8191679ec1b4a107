// What both tag fuzz targets need: an invariant check that aborts (libFuzzer
// records the input) and whole-file reads and writes in a scratch folder.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(Cond)                                                                  \
  do {                                                                                    \
    if (!(Cond)) {                                                                        \
      std::fprintf(stderr, "invariant failed at %s:%d: %s\n", __FILE__, __LINE__, #Cond); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace fuzzfiles {

// "<folder>/versemark-fuzz-<Tag>-<pid>": on a RAM file system when there is one.
inline std::string ScratchBase(const char* Tag) {
  const char* Dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
  if (!Dir || !*Dir) Dir = "/tmp";
  return std::string(Dir) + "/versemark-fuzz-" + Tag + "-" + std::to_string(::getpid());
}

inline void WriteWhole(const std::string& Path, const uint8_t* Data, std::size_t Size) {
  int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(Fd >= 0);
  std::size_t Done = 0;
  while (Done < Size) {
    ssize_t N = ::write(Fd, Data + Done, Size - Done);
    FUZZ_CHECK(N > 0);
    Done += static_cast<std::size_t>(N);
  }
  ::close(Fd);
}

inline std::string ReadWhole(const std::string& Path) {
  std::string S;
  int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(Fd >= 0);
  char Buf[16384];
  ssize_t N;
  while ((N = ::read(Fd, Buf, sizeof Buf)) > 0) S.append(Buf, static_cast<std::size_t>(N));
  ::close(Fd);
  return S;
}

}  // namespace fuzzfiles
