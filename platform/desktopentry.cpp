/*
 * Turns a command that the classes registry binds to a file extension into a freedesktop desktop
 * entry file. ExportShellCommand finds the extension's class, the verb key and its Command key,
 * and fills a TShellCommandEntry. It converts the command line with ExecFromCommand, which splits
 * it with RegistryCommandWords and quotes each word through DesktopExecArg and DesktopEscape. It
 * then formats the text and writes it under a name from ShellCommandFileName. Every failed lookup
 * or conversion returns false before anything is written.
 */
#include "platform/desktopentry.h"

#include "support/codepage.h"
#include "support/strutil.h"

namespace {

// Only bytes below 32 and DEL count, so bytes of 128 and up, as in UTF-8 text, pass.
bool HasControl(std::string_view S) {
  for (const char C : S)
    if (static_cast<unsigned char>(C) < 32 || C == 127) return true;
  return false;
}

}  // namespace

std::string DesktopEscape(std::string_view Value) {
  std::string R;
  // Each byte is escaped on its own; only a blank at index 0 becomes "\s", so "  a" gives "\s a".
  for (std::size_t I = 0; I < Value.size(); ++I) {
    const char C = Value[I];
    if (C == '\\')
      R += "\\\\";
    else if (C == '\n')
      R += "\\n";
    else if (C == '\t')
      R += "\\t";
    else if (C == '\r')
      R += "\\r";
    else if (C == ' ' && I == 0)
      R += "\\s";
    else
      R += C;
  }
  return R;
}

bool DesktopExecArg(std::string_view Arg, std::string& Out) {
  Out.clear();
  // Out is cleared first, so it stays empty when false is returned.
  if (HasControl(Arg) || !IsValidUtf8(Arg)) return false;
  std::string Quoted = "\"";
  // Example: a"b%c is quoted as "a\"b%%c", and DesktopEscape then doubles the backslash, giving
  // "a\\"b%%c".
  for (const char C : Arg) {
    if (C == '"' || C == '`' || C == '$' || C == '\\') Quoted += '\\';
    if (C == '%') Quoted += '%';
    Quoted += C;
  }
  Quoted += '"';
  Out = DesktopEscape(Quoted);
  return true;
}

std::vector<std::string> RegistryCommandWords(std::string_view Command) {
  // The shape the shell integration writes: "path" "%1". The path is taken
  // whole, so a double quote inside it stays part of it.
  constexpr std::string_view Tail = "\" \"%1\"";
  // The size test keeps at least one path character between the opening quote and the tail: "\"x\"
  // \"%1\"" has 8 characters and gives the path "x".
  if (Command.size() > Tail.size() + 1 && Command.front() == '"' &&
      Command.substr(Command.size() - Tail.size()) == Tail)
    return {std::string(Command.substr(1, Command.size() - Tail.size() - 1)), "%1"};
  // Any other shape goes through the general splitter, where quotes group blanks.
  return SplitCommandLine(Command);
}

bool ExecFromCommand(std::string_view Command, std::string& Exec) {
  Exec.clear();
  const std::vector<std::string> Words = RegistryCommandWords(Command);
  // An empty program word cannot form an Exec line.
  if (Words.empty() || Words.front().empty()) return false;
  for (std::size_t I = 0; I < Words.size(); ++I) {
    if (!Exec.empty()) Exec += ' ';
    // Only words after the program become %f, so a program literally named "%1" is still quoted.
    if (I > 0 && (Words[I] == "%1" || Words[I] == "%L")) {
      Exec += "%f";  // field codes stand unquoted
      continue;
    }
    std::string Arg;
    // A single word that cannot be written fails the whole command.
    if (!DesktopExecArg(Words[I], Arg)) return false;
    Exec += Arg;
  }
  return true;
}

std::string FormatShellCommandEntry(const TShellCommandEntry& E) {
  std::string Out = "[Desktop Entry]\n";
  Out += "Type=Application\n";
  Out += "Version=1.4\n";
  Out += "Name=" + DesktopEscape(E.Name) + "\n";
  if (!E.Comment.empty()) Out += "Comment=" + DesktopEscape(E.Comment) + "\n";
  if (!E.Icon.empty()) Out += "Icon=" + DesktopEscape(E.Icon) + "\n";
  // Exec is inserted without DesktopEscape because DesktopExecArg has already escaped each word;
  // the ";" after MimeType ends the list value.
  Out += "Exec=" + E.Exec + "\n";
  Out += "MimeType=" + DesktopEscape(E.MimeType) + ";\n";
  Out += "Terminal=false\n";
  Out += "NoDisplay=true\n";
  return Out;
}

std::string UserApplicationsDir() {
  const std::string Data = UserDataHome();
  return Data.empty() ? std::string() : Data + "/applications";
}

std::string ShellCommandFileName(std::string_view Verb) {
  std::string Name = "versemark-";
  for (char C : Verb) {
    // Only ASCII is lowered, and each byte of a multibyte character becomes "_": "Edit Lyrics"
    // gives "versemark-edit_lyrics.desktop".
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    const bool Plain = (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '_';
    Name += Plain ? C : '_';
  }
  return Name + ".desktop";
}

bool ExportShellCommand(const TRegistry& Reg, std::string_view Ext, std::string_view MimeType, std::string_view Verb,
                        const std::string& AppsDir, const std::string& Icon, std::string* Written) {
  if (AppsDir.empty()) return false;
  const TRegKey* ExtKey = FindRegKey(Reg.Data(), Ext);
  if (!ExtKey || ExtKey->Default.empty()) return false;
  // The extension key's default value is the class name, so ".mp3" bound to a class gives
  // "<class>\shell\<Verb>".
  const std::string VerbPath = ExtKey->Default + "\\shell\\" + std::string(Verb);
  const TRegKey* VerbKey = FindRegKey(Reg.Data(), VerbPath);
  const TRegKey* CommandKey = FindRegKey(Reg.Data(), VerbPath + "\\Command");
  if (!VerbKey || !CommandKey) return false;

  TShellCommandEntry Entry;
  // A verb key without a default value uses the verb itself as the menu text.
  Entry.Name = VerbKey->Default.empty() ? std::string(Verb) : VerbKey->Default;
  if (HasControl(Entry.Name) || !IsValidUtf8(Entry.Name)) return false;
  Entry.Comment = Entry.Name + " with Versemark";
  Entry.Icon = Icon;
  Entry.MimeType = MimeType;
  if (!ExecFromCommand(CommandKey->Default, Entry.Exec)) return false;

  const std::string FileName = AppsDir + "/" + ShellCommandFileName(Verb);
  if (!WriteFileReplacing(FileName, FormatShellCommandEntry(Entry))) return false;
  // Written is set only once the file has been written.
  if (Written) *Written = FileName;
  return true;
}
