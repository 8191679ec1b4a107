// The recovery file: the editor's unsaved pages, kept when the editor is
// ended by a signal (a desktop logging out, kill) and offered back at the
// next start for the same track. One file per track in
// $XDG_STATE_HOME/versemark/recovery/ (default ~/.local/state/...), private
// (mode 0600), written atomically. Plain C++ and POSIX, no Qt.
//
// The file is JSON. Read back it is outside input: its size, every field's
// type and length and the number of lines are checked, and anything else is
// refused whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kRecoveryFileCap = 8u << 20;  // bytes of a whole file
inline constexpr std::size_t kRecoveryFieldCap = 4096;     // bytes of one tag field
inline constexpr std::size_t kRecoveryLineCap = 100'000;   // bytes of one line
inline constexpr std::size_t kRecoveryLinesCap = 100'000;  // lines of one list

struct TRecovery {
  std::string Track;     // the track's full name, as bytes
  int64_t KilledAt = 0;  // when the pages were kept: seconds since 1970 (UTC)
  // The pages, as UTF-8 text.
  std::string Title, Artist, Album, Year, Comment, LyricsAuthor;
  int Genre = 255;  // 0..255
  std::vector<std::string> Lyrics, Info, Images;
  bool operator==(const TRecovery&) const = default;
};

// The file's text; false when a text is not UTF-8 or a field is over its
// cap (nothing can be kept faithfully then).
bool FormatRecovery(const TRecovery& R, std::string& Text);
// The record in Text; nothing when Text is not a whole, valid record.
std::optional<TRecovery> ParseRecovery(std::string_view Text);

// "$XDG_STATE_HOME/versemark/recovery" (XDG_STATE_HOME when absolute, else
// $HOME/.local/state); empty when neither is known.
std::string RecoveryFolder();
// The file in Folder that keeps Track's pages.
std::string RecoveryFileName(const std::string& Folder, std::string_view Track);

// Writes R into Folder (made, mode 0700, when missing) in place of an older
// file for its track: a new private file, synced, then renamed over it.
bool WriteRecovery(const std::string& Folder, const TRecovery& R);
// The record kept in Folder for Track; nothing when there is none, or it is
// not the user's own regular file, or it is invalid or for another track.
std::optional<TRecovery> ReadRecovery(const std::string& Folder, std::string_view Track);
// The most recently kept record in Folder, of at most the 100 files there.
std::optional<TRecovery> NewestRecovery(const std::string& Folder);
void RemoveRecovery(const std::string& Folder, std::string_view Track);
