// Whether a file is MPEG audio before anything takes it for a track: it must
// start with an ID3v2 header or an MPEG audio frame header, or end in an
// ID3v1 or Lyrics3 tag. Plain C++ and POSIX.
#pragma once

#include "platform/posixfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How many bytes of a file's start and of its end LooksLikeMp3 looks at.
inline constexpr std::size_t kMp3HeadBytes = 10;
inline constexpr std::size_t kMp3TailBytes = 128;

// Head: the file's first bytes; Tail: its last bytes (the same bytes when
// the file is short).
inline bool LooksLikeMp3(std::string_view Head, std::string_view Tail) {
  auto Byte = [](std::string_view S, std::size_t I) { return static_cast<unsigned char>(S[I]); };
  // ID3v2: "ID3", version 2..4, a revision, flags, a size of four 7-bit bytes.
  if (Head.size() >= 10 && Head.substr(0, 3) == "ID3" && Byte(Head, 3) >= 2 && Byte(Head, 3) <= 4 &&
      Byte(Head, 4) != 0xFF && (Byte(Head, 6) | Byte(Head, 7) | Byte(Head, 8) | Byte(Head, 9)) < 0x80)
    return true;
  // A frame header: 11 sync bits, then no reserved version, layer, bit rate
  // or sampling rate.
  if (Head.size() >= 4 && Byte(Head, 0) == 0xFF && (Byte(Head, 1) & 0xE0) == 0xE0 && ((Byte(Head, 1) >> 3) & 3) != 1 &&
      ((Byte(Head, 1) >> 1) & 3) != 0 && (Byte(Head, 2) >> 4) != 15 && ((Byte(Head, 2) >> 2) & 3) != 3)
    return true;
  // An ID3v1 tag ends it, or a Lyrics3 tag does.
  if (Tail.size() >= 128 && Tail.substr(Tail.size() - 128, 3) == "TAG") return true;
  return Tail.size() >= 9 &&
         (Tail.substr(Tail.size() - 9) == "LYRICSEND" || Tail.substr(Tail.size() - 9) == "LYRICS200");
}

enum class TMp3FileCheck { Mp3, CannotOpen, NotRegular, NotMp3 };

// Opens Name for reading without waiting (a FIFO or a device never blocks
// it), refuses what is not a regular file, then looks at its start and end.
// *Error gets the system's error number when it cannot be opened or read.
inline TMp3FileCheck CheckMp3File(const std::string& Name, int* Error = nullptr) {
  if (Error) *Error = 0;
  if (Name.empty() || Name.find('\0') != std::string::npos) {
    if (Error) *Error = ENOENT;
    return TMp3FileCheck::CannotOpen;
  }
  int Fd;
  do {
    Fd = ::open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) {
    if (Error) *Error = errno;
    return TMp3FileCheck::CannotOpen;
  }
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    return TMp3FileCheck::NotRegular;
  }
  const int64_t Size = St.st_size;
  std::string Head(static_cast<std::size_t>(std::min<int64_t>(Size, kMp3HeadBytes)), '\0');
  std::string Tail(static_cast<std::size_t>(std::min<int64_t>(Size, kMp3TailBytes)), '\0');
  const bool Read = FileReadAt(Fd, Head.data(), Head.size(), 0) == static_cast<int64_t>(Head.size()) &&
                    FileReadAt(Fd, Tail.data(), Tail.size(), Size - static_cast<int64_t>(Tail.size())) ==
                        static_cast<int64_t>(Tail.size());
  const int ReadError = errno;
  ::close(Fd);
  if (!Read) {
    if (Error) *Error = ReadError ? ReadError : EIO;
    return TMp3FileCheck::CannotOpen;
  }
  return LooksLikeMp3(Head, Tail) ? TMp3FileCheck::Mp3 : TMp3FileCheck::NotMp3;
}
