// A small registry of our own: a tree of keys, each with an optional default
// (unnamed) text value, under one root. The file-manager command for MP3 files
// is kept in the classes root, which lives in the user's data folder
// ($XDG_DATA_HOME/versemark/classes.reg).
//
// Key paths are components joined by "\" (".mp3", "Winamp.File\shell\Edit_Lyrics");
// a leading "\" starts from the root, otherwise a path is taken from the open
// key. Key names compare without regard to the case of a..z and keep the
// spelling they were created with.
//
// Every change is written to the file at once (a new file renamed over the old
// one), so a crash never leaves half a file. Plain C++ and POSIX; no Qt.
//
// File format (UTF-8 text, one item a line):
//   ; comment                    ignored, as are blank lines
//   [Winamp.File\shell]          a key
//   @=Edit Lyrics                the default value of the key above it;
//                                "\\", "\n", "\r", "\t" and "\xHH" escape bytes
// Lines that fit none of these are skipped when the file is read.
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

// A value that cannot be written.
class ERegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- The file's content.
struct TRegKey {
  std::string Path;         // as spelled when created, components joined by "\"
  bool HasDefault = false;  // a default value was written (it may be empty)
  std::string Default;
};
// Keys by their upper-case path; every key's parent is in the map too.
using TRegistryData = std::map<std::string, TRegKey>;

// Longest key name component and largest file read.
inline constexpr std::size_t kRegMaxKeyName = 255;
inline constexpr std::size_t kRegMaxFileSize = 1 << 20;

// The path in canonical form: components joined by single "\", none empty
// (a leading "\" is dropped). False for an empty path, an empty or too long
// component, or a control character anywhere.
bool NormalizeKeyPath(std::string_view Path, std::string& Out);
// Upper-case form used to look keys up (a..z only).
std::string KeyLookupName(std::string_view Path);

TRegistryData ParseRegistry(std::string_view Text);
std::string FormatRegistry(const TRegistryData& Data);
// "\\" "\n" "\r" "\t" and "\xHH" for other control bytes.
std::string EscapeRegValue(std::string_view Value);
// The key at Path (any spelling, leading "\" allowed), or nullptr.
const TRegKey* FindRegKey(const TRegistryData& Data, std::string_view Path);

// Writes Text to FileName through a new file renamed over the old one, making
// missing folders (mode 0700). False on any failure; the old file is then
// untouched.
bool WriteFileReplacing(const std::string& FileName, std::string_view Text);

// ---- Where the user's files live.
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// Empty when neither can be found.
std::string UserDataHome();

enum class TRootKey { ClassesRoot };
// The file that holds Root: UserDataHome() + "/versemark/classes.reg".
std::string RegistryFileName(TRootKey Root);

// ---- A registry object: one root, at most one open key.
class TRegistry {
 public:
  explicit TRegistry(TRootKey Root);
  // Any file as the root (tools and tests).
  explicit TRegistry(std::string FileName);

  // False when the file exists but could not be read (too large, no rights,
  // not a file): then no key opens and nothing is ever written over it.
  bool Usable() const { return FUsable; }
  const std::string& FileName() const { return FFileName; }

  // Opens Key (see above for relative paths). With CanCreate a missing key is
  // created, with any missing parents, and the file written; false when the
  // key is missing (and not created), the path is invalid or the file cannot
  // be written. A failed open leaves no key open.
  bool OpenKey(std::string_view Key, bool CanCreate);
  void CloseKey();
  bool HasCurrentKey() const { return !FCurrent.empty(); }
  // Canonical path of the open key ("" when none).
  std::string CurrentPath() const;
  bool KeyExists(std::string_view Key) const;

  // The open key's default value; empty when none is set or no key is open.
  std::string ReadDefault() const;
  // Sets the open key's default value and writes the file. Throws
  // ERegistryError when no key is open or the file cannot be written (the
  // value is then not set).
  void WriteDefault(std::string_view Value);

  // The whole content (tests, the desktop-entry export).
  const TRegistryData& Data() const { return FData; }

 private:
  bool Load();
  bool Save() const;
  // Absolute canonical path of Key, taking a relative one from the open key.
  bool Resolve(std::string_view Key, std::string& Out) const;

  std::string FFileName;
  TRegistryData FData;
  std::string FCurrent;  // lookup name of the open key
  bool FUsable = false;
};
