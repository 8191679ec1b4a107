// String, file-name, number, file and process utilities.
#include "support/strutil.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The value of a short-string argument: its first 255 bytes.
std::string_view Arg(std::string_view S, std::size_t Cap = kShortStrCap) {
  return S.substr(0, std::min(S.size(), Cap));
}

TCharSet MakePathDelims() {
  TCharSet Set;
  Set.set(0);
  Set.set(static_cast<unsigned char>('/'));
  return Set;
}

// Last position (0-based) whose byte is a path delimiter, npos when none.
std::size_t LastPathDelim(std::string_view S) {
  for (std::size_t I = S.size(); I > 0; --I)
    if (InSet(PathDelims, S[I - 1])) return I - 1;
  return std::string_view::npos;
}

// A name the operating system can look up: no embedded zero byte, not empty.
bool UsableName(std::string_view Name, std::string& Out) {
  if (Name.empty() || Name.find('\0') != std::string_view::npos) return false;
  Out.assign(Name);
  return true;
}

}  // namespace

const TCharSet PathDelims = MakePathDelims();

std::string ShortStr(std::string_view S, std::size_t Cap) { return std::string(Arg(S, Cap)); }

TCharSet MakeCharSet(std::string_view Chars) {
  TCharSet Set;
  for (char C : Chars) Set.set(static_cast<unsigned char>(C));
  return Set;
}

// ---- Words

uint8_t WordPosition(uint8_t N, std::string_view S, const TCharSet& Delims) {
  S = Arg(S);
  const std::size_t Len = S.size();
  unsigned Count = 0;
  std::size_t I = 1;  // 1-based
  uint8_t Result = 0;
  auto At = [&](std::size_t Pos) { return S[Pos - 1]; };
  while (I <= Len && Count != N) {
    while (I <= Len && InSet(Delims, At(I))) ++I;
    if (I <= Len) ++Count;
    if (Count != N) {
      if (I <= Len && At(I) == '"') {
        ++I;
        while (I <= Len && At(I) != '"') ++I;
      }
      while (I <= Len && !InSet(Delims, At(I))) ++I;
    } else {
      Result = static_cast<uint8_t>(I);
    }
  }
  return Result;
}

std::string ExtractWord(uint8_t N, std::string_view S, const TCharSet& Delims) {
  S = Arg(S);
  std::size_t I = WordPosition(N, S, Delims);
  std::string Result;
  if (I == 0) return Result;
  const std::size_t Len = S.size();
  if (S[I - 1] == '"') {
    Result += '"';
    ++I;
    while (I <= Len && S[I - 1] != '"') Result += S[I++ - 1];
  }
  while (I <= Len && !InSet(Delims, S[I - 1])) Result += S[I++ - 1];
  return Result;
}

std::string RestFromWord(uint8_t N, std::string_view S, const TCharSet& Delims) {
  S = Arg(S);
  const std::size_t I = WordPosition(N, S, Delims);
  if (I == 0) return {};
  return std::string(S.substr(I - 1));
}

// ---- File names

bool HasExtension(std::string_view Name, uint16_t& DotPos) {
  Name = Arg(Name);
  const std::size_t Dot = Name.rfind('.');
  if (Dot == std::string_view::npos) {
    DotPos = 0;
    return false;
  }
  DotPos = static_cast<uint16_t>(Dot + 1);
  return Name.find('/', Dot + 1) == std::string_view::npos;
}

std::string ForceExtension(std::string_view Name, std::string_view Ext) {
  Name = Arg(Name);
  Ext = Arg(Ext, 3);
  uint16_t DotPos = 0;
  std::string Result;
  if (HasExtension(Name, DotPos)) {
    Result.assign(Name.substr(0, DotPos));
    Result += Ext;
  } else if (!Name.empty()) {
    Result.assign(Name);
    Result += '.';
    Result += Ext;
  }
  return ShortStr(Result);
}

std::string JustExtension(std::string_view Name) {
  Name = Arg(Name);
  uint16_t DotPos = 0;
  if (!HasExtension(Name, DotPos)) return {};
  return std::string(Name.substr(DotPos, 3));
}

std::string JustFilename(std::string_view Path) {
  Path = Arg(Path);
  const std::size_t P = LastPathDelim(Path);
  if (P == std::string_view::npos) return std::string(Path);
  return std::string(Path.substr(P + 1));
}

std::string JustName(std::string_view Path) {
  std::string Name = JustFilename(Path);
  const std::size_t Dot = Name.find('.');
  if (Dot != std::string::npos) Name.resize(Dot);
  return Name;
}

std::string JustPathname(std::string_view Path) {
  Path = Arg(Path);
  const std::size_t P = LastPathDelim(Path);
  if (P == std::string_view::npos) return {};
  if (P == 0) return std::string(Path.substr(0, 1));
  return std::string(Path.substr(0, P));
}

