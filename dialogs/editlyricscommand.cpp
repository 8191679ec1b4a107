#include "dialogs/editlyricscommand.h"

#include "platform/desktopentry.h"
#include "support/strutil.h"

std::string EditLyricsCommand(std::string_view ProgramPath) {
  // No cut: a shortened path would name another program.
  return "\"" + std::string(ProgramPath) + "\" \"%1\"";
}

bool AddShellIntegration(TRegistry& Reg, std::string_view ProgramPath) {
  bool Success = false;
  // Never a command without its program.
  if (ProgramPath.empty() || ProgramPath.front() != '/') return false;
  if (Reg.OpenKey("\\.mp3", true)) {
    std::string ClassName = ShortStr(Reg.ReadDefault());
    if (ClassName.empty()) {
      Reg.WriteDefault(kDefaultMp3Class);
      ClassName = ShortStr(Reg.ReadDefault());
      Reg.CloseKey();
      if (!ClassName.empty()) Reg.OpenKey("\\" + ClassName + "\\shell", true);
    }
    Reg.CloseKey();
    if (!ClassName.empty()) {
      const std::string Verb = "\\" + ClassName + "\\shell\\" + std::string(kEditLyricsVerb);
      // Only into the key itself: a failed open leaves no key to write to.
      if (Reg.OpenKey(Verb, true)) {
        Reg.WriteDefault(kEditLyricsName);
        Reg.CloseKey();
      }
      Success = Reg.OpenKey(Verb + "\\Command", true);
      if (Success) {
        Reg.WriteDefault(EditLyricsCommand(ProgramPath));
        Reg.CloseKey();
      }
    }
  }
  return Success;
}

bool ExportShellIntegration(const TRegistry& Reg, const std::string& AppsDir, const std::string& Icon,
                            std::string* Written) {
  return ExportShellCommand(Reg, ".mp3", "audio/mpeg", kEditLyricsVerb, AppsDir, Icon, Written);
}
