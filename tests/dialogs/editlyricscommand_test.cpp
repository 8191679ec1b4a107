// The "Edit Lyrics" registry keys and the desktop entry made from them.
#include "dialogs/editlyricscommand.h"
#include "platform/desktopentry.h"
#include "common/xdgenv.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// An absolute program path, which every successful test here relies on.
const std::string kProgram = "/opt/Versemark/versedit";

// A missing key yields "<no key>", which no real default equals, so a failed lookup shows up in
// the comparison.
std::string DefaultOf(const TRegistry& Reg, const std::string& Key) {
  const TRegKey* K = FindRegKey(Reg.Data(), Key);
  return K ? K->Default : "<no key>";
}

// desktop-file-validate's complaints about File, or "" when it is clean or
// the tool is not installed.
std::string ValidatorErrors(const std::string& File) {
  // Without the validator the result is empty, so the check passes on machines that lack the tool.
  const QString Tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  if (Tool.isEmpty()) return {};
  QProcess P;
  P.start(Tool, {QString::fromStdString(File)});
  // A validator that runs past 10 seconds counts as a failure.
  if (!P.waitForFinished(10000)) return "desktop-file-validate did not finish";
  const std::string Out = (P.readAllStandardOutput() + P.readAllStandardError()).toStdString();
  // The file counts as clean only when the exit code is 0 and "error" appears nowhere in stdout or
  // stderr together.
  return P.exitCode() == 0 && Out.find("error") == std::string::npos ? std::string() : Out;
}

// RegFile and AppsDir are paths inside the Xdg test directory; DesktopEntryForTheCommand shows
// AppsDir is what UserApplicationsDir() returns while it exists.
class ShellIntegration : public ::testing::Test {
 protected:
  TXdgDataHome Xdg;
  std::string RegFile = Xdg.Path("versemark/classes.reg");
  std::string AppsDir = Xdg.Path("applications");
};

TEST_F(ShellIntegration, EmptyRegistryGetsTheDefaultClass) {
  TRegistry Reg(TRootKey::ClassesRoot);
  // With no ".mp3" key the default class is created and ".mp3" is pointed at it.
  ASSERT_TRUE(AddShellIntegration(Reg, kProgram));
  // AddShellIntegration leaves no key open.
  EXPECT_FALSE(Reg.HasCurrentKey());
  EXPECT_EQ(DefaultOf(Reg, ".mp3"), "Winamp.File");
  // KeyExists takes a path with a leading backslash, while FindRegKey paths have none.
  EXPECT_TRUE(Reg.KeyExists("\\Winamp.File\\shell"));
  EXPECT_EQ(DefaultOf(Reg, "Winamp.File\\shell\\Edit_Lyrics"), "Edit Lyrics");
  // The command quotes both the program path and the %1 placeholder.
  EXPECT_EQ(DefaultOf(Reg, "Winamp.File\\shell\\Edit_Lyrics\\Command"), "\"/opt/Versemark/versedit\" \"%1\"");
  // On disk as well.
  EXPECT_EQ(DefaultOf(TRegistry(RegFile), "Winamp.File\\shell\\Edit_Lyrics\\Command"),
            "\"/opt/Versemark/versedit\" \"%1\"");
}

TEST_F(ShellIntegration, AnotherClassIsKeptAndExtended) {
  {
    // The block writes the registry file and closes it before the registry under test reads it.
    TRegistry Reg(RegFile);
    ASSERT_TRUE(Reg.OpenKey("\\.mp3", true));
    Reg.WriteDefault("mpv.mp3");
    ASSERT_TRUE(Reg.OpenKey("\\mpv.mp3\\shell\\Edit_Lyrics\\Command", true));
    Reg.WriteDefault("\"/old/versedit\" \"%1\"");  // an older command is replaced
  }
  TRegistry Reg(TRootKey::ClassesRoot);
  ASSERT_TRUE(AddShellIntegration(Reg, kProgram));
  // An existing class is kept, the default class is not created, and the verb is added under the
  // existing class.
  EXPECT_EQ(DefaultOf(Reg, ".mp3"), "mpv.mp3");
  EXPECT_FALSE(Reg.KeyExists("\\Winamp.File"));
  EXPECT_EQ(DefaultOf(Reg, "mpv.mp3\\shell\\Edit_Lyrics"), "Edit Lyrics");
  EXPECT_EQ(DefaultOf(Reg, "mpv.mp3\\shell\\Edit_Lyrics\\Command"), "\"/opt/Versemark/versedit\" \"%1\"");
}

