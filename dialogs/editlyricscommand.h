// The "Edit Lyrics" command for MP3 files: the preferences dialog's "Add Now".
//
// The command is written to the classes registry the way the Explorer knows
// it (".mp3" -> its file class -> "shell\Edit_Lyrics" -> "Command"), and from
// there into a desktop entry for audio/mpeg, which is what file managers on
// this desktop read. Plain C++; no Qt.
#pragma once

#include "platform/registry.h"

#include <string>
#include <string_view>

// File class given to ".mp3" when it has none.
inline constexpr std::string_view kDefaultMp3Class = "Winamp.File";
// The command's key name and its menu text.
inline constexpr std::string_view kEditLyricsVerb = "Edit_Lyrics";
inline constexpr std::string_view kEditLyricsName = "Edit Lyrics";

// The command value: the program path in double quotes, a blank and "%1" in
// double quotes.
std::string EditLyricsCommand(std::string_view ProgramPath);

// Writes the registry keys. An existing file class of ".mp3" is kept and
// extended; an existing "Edit_Lyrics" command of that class is overwritten.
// True when the command key was written. Throws ERegistryError when a value
// cannot be written.
bool AddShellIntegration(TRegistry& Reg, std::string_view ProgramPath);

// Writes the desktop entry for the ".mp3" class's "Edit_Lyrics" command into
// AppsDir (the user's applications folder); true when it was written.
bool ExportShellIntegration(const TRegistry& Reg, const std::string& AppsDir, const std::string& Icon,
                            std::string* Written = nullptr);
