// The `.lrc` file beside a track: name, text, reading and writing.
#include "tags/lrcsidecar.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/filelock.h"
#include "platform/posixfile.h"
#include "tags/stamptime.h"

namespace {

// Compares byte by byte, folding only 'A' to 'Z', so other bytes, UTF-8 ones included, must match
// exactly; FindLrcSidecar and RemoveLrcSidecarLeftovers use it to accept ".LRC" or ".Lrc".
bool IEqualAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X = char(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z') Y = char(Y - 'A' + 'a');
    if (X != Y) return false;
  }
  return true;
}

// Folder (with its "/", or empty) and file name of a path.
void SplitPath(std::string_view Path, std::string& Folder, std::string& File) {
  // "a/b/song.mp3" gives "a/b/" and "song.mp3"; without a slash the whole path is the file; a path
  // ending in "/" gives an empty File, which callers treat as no name.
  const std::size_t Slash = Path.rfind('/');
  Folder = Slash == std::string_view::npos ? std::string() : std::string(Path.substr(0, Slash + 1));
  File = std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

// A leading stamp of Line at P: "[mm:ss]" or "[mm:ss." one to three digits "]".
// Its length, 0 for none; Centis its time.
std::size_t LeadingStamp(std::string_view Line, std::size_t P, int32_t& Centis) {
  // StampAt's reading is taken whenever it finds a stamp; the code below only adds "[mm:ss." with
  // one to three fraction digits.
  const TStampTime T = StampAt(Line, P);
  if (T.Length) {
    Centis = T.Centis;
    return T.Length;
  }
  // Nine bytes is the shortest such stamp, "[mm:ss.x]"; callers keep P below Line.size(), so the
  // subtraction cannot wrap.
  if (Line.size() - P < 9 || Line[P] != '[' || Line[P + 3] != ':' || Line[P + 6] != '.') return 0;
  auto Digit = [&](std::size_t I) { return Line[I] >= '0' && Line[I] <= '9' ? Line[I] - '0' : -1; };
  for (std::size_t I : {P + 1, P + 2, P + 4, P + 5})
    if (Digit(I) < 0) return 0;
  std::size_t E = P + 7;
  int Frac = 0, Count = 0;
  while (E < Line.size() && Count < 3 && Digit(E) >= 0) {
    Frac = Frac * 10 + Digit(E);
    ++E, ++Count;
  }
  if (Count == 0 || E >= Line.size() || Line[E] != ']') return 0;
  // Fractions become hundredths: "5" gives 50, "345" gives 34 (the thousandth is cut, not
  // rounded).
  if (Count == 1) Frac *= 10;
  if (Count == 3) Frac /= 10;
  // "[01:02.5]" gives (1*60+2)*100+50 = 6250 centiseconds and a length of 9.
  Centis = ((Digit(P + 1) * 10 + Digit(P + 2)) * 60 + Digit(P + 4) * 10 + Digit(P + 5)) * 100 + Frac;
  return E + 1 - P;
}

// A tag's value on one line: line ends and "]" (which would end it) made blanks.
std::string TagValue(std::string_view V) {
  // A "]" would close the "[ti:" tag early and a line end would split it, so both become blanks.
  std::string R(V);
  for (char& C : R)
    if (C == '\r' || C == '\n' || C == ']') C = ' ';
  return R;
}

// Text views a string of the sidecar's Lines, so entries live only while RenderLrcSidecar runs.
struct TEntry {
  int32_t Centis;
  std::string_view Text;
};

// Opens Name for reading without following a symbolic link or waiting for a
// FIFO's writer; -1 with Why unless it is a regular file. St receives its status.
int OpenRegular(const std::string& Name, struct stat& St, std::string& Why) {
  // O_NONBLOCK keeps a FIFO from blocking the open, and O_NOFOLLOW makes a symbolic link fail with
  // ELOOP; the fstat below checks the file actually opened, not the name.
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) {
    Why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return -1;
  }
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    Why = "it is not a regular file";
    ::close(Fd);
    return -1;
  }
  return Fd;
}

