// The settings-file layer: profile-string reading and writing over one file.
#include "platform/profile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ProfileText, FindsSectionsAndKeysRegardlessOfCaseAndBlanks) {
  const TProfileText T(
      "; comment\r\n"
      "[Other]\r\n"
      "Path=/elsewhere/\r\n"
      "[ versemark ]\r\n"
      "  PATH = /music/ \r\n"
      "Font=\"  quoted  \"\r\n"
      "Single='x'\r\n"
      "Half=\"x\r\n"
      "NoEquals\r\n"
      "Empty=\r\n"
      "Path=/second/\r\n");
  // Section and key names match regardless of case and surrounding blanks; of two Path lines in
  // one section, the first wins.
  EXPECT_EQ(T.Read("Versemark", "path", "?"), "/music/");  // first occurrence
  // Outer blanks are trimmed first, then a matching pair of double or single quotes is removed,
  // keeping the blanks inside it.
  EXPECT_EQ(T.Read("VERSEMARK", "Font", "?"), "  quoted  ");
  EXPECT_EQ(T.Read("Versemark", "Single", "?"), "x");
  // A lone opening quote is not a pair and stays in the value.
  EXPECT_EQ(T.Read("Versemark", "Half", "?"), "\"x");
  EXPECT_EQ(T.Read("Versemark", "Empty", "?"), "");
  // A line without "=" is no key, so the default comes back, while "Empty=" reads as an empty
  // value.
  EXPECT_EQ(T.Read("Versemark", "NoEquals", "?"), "?");
  EXPECT_EQ(T.Read("Versemark", "Missing", "dflt"), "dflt");
  EXPECT_EQ(T.Read("Missing", "Path", "dflt"), "dflt");
  // A key of one section is not found through another.
  EXPECT_EQ(T.Read("Other", "Path", "?"), "/elsewhere/");
}

TEST(ProfileText, WritingChangesOneLineAndKeepsTheRest) {
  TProfileText T("; kept\n[Versemark]\nA=1\nb=2\n\n[Other]\nA=9\n");
  // The key takes the case given to Write, so "b=2" becomes "B=20".
  ASSERT_TRUE(T.Write("versemark", "B", "20"));  // replaced in place
  // C goes after the section's last key, before the blank line that separates it from [Other].
  ASSERT_TRUE(T.Write("Versemark", "C", "3"));   // added after the section's last key
  ASSERT_TRUE(T.Write("New", "K", "v"));         // a new section at the end
  EXPECT_EQ(T.Text(), "; kept\n[Versemark]\nA=1\nB=20\nC=3\n\n[Other]\nA=9\n[New]\nK=v\n");
  // Delete matches regardless of case; a second delete of the same key finds nothing and returns
  // false.
  EXPECT_TRUE(T.Delete("VERSEMARK", "a"));
  EXPECT_FALSE(T.Delete("Versemark", "a"));
  EXPECT_EQ(T.Keys("Versemark"), (std::vector<std::string>{"B", "C"}));
}

TEST(ProfileText, ValuesReadBackExactlyOrAreRefused) {
  struct {
    const char* Name;
    std::string Value;
    bool Stored;
  } const Rows[] = {
      {"plain", "12,-2147483640, B,Arial", true},
      {"blanks at the ends", "  padded ", true},
      {"quotes around", "\"quoted\"", true},
      {"single quotes around", "'q'", true},
      {"one quote", "\"", true},
      {"equals sign", "a=b", true},
      {"empty", "", true},
      {"line feed", "a\nb", false},
      {"carriage return", "a\rb", false},
      {"zero byte", std::string("a\0b", 3), false},
  };
  // Each value is written, the text reparsed and read back: stored values must return exactly,
  // outer blanks and quotes included, and refused ones leave "old".
  for (const auto& R : Rows) {
    TProfileText T("[S]\nK=old\n");
    EXPECT_EQ(T.Write("S", "K", R.Value), R.Stored) << R.Name;
    const TProfileText Again(T.Text());
    EXPECT_EQ(Again.Read("S", "K", "?"), R.Stored ? R.Value : "old") << R.Name;
  }
  TProfileText T;
  // Keys with "=", blank keys, keys starting with ";" and section names with "]" are refused, and
  // nothing is written.
  EXPECT_FALSE(T.Write("S", "a=b", "v"));
  EXPECT_FALSE(T.Write("S", " ", "v"));
  EXPECT_FALSE(T.Write("S]", "k", "v"));
  EXPECT_FALSE(T.Write("S", ";k", "v"));
  EXPECT_TRUE(T.Lines().empty());
}

class ProfileFileTest : public ::testing::Test {
 protected:
  QTemporaryDir Dir;
  // Each test gets its own temporary folder.
  std::string Name() const { return (Dir.path() + "/PLUGIN.INI").toStdString(); }
};

TEST_F(ProfileFileTest, MissingFileReadsEmptyAndIsCreatedOnWrite) {
  TProfileFile F(Name());
  // A missing file reads as empty, so the default comes back.
  EXPECT_EQ(F.ReadString("Versemark", "Path", "0"), "0");
  ASSERT_TRUE(F.WriteString("Versemark", "Path", "/music/"));
  EXPECT_EQ(F.ReadString("versemark", "path", "0"), "/music/");
  ASSERT_TRUE(F.DeleteKey("Versemark", "Path"));
  EXPECT_EQ(F.ReadString("Versemark", "Path", "0"), "0");
  // No scratch file is left beside it.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"PLUGIN.INI"});
}

TEST_F(ProfileFileTest, ReplaceKeepsTheFilesModeAndFailsWithoutLoss) {
  TProfileFile F(Name());
  ASSERT_TRUE(F.WriteString("S", "K", "1"));
  // The mode set between two writes must survive the second write, which replaces the file.
  ASSERT_EQ(::chmod(Name().c_str(), 0600), 0);
  ASSERT_TRUE(F.WriteString("S", "K", "2"));
  struct stat St {};
  ASSERT_EQ(::stat(Name().c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  // A file that cannot be replaced: nothing is made.
  TProfileFile Nowhere((Dir.path() + "/missing/PLUGIN.INI").toStdString());
  // The folder does not exist, so the write fails and does not create the folder either.
  EXPECT_FALSE(Nowhere.WriteString("S", "K", "3"));
  EXPECT_FALSE(QFile::exists(Dir.path() + "/missing"));
}

TEST_F(ProfileFileTest, SettingsFileBesideTheProgramOrInTheConfigFolder) {
  const std::string Prog = (Dir.path() + "/prog/").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Prog)));
  // An existing program folder is used as it is.
  EXPECT_EQ(SettingsFilePath(Prog, "PLUGIN.INI"), Prog + "PLUGIN.INI");
  const QByteArray OldXdg = qgetenv("XDG_CONFIG_HOME");
  const std::string Config = (Dir.path() + "/config").toStdString();
  // XDG_CONFIG_HOME points inside the temporary folder and is restored at the end, or unset if it
  // was unset before.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Config));
  // A folder that does not exist cannot be written either.
  EXPECT_EQ(SettingsFilePath(Prog + "missing/", "PLUGIN.INI"), Config + "/versemark/PLUGIN.INI");
  // Falling back also creates the versemark folder under the config home.
  EXPECT_TRUE(QDir(QString::fromStdString(Config + "/versemark")).exists());
  if (OldXdg.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", OldXdg);
}

}  // namespace