TEST_F(ShellIntegration, TwiceInARowWritesTheSameFiles) {
  std::string Entry;
  {
    TRegistry Reg(TRootKey::ClassesRoot);
    ASSERT_TRUE(AddShellIntegration(Reg, kProgram));
    // Entry receives the path of the written desktop file.
    ASSERT_TRUE(ExportShellIntegration(Reg, AppsDir, "org.example.Versemark", &Entry));
  }
  // Byte snapshots of both files after the first run.
  const std::string Reg1 = ReadWhole(RegFile), Entry1 = ReadWhole(Entry);
  TRegistry Reg(TRootKey::ClassesRoot);
  ASSERT_TRUE(AddShellIntegration(Reg, kProgram));
  ASSERT_TRUE(ExportShellIntegration(Reg, AppsDir, "org.example.Versemark"));
  // The second run must produce identical bytes, so repeating adds no duplicate keys or lines.
  EXPECT_EQ(ReadWhole(RegFile), Reg1);
  EXPECT_EQ(ReadWhole(Entry), Entry1);
}

TEST_F(ShellIntegration, UnusableRegistryFailsAndWritesNothing) {
  // A plain file where the registry folder belongs makes saving impossible.
  ASSERT_TRUE(WriteWhole(Xdg.Path("versemark"), "a file where the folder should be"));
  TRegistry Reg(TRootKey::ClassesRoot);
  EXPECT_FALSE(AddShellIntegration(Reg, kProgram));
  // Export fails as well and creates no entry file; ReadWhole reports an absent file as
  // "<missing>".
  EXPECT_FALSE(ExportShellIntegration(Reg, AppsDir, ""));
  EXPECT_EQ(ReadWhole(AppsDir + "/versemark-edit_lyrics.desktop"), "<missing>");
}

TEST_F(ShellIntegration, DesktopEntryForTheCommand) {
  TRegistry Reg(TRootKey::ClassesRoot);
  ASSERT_TRUE(AddShellIntegration(Reg, kProgram));
  std::string Written;
  ASSERT_TRUE(ExportShellIntegration(Reg, UserApplicationsDir(), "org.example.Versemark", &Written));
  // The file name is fixed and does not depend on the icon name passed in.
  EXPECT_EQ(Written, AppsDir + "/versemark-edit_lyrics.desktop");
  // The registry's "%1" becomes the unquoted %f field code, Icon comes from the third argument,
  // and NoDisplay keeps the entry out of application menus.
  EXPECT_EQ(ReadWhole(Written),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.4\n"
            "Name=Edit Lyrics\n"
            "Comment=Edit Lyrics with Versemark\n"
            "Icon=org.example.Versemark\n"
            "Exec=\"/opt/Versemark/versedit\" %f\n"
            "MimeType=audio/mpeg;\n"
            "Terminal=false\n"
            "NoDisplay=true\n");
  EXPECT_EQ(ValidatorErrors(Written), "");
}

TEST_F(ShellIntegration, DesktopDatabaseListsTheEntryForMp3) {
  const QString Tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (Tool.isEmpty()) GTEST_SKIP() << "update-desktop-database is not installed";
  TRegistry Reg(TRootKey::ClassesRoot);
  ASSERT_TRUE(AddShellIntegration(Reg, kProgram));
  ASSERT_TRUE(ExportShellIntegration(Reg, AppsDir, ""));
  ASSERT_EQ(QProcess::execute(Tool, {QString::fromStdString(AppsDir)}), 0);
  // The cache must map audio/mpeg to the entry's file name.
  EXPECT_NE(ReadWhole(AppsDir + "/mimeinfo.cache").find("audio/mpeg=versemark-edit_lyrics.desktop;"),
            std::string::npos);
}

