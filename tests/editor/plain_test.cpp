// The editor's parts without widgets: settings record and file, recent
// files, the change check, the time display form and the font text.
#include "editor/filecheck.h"
#include "editor/fonttext.h"
#include "editor/settings.h"
#include "editor/timetext.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// With no Versemark section, texts read "0", numbers 0 and Color1 its fixed default, while Color2
// keeps the 255 it held before the read.
TEST(Settings, DefaultsWhenTheSectionIsMissing) {
  TEditorSettings S;
  S.Color2 = 255;  // a colour's default is its current value
  // The Path key under another section is not read.
  ReadSettings(TProfileText("[Other]\nPath=/x/\n"), S);
  EXPECT_EQ(S.Path(), "0");
  EXPECT_EQ(S.Font, "0");
  EXPECT_EQ(S.Screen_xs, 0);
  EXPECT_EQ(S.Color1, -2147483643);
  EXPECT_EQ(S.Color2, 255);
  EXPECT_FALSE(S.OnTop);
  EXPECT_EQ(S.Recent(1), "");
}

// Numbers accept blanks around them and a "$" hex prefix ("$10" is 16); any other text gives 0;
// OnTop is true only for "1", not for "yes" or "true".
TEST(Settings, NumbersAndTheOnTopFlag) {
  struct {
    const char* Value;
    std::int32_t Number;
    bool OnTop;
  } const Rows[] = {{"1", 1, true},     {" 1 ", 1, true},  {"yes", 0, false}, {"true", 0, false},
                    {"$10", 16, false}, {"-5", -5, false}, {"12x", 0, false}, {"", 0, false}};
  for (const auto& R : Rows) {
    TEditorSettings S;
    const std::string V = R.Value;
    // One value feeds both keys, so each row checks the number reading and the flag reading
    // together.
    ReadSettings(TProfileText("[Versemark]\nScreen_x=" + V + "\nOnTop=" + V + "\n"), S);
    EXPECT_EQ(S.Screen_x, R.Number) << R.Value;
    // The profile text drops the blanks around a value: " 1 " is "1".
    EXPECT_EQ(S.OnTop, R.OnTop) << R.Value;
  }
}

TEST(Settings, WrittenInOrderAndReadBack) {
  TEditorSettings S;
  S.Screen_x = 10;
  S.Screen_y = 20;
  S.Screen_xs = 800;
  S.Screen_ys = 600;
  S.Path() = "/music/";
  S.Font = "12,-2147483640, B,Arial";
  S.OnTop = true;
  S.Recent(1) = "/music/a.mp3";
  S.Recent(3) = "/music/c.mp3";
  // The stale Recent2 goes because no second recent file is set; the Unknown key stays, ahead of
  // the keys written in their fixed order.
  TProfileText T("[Versemark]\nRecent2=/stale.mp3\nUnknown=kept\n");
  ASSERT_TRUE(WriteSettings(T, S));
  EXPECT_EQ(T.Keys("Versemark"),
            (std::vector<std::string>{"Unknown", "Screen_x", "Screen_y", "Screen_xs", "Screen_ys", "Path", "Font",
                                      "Font2", "Font3", "Color1", "Color2", "Color3", "OnTop", "Recent1", "Recent3"}));
  // The flag is written as "1".
  EXPECT_EQ(T.Read("Versemark", "OnTop", "?"), "1");
  EXPECT_EQ(T.Read("Versemark", "Color1", "?"), "-2147483643");
  TEditorSettings R;
  ReadSettings(T, R);
  // All paths are compared, not just the first.
  EXPECT_EQ(R.Paths, S.Paths);
  EXPECT_EQ(R.Font, S.Font);
  EXPECT_EQ(R.Screen_ys, 600);
  EXPECT_TRUE(R.OnTop);
}

// The two-byte "é" takes bytes 255 and 256, so a 255-byte cut would split it; the reader drops it
// whole and keeps 254 bytes, while plain ASCII is cut at exactly 255.
TEST(Settings, LongTextsAreCutAtACharacterBoundary) {
  const std::string Long = std::string(254, 'a') + "\xC3\xA9" + "tail";  // "é" across byte 255
  TEditorSettings S;
  ReadSettings(TProfileText("[Versemark]\nPath=" + Long + "\n"), S);
  EXPECT_EQ(S.Path(), std::string(254, 'a'));
  EXPECT_EQ(CutText(std::string(300, 'b')).size(), 255u);
}

