// Text files given to versetag: lyrics, information and LRC files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posixfile.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/lrctext.h"
#include "tools/versetag/common.h"

namespace versetag {

namespace {

// What a name that is no regular file leads to, for a message.
std::string KindOf(const struct stat& St) {
  if (S_ISDIR(St.st_mode)) return "a folder";
  if (S_ISFIFO(St.st_mode)) return "a pipe";
  if (S_ISCHR(St.st_mode) || S_ISBLK(St.st_mode)) return "a device";
  if (S_ISSOCK(St.st_mode)) return "a socket";
  return "not a regular file";
}

std::string TooLarge(const std::string& Name, std::size_t Limit) {
  return "cannot read " + Quoted(Name) + ": more than " + std::to_string(Limit) +
         " bytes, far more than a Lyrics3 field holds";
}

// Cuts every line to Cap bytes; the cut is reported with the field's name.
void CutLines(std::string_view Field, TStrings& Lines, std::size_t Cap) {
  std::size_t Cut = 0;
  for (auto& L : Lines)
    if (L.size() > Cap) {
      L.resize(Cap);
      ++Cut;
    }
  if (Cut > 0)
    Warn(std::string(Field) + ": " + std::to_string(Cut) + " line(s) cut to " + std::to_string(Cap) + " characters");
}

// UTF-16 text would come out as letters between zero bytes: refused, whether
// it says so (a byte-order mark FF FE or FE FF) or plainly is (the zero bytes
// of its Latin letters all at even or all at odd offsets).
void RefuseUtf16(const std::string& Name, std::string_view Data) {
  if (Data.substr(0, 2) == "\xFF\xFE" || Data.substr(0, 2) == "\xFE\xFF")
    throw Failure{"cannot read " + Quoted(Name) + ": UTF-16 text; save it as UTF-8"};
  std::size_t Zeros[2] = {0, 0};
  for (std::size_t I = 0; I < Data.size(); ++I)
    if (Data[I] == '\0') ++Zeros[I % 2];
  const std::size_t Pairs = Data.size() / 2;
  const std::size_t Most = std::max(Zeros[0], Zeros[1]), Least = std::min(Zeros[0], Zeros[1]);
  // Every second byte zero, or nearly so (letters beyond Latin-1 mixed in),
  // with hardly a zero byte on the other side.
  if (Pairs > 0 && Most * 2 >= Pairs && Least * 16 <= Most)
    throw Failure{"cannot read " + Quoted(Name) + ": UTF-16 text without a byte-order mark; save it as UTF-8"};
}

}  // namespace

std::string ReadWholeFile(const std::string& Name, std::size_t Limit) {
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw Failure{"cannot read " + Quoted(Name) + ": " + SysError(errno)};
  struct stat St {};
  if (::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) {
    ::close(Fd);
    throw Failure{"cannot read " + Quoted(Name) + ": " + SysError(EISDIR)};
  }
  // A regular file too large is refused before it is read; pipes and devices
  // (such as /dev/zero, which never ends) are read up to the limit.
  if (S_ISREG(St.st_mode) && static_cast<uint64_t>(St.st_size) > Limit) {
    ::close(Fd);
    throw Failure{TooLarge(Name, Limit)};
  }
  std::string Data;
  char Buf[65536];
  for (;;) {
    const ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      const int Err = errno;
      ::close(Fd);
      throw Failure{"cannot read " + Quoted(Name) + ": " + SysError(Err)};
    }
    if (N == 0) break;
    Data.append(Buf, static_cast<std::size_t>(N));
    if (Data.size() > Limit) {
      ::close(Fd);
      throw Failure{TooLarge(Name, Limit)};
    }
  }
  ::close(Fd);
  return Data;
}

void BlankZeroBytes(std::string_view Field, std::string& Text) {
  const std::size_t Count = std::count(Text.begin(), Text.end(), '\0');
  std::replace(Text.begin(), Text.end(), '\0', ' ');
  if (Count > 0) Warn(std::string(Field) + ": " + std::to_string(Count) + " zero byte(s) replaced by blanks");
}