// ---- Exec lines.

struct TExecRow {
  const char* Name;
  std::string Command;
  // When Ok is false the Exec text is not checked.
  bool Ok;
  std::string Exec;
};

// Inside a quoted Exec argument, a quote, backslash, dollar or backtick gets a backslash, and that
// backslash is then doubled for the file format, so a quote in the path becomes two backslashes
// and a quote. A literal percent becomes %%. A command not in quoted form has each word quoted
// separately. A newline, text that is not UTF-8, and an empty command are refused.
TEST(DesktopExec, FromRegistryCommands) {
  const TExecRow Rows[] = {
      {"plain path", "\"/usr/bin/versedit\" \"%1\"", true, "\"/usr/bin/versedit\" %f"},
      {"blank in path", "\"/opt/My Apps/versedit\" \"%1\"", true, "\"/opt/My Apps/versedit\" %f"},
      {"double quote in path", "\"/opt/a\"b/versedit\" \"%1\"", true, "\"/opt/a\\\\\"b/versedit\" %f"},
      {"backslash in path", "\"/opt/a\\b/versedit\" \"%1\"", true, "\"/opt/a\\\\\\\\b/versedit\" %f"},
      {"dollar and backtick", "\"/opt/$x`y/versedit\" \"%1\"", true, "\"/opt/\\\\$x\\\\`y/versedit\" %f"},
      {"percent", "\"/opt/100%/versedit\" \"%1\"", true, "\"/opt/100%%/versedit\" %f"},
      {"unicode", "\"/opt/\xc3\xa9t\xc3\xa9/versedit\" \"%1\"", true, "\"/opt/\xc3\xa9t\xc3\xa9/versedit\" %f"},
      {"other shape", "/usr/bin/prog -x \"%1\"", true, "\"/usr/bin/prog\" \"-x\" %f"},
      {"newline in path", "\"/opt/a\nb/versedit\" \"%1\"", false, ""},
      {"not UTF-8", "\"/opt/\xe9t\xe9/versedit\" \"%1\"", false, ""},
      {"empty", "", false, ""},
  };
  for (const TExecRow& R : Rows) {
    std::string Exec;
    EXPECT_EQ(ExecFromCommand(R.Command, Exec), R.Ok) << R.Name;
    if (R.Ok) {
      EXPECT_EQ(Exec, R.Exec) << R.Name;
    }
  }
}

// A program whose path is unknown (empty) or not absolute is never named in a
// command: nothing is written.
TEST_F(ShellIntegration, NoCommandWithoutItsProgram) {
  // An empty path and a relative name are both refused.
  for (const std::string Program : {"", "versedit"}) {
    TRegistry Reg(TRootKey::ClassesRoot);
    EXPECT_FALSE(AddShellIntegration(Reg, Program)) << Program;
    std::string Written;
    EXPECT_FALSE(ExportShellIntegration(Reg, AppsDir, "", &Written)) << Program;
    // Whatever Written holds, it must carry no Exec line.
    EXPECT_EQ(Written.find("Exec="), std::string::npos) << Written;
  }
}

// Paths full of quotes, dollars, backslashes, percent signs and backticks must still give entries
// the validator accepts.
TEST_F(ShellIntegration, AwkwardProgramPathsGiveValidEntries) {
  for (const std::string Program : {"/opt/My \"Apps\"/ver$edit", "/opt/a\\b/100% `v`"}) {
    TRegistry Reg(TRootKey::ClassesRoot);
    ASSERT_TRUE(AddShellIntegration(Reg, Program));
    std::string Written;
    ASSERT_TRUE(ExportShellIntegration(Reg, AppsDir, "", &Written)) << Program;
    EXPECT_EQ(ValidatorErrors(Written), "") << Program;
  }
}

}  // namespace