TEST(Settings, LyricsServerIsReadCheckedAndNeverWritten) {
  struct {
    const char* Name;
    const char* Ini;
    const char* Base;
  } const Rows[] = {
      {"Absent", "[Versemark]\nOnTop=0\n", "http://lyrics.invalid"},
      {"BareHost", "[Versemark]\nLyricsServer=lyrics.example.net/\n", "http://lyrics.example.net"},
      {"HttpsWithPath", "[Versemark]\nLyricsServer=https://x.example/songs\n", "https://x.example/songs"},
      {"NotAnHttpAddress", "[Versemark]\nLyricsServer=ftp://nope\n", "http://lyrics.invalid"},
      {"Empty", "[Versemark]\nLyricsServer=\n", "http://lyrics.invalid"},
  };
  for (const auto& R : Rows) {
    TEditorSettings S;
    // Base starts as another value, so rows that fall back prove the default is set and not left
    // over.
    S.Sources.Site.Base = "http://127.0.0.1:9";  // what an earlier read gave
    const TProfileText Ini(R.Ini);
    ReadSettings(Ini, S);
    EXPECT_EQ(S.Sources.Site.Base, R.Base) << R.Name;
    // Writing from the same profile text must leave the LyricsServer line exactly as it stood, and
    // an absent line must stay absent.
    TProfileText Written(R.Ini);
    ASSERT_TRUE(WriteSettings(Written, S)) << R.Name;
    EXPECT_EQ(Written.Find("Versemark", "LyricsServer"), Ini.Find("Versemark", "LyricsServer"))
        << R.Name << ": the line stays as the user wrote it";
  }
}

// AddRecent puts a new name first, returns false for a name already present once its path is
// normalized, tells case apart, keeps five and refuses an empty name.
TEST(RecentFiles, NewestFirstPresentKeptFifthDropped) {
  TEditorSettings S;
  EXPECT_TRUE(AddRecent(S, "/music/a.mp3"));
  EXPECT_TRUE(AddRecent(S, "/music/b.mp3"));
  EXPECT_EQ(S.Recent(1), "/music/b.mp3");
  EXPECT_EQ(S.Recent(2), "/music/a.mp3");
  // Already present (also written another way): the order stays.
  EXPECT_FALSE(AddRecent(S, "/music/../music/a.mp3"));
  EXPECT_EQ(S.Recent(1), "/music/b.mp3");
  // File names differ in case on Linux: another file.
  EXPECT_TRUE(AddRecent(S, "/music/B.mp3"));
  // Six names in all (a, b, B, c, d, e): the oldest, a.mp3, falls off, so the list from first to
  // fifth is e, d, c, B, b.
  for (const char* N : {"/music/c.mp3", "/music/d.mp3", "/music/e.mp3"}) AddRecent(S, N);
  EXPECT_EQ(S.Recent(1), "/music/e.mp3");
  EXPECT_EQ(S.Recent(5), "/music/b.mp3");  // a.mp3 dropped out
  EXPECT_FALSE(AddRecent(S, ""));
}

// A caption is the number, a point, a blank and the name; RecentCaptionName takes what follows the
// first point, and gives "" when no point or no name follows.
TEST(RecentFiles, CaptionsAndTheNamesTheyOpen) {
  EXPECT_EQ(RecentCaption(3, "/music/x.mp3"), "3. /music/x.mp3");
  struct {
    const char* Caption;
    const char* Name;
  } const Rows[] = {
      {"2. /tmp/A.B/x.mp3", "/tmp/A.B/x.mp3"},  // only the first point counts
      {"3. /music/x.mp3", "/music/x.mp3"},
      {"no point", ""},
      {"5.", ""},
  };
  for (const auto& R : Rows) EXPECT_EQ(RecentCaptionName(R.Caption), R.Name) << R.Caption;
}

// Minutes and seconds come from truncating division and remainder, each padded to two digits: -61
// gives "-1:-1", and INT32_MAX (2147483647) gives 35791394 minutes with 7 left.
TEST(TimeText, MinutesAndSeconds) {
  struct {
    std::int32_t Seconds;
    const char* Text;
  } const Rows[] = {{0, "00:00"},
                    {59, "00:59"},
                    {61, "01:01"},
                    {600, "10:00"},
                    {5999, "99:59"},
                    {6000, "100:00"},
                    {7627, "127:07"},
                    {-1, "00:-1"},
                    {-61, "-1:-1"},
                    {INT32_MAX, "35791394:07"},
                    {INT32_MIN, "-35791394:-8"}};
  for (const auto& R : Rows) EXPECT_EQ(TimeText(R.Seconds), R.Text) << R.Seconds;
}