bool ReadAll(int Fd, const struct stat& St, std::string& Text, std::string& Why) {
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  if (St.st_size > kLrcSidecarMaxBytes) {
    Why = "it is larger than " + std::to_string(kLrcSidecarMaxBytes >> 20) + " MiB";
    return false;
  }
  // A file at exactly the limit that has grown since fstat reads one byte past kLrcSidecarMaxBytes
  // and is refused by the check below.
  Text.assign(std::size_t(St.st_size) + 1, '\0');  // one more: a file that grew shows it
  const int64_t Got = FileReadAt(Fd, Text.data(), Text.size(), 0);
  if (Got < 0 || Got > kLrcSidecarMaxBytes) {
    Why = Got < 0 ? std::strerror(errno) : "it is larger than " + std::to_string(kLrcSidecarMaxBytes >> 20) + " MiB";
    return false;
  }
  Text.resize(std::size_t(Got));
  // The UTF-8 byte-order mark is dropped so that the first line's tag or stamp starts at byte 0,
  // and so that Judge compares texts without it.
  if (Text.starts_with("\xEF\xBB\xBF")) Text.erase(0, 3);
  return true;
}

// The hidden name of a new sidecar beside File: "." File "." 8 hex digits ".tmp".
std::string TempName(const std::string& File, unsigned Random) {
  char Suffix[16];
  std::snprintf(Suffix, sizeof Suffix, ".%08x", Random);
  // The file name is cut to 200 bytes, so the result is at most 1+200+9+4 = 214 bytes, within the
  // usual 255-byte name limit.
  return "." + File.substr(0, 200) + Suffix + ".tmp";
}

bool IsTempOf(std::string_view Name, const std::string& File) {
  const std::string Head = "." + File.substr(0, 200) + ".";
  // For "song.lrc" this accepts ".song.lrc.0a1b2c3d.tmp": the head, eight lowercase hex digits and
  // ".tmp", which is 12 bytes after the head.
  if (Name.size() != Head.size() + 12 || !Name.starts_with(Head) || !Name.ends_with(".tmp")) return false;
  return std::all_of(Name.begin() + Head.size(), Name.end() - 4,
                     [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); });
}

// A new hidden file beside File, locked while it is written (so that no other
// program takes it for the remains of a killed write).
int CreateTemp(const std::string& Folder, const std::string& File, unsigned Mode, std::string& Temp) {
  std::random_device Rd;
  // Up to 16 random names are tried; only EEXIST leads to another try, and any other error returns
  // -1 at once with errno kept.
  for (int Try = 0; Try < 16; ++Try) {
    Temp = Folder + TempName(File, unsigned(Rd()));
    const int Fd = FileCreateNew(Temp, Mode);  // O_EXCL: never through a link
    // The lock is held until the descriptor is closed; RemoveLrcSidecarLeftovers deletes only
    // files it can lock, so a write in progress keeps its file.
    if (Fd >= 0) ::flock(Fd, LOCK_EX | LOCK_NB);
    if (Fd >= 0 || errno != EEXIST) return Fd;
  }
  return -1;
}

}  // namespace

std::string LrcSidecarName(std::string_view TrackPath) {
  std::string Folder, File;
  SplitPath(TrackPath, Folder, File);
  if (File.empty()) return {};
  const std::size_t Dot = File.rfind('.');
  // Only the file part is searched, so dots in folder names do not count; a leading dot is not an
  // extension: ".hidden" becomes ".hidden.lrc", "a.b.mp3" becomes "a.b.lrc".
  if (Dot != std::string::npos && Dot > 0) File.resize(Dot);
  return Folder + File + ".lrc";
}

std::string FindLrcSidecar(std::string_view TrackPath) {
  const std::string Own = LrcSidecarName(TrackPath);
  if (Own.empty()) return {};
  struct stat St;
  // lstat, so anything at the exact name, a link or a folder too, is returned as found.
  if (::lstat(Own.c_str(), &St) == 0) return Own;
  std::string Folder, File;
  SplitPath(Own, Folder, File);
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return {};
  // File always ends in ".lrc" here; the base must match exactly and only the extension's case may
  // differ. Taking the smallest name makes the choice independent of readdir's order.
  const std::string_view Base = std::string_view(File).substr(0, File.size() - 4);
  std::string Best;
  while (const dirent* E = ::readdir(D)) {
    const std::string_view N = E->d_name;
    if (N.size() == File.size() && N.starts_with(Base) && IEqualAscii(N.substr(Base.size()), ".lrc") &&
        (Best.empty() || N < Best))
      Best = N;
  }
  ::closedir(D);
  return Best.empty() ? std::string() : Folder + Best;
}

