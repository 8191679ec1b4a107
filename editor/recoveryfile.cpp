/*
 * Turns an editor's unsaved page record into JSON text and back, and keeps one such file per track
 * in a private folder. FormatRecovery and ParseRecovery only work on text; WriteRecovery checks
 * the folder, writes a temporary file, syncs it, renames it over the track's file and syncs the
 * folder. ReadRecovery and NewestRecovery check the folder's owner and mode, read files through
 * ReadOwnFile and parse them. They accept a record only when its track hashes back to that file's
 * name. A file's name is the 64-bit FNV-1a hash of the track's bytes in 16 hex digits plus
 * ".recovery".
 */
#include "editor/recoveryfile.h"

#include "platform/xdgdirs.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using json = nlohmann::json;

// Written under "versemark-recovery"; a file with any other number is refused on reading.
constexpr int kVersion = 1;
// Caps how many ".recovery" entries NewestRecovery reads.
constexpr int kNewestScanCap = 100;
const char* const kSuffix = ".recovery";

// The order must match Field's array: both loops index 0..5 into each.
const char* const kFieldKeys[] = {"title", "artist", "album", "year", "comment", "author"};

// The tag fields in the order of kFieldKeys.
template <class TRec>
auto* Field(TRec& R, int I) {
  // decltype gives a pointer to a const string for a const record and to a plain string otherwise,
  // so one template serves both writing and reading.
  decltype(&R.Title) Fields[] = {&R.Title, &R.Artist, &R.Album, &R.Year, &R.Comment, &R.LyricsAuthor};
  return Fields[I];
}

// Track names are bytes that need not be UTF-8, and the JSON dump would throw on them; as hex each
// byte becomes two lowercase digits, high nibble first, for example 0xC3 -> "c3".
std::string Hex(std::string_view Bytes) {
  static const char* const Digits = "0123456789abcdef";
  std::string Out;
  Out.reserve(Bytes.size() * 2);
  for (unsigned char C : Bytes) {
    Out.push_back(Digits[C >> 4]);
    Out.push_back(Digits[C & 15]);
  }
  return Out;
}

// Only even lengths and lowercase digits pass: "a0" gives byte 160, while "A0" or "a" give
// nothing. Empty text gives an empty name, which GoodTrack then refuses.
std::optional<std::string> Unhex(std::string_view Text) {
  if (Text.size() % 2) return std::nullopt;
  auto Digit = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
  };
  std::string Out;
  for (std::size_t I = 0; I < Text.size(); I += 2) {
    const int Hi = Digit(Text[I]), Lo = Digit(Text[I + 1]);
    if (Hi < 0 || Lo < 0) return std::nullopt;
    Out.push_back(static_cast<char>(Hi * 16 + Lo));
  }
  return Out;
}

// A track name that can name a file: absolute, no zero byte, not too long.
bool GoodTrack(std::string_view Track) {
  // For example "/music/a.mp3" passes, while "a.mp3" fails for not starting with '/'.
  return !Track.empty() && Track.front() == '/' && Track.size() <= 4096 && Track.find('\0') == std::string_view::npos;
}

bool GoodList(const std::vector<std::string>& Lines) {
  if (Lines.size() > kRecoveryLinesCap) return false;
  for (const std::string& L : Lines)
    if (L.size() > kRecoveryLineCap) return false;
  return true;
}

// A missing key, a value that is not an array, too many lines, or any line that is not a string or
// is too long gives nothing, and the caller then refuses the whole record.
std::optional<std::vector<std::string>> ListOf(const json& J, const char* Key) {
  const auto It = J.find(Key);
  if (It == J.end() || !It->is_array() || It->size() > kRecoveryLinesCap) return std::nullopt;
  std::vector<std::string> Lines;
  Lines.reserve(It->size());
  for (const json& Line : *It) {
    if (!Line.is_string() || Line.get_ref<const std::string&>().size() > kRecoveryLineCap) return std::nullopt;
    Lines.push_back(Line.get<std::string>());
  }
  return Lines;
}

// 64-bit FNV-1a: a short, stable name for a track's file.
uint64_t NameHash(std::string_view Bytes) {
  // These are the standard FNV offset basis and prime. ReadRecovery's track check keeps a
  // colliding track from getting another track's record.
  uint64_t H = 14695981039346656037ull;
  for (unsigned char C : Bytes) {
    H ^= C;
    H *= 1099511628211ull;
  }
  return H;
}

