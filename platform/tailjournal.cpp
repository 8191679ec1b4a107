/*
 * Writes, removes and replays the redo journals that guard a save replacing a file's tail.
 * EncodeJournal and DecodeJournal turn a TTailJournal into a little-endian byte layout with a
 * header checksum and a payload checksum, and back again. JournalWrite places those bytes beside
 * the track or in the fallback folder, and keeps the new file open and locked in a TJournalHandle
 * until JournalRemove or JournalRelease. JournalReplay, run by a later open, takes the same lock,
 * decodes the journal, checks that it still fits the file and writes the bytes it holds. Reports
 * go through one process-wide reporter, which SetJournalReporter replaces.
 */
#include "platform/tailjournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#include "platform/filelock.h"
#include "platform/posixfile.h"
#include "platform/xdgdirs.h"

namespace {

// Magic of a journal without a front range; kFrontMagic marks the longer header that adds FrontAt
// and the front size, so decoding knows which layout follows.
constexpr char kMagic[8] = {'V', 'M', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr char kFrontMagic[8] = {'V', 'M', 'J', 'O', 'U', 'R', 'N', '2'};  // with a front range
constexpr std::string_view kSuffix = "-vmjournal";

// Put32 and Put64 append V least significant byte first, and Get32 and Get64 read it back the same
// way, so the format does not depend on the host's byte order. Get expects At plus the width to
// lie inside S; DecodeJournal checks the size before reading.
void Put32(std::string& S, uint32_t V) {
  for (int I = 0; I < 4; ++I) S += static_cast<char>((V >> (8 * I)) & 0xFF);
}
void Put64(std::string& S, uint64_t V) {
  for (int I = 0; I < 8; ++I) S += static_cast<char>((V >> (8 * I)) & 0xFF);
}
uint32_t Get32(std::string_view S, std::size_t At) {
  uint32_t V = 0;
  for (int I = 3; I >= 0; --I) V = (V << 8) | static_cast<unsigned char>(S[At + I]);
  return V;
}
uint64_t Get64(std::string_view S, std::size_t At) {
  uint64_t V = 0;
  for (int I = 7; I >= 0; --I) V = (V << 8) | static_cast<unsigned char>(S[At + I]);
  return V;
}

// Stores the reason when one is asked for and returns false, so a check can fail in one statement.
bool Fail(std::string* Why, const char* Text) {
  if (Why) *Why = Text;
  return false;
}

// The folder part of Path: "." for a bare name and "/" for a name in the root; "/music/a.mp3"
// gives "/music".
std::string FolderOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Makes Folder and its missing parents, private to the user. Created folders
// are synced into their parents when Sync is set.
bool MakeFolders(const std::string& Folder, bool Sync) {
  // An existing entry ends the walk: true for a folder, false with errno ENOTDIR for anything
  // else. Otherwise the parents are made first, from the top down; recursion stops at "/" or ".",
  // whose FolderOf is the path itself. EEXIST counts as success, since another process may make
  // the folder meanwhile. The parent is synced so that the new entry survives a crash.
  struct stat St;
  if (::stat(Folder.c_str(), &St) == 0) return S_ISDIR(St.st_mode) || (errno = ENOTDIR, false);
  const std::string Parent = FolderOf(Folder);
  if (Parent != Folder && !MakeFolders(Parent, Sync)) return false;
  if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return !Sync || FolderSync(Parent);
}

// The installed reporter, a function-local static so it exists at its first use; empty until
// SetJournalReporter sets one.
std::function<void(const std::string&)>& Reporter() {
  static std::function<void(const std::string&)> R;
  return R;
}

}  // namespace

// Standard zlib CRC-32 of Bytes; the inner call yields the initial value.
uint32_t JournalCrc(std::string_view Bytes) {
  return static_cast<uint32_t>(
      ::crc32_z(::crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(Bytes.data()), Bytes.size()));
}

// All numbers are little-endian: magic, Device, Inode, Start, OldSize and area size; with a front,
// FrontAt and front size; then GuardSize, GuardCrc, path size, the CRC over path, front and area,
// and last a CRC over every header byte before it. That gives 68 header bytes, or 84 with a front,
// matching kJournalHeaderSize and kJournalFrontHeaderSize. An empty Front selects the short form,
// which is what DecodeJournal expects, since it rejects a zero front size under kFrontMagic.
std::string EncodeJournal(const TTailJournal& J) {
  const bool HasFront = !J.Front.empty();
  std::string S(HasFront ? kFrontMagic : kMagic, sizeof kMagic);
  Put64(S, J.Device);
  Put64(S, J.Inode);
  Put64(S, static_cast<uint64_t>(J.Start));
  Put64(S, static_cast<uint64_t>(J.OldSize));
  Put64(S, J.Area.size());
  if (HasFront) {
    Put64(S, static_cast<uint64_t>(J.FrontAt));
    Put64(S, J.Front.size());
  }
  Put32(S, J.GuardSize);
  Put32(S, J.GuardCrc);
  Put32(S, static_cast<uint32_t>(J.Track.size()));
  Put32(S, JournalCrc(J.Track + J.Front + J.Area));
  // Taken over S as built so far, so it covers every header byte except its own four.
  Put32(S, JournalCrc(S));
  S.reserve(S.size() + J.Track.size() + J.Front.size() + J.Area.size());
  S += J.Track;
  S += J.Front;
  S += J.Area;
  return S;
}

// Every field is checked before any is used, and J is assigned only at the end, so a failed decode
// leaves J as it was. The first size test uses the shorter header; the second uses the one the
// magic chose.
bool DecodeJournal(std::string_view B, TTailJournal& J, std::string* Why) {
  if (B.size() < kJournalHeaderSize) return Fail(Why, "shorter than its header");
  const bool HasFront = std::memcmp(B.data(), kFrontMagic, sizeof kFrontMagic) == 0;
  if (!HasFront && std::memcmp(B.data(), kMagic, sizeof kMagic) != 0) return Fail(Why, "not a journal");
  const std::size_t HeaderSize = HasFront ? kJournalFrontHeaderSize : kJournalHeaderSize;
  if (B.size() < HeaderSize) return Fail(Why, "shorter than its header");
  if (JournalCrc(B.substr(0, HeaderSize - 4)) != Get32(B, HeaderSize - 4))
    return Fail(Why, "header checksum does not match");
  TTailJournal R;
  R.Device = Get64(B, 8);
  R.Inode = Get64(B, 16);
  const uint64_t Start = Get64(B, 24), OldSize = Get64(B, 32), AreaSize = Get64(B, 40);
  // Rest is where GuardSize starts: offset 48 after the five 64-bit fields, or 64 when FrontAt and
  // the front size come in between.
  const std::size_t Rest = HasFront ? 64 : 48;  // the fields after the front range's
  const uint64_t FrontAt = HasFront ? Get64(B, 48) : 0, FrontSize = HasFront ? Get64(B, 56) : 0;
  R.GuardSize = Get32(B, Rest);
  R.GuardCrc = Get32(B, Rest + 4);
  const uint32_t PathSize = Get32(B, Rest + 8);
  const uint32_t PayloadCrc = Get32(B, Rest + 12);
  if (PathSize == 0 || PathSize > kJournalMaxPath) return Fail(Why, "path size out of range");
  if (AreaSize == 0 || AreaSize > static_cast<uint64_t>(kJournalMaxArea)) return Fail(Why, "area size out of range");
  if (HasFront && (FrontSize == 0 || FrontSize > static_cast<uint64_t>(kJournalMaxFront)))
    return Fail(Why, "front size out of range");
  // With the path, front and area sizes capped above, this sum cannot overflow. The journal must
  // end exactly after the area, so a truncated or padded file is refused.
  if (B.size() != HeaderSize + PathSize + FrontSize + AreaSize) return Fail(Why, "size does not match its header");
  // Start plus the area size must fit in int64_t, because a replay truncates the file to that end.
  if (Start > static_cast<uint64_t>(INT64_MAX) - AreaSize || OldSize > static_cast<uint64_t>(INT64_MAX))
    return Fail(Why, "offsets out of range");
  // The save replaced at most kJournalMaxArea bytes from Start to the old end, and that end is not
  // before Start. With Start 900, OldSize 1000 passes and OldSize 800 does not.
  if (OldSize < Start || OldSize - Start > static_cast<uint64_t>(kJournalMaxArea))
    return Fail(Why, "replaced range out of range");
  // Start - GuardSize must not go negative, because a replay reads the guard from that offset.
  if (R.GuardSize > kJournalMaxGuard || R.GuardSize > Start) return Fail(Why, "guard out of range");
  // The front range lies before the guard, which lies before the area.
  if (HasFront && (FrontAt > Start || FrontSize > Start - FrontAt || FrontAt + FrontSize > Start - R.GuardSize))
    return Fail(Why, "front range out of range");
  const std::string_view Payload = B.substr(HeaderSize);
  if (JournalCrc(Payload) != PayloadCrc) return Fail(Why, "contents checksum does not match");
  R.Track.assign(Payload.substr(0, PathSize));
  // PathSize is at least 1, so Track[0] exists; a NUL inside would cut the path short in system
  // calls.
  if (R.Track[0] != '/' || R.Track.find('\0') != std::string::npos) return Fail(Why, "track path is not absolute");
  R.Front.assign(Payload.substr(PathSize, FrontSize));
  R.FrontAt = static_cast<int64_t>(FrontAt);
  R.Area.assign(Payload.substr(PathSize + FrontSize));
  R.Start = static_cast<int64_t>(Start);
  R.OldSize = static_cast<int64_t>(OldSize);
  J = std::move(R);
  return true;
}

// "/music/a.mp3" gives "/music/.a.mp3-vmjournal". The result is empty when Track ends in "/", when
// the dot, the name and the ten-byte suffix together would exceed NAME_MAX (names longer than
// NAME_MAX minus 11), or when the whole path would reach PATH_MAX.
std::string JournalBesidePath(const std::string& Track) {
  const std::size_t Slash = Track.rfind('/');
  const std::size_t NameAt = Slash == std::string::npos ? 0 : Slash + 1;
  const std::size_t NameSize = Track.size() - NameAt;
  if (NameSize == 0 || 1 + NameSize + kSuffix.size() > NAME_MAX || Track.size() + 1 + kSuffix.size() >= PATH_MAX)
    return {};
  std::string J = Track.substr(0, NameAt);
  J += '.';
  J.append(Track, NameAt);
  J += kSuffix;
  return J;
}

// Empty when XdgFolder returns no base; JournalFallbackPath passes that on.
std::string JournalFallbackFolder() {
  const std::string Base = XdgFolder("XDG_STATE_HOME", ".local/state");
  return Base.empty() ? Base : Base + "/versemark/journals";
}

std::string JournalFallbackPath(const std::string& AbsTrack) {
  const std::string Folder = JournalFallbackFolder();
  if (Folder.empty()) return {};
  // A 64-bit FNV-1a over the whole path, printed as 16 hex digits, gives each track a fixed name
  // in the shared folder, whatever the length of the track's own name.
  uint64_t H = 1469598103934665603ull;  // FNV-1a
  for (const char C : AbsTrack) {
    H ^= static_cast<unsigned char>(C);
    H *= 1099511628211ull;
  }
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llx", static_cast<unsigned long long>(H));
  return Folder + "/" + Hex + std::string(kSuffix);
}

namespace {

// Whether others can put files into Folder or remove ours there: a folder the
// user does not own, or one that others may write (the sticky bit included).
// Such a folder gets no journal, or whoever can write it could block the saves.
bool FolderShared(const std::string& Folder, std::string& Why) {
  struct stat St {};
  if (::stat(Folder.c_str(), &St) != 0) return false;  // the create says why
  if (St.st_uid != ::geteuid()) {
    Why = "the folder '" + Folder + "' belongs to another user";
    return true;
  }
  // Group or world write bits, or the sticky bit, each make the folder count as shared; only the
  // owner's bits are free.
  if (St.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) {
    Why = "others can write the folder '" + Folder + "'";
    return true;
  }
  return false;
}

// What the name of a journal holds when it exists; empty when that is a
// journal of this user (a save's that could not be completed yet).
std::string TakenBy(const std::string& Name) {
  // O_NOFOLLOW stops a link from leading the check elsewhere, and O_NONBLOCK stops a FIFO from
  // hanging the open. When the open fails, lstat tells a link apart from other errors.
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat St {};
  if (Fd < 0) {
    if (::lstat(Name.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) return "a symbolic link";
    return std::strerror(errno);
  }
  std::string Why;
  char Magic[8] = {};
  // An empty file of this user counts as a journal, as does one starting with either magic, so the
  // caller treats it as the remains of an unfinished save rather than as a foreign file.
  if (::fstat(Fd, &St) != 0)
    Why = std::strerror(errno);
  else if (!S_ISREG(St.st_mode))
    Why = S_ISDIR(St.st_mode) ? "a folder" : S_ISFIFO(St.st_mode) ? "a FIFO" : "not a regular file";
  else if (St.st_uid != ::geteuid())
    Why = "a file of another user";
  else if (St.st_size > 0 &&
           (FileReadAt(Fd, Magic, sizeof Magic, 0) != sizeof Magic ||
            (std::memcmp(Magic, kMagic, sizeof Magic) != 0 && std::memcmp(Magic, kFrontMagic, sizeof Magic) != 0)))
    Why = "a file that is no journal";
  FileClose(Fd);
  return Why;
}

}  // namespace

// Tries the beside name, then the fallback name. Err starts as ENOENT for the case where neither
// name gets tried. Reason keeps why the beside name was passed over, so a later failure can
// mention it.
bool JournalWrite(const TTailJournal& J, bool Sync, TJournalHandle& H, std::string* Why) {
  const std::string Bytes = EncodeJournal(J);
  const std::string Candidates[2] = {JournalBesidePath(J.Track), JournalFallbackPath(J.Track)};
  int Err = ENOENT;
  std::string Reason;
  auto Refuse = [&](const std::string& Text) {
    if (Why) *Why = Text;
    errno = Err;
    return false;
  };
  for (int I = 0; I < 2; ++I) {
    const std::string& Name = Candidates[I];
    if (Name.empty()) continue;
    // Beside a track in a folder others can write, the fallback takes it.
    if (I == 0 && FolderShared(FolderOf(Name), Reason)) continue;
    // The fallback folder is made on demand; a failure there ends the write, since no third place
    // exists.
    if (I == 1 && !MakeFolders(FolderOf(Name), Sync)) {
      Err = errno;
      return Refuse("cannot make the journal folder '" + FolderOf(Name) + "': " + std::strerror(Err) +
                    (Reason.empty() ? "" : " (" + Reason + ")"));
    }
    const int Fd = FileCreateNew(Name, I == 0 ? 0666 : 0600);
    if (Fd < 0) {
      Err = errno;
      // A folder that cannot take the journal sends it to the fallback.
      if (I == 0 && (Err == EACCES || Err == EPERM || Err == EROFS || Err == ENAMETOOLONG)) continue;
      // An existing name is never overwritten. A journal of this user there belongs to a save not
      // yet replayed, so the write is refused rather than losing it. At the fallback name anything
      // in the way also refuses.
      if (Err == EEXIST) {
        const std::string Taken = TakenBy(Name);
        // Something else holds the name: the fallback takes the journal.
        if (I == 0 && !Taken.empty()) {
          Reason = "'" + Name + "' is " + Taken;
          continue;
        }
        return Refuse("'" + Name + "' is in the way (" +
                      (Taken.empty() ? std::string("the journal of a save that could not be completed") : Taken) +
                      (Reason.empty() ? "" : "; " + Reason) + ")");
      }
      return Refuse("cannot create the journal '" + Name + "': " + std::strerror(Err) +
                    (Reason.empty() ? "" : " (" + Reason + ")"));
    }
    // Only a scan of the journals that found it this instant can hold it.
    bool Ok = FileLockExclusive(Fd, 1000) && FileWriteAt(Fd, Bytes.data(), Bytes.size(), 0) &&
              (!Sync || FileSync(Fd)) && (!Sync || FolderSync(FolderOf(Name)));
    // On any failure the half-written name is removed before its descriptor is closed, so nothing
    // of this write is left behind.
    if (!Ok) {
      Err = errno;
      FileRemove(Name);
      FileClose(Fd);
      return Refuse("cannot write the journal '" + Name + "': " + std::strerror(Err));
    }
    // On success the descriptor stays open, keeping the lock, until JournalRemove or
    // JournalRelease.
    H.Path = Name;
    H.Fd = Fd;
    return true;
  }
  return Refuse(Reason.empty() ? std::string("no folder can take the journal")
                               : Reason + ", and no folder of the user's can take the journal");
}

// When the name cannot be removed, the file is cut to zero bytes instead. DecodeJournal then finds
// it shorter than its header, so a later replay drops it as Invalid rather than writing old bytes.
// errno from the remove is saved because the calls after it may change errno.
bool JournalRemove(TJournalHandle& H, bool Sync) {
  bool Ok = FileRemove(H.Path);
  const int Err = errno;
  if (Ok) {
    Ok = !Sync || FolderSync(FolderOf(H.Path));
  } else if (FileTruncate(H.Fd, 0) && Sync) {
    FileSync(H.Fd);
  }
  // Either way the descriptor is closed and H.Fd is reset.
  JournalRelease(H);
  if (!Ok) errno = Err;
  return Ok;
}

// Closing the only descriptor gives up the journal's lock, so a later JournalReplay no longer
// finds it Busy; the file itself stays.
void JournalRelease(TJournalHandle& H) {
  FileClose(H.Fd);
  H.Fd = -1;
}

// The steps run in order: the journal is opened without following links, checked to be a regular
// file with an allowed owner, locked, size-checked, read and decoded, and only then compared with
// the track Fd. Drop removes Invalid and Foreign journals; Failed and Busy ones stay. With OldSize
// 1000, Start 900 and a 300-byte area, NewEnd is 1200: a file of 1000 to 1200 bytes is accepted,
// and one of 950 is Foreign.
TReplay JournalReplay(int Fd, const std::string& JournalPath, bool Sync, std::string& Why, int LockWaitMs) {
  // The journal: a regular file of a journal's size, never a link, held open
  // and locked until it is replayed or dropped.
  const int J = ::open(JournalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (J < 0 && errno != ELOOP) {
    Why = std::strerror(errno);
    return TReplay::Failed;
  }
  // Closes the journal on every return, the early ones included.
  struct TCloser {
    int Fd;
    ~TCloser() { FileClose(Fd); }
  } Closer{J};
  // Removes the journal's name and, with Sync, makes that removal durable, then returns R so a
  // check can end in one statement.
  auto Drop = [&](TReplay R, const std::string& Reason) {
    Why = Reason;
    FileRemove(JournalPath);
    if (Sync) FolderSync(FolderOf(JournalPath));
    return R;
  };
  // With O_NOFOLLOW, ELOOP means the name is a symbolic link; the link itself is removed, since it
  // is never a journal.
  if (J < 0) return Drop(TReplay::Invalid, "a symbolic link");
  // Type first: nothing but a regular file is locked or read.
  struct stat JSt {
  }, TSt{};
  if (::fstat(J, &JSt) != 0 || !S_ISREG(JSt.st_mode)) {
    Why = S_ISREG(JSt.st_mode) ? std::strerror(errno) : "not a regular file";
    return TReplay::Failed;  // not ours to remove
  }
  // Someone else's file is neither read nor removed: only the user's own
  // journal, or one by the file's owner, may be replayed. It stays for its
  // writer, whose next open completes it.
  if (JSt.st_uid != ::geteuid() && (Fd < 0 || ::fstat(Fd, &TSt) != 0 || JSt.st_uid != TSt.st_uid)) {
    Why = "written by another user, whose next open completes it";
    return TReplay::Failed;
  }
  // A save still running holds its journal's lock.
  if (!FileLockExclusive(J, LockWaitMs)) {
    Why = errno == EWOULDBLOCK ? "its save is still running" : std::strerror(errno);
    return TReplay::Busy;
  }
  // The cap is checked before the buffer is allocated, so a huge file cannot claim the memory; a
  // file this large could never decode anyway.
  if (JSt.st_size > static_cast<off_t>(kJournalMaxSize)) return Drop(TReplay::Invalid, "larger than any journal");
  std::string Bytes(static_cast<std::size_t>(JSt.st_size), '\0');
  // A short read keeps the journal as Failed, for a later try.
  if (FileReadAt(J, Bytes.data(), Bytes.size(), 0) != static_cast<int64_t>(Bytes.size())) {
    Why = std::strerror(errno);
    return TReplay::Failed;
  }
  TTailJournal Jn;
  std::string Reason;
  if (!DecodeJournal(Bytes, Jn, &Reason)) return Drop(TReplay::Invalid, Reason);

  if (::fstat(Fd, &TSt) != 0) {
    Why = std::strerror(errno);
    return TReplay::Failed;
  }
  // The device number may change between boots; the inode, the size and the
  // guard bytes tell the file.
  if (static_cast<uint64_t>(TSt.st_ino) != Jn.Inode) return Drop(TReplay::Foreign, "another file");
  // NewEnd is the file's size after the save. Writing the area from Start and cutting the file at
  // NewEnd only move the size between OldSize and NewEnd, so any size outside that span means the
  // file changed since.
  const int64_t NewEnd = Jn.Start + static_cast<int64_t>(Jn.Area.size());
  const int64_t Size = static_cast<int64_t>(TSt.st_size);
  if (Size < std::min(Jn.OldSize, NewEnd) || Size > std::max(Jn.OldSize, NewEnd))
    return Drop(TReplay::Foreign, "its size changed since");
  // The guard is the GuardSize bytes just before Start. Their CRC must still match, so the new
  // tail lands behind the same content.
  if (Jn.GuardSize > 0) {
    std::string Guard(Jn.GuardSize, '\0');
    if (FileReadAt(Fd, Guard.data(), Guard.size(), Jn.Start - Jn.GuardSize) != static_cast<int64_t>(Guard.size())) {
      Why = std::strerror(errno);
      return TReplay::Failed;
    }
    if (JournalCrc(Guard) != Jn.GuardCrc) return Drop(TReplay::Foreign, "the bytes in front changed since");
  }
  // Front, then area, then the cut to NewEnd: each step writes fixed bytes at fixed offsets, so
  // repeating it after a crash part way gives the same file.
  if ((!Jn.Front.empty() && !FileWriteAt(Fd, Jn.Front.data(), Jn.Front.size(), Jn.FrontAt)) ||
      !FileWriteAt(Fd, Jn.Area.data(), Jn.Area.size(), Jn.Start) || !FileTruncate(Fd, NewEnd) ||
      (Sync && !FileSync(Fd))) {
    Why = std::strerror(errno);
    return TReplay::Failed;
  }
  // The journal is removed only after the file is written and, with Sync, synced; a failed removal
  // is not reported.
  FileRemove(JournalPath);
  if (Sync) FolderSync(FolderOf(JournalPath));
  return TReplay::Replayed;
}

// An empty function brings back the default line on standard error.
void SetJournalReporter(std::function<void(const std::string&)> R) { Reporter() = std::move(R); }

void ReportJournal(const std::string& Text) {
  if (Reporter())
    Reporter()(Text);
  else
    std::cerr << "versemark: " << Text << '\n';
}