void RemoveLrcSidecarLeftovers(std::string_view TrackPath) {
  std::string Folder, File;
  SplitPath(LrcSidecarName(TrackPath), Folder, File);
  if (File.empty()) return;
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return;
  std::vector<std::string> Names;
  while (const dirent* E = ::readdir(D)) {
    // Any case of the extension: the sidecar may be "song.LRC".
    const std::string_view N = E->d_name;
    const std::size_t Base = File.size() - 4;  // without ".lrc"
    // The first check keeps the substr calls in range; IsTempOf then gets the sidecar name as
    // spelled in the candidate, so the leftovers of "song.LRC" are found too.
    if (N.size() > File.size() + 1 && N[0] == '.' && N.substr(1, Base) == std::string_view(File).substr(0, Base) &&
        IEqualAscii(N.substr(1 + Base, 4), ".lrc") && IsTempOf(N, std::string(N.substr(1, File.size()))))
      Names.emplace_back(N);
  }
  ::closedir(D);
  // Names are removed only after closedir, so removing does not interfere with the directory scan.
  for (const auto& N : Names) {
    const std::string Path = Folder + N;
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0) continue;
    struct stat St;
    // Unlocked: its writer is gone.
    if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && ::flock(Fd, LOCK_EX | LOCK_NB) == 0) FileRemove(Path);
    ::close(Fd);
  }
}

// Lines with no stamp rely on Last, which starts at 0, so unstamped lines before any stamp are
// placed at the start.
std::string RenderLrcSidecar(const TLrcSidecar& S) {
  std::string Out;
  if (!S.Title.empty()) Out += "[ti:" + TagValue(S.Title) + "]\r\n";
  if (!S.Artist.empty()) Out += "[ar:" + TagValue(S.Artist) + "]\r\n";
  if (!S.Album.empty()) Out += "[al:" + TagValue(S.Album) + "]\r\n";
  if (S.LengthMs >= 0) {
    // Rounding to the nearest second: 61499 ms gives "[length: 1:01]", 61500 ms gives "[length:
    // 1:02]".
    const int64_t Sec = (S.LengthMs + 500) / 1000;
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "[length: %lld:%02lld]\r\n", static_cast<long long>(Sec / 60),
                  static_cast<long long>(Sec % 60));
    Out += Buf;
  }
  std::vector<TEntry> Entries;
  int32_t Last = 0;
  for (const std::string& L : S.Lines) {
    std::string_view Line(L);
    std::size_t P = 0, Len;
    int32_t Centis = 0;
    std::vector<int32_t> Times;
    // "[00:01][00:05.5]la" yields times 100 and 550, each with the text "la".
    while (P < Line.size() && (Len = LeadingStamp(Line, P, Centis)) > 0) {
      Times.push_back(Centis);
      P += Len;
    }
    std::string_view Text = Line.substr(P);
    while (!Text.empty() && (Text.back() == '\r' || Text.back() == '\n')) Text.remove_suffix(1);
    if (Times.empty()) Times.push_back(Last);
    for (int32_t T : Times) Entries.push_back({T, Text});
    // The last stamp carries on: after the line above, an unstamped line gets 550.
    Last = Times.back();
  }
  // Stable, so lines with the same time keep their input order.
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const TEntry& A, const TEntry& B) { return A.Centis < B.Centis; });
  for (const TEntry& E : Entries) {
    Out += StampText(E.Centis, TStampPrecision::Hundredths);
    Out += E.Text;
    Out += "\r\n";
  }
  return Out;
}

bool ReadLrcSidecarFile(const std::string& Name, std::string& Text, std::string& Why) {
  struct stat St;
  const int Fd = OpenRegular(Name, St, Why);
  if (Fd < 0) return false;
  const bool Ok = ReadAll(Fd, St, Text, Why);
  ::close(Fd);
  return Ok;
}

bool ReadLrcSidecar(std::string_view TrackPath, TLRCText& Out, std::string& Name, std::string& Why,
                    const TLRCParseOptions& Options) {
  // Out is reset first, so it is empty on every failure.
  Out = {};
  Name = FindLrcSidecar(TrackPath);
  if (Name.empty()) {
    Why = "there is no .lrc file";
    return false;
  }
  std::string Text;
  if (!ReadLrcSidecarFile(Name, Text, Why)) return false;
  Out = ParseLRC(Text, Options);
  return true;
}

