// The registry layer: key paths, the file format, and the registry object
// over a real file in a temporary data folder.
#include "platform/posixfile.h"
#include "platform/registry.h"
#include "common/faults.h"
#include "common/xdgenv.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One row of the path table: the input, whether NormalizeKeyPath must accept it, and the
// normalized form, which is compared only when the row is valid.
struct TPathRow {
  const char* Name;
  std::string In;
  bool Valid;
  std::string Out;
};

// The rows show the path rules. One leading backslash is dropped, and a relative path passes
// unchanged. An empty path, a lone root, an empty component, a trailing separator and a control
// character are each refused. A component of 255 characters passes, while 256 is refused.
TEST(RegistryPath, Normalize) {
  const TPathRow Rows[] = {
      {"leading backslash dropped", "\\.mp3", true, ".mp3"},
      {"nested", "\\Winamp.File\\shell\\Edit_Lyrics", true, "Winamp.File\\shell\\Edit_Lyrics"},
      {"relative", "shell", true, "shell"},
      {"empty", "", false, ""},
      {"root alone", "\\", false, ""},
      {"empty component", "a\\\\b", false, ""},
      {"trailing separator", "a\\b\\", false, ""},
      {"control character", "a\nb", false, ""},
      {"component of 255", std::string(255, 'k'), true, std::string(255, 'k')},
      {"component of 256", std::string(256, 'k'), false, ""},
  };
  for (const TPathRow& R : Rows) {
    std::string Out;
    // Out is compared only for accepted paths, so this test says nothing about what Out holds
    // after a refusal.
    EXPECT_EQ(NormalizeKeyPath(R.In, Out), R.Valid) << R.Name;
    if (R.Valid) {
      EXPECT_EQ(Out, R.Out) << R.Name;
    }
  }
}

// The value mixes a backslash, newline, tab, CR, BEL, DEL and UTF-8 bytes, and each must survive
// formatting and parsing unchanged. A key with an empty default must stay distinct from a key with
// no default.
TEST(RegistryFormat, RoundTripKeepsEveryByteOfValues) {
  TRegistryData D;
  const std::string Odd = std::string("back\\slash, new\nline, tab\t, cr\r, bell\x07, del\x7f, ") + "\xc3\xa9t\xc3\xa9";
  D[KeyLookupName("A")] = TRegKey{"A", true, Odd};
  D[KeyLookupName("A\\Empty")] = TRegKey{"A\\Empty", true, ""};
  D[KeyLookupName("A\\None")] = TRegKey{"A\\None", false, ""};
  const std::string Text = FormatRegistry(D);
  // No raw tab may appear in the text, so the tab inside the value must have been written in
  // escaped form.
  EXPECT_EQ(Text.find('\t'), std::string::npos);
  const TRegistryData Back = ParseRegistry(Text);
  ASSERT_EQ(Back.size(), 3u);
  // Lookups use upper-case names because entries are keyed by KeyLookupName: the entry "A\\Empty"
  // is found as "A\\EMPTY".
  EXPECT_EQ(Back.at("A").Default, Odd);
  EXPECT_TRUE(Back.at("A\\EMPTY").HasDefault);
  EXPECT_FALSE(Back.at("A\\NONE").HasDefault);
  // Formatting the parsed data again gives the identical text, so the format is stable over
  // repeated round trips.
  EXPECT_EQ(FormatRegistry(Back), Text);
}

// Line endings are mixed, CRLF and LF. Each damaged line is dropped on its own: a value before any
// header, a value under an invalid header, the escapes \q, a short \x4 and \x00, a line with no
// form, and an unclosed header. The lines around them are kept.
TEST(RegistryFormat, DamagedLinesAreSkipped) {
  const TRegistryData D = ParseRegistry(
      "@=before any key\r\n"
      "[Good\\Child]\r\n"
      "@=kept\r\n"
      "[bad\\\\path]\n"
      "@=belongs to no key\n"
      "[Other]\n"
      "@=bad escape \\q\n"
      "@=bad hex \\x4\n"
      "@=zero \\x00\n"
      "garbage line\n"
      "[Unclosed\n");
  // Good is counted because adding Good\Child adds its parent. The headers bad\\path and Unclosed
  // add no entry.
  ASSERT_EQ(D.size(), 3u);  // Good, its child and Other
  EXPECT_EQ(D.at("GOOD\\CHILD").Default, "kept");
  EXPECT_FALSE(D.at("GOOD").HasDefault);  // parent added, no value
  // Every value under Other was damaged, so the key exists with no default.
  EXPECT_FALSE(D.at("OTHER").HasDefault);
}

// Xdg is declared before File, so the temporary data folder exists before File is built from its
// path.
class RegistryFile : public ::testing::Test {
 protected:
  TXdgDataHome Xdg;
  std::string File = Xdg.Path("versemark/classes.reg");
};

