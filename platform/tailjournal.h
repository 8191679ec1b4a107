// A redo journal for replacing the end of a file.
//
// A save that replaces the bytes from some offset to a file's end first writes
// a journal: the new bytes, where they go, and how to recognise the file. Only
// once the journal is complete (and, when syncing, durable) is the file
// touched; once the file holds the new bytes the journal is removed. A save cut
// short anywhere thus leaves either no whole journal (and the file as it was)
// or a whole one, which the next open replays: writing the same bytes again
// gives the same file however far the save had come.
//
// A save may also rewrite a range near the file's start (a tag there that
// keeps its size): the journal then carries those bytes too, and a replay
// writes both. Such journals have their own magic; journals without a front
// range are written exactly as before, and both kinds are read.
//
// The journal lies beside the file, hidden (".NAME-vmjournal"). When that
// folder cannot take it (not writable, shared with others, the name taken by
// something else, or the name would be too long) it goes
// to the user's state folder ($XDG_STATE_HOME/versemark/journals, by default
// ~/.local/state/...), named by a hash of the file's path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TTailJournal {
  uint64_t Device = 0;  // the file when the journal was written
  uint64_t Inode = 0;
  int64_t Start = 0;       // where Area goes; the file is cut after it
  int64_t OldSize = 0;     // the file's size before the save
  uint32_t GuardSize = 0;  // bytes in front of Start that GuardCrc covers
  uint32_t GuardCrc = 0;
  std::string Track;    // the file's absolute path
  std::string Area;     // the new bytes from Start to the new end
  int64_t FrontAt = 0;  // where Front goes; it replaces as many bytes and ends by Start
  std::string Front;    // empty: nothing is written in front of Start
  bool operator==(const TTailJournal&) const = default;
};

// Limits of a journal: the bytes it replaces and writes (a whole tag area is
// far smaller), and the guard in front of them.
inline constexpr int64_t kJournalMaxArea = int64_t(2) << 20;
inline constexpr uint32_t kJournalMaxGuard = 4096;
inline constexpr std::size_t kJournalHeaderSize = 68;       // without a front range
inline constexpr std::size_t kJournalFrontHeaderSize = 84;  // with one
inline constexpr std::size_t kJournalMaxPath = 4096;
inline constexpr int64_t kJournalMaxFront = int64_t(16) << 20;
// No journal is larger.
inline constexpr int64_t kJournalMaxSize =
    int64_t(kJournalFrontHeaderSize + kJournalMaxPath) + kJournalMaxArea + kJournalMaxFront;

uint32_t JournalCrc(std::string_view Bytes);

// The journal's bytes: a checksummed header, then the path, the front range
// (when there is one) and the area under a second checksum.
std::string EncodeJournal(const TTailJournal& J);
// False, with the reason in Why, unless Bytes are exactly one whole journal
// within the limits above.
bool DecodeJournal(std::string_view Bytes, TTailJournal& J, std::string* Why = nullptr);

// Where a journal of Track lies beside it; empty when its name would be too long.
std::string JournalBesidePath(const std::string& Track);
// The folder of journals that cannot lie beside their track; empty without a home.
std::string JournalFallbackFolder();
// Where a journal of the track at the absolute path AbsTrack lies in that folder.
std::string JournalFallbackPath(const std::string& AbsTrack);

// A journal written by a save: open, and locked so that no other program
// takes it for the remains of a dead save, until the save removes or leaves it.
struct TJournalHandle {
  std::string Path;
  int Fd = -1;
};

// Writes J (its Track names the file) beside the track, else in the fallback
// folder, and, with Sync, makes it durable with its folder entry. The
// fallback takes it also when the track's folder belongs to another user or
// others can write it (sticky or group/world-writable), and when its name
// there is taken by anything but a journal of this user. False with errno set
// and, in Why, what blocked it; nothing is left then.
bool JournalWrite(const TTailJournal& J, bool Sync, TJournalHandle& H, std::string* Why = nullptr);
// Removes the journal once its save is complete. When it cannot be removed it
// is emptied, so that it can never be replayed over a later change.
bool JournalRemove(TJournalHandle& H, bool Sync);
// Lets go of the journal, leaving it for the next open to replay.
void JournalRelease(TJournalHandle& H);

enum class TReplay {
  Replayed,  // the file now holds the journal's bytes; the journal is gone
  Invalid,   // not a whole journal: ignored and removed (its save never touched the file)
  Foreign,   // a whole journal, but not of the file as it is now: ignored and removed
  Failed,    // the file could not be written: the journal stays for a later open
  Busy,      // its save is still running in another program: left alone
};
// Replays the journal at JournalPath onto the open file Fd (open for writing
// and locked by the caller), when it is whole and belongs to the file as it is:
// the same file (inode), a size that the interrupted save could have left, the
// guard bytes in front unchanged, and not held by a running save. A journal of
// another user (neither the file's owner nor this one) is never replayed: it
// stays for its writer (Failed). Why gets the reason of any outcome but Replayed.
// A running save's lock is waited for up to LockWaitMs (0: tried once).
TReplay JournalReplay(int Fd, const std::string& JournalPath, bool Sync, std::string& Why, int LockWaitMs = 200);

// Where reports of journals found go (replayed, ignored or kept): by default one
// line on standard error. The tag store never shows messages; programs may
// route these to their own output.
void SetJournalReporter(std::function<void(const std::string&)> Reporter);
void ReportJournal(const std::string& Text);