namespace {

// The judgement both share; Exists, Old and Mode describe the file there now.
TLrcWriteResult Judge(std::string_view TrackPath, const std::string& Text, const std::vector<std::string>& Ours,
                      bool Force, std::string& Name, std::string& Why, bool& Exists, TFileIdentity& Old,
                      unsigned& Mode) {
  Why.clear();
  Exists = false;
  Mode = 0666;
  Name = FindLrcSidecar(TrackPath);
  // An existing file whose extension differs in case is replaced in place rather than joined by a
  // second sidecar.
  if (Name.empty()) Name = LrcSidecarName(TrackPath);
  if (Name.empty()) {
    Why = "the track has no file name";
    return TLrcWriteResult::Failed;
  }
  struct stat St;
  if (::lstat(Name.c_str(), &St) != 0) {
    // A missing file can be written: Exists stays false and Mode stays 0666.
    if (errno == ENOENT) return TLrcWriteResult::Written;
    Why = std::strerror(errno);
    return TLrcWriteResult::Failed;
  }
  Exists = true;
  std::string Current;
  // Unlike the lstat above, a symbolic link or a non-regular file fails here, and Force does not
  // change that.
  const int Fd = OpenRegular(Name, St, Why);
  if (Fd < 0) return TLrcWriteResult::Failed;
  const bool Read = ReadAll(Fd, St, Current, Why);
  // The identity comes from the descriptor that was read, so WriteLrcSidecar can tell whether the
  // file was replaced between judging and renaming.
  FileIdentityOf(Fd, Old);
  ::close(Fd);
  if (!Read) return TLrcWriteResult::Failed;
  // Unchanged is checked before Force, so identical text is never rewritten.
  if (Current == Text) return TLrcWriteResult::Unchanged;
  if (!Force && std::find(Ours.begin(), Ours.end(), Current) == Ours.end()) {
    Why = "it holds lyrics this program did not write";
    return TLrcWriteResult::Foreign;
  }
  // The full permission bits, set-id and sticky included, are kept for the replacement.
  Mode = St.st_mode & 07777;
  return TLrcWriteResult::Written;
}

}  // namespace

TLrcWriteResult JudgeLrcSidecar(std::string_view TrackPath, const std::string& Text,
                                const std::vector<std::string>& Ours, bool Force, std::string& Name, std::string& Why) {
  bool Exists;
  TFileIdentity Old;
  unsigned Mode;
  return Judge(TrackPath, Text, Ours, Force, Name, Why, Exists, Old, Mode);
}

TLrcWriteResult WriteLrcSidecar(std::string_view TrackPath, const std::string& Text,
                                const std::vector<std::string>& Ours, bool Force, std::string& Name, std::string& Why) {
  bool Exists;
  TFileIdentity Old;
  unsigned Mode;
  const TLrcWriteResult J = Judge(TrackPath, Text, Ours, Force, Name, Why, Exists, Old, Mode);
  if (J != TLrcWriteResult::Written) return J;
  std::string Folder, File;
  SplitPath(Name, Folder, File);
  RemoveLrcSidecarLeftovers(TrackPath);

  // SIGINT, SIGTERM and SIGHUP wait for the end of the write.
  TSignalDeferral Defer;
  std::string Temp;
  const int Fd = CreateTemp(Folder, File, Mode, Temp);
  if (Fd < 0) {
    Why = std::strerror(errno);
    return TLrcWriteResult::Failed;
  }
  // The old file's mode is applied explicitly only when one existed; the sync comes before the
  // rename so that the new name never shows an unsynced file.
  bool Ok = FileWriteAt(Fd, Text.data(), Text.size(), 0) && (!Exists || ::fchmod(Fd, Mode) == 0) && FileSync(Fd);
  if (!Ok) Why = std::strerror(errno);
  FileClose(Fd);
  if (Ok) {
    // The file must still be the one judged above (or still be missing).
    TFileIdentity Now;
    struct stat St;
    const bool There = ::lstat(Name.c_str(), &St) == 0;
    // The write is refused if a file appeared where none was, if the file vanished, or if its
    // identity no longer matches the one judged.
    if (There != Exists || (There && (!FileIdentity(Name, Now) || !(Now == Old)))) {
      Why = "it was changed meanwhile";
      Ok = false;
    } else if (!FileRename(Temp, Name)) {
      Why = std::strerror(errno);
      Ok = false;
    }
  }
  if (!Ok) {
    FileRemove(Temp);
    return TLrcWriteResult::Failed;
  }
  // Syncing the folder makes the rename itself durable.
  FolderSync(Folder.empty() ? "." : Folder);
  return TLrcWriteResult::Written;
}