// If XDG_DATA_HOME is not absolute, it is ignored and the folder falls back to HOME/.local/share.
// HOME is set back afterwards for the later tests.
TEST_F(RegistryFile, ClassesRootLivesInTheDataFolder) {
  EXPECT_EQ(RegistryFileName(TRootKey::ClassesRoot), File);
  const QByteArray OldHome = qgetenv("HOME");
  qputenv("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
  qputenv("HOME", Xdg.Dir.path().toUtf8());
  EXPECT_EQ(UserDataHome(), Xdg.Path(".local/share"));
  qputenv("HOME", OldHome);
}

// A failed open with no create flag writes no file. Creating a key also creates its parents. Later
// lookups ignore case but give back the spelling used when the key was created.
TEST_F(RegistryFile, OpenCreatesKeysWithParentsAndKeepsTheirSpelling) {
  TRegistry Reg(TRootKey::ClassesRoot);
  ASSERT_TRUE(Reg.Usable());
  EXPECT_FALSE(Reg.OpenKey("\\.mp3", false));
  EXPECT_EQ(ReadWhole(File), "<missing>");  // nothing written by a failed open

  ASSERT_TRUE(Reg.OpenKey("\\Winamp.File\\shell\\Edit_Lyrics", true));
  EXPECT_EQ(Reg.CurrentPath(), "Winamp.File\\shell\\Edit_Lyrics");
  ASSERT_TRUE(Reg.OpenKey("Command", true));  // relative to the open key
  Reg.WriteDefault("\"/x/versedit\" \"%1\"");

  // A second object over the same path already sees the keys and value, so each change reaches the
  // file at once.
  TRegistry Again(File);
  EXPECT_TRUE(Again.KeyExists("\\WINAMP.FILE"));
  EXPECT_TRUE(Again.KeyExists("\\winamp.file\\SHELL"));
  ASSERT_TRUE(Again.OpenKey("\\WINAMP.FILE\\SHELL\\EDIT_LYRICS\\COMMAND", false));
  EXPECT_EQ(Again.CurrentPath(), "Winamp.File\\shell\\Edit_Lyrics\\Command");
  EXPECT_EQ(Again.ReadDefault(), "\"/x/versedit\" \"%1\"");
  // With no key open, ReadDefault returns an empty string and WriteDefault throws.
  Again.CloseKey();
  EXPECT_EQ(Again.ReadDefault(), "");
  EXPECT_THROW(Again.WriteDefault("no key open"), ERegistryError);
}

// The first registry lives in its own block, so it is destroyed before the Before snapshot is
// taken.
TEST_F(RegistryFile, FailedWriteThrowsAndKeepsTheOldFile) {
  {
    TRegistry Reg(File);
    ASSERT_TRUE(Reg.OpenKey("\\.mp3", true));
    Reg.WriteDefault("old");
  }
  const std::string Before = ReadWhole(File);
  TRegistry Reg(File);
  ASSERT_TRUE(Reg.OpenKey("\\.mp3", false));
  {
    // While the guard is alive, file writes fail. Both a value write and a key creation must fail
    // without touching the file or the in-memory state.
    TFaultGuard Guard(faults::FailWrite(0));
    EXPECT_THROW(Reg.WriteDefault("new"), ERegistryError);
    EXPECT_FALSE(Reg.OpenKey("\\Created", true));  // creating a key writes too
  }
  EXPECT_EQ(ReadWhole(File), Before);
  ASSERT_TRUE(Reg.OpenKey("\\.mp3", false));
  EXPECT_EQ(Reg.ReadDefault(), "old");
  EXPECT_FALSE(Reg.KeyExists("\\Created"));
  // No temporary file is left behind.
  EXPECT_EQ(QDir(QString::fromStdString(Xdg.Path("versemark"))).entryList(QDir::Files).size(), 1);
}

// A file larger than kRegMaxFileSize cannot be loaded. The registry is then unusable, refuses to
// create keys, and leaves the file at its full size.
TEST_F(RegistryFile, AnUnreadableFileIsNeverWrittenOver) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Xdg.Path("versemark"))));
  const std::string Huge(kRegMaxFileSize + 1, ';');
  ASSERT_TRUE(WriteWhole(File, Huge));
  TRegistry Reg(File);
  EXPECT_FALSE(Reg.Usable());
  EXPECT_FALSE(Reg.OpenKey("\\.mp3", true));
  EXPECT_EQ(ReadWhole(File).size(), Huge.size());

  // A folder standing where the file belongs also makes the registry unusable.
  TRegistry Folder(Xdg.Path("versemark"));  // a folder where the file should be
  EXPECT_FALSE(Folder.Usable());
}

}  // namespace