void BlankZeroBytes(std::string_view Field, TStrings& Lines) {
  std::size_t Count = 0;
  for (auto& L : Lines) {
    Count += std::count(L.begin(), L.end(), '\0');
    std::replace(L.begin(), L.end(), '\0', ' ');
  }
  if (Count > 0) Warn(std::string(Field) + ": " + std::to_string(Count) + " zero byte(s) replaced by blanks");
}

TStrings ReadTextFile(std::string_view Field, const std::string& Name) {
  const std::string Data = ReadWholeFile(Name, kMaxTextFile);
  RefuseUtf16(Name, Data);
  TStrings Lines = SplitTextLines(Data);
  WarnLost(Field, DecodeTextLines(Lines));
  BlankZeroBytes(Field, Lines);
  // The tag keeps longer lines, but they read back cut.
  CutLines(Field, Lines, kMaxLineRead);
  return Lines;
}

std::size_t DecodeKeepingUtf8(TStrings& Lines, TStrings& Utf8) {
  Utf8 = Lines;
  const std::size_t Lost = DecodeTextLines(Lines);
  // The import's rule tells a UTF-8 file from a code-page one.
  if (!Utf8.empty() && Utf8.front().starts_with("\xEF\xBB\xBF")) Utf8.front().erase(0, 3);
  const bool WasUtf8 = Lost > 0 || !std::equal(Lines.begin(), Lines.end(), Utf8.begin(), Utf8.end());
  if (!WasUtf8)
    for (auto& L : Utf8) L = AnsiToUtf8(L);
  for (auto& L : Utf8) std::replace(L.begin(), L.end(), '\0', ' ');
  return Lost;
}

TStrings ReadTextFile(std::string_view Field, const std::string& Name, TStrings& Utf8, std::string_view KeptBy) {
  const std::string Data = ReadWholeFile(Name, kMaxTextFile);
  RefuseUtf16(Name, Data);
  TStrings Lines = SplitTextLines(Data);
  WarnKept(Field, DecodeKeepingUtf8(Lines, Utf8), KeptBy);
  BlankZeroBytes(Field, Lines);
  CutLines(Field, Lines, kMaxLineRead);
  return Lines;
}

void CheckLrcFile(const std::string& Name) {
  struct stat St {};
  std::string Found = Name;
  // The import takes the text file of the same name when the LRC file is missing.
  if (::stat(Found.c_str(), &St) != 0) {
    Found = ForceExtension(Name, "txt");
    if (Found.empty() || ::stat(Found.c_str(), &St) != 0) return;  // the import names what is missing
  }
  if (!S_ISREG(St.st_mode))
    throw Failure{"cannot read " + Quoted(Found) + ": it is " + KindOf(St) + ", not a text file"};
  // Read whole here only to look at its encoding: it is small.
  RefuseUtf16(Found, ReadWholeFile(Found, kMaxTextFile));
}

void CheckImageItems(const TStrings& Items) {
  for (std::size_t I = 0; I < Items.size(); ++I) {
    const std::string& Item = Items[I];
    const char* What = Item.find("||") != std::string::npos   ? "\"||\", which separates an item's parts"
                       : Item.find('\r') != std::string::npos ? "a carriage return, which ends an item"
                       : Item.find('\n') != std::string::npos ? "a line feed, which ends an item"
                                                              : nullptr;
    if (What)
      throw Failure{"image item " + std::to_string(I + 1) + " " + Quoted(Out("image", Item)) + " holds " + What +
                    "; it would read back as other items"};
  }
}

void CheckLines(std::string_view Field, const TStrings& Lines) {
  for (std::size_t I = 0; I < Lines.size(); ++I)
    if (Lines[I].find('\r') != std::string::npos)
      throw Failure{std::string(Field) + " line " + std::to_string(I + 1) + " " + Quoted(Out(Field, Lines[I])) +
                    " holds a carriage return; it would read back as two lines"};
}

}  // namespace versetag