// The text is size, colour, a blank plus the style letters (B, I, U, S), then the family;
// clWindowText is written as -2147483640.
TEST(FontText, ToTextAndBack) {
  TFont F;
  F.Font.setFamily("Arial");
  F.Font.setPointSize(12);
  F.Font.setBold(true);
  F.Color = clWindowText;
  EXPECT_EQ(FontToText(F), "12,-2147483640, B,Arial");
  F.Font.setBold(false);
  EXPECT_EQ(FontToText(F), "12,-2147483640, ,Arial");

  struct {
    const char* Text;
    int Size;
    bool Bold, Italic, Underline, StrikeOut;
    TColor Color;
    const char* Family;
  } const Rows[] = {
      {"12,-2147483640, B,Arial", 12, true, false, false, false, clWindowText, "Arial"},
      {"9,255, IUS,DejaVu Serif", 9, false, true, true, true, 255, "DejaVu Serif"},
      {"14,0, ,Name, with comma", 14, false, false, false, false, 0, "Name, with comma"},
      {"0", 10, false, false, false, false, 7, "Keep"},               // size 0: unchanged
      {"big,0, B,Arial", 10, false, false, false, false, 7, "Keep"},  // no number: unchanged
      {"", 10, false, false, false, false, 7, "Keep"},
  };
  // G starts as Keep, size 10, colour 7, so rows that fail to read show every part unchanged; the
  // family is all text after the third comma, commas included.
  for (const auto& R : Rows) {
    TFont G;
    G.Font.setFamily("Keep");
    G.Font.setPointSize(10);
    G.Color = 7;
    TextToFont(G, R.Text);
    EXPECT_EQ(G.Font.pointSize(), R.Size) << R.Text;
    EXPECT_EQ(G.Font.bold(), R.Bold) << R.Text;
    EXPECT_EQ(G.Font.italic(), R.Italic) << R.Text;
    EXPECT_EQ(G.Font.underline(), R.Underline) << R.Text;
    EXPECT_EQ(G.Font.strikeOut(), R.StrikeOut) << R.Text;
    EXPECT_EQ(G.Color, R.Color) << R.Text;
    EXPECT_EQ(G.Font.family(), QString(R.Family)) << R.Text;
  }
}

// Each test has its own temporary folder; Write replaces the whole content of t.mp3 there.
class FileCheckTest : public ::testing::Test {
 protected:
  QTemporaryDir Dir;
  std::string Name() const { return (Dir.path() + "/t.mp3").toStdString(); }
  void Write(const char* Bytes) {
    QFile F(QString::fromStdString(Name()));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Bytes);
  }
};

TEST_F(FileCheckTest, ATouchWithinTheSameStampIsCaught) {
  Write("abc");
  const TFileState Read = TFileState::Of(Name());
  EXPECT_EQ(SaveRefusal(Read, Name(), 10), "");
  // Another program writes the same bytes a nanosecond later: the two-second
  // stamp stays, the full time does not.
  timespec Times[2] = {{0, UTIME_OMIT}, {Read.Id.MTimeNs / 1000000000, (Read.Id.MTimeNs % 1000000000) ^ 1}};
  // The access time is left alone; the modification time keeps its seconds and flips the lowest
  // nanosecond bit, a one-nanosecond change.
  ASSERT_EQ(::utimensat(AT_FDCWD, Name().c_str(), Times, 0), 0);
  const TFileState Now = TFileState::Of(Name());
  // The coarse Stamp is equal, yet the save is refused: the full nanosecond time is compared too.
  EXPECT_EQ(Now.Stamp, Read.Stamp);
  EXPECT_EQ(SaveRefusal(Read, Name(), 10), "File Changed since read ! Can't save changes !");
}

// The cp -p, write, touch -r sequence: same size, same modification time,
// other bytes. Only the inode change time tells.
TEST_F(FileCheckTest, AChangeWithItsTimesSetBackIsCaught) {
  Write("abc");
  const TFileState Read = TFileState::Of(Name());
  // The times read before the rewrite are restored after it.
  const timespec Times[2] = {{0, UTIME_OMIT}, {Read.Id.MTimeNs / 1000000000, Read.Id.MTimeNs % 1000000000}};
  ::usleep(20000);  // a later change time, also on coarse clocks
  // Same length, other bytes.
  Write("abd");
  ASSERT_EQ(::utimensat(AT_FDCWD, Name().c_str(), Times, 0), 0);
  const TFileState Now = TFileState::Of(Name());
  // Size and modification time both match the read, so only the inode change time shows the
  // rewrite.
  EXPECT_EQ(Now.Id.Size, Read.Id.Size);
  EXPECT_EQ(Now.Id.MTimeNs, Read.Id.MTimeNs);
  EXPECT_EQ(SaveRefusal(Read, Name(), 10), "File Changed since read ! Can't save changes !");
}

TEST_F(FileCheckTest, RefusalsInOrder) {
  Write("abc");
  const TFileState Read = TFileState::Of(Name());
  // 99999 characters is the longest lyrics that may be saved.
  EXPECT_EQ(SaveRefusal(Read, Name(), 99999), "");
  EXPECT_EQ(SaveRefusal(Read, Name(), 100000), "Lyrics is more then 99999 chars long ! Can't save !");
  // For a file other than the one read, the change message comes before the length message: the
  // file check is made first.
  EXPECT_EQ(SaveRefusal(Read, Name() + "x", 100000), "File Changed since read ! Can't save changes !");
  // Nothing read (no track, or a track that could not be opened).
  EXPECT_EQ(SaveRefusal(TFileState{}, "", 0), "File Changed since read ! Can't save changes !");
  // Four bytes instead of three change the size, so even empty lyrics are refused.
  Write("abcd");
  EXPECT_EQ(SaveRefusal(Read, Name(), 0), "File Changed since read ! Can't save changes !");
}

}  // namespace
