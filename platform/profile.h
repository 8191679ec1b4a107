// Settings files in the INI form ("[Section]" lines and "Key=Value" lines),
// read and written as the desktop's profile-string functions do:
//
// - section and key names are found regardless of letter case, and blanks
//   around them do not count; the first occurrence wins;
// - a value is the text after the first "=", blanks at both ends dropped, and
//   one pair of matching quotes (' or ") around it removed;
// - writing a key replaces its line (or adds it at the end of its section, or
//   adds the section at the end of the file); every other line, comments and
//   unknown sections included, stays byte for byte as it was;
// - a missing or unreadable file reads as empty.
//
// Plain C++ and POSIX; the file's bytes are taken as they are (UTF-8 here).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of one settings file, held as its lines.
class TProfileText {
 public:
  TProfileText() = default;
  explicit TProfileText(std::string_view Bytes) { Parse(Bytes); }

  // Splits Bytes into lines (ends LF, CR LF or CR); a zero byte ends nothing.
  void Parse(std::string_view Bytes);
  // The lines joined by LF, with a final LF when there is any line.
  std::string Text() const;

  // The value of Key in Section, or nothing when either is absent.
  std::optional<std::string> Find(std::string_view Section, std::string_view Key) const;
  std::string Read(std::string_view Section, std::string_view Key, std::string_view Default) const {
    auto V = Find(Section, Key);
    return V ? *V : std::string(Default);
  }
  // Sets Key to Value. False (nothing changed) when the section, key or value
  // cannot stand in a line: a line break or zero byte anywhere, "=" or "]" in
  // a name, a name that is empty after trimming or starts with "[" or ";".
  // A value that would read back differently (blanks at an end, quotes around
  // it) is written inside an extra pair of double quotes.
  bool Write(std::string_view Section, std::string_view Key, std::string_view Value);
  // Removes Key's line; true when there was one.
  bool Delete(std::string_view Section, std::string_view Key);

  // The keys of a section in file order (first section of that name).
  std::vector<std::string> Keys(std::string_view Section) const;
  // The section names in file order.
  std::vector<std::string> Sections() const;

  const std::vector<std::string>& Lines() const { return FLines; }

 private:
  // Index range of the first section named Section: its header line and the
  // line after its last line. Nothing when absent.
  struct TRange {
    std::size_t Header, End;
  };
  std::optional<TRange> FindSection(std::string_view Section) const;
  // Index of Key's line inside R, or nothing.
  std::optional<std::size_t> FindKey(const TRange& R, std::string_view Key) const;

  std::vector<std::string> FLines;
};

// One settings file on disk. Each read loads the file afresh; a write
// loads it, changes it and replaces it as a whole (a temporary file in the
// same folder renamed over it, so a crash leaves the old or the new file,
// never a part). When the folder cannot take the temporary file, the file
// itself is rewritten in place.
class TProfileFile {
 public:
  explicit TProfileFile(std::string FileName) : FFileName(std::move(FileName)) {}

  const std::string& FileName() const { return FFileName; }

  // The file's text; empty when it is missing or unreadable.
  TProfileText Load() const;
  // Replaces the file by Text; false when that failed (the file is then as it was).
  bool Save(const TProfileText& Text) const;

  std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const {
    return Load().Read(Section, Key, Default);
  }
  bool WriteString(std::string_view Section, std::string_view Key, std::string_view Value) const;
  bool DeleteKey(std::string_view Section, std::string_view Key) const;

 private:
  std::string FFileName;
};

// Where the program keeps its settings file Name: beside the program in
// ProgDir (ending in "/") when that folder, or the file there, can be
// written; otherwise $XDG_CONFIG_HOME/versemark/Name ($HOME/.config without
// XDG_CONFIG_HOME), whose folder is created when missing.
std::string SettingsFilePath(const std::string& ProgDir, const std::string& Name);

// The folder of the running program, ending in "/", as the bytes the system
// names it (which need not be UTF-8); empty when it cannot be asked.
std::string ProgramFolder();