// Makes Dir and its missing parents with mode 0700.
bool MakeFolders(const std::string& Dir) {
  struct stat St {};
  // An existing path succeeds only as a directory; otherwise the parents are made first, and the
  // recursion stops at the root (Slash 0).
  if (::stat(Dir.c_str(), &St) == 0) return S_ISDIR(St.st_mode);
  const std::size_t Slash = Dir.find_last_of('/');
  if (Slash != std::string::npos && Slash > 0 && !MakeFolders(Dir.substr(0, Slash))) return false;
  // EEXIST is accepted because another process may have made the folder between the stat and the
  // mkdir.
  return ::mkdir(Dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// A folder of the user's own that nobody else may write.
bool OwnFolder(const std::string& Dir) {
  struct stat St {};
  // lstat makes a symlink fail the directory test; the folder must also belong to the effective
  // user and be closed to writes by group and others.
  return ::lstat(Dir.c_str(), &St) == 0 && S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() &&
         (St.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool WriteAll(int Fd, const std::string& Text) {
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    // An interrupted write is retried; a write of nothing or an error ends with false.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

// The text of a recovery file: the user's own regular file, not a link, of
// at most kRecoveryFileCap bytes.
std::optional<std::string> ReadOwnFile(const std::string& Name) {
  int Fd;
  do {
    // O_NOFOLLOW refuses a link as the last part of the name, and O_NONBLOCK keeps a FIFO from
    // blocking the open; the file's type and owner are checked after the open.
    Fd = ::open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) return std::nullopt;
  struct stat St {};
  std::optional<std::string> Text;
  if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == ::geteuid() && St.st_size >= 0 &&
      static_cast<uint64_t>(St.st_size) <= kRecoveryFileCap) {
    // Reading stops at end of file or on error. With room for one byte more, a file that grew
    // since the fstat yields more bytes than its size.
    std::string Buf(static_cast<std::size_t>(St.st_size) + 1, '\0');  // one more: a file that grew is refused
    std::size_t Got = 0;
    while (Got < Buf.size()) {
      const ssize_t N = ::read(Fd, Buf.data() + Got, Buf.size() - Got);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) break;
      Got += static_cast<std::size_t>(N);
    }
    // Only an exact match is kept, so a file that grew, shrank or failed mid-read gives nothing.
    if (Got == static_cast<std::size_t>(St.st_size)) {
      Buf.resize(Got);
      Text = std::move(Buf);
    }
  }
  ::close(Fd);
  return Text;
}

}  // namespace

bool FormatRecovery(const TRecovery& R, std::string& Text) {
  // The record is checked before any JSON is built, so a genre of 300 or a relative track name
  // fails at once.
  if (!GoodTrack(R.Track) || R.Genre < 0 || R.Genre > 255 || R.KilledAt < 0) return false;
  if (!GoodList(R.Lyrics) || !GoodList(R.Info) || !GoodList(R.Images)) return false;
  json J;
  J["versemark-recovery"] = kVersion;
  J["track"] = Hex(R.Track);
  J["killed"] = R.KilledAt;
  // Each of the six tag fields must fit kRecoveryFieldCap.
  for (int I = 0; I < 6; ++I) {
    const std::string& V = *Field(R, I);
    if (V.size() > kRecoveryFieldCap) return false;
    J[kFieldKeys[I]] = V;
  }
  J["genre"] = R.Genre;
  J["lyrics"] = R.Lyrics;
  J["info"] = R.Info;
  J["images"] = R.Images;
  try {
    // Indented one space, with a final newline; nlohmann's dump throws on strings that are not
    // valid UTF-8.
    Text = J.dump(1) + "\n";  // text that is not UTF-8 throws
  } catch (const json::exception&) {
    return false;
  }
  // The whole text must also fit the cap that ParseRecovery reads under, or it could never be read
  // back.
  return Text.size() <= kRecoveryFileCap;
}

std::optional<TRecovery> ParseRecovery(std::string_view Text) {
  if (Text.size() > kRecoveryFileCap) return std::nullopt;
  // One object of plain values and lists of strings: anything nested deeper
  // is refused, and not even kept while parsing.
  bool TooDeep = false;
  json J;
  try {
    // Depth 0 is the object, 1 its values, 2 list items. A deeper value is dropped by returning
    // false, and the flag then refuses the record; exceptions are on and comments are not allowed.
    J = json::parse(
        Text.begin(), Text.end(),
        [&TooDeep](int Depth, json::parse_event_t, json&) {
          if (Depth > 2) TooDeep = true;
          return Depth <= 2;
        },
        true, false);
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (TooDeep || !J.is_object()) return std::nullopt;
  const auto Version = J.find("versemark-recovery");
  // The version must be an integer equal to kVersion.
  if (Version == J.end() || !Version->is_number_integer() || Version->get<int64_t>() != kVersion) return std::nullopt;

  TRecovery R;
  const auto Track = J.find("track");
  if (Track == J.end() || !Track->is_string()) return std::nullopt;
  // The name is stored as hex, so it must decode and then pass GoodTrack like a written one.
  const auto Name = Unhex(Track->get_ref<const std::string&>());
  if (!Name || !GoodTrack(*Name)) return std::nullopt;
  R.Track = *Name;

  const auto Killed = J.find("killed");
  // Negative times are refused, as FormatRecovery refuses to write them.
  if (Killed == J.end() || !Killed->is_number_integer() || Killed->get<int64_t>() < 0) return std::nullopt;
  R.KilledAt = Killed->get<int64_t>();

  // All six fields are required strings within the field cap.
  for (int I = 0; I < 6; ++I) {
    const auto It = J.find(kFieldKeys[I]);
    if (It == J.end() || !It->is_string() || It->get_ref<const std::string&>().size() > kRecoveryFieldCap)
      return std::nullopt;
    *Field(R, I) = It->get<std::string>();
  }
  const auto Genre = J.find("genre");
  // The genre must be an integer in 0..255.
  if (Genre == J.end() || !Genre->is_number_integer() || Genre->get<int64_t>() < 0 || Genre->get<int64_t>() > 255)
    return std::nullopt;
  R.Genre = static_cast<int>(Genre->get<int64_t>());

  // All three lists are required, even when empty.
  auto Lyrics = ListOf(J, "lyrics"), Info = ListOf(J, "info"), Images = ListOf(J, "images");
  if (!Lyrics || !Info || !Images) return std::nullopt;
  R.Lyrics = std::move(*Lyrics);
  R.Info = std::move(*Info);
  R.Images = std::move(*Images);
  return R;
}

std::string RecoveryFolder() {
  const std::string Base = XdgFolder("XDG_STATE_HOME", ".local/state");
  // An empty result means no place is known; every function here then writes, reads or removes
  // nothing.
  return Base.empty() ? Base : Base + "/versemark/recovery";
}

std::string RecoveryFileName(const std::string& Folder, std::string_view Track) {
  char Name[32];
  // 16 hex digits, zero-padded: a hash of 0x1 gives "0000000000000001.recovery".
  std::snprintf(Name, sizeof Name, "%016llx", static_cast<unsigned long long>(NameHash(Track)));
  return Folder + "/" + Name + kSuffix;
}

bool WriteRecovery(const std::string& Folder, const TRecovery& R) {
  std::string Text;
  // The record is formatted first, so no folder is made for one that cannot be written; the
  // ownership check runs on the folder as it then stands.
  if (Folder.empty() || !FormatRecovery(R, Text) || !MakeFolders(Folder) || !OwnFolder(Folder)) return false;
  const std::string Final = RecoveryFileName(Folder, R.Track);
  std::string Temp = Final + ".XXXXXX";
  // The temporary file sits in the same folder, so the rename stays on one file system and
  // replaces the old file in one step.
  const int Fd = ::mkostemp(Temp.data(), O_CLOEXEC);  // mode 0600
  if (Fd < 0) return false;
  // The data is synced before the rename, so the final name never points at a file with half its
  // contents.
  const bool Written = ::fchmod(Fd, 0600) == 0 && WriteAll(Fd, Text) && ::fsync(Fd) == 0;
  const bool Closed = ::close(Fd) == 0;
  // On any failure the temporary file is removed and the old file for the track stays as it was.
  if (!Written || !Closed || ::rename(Temp.c_str(), Final.c_str()) != 0) {
    ::unlink(Temp.c_str());
    return false;
  }
  // Syncing the folder keeps the rename on disk; a failure here is ignored, since the file is
  // already in place.
  const int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir >= 0) {
    ::fsync(Dir);
    ::close(Dir);
  }
  return true;
}

std::optional<TRecovery> ReadRecovery(const std::string& Folder, std::string_view Track) {
  if (Folder.empty() || !OwnFolder(Folder)) return std::nullopt;
  const auto Text = ReadOwnFile(RecoveryFileName(Folder, Track));
  if (!Text) return std::nullopt;
  auto R = ParseRecovery(*Text);
  // A file whose record names another track (a hash collision, or a file copied under a new name)
  // is not returned.
  if (!R || R->Track != Track) return std::nullopt;
  return R;
}

std::optional<TRecovery> NewestRecovery(const std::string& Folder) {
  if (Folder.empty() || !OwnFolder(Folder)) return std::nullopt;
  DIR* D = ::opendir(Folder.c_str());
  if (!D) return std::nullopt;
  std::optional<TRecovery> Newest;
  int Seen = 0;
  // readdir's order is not fixed, so with over 100 files the newest one may be among those not
  // read.
  while (const dirent* E = ::readdir(D)) {
    const std::string Name = E->d_name;
    const std::size_t Suffix = std::strlen(kSuffix);
    // Only names longer than the suffix and ending in it count toward the cap.
    if (Name.size() <= Suffix || Name.compare(Name.size() - Suffix, Suffix, kSuffix) != 0) continue;
    if (++Seen > kNewestScanCap) break;
    const auto Text = ReadOwnFile(Folder + "/" + Name);
    if (!Text) continue;
    // Unreadable or invalid files are skipped and left in place; with equal times, the one read
    // first stays.
    auto R = ParseRecovery(*Text);
    // Only a file under its own track's name counts.
    if (R && RecoveryFileName(Folder, R->Track) == Folder + "/" + Name && (!Newest || R->KilledAt > Newest->KilledAt))
      Newest = std::move(R);
  }
  ::closedir(D);
  return Newest;
}

void RemoveRecovery(const std::string& Folder, std::string_view Track) {
  // Without a folder nothing is removed; a failing unlink, such as for a missing file, is ignored.
  if (Folder.empty()) return;
  ::unlink(RecoveryFileName(Folder, Track).c_str());
}