std::string JustDirectory(std::string_view Path) { return AddBackSlash(JustPathname(Path)); }

std::string AddBackSlash(std::string_view S) {
  S = Arg(S);
  if (S.empty() || InSet(PathDelims, S.back())) return std::string(S);
  std::string Result(S);
  Result += '/';
  return ShortStr(Result);
}

std::string DriveRoot(std::string_view Path) {
  Path = Arg(Path);
  if (!Path.empty() && Path.front() == '/') return "/";
  return {};
}

std::string FullPathName(std::string_view S) {
  S = Arg(S);
  S = S.substr(0, S.find('\0'));  // the platform sees the text up to a zero byte
  if (S.empty()) return {};
  std::string Whole;
  if (S.front() != '/') {
    // Any length: the current folder may be deeper than PATH_MAX.
    char* Cwd = getcwd(nullptr, 0);
    if (!Cwd) return {};
    Whole = Cwd;
    std::free(Cwd);
    Whole += '/';
  }
  Whole += S;

  // Lexical normalisation: "." is dropped, ".." removes the folder before it
  // (and stays at the root), repeated "/" count as one.
  std::vector<std::string_view> Parts;
  std::string_view Rest(Whole);
  while (!Rest.empty()) {
    const std::size_t Slash = Rest.find('/');
    const std::string_view Part = Rest.substr(0, Slash);
    Rest = Slash == std::string_view::npos ? std::string_view() : Rest.substr(Slash + 1);
    if (Part.empty() || Part == ".") continue;
    if (Part == "..") {
      if (!Parts.empty()) Parts.pop_back();
      continue;
    }
    Parts.push_back(Part);
  }
  std::string Result;
  for (std::string_view Part : Parts) {
    Result += '/';
    Result += Part;
  }
  if (Result.empty() || S.back() == '/') Result += '/';
  return ShortStr(Result);
}

std::string ParentDir(std::string_view S) {
  S = Arg(S);
  if (S.empty()) return {};
  S.remove_suffix(1);
  while (!S.empty() && S.back() != '/') S.remove_suffix(1);
  return std::string(S);
}

// ---- Text

std::string TrimStr(std::string_view S) {
  S = Arg(S);
  auto Blank = [](char C) { return static_cast<unsigned char>(C) <= 32; };
  while (!S.empty() && Blank(S.back())) S.remove_suffix(1);
  while (!S.empty() && Blank(S.front())) S.remove_prefix(1);
  return std::string(S);
}

std::string ReverseStr(std::string_view S) {
  S = Arg(S);
  return std::string(S.rbegin(), S.rend());
}

std::string UpperStr(std::string_view S) {
  std::string Result(Arg(S));
  for (char& C : Result)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return Result;
}

int ReplaceAll(std::string& S, std::string_view Old, std::string_view New) {
  S = ShortStr(S);
  Old = Arg(Old);
  New = Arg(New);
  if (Old.empty()) return 0;  // an empty text is never found
  std::size_t P = S.find(Old);
  int Count = 0;
  while (P != std::string::npos) {
    S.replace(P, Old.size(), New);
    if (S.size() > kShortStrCap) S.resize(kShortStrCap);
    ++Count;
    const std::size_t Q = S.find(Old);
    // Stop when the next occurrence starts inside or before the inserted text.
    if (Q == std::string::npos || P + New.size() > Q) break;
    P = Q;
  }
  return Count;
}

int32_t MinOf(int32_t A, int32_t B) { return A < B ? A : B; }
int32_t MaxOf(int32_t A, int32_t B) { return A > B ? A : B; }

// ---- Numbers

std::string LongToStr(int32_t N) { return std::to_string(N); }

std::string ZeroPad(int32_t N, int16_t Width) {
  // The width is held to the capacity so that the digits are never cut off.
  constexpr int kCap = 20;
  std::string Digits = std::to_string(N);
  const int W = Width < 0 ? 0 : (Width > kCap ? kCap : Width);
  if (static_cast<int>(Digits.size()) < W) Digits.insert(0, static_cast<std::size_t>(W) - Digits.size(), '0');
  return Digits;
}

