// The registry's visible effect on a freedesktop desktop: a command that the
// classes registry binds to a file type ("Edit Lyrics" for ".mp3") becomes a
// desktop entry for that MIME type in the user's applications folder, which
// file managers offer in the file's "Open With" menu.
//
// Plain C++ and POSIX; no Qt.
#pragma once

#include "platform/registry.h"

#include <string>
#include <string_view>
#include <vector>

// A value of type string in a desktop entry: "\\", "\n", "\t", "\r" escaped,
// and "\s" for a leading blank.
std::string DesktopEscape(std::string_view Value);

// One argument of an Exec key, quoted as the desktop-entry specification says
// ("\"", "`", "$" and "\" escaped by a "\", "%" doubled) and then escaped as a
// string value, so a literal "\" is written as four. False for an argument
// holding a control character or text that is not UTF-8.
bool DesktopExecArg(std::string_view Arg, std::string& Out);

// The words of a command as the registry stores it: a program path in double
// quotes followed by "%1" in double quotes (the path may itself hold quotes),
// or any blank-separated words with double quotes grouping blanks.
std::vector<std::string> RegistryCommandWords(std::string_view Command);

// The Exec value for a registry command: the program and every argument
// quoted, "%1" turned into the file field code %f. False when the command is
// empty or a word cannot be written (see DesktopExecArg).
bool ExecFromCommand(std::string_view Command, std::string& Exec);

struct TShellCommandEntry {
  std::string Name;      // the menu text ("Edit Lyrics")
  std::string Comment;   // tooltip
  std::string Exec;      // already in Exec form (ExecFromCommand)
  std::string Icon;      // icon name, may be empty
  std::string MimeType;  // "audio/mpeg"
};
// The desktop entry's text: an application that file managers offer for its
// MIME type but that is not shown in the applications menu.
std::string FormatShellCommandEntry(const TShellCommandEntry& Entry);

// UserDataHome() + "/applications" (empty when there is no data folder).
std::string UserApplicationsDir();

// Desktop file name for a registry command: "versemark-" + the command's key
// name in lower case, with characters other than a..z, 0..9, "-" and "_" as "_".
std::string ShellCommandFileName(std::string_view Verb);

// Writes the desktop entry for the command Verb of the class that Ext is
// bound to in Reg ("<class>\shell\<Verb>" for its name and
// "<class>\shell\<Verb>\Command" for the command line) into AppsDir,
// replacing an older one. False when the registry holds no such command, its
// command cannot be turned into an Exec line, or the file cannot be written.
// *Written receives the file's path.
bool ExportShellCommand(const TRegistry& Reg, std::string_view Ext, std::string_view MimeType, std::string_view Verb,
                        const std::string& AppsDir, const std::string& Icon, std::string* Written = nullptr);