int32_t ValueOf(std::string_view S) {
  const std::string T = TrimStr(S);
  std::size_t I = 0;
  bool Negative = false;
  if (I < T.size() && (T[I] == '+' || T[I] == '-')) {
    Negative = T[I] == '-';
    ++I;
  }
  int Base = 10;
  if (I < T.size() && T[I] == '$') {
    Base = 16;
    ++I;
  }
  if (I >= T.size()) return 0;
  // Magnitude up to 2^31, enough for INT32_MIN; anything larger overflows.
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t Value = 0;
  for (; I < T.size(); ++I) {
    const char C = T[I];
    int Digit;
    if (C >= '0' && C <= '9')
      Digit = C - '0';
    else if (Base == 16 && C >= 'a' && C <= 'f')
      Digit = C - 'a' + 10;
    else if (Base == 16 && C >= 'A' && C <= 'F')
      Digit = C - 'A' + 10;
    else
      return 0;
    Value = Value * Base + Digit;
    if (Value > kLimit) return 0;
  }
  if (Negative) Value = -Value;
  if (Value > INT32_MAX) return 0;
  return static_cast<int32_t>(Value);
}

// ---- Files and processes

bool ExistFile(std::string_view Name) {
  std::string Path;
  struct stat St;
  return UsableName(Name, Path) && stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

namespace {

// Packs a time into the FAT date (high 16 bits) and time (low 16 bits) form,
// local time, two-second steps. Times outside 1980..2107 are held to the
// range's ends so that -1 stays reserved for "no such file".
int32_t PackFatStamp(time_t When) {
  struct tm Tm;
  if (!localtime_r(&When, &Tm)) return 0x00210000;  // 1980-01-01 00:00:00
  const long Year = static_cast<long>(Tm.tm_year) + 1900;
  if (Year < 1980) return 0x00210000;
  if (Year > 2107)
    return static_cast<int32_t>((127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
  const uint32_t Date = (static_cast<uint32_t>(Year - 1980) << 9) | (static_cast<uint32_t>(Tm.tm_mon + 1) << 5) |
                        static_cast<uint32_t>(Tm.tm_mday);
  const uint32_t Time = (static_cast<uint32_t>(Tm.tm_hour) << 11) | (static_cast<uint32_t>(Tm.tm_min) << 5) |
                        static_cast<uint32_t>(std::min(Tm.tm_sec, 59) / 2);
  return static_cast<int32_t>((Date << 16) | Time);
}

struct TFsName {
  unsigned long Magic;
  const char* Name;
};

// File-system names by statfs magic, for volumes not found in mountinfo.
constexpr TFsName kFsNames[] = {
    {0x4d44, "FAT"},          {0x2011BAB0, "FAT"},     {0xEF53, "ext4"},         {0x01021994, "tmpfs"},
    {0x9123683E, "btrfs"},    {0x58465342, "xfs"},     {0x5346544e, "ntfs"},     {0x7366746E, "ntfs3"},
    {0x794c7630, "overlay"},  {0x65735546, "fuseblk"}, {0x6969, "nfs"},          {0xFF534D42, "cifs"},
    {0xF2F52010, "f2fs"},     {0x2FC12FC1, "zfs"},     {0x9660, "iso9660"},      {0x15013346, "udf"},
    {0x858458f6, "ramfs"},    {0x3153464a, "jfs"},     {0x52654973, "reiserfs"}, {0xCA451A4E, "bcachefs"},
    {0x73717368, "squashfs"}, {0x01021997, "9p"},      {0x62656572, "sysfs"},    {0x9fa0, "proc"},
};

// The file-system type of the mount whose device is Dev, from mountinfo.
std::string MountTypeOf(dev_t Dev) {
  std::ifstream In("/proc/self/mountinfo");
  std::string Line;
  const std::string Want = std::to_string(major(Dev)) + ":" + std::to_string(minor(Dev));
  while (std::getline(In, Line)) {
    std::istringstream Fields(Line);
    std::string MountId, ParentId, DevNo;
    if (!(Fields >> MountId >> ParentId >> DevNo) || DevNo != Want) continue;
    const std::size_t Sep = Line.find(" - ");
    if (Sep == std::string::npos) continue;
    std::istringstream Tail(Line.substr(Sep + 3));
    std::string Type;
    if (Tail >> Type) return Type;
  }
  return {};
}

}  // namespace

std::string VolumeFileSystem(std::string_view Path) {
  std::string Name;
  if (!UsableName(Path, Name)) Name = ".";
  // The volume of the nearest existing folder on the way to the root.
  struct stat St;
  struct statfs Fs;
  std::string Probe = Name;
  while (stat(Probe.c_str(), &St) != 0 || statfs(Probe.c_str(), &Fs) != 0) {
    if ((errno != ENOENT && errno != ENOTDIR) || Probe == "/" || Probe == ".") return {};
    while (Probe.size() > 1 && Probe.back() == '/') Probe.pop_back();
    const std::size_t Slash = Probe.rfind('/');
    Probe = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Probe.substr(0, Slash);
  }
  std::string Type = MountTypeOf(St.st_dev);
  if (Type.empty()) {
    const unsigned long Magic = static_cast<unsigned long>(Fs.f_type) & 0xFFFFFFFFul;
    for (const TFsName& F : kFsNames)
      if (F.Magic == Magic) {
        Type = F.Name;
        break;
      }
  }
  if (Type == "vfat" || Type == "msdos" || Type == "exfat") Type = "FAT";
  return ShortStr(Type, 40);
}

int32_t GetFileStamp(std::string_view Name) {
  std::string Path;
  struct stat St;
  if (!UsableName(Name, Path) || stat(Path.c_str(), &St) != 0) return -1;
  time_t When = St.st_mtim.tv_sec;
  if (S_ISDIR(St.st_mode) && VolumeFileSystem(Path).compare(0, 3, "FAT") != 0) {
    // Other file systems: the folder's creation time where it is kept.
    struct statx Sx;
    if (statx(AT_FDCWD, Path.c_str(), 0, STATX_BTIME, &Sx) == 0 && (Sx.stx_mask & STATX_BTIME))
      When = static_cast<time_t>(Sx.stx_btime.tv_sec);
  }
  return PackFatStamp(When);
}

std::vector<std::string> SplitCommandLine(std::string_view CommandLine) {
  std::vector<std::string> Words;
  std::size_t I = 0;
  const std::size_t Len = CommandLine.size();
  auto Blank = [](char C) { return C == ' ' || C == '\t'; };
  while (I < Len) {
    while (I < Len && Blank(CommandLine[I])) ++I;
    if (I >= Len) break;
    std::string Word;
    bool Quoted = false;
    while (I < Len && (Quoted || !Blank(CommandLine[I]))) {
      if (CommandLine[I] == '"')
        Quoted = !Quoted;
      else
        Word += CommandLine[I];
      ++I;
    }
    Words.push_back(std::move(Word));
  }
  return Words;
}

namespace {

// A program file the process may start: a regular file with execute permission.
bool IsProgramFile(const std::string& Path) {
  struct stat St;
  return stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode) && access(Path.c_str(), X_OK) == 0;
}

// The words of a command line. As Windows does for a program path that is not
// quoted, a path with blanks is found by trying "a", "a b", "a b c" ... in turn
// (up to the first quote) and taking the first that names a program file; the
// words after it are the arguments. Otherwise the first word is the program.
std::vector<std::string> ProgramAndArguments(std::string_view CommandLine) {
  auto Blank = [](char C) { return C == ' ' || C == '\t'; };
  std::size_t Start = 0;
  while (Start < CommandLine.size() && Blank(CommandLine[Start])) ++Start;
  const std::string_view Line = CommandLine.substr(Start);
  const std::string_view Plain = Line.substr(0, Line.find('"'));
  bool FirstWord = true;
  for (std::size_t End = 1; End <= Plain.size(); ++End) {
    const bool Boundary = End == Plain.size() ? !Blank(Plain[End - 1]) && Plain.size() == Line.size()
                                              : Blank(Plain[End]) && !Blank(Plain[End - 1]);
    if (!Boundary) continue;
    const std::string Candidate(Plain.substr(0, End));
    if (FirstWord) {
      // A first word that is a program, or is looked up in PATH, is the program.
      if (Candidate.find('/') == std::string::npos || IsProgramFile(Candidate)) break;
      FirstWord = false;
    } else if (IsProgramFile(Candidate)) {
      std::vector<std::string> Words{Candidate};
      for (std::string& W : SplitCommandLine(Line.substr(End))) Words.push_back(std::move(W));
      return Words;
    }
  }
  return SplitCommandLine(Line);
}

}  // namespace

bool RunProgram(std::string_view CommandLine) {
  std::vector<std::string> Words = ProgramAndArguments(CommandLine);
  if (Words.empty() || Words.front().empty()) return false;
  for (const std::string& W : Words)
    if (W.find('\0') != std::string::npos) return false;
  std::vector<char*> Argv;
  for (std::string& W : Words) Argv.push_back(W.data());
  Argv.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  if (posix_spawn_file_actions_init(&Actions) != 0) return false;
  if (posix_spawnattr_init(&Attr) != 0) {
    posix_spawn_file_actions_destroy(&Actions);
    return false;
  }
  // The program gets only the standard handles and default signal handling.
  posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
  sigset_t Empty, All;
  sigemptyset(&Empty);
  sigfillset(&All);
  posix_spawnattr_setsigmask(&Attr, &Empty);
  posix_spawnattr_setsigdefault(&Attr, &All);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t Pid = 0;
  const int Err = posix_spawnp(&Pid, Argv[0], &Actions, &Attr, Argv.data(), environ);
  posix_spawnattr_destroy(&Attr);
  posix_spawn_file_actions_destroy(&Actions);
  if (Err != 0) return false;

  // Reap the process when it ends, without making the caller wait.
  try {
    std::thread([Pid] {
      int Status;
      while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the process still runs; it is reaped at our exit.
  }
  return true;
}
