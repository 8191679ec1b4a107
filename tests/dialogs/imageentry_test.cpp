// Image entries: the four shapes, stored and resolved names, and taking an
// entry apart for the dialog.
#include "dialogs/imageentry.h"

#include <gtest/gtest.h>

namespace {

// Fields inside a stored entry are joined by this tab, so a tab inside a name or description has
// to become a space, as the last two build rows expect.
const QString T = QStringLiteral("\t");

// Name labels the case in failure output; Entry is the exact text BuildImageEntry must return for
// File, Desc and Time.
struct TBuildRow {
  const char* Name;
  QString File, Desc, Time;
  QString Entry;
};

// A time of "  :  " or "" counts as no time. When a time is present but the description is empty,
// a single space stands in for the description so the bracketed time stays the third field.
TEST(ImageEntry, BuildsTheFourShapes) {
  const TBuildRow Rows[] = {
      {"name alone", "a.jpg", "", "  :  ", "a.jpg"},
      {"name and description", "a.jpg", "Front", "  :  ", "a.jpg" + T + "Front"},
      {"time without description keeps a blank", "a.jpg", "", "01:25", "a.jpg" + T + " " + T + "[01:25]"},
      {"all three", "a.jpg", "Front", "01:25", "a.jpg" + T + "Front" + T + "[01:25]"},
      {"no time text at all", "a.jpg", "Front", "", "a.jpg" + T + "Front"},
      {"tab in the description", "a.jpg", "Fr" + T + "ont", "00:07", "a.jpg" + T + "Fr ont" + T + "[00:07]"},
      {"tab in the name", "a" + T + "b.jpg", "", "  :  ", "a b.jpg"},
  };
  for (const TBuildRow& R : Rows) EXPECT_EQ(BuildImageEntry(R.File, R.Desc, R.Time), R.Entry) << R.Name;
}

// 250 name characters plus the tab make 251, so only 4 characters of "Description" fit ("Desc")
// and the time is dropped. In the second case, 254 plus the tab already reach 255.
TEST(ImageEntry, LongEntriesAreCutTo255) {
  const QString Name = QString(250, QLatin1Char('n'));
  EXPECT_EQ(BuildImageEntry(Name, QStringLiteral("Description"), QStringLiteral("01:25")),
            Name + T + QStringLiteral("Desc"));
  EXPECT_EQ(BuildImageEntry(QString(254, QLatin1Char('n')), QString(), QStringLiteral("01:25")).size(), 255);
}

// Serves both directions: File is the input name, TrackDir the open track's folder and Result the
// expected output.
struct TNameRow {
  const char* Name;
  QString File, TrackDir, Result;
};

// A name becomes relative only when the folder is a whole leading path component and matches case
// exactly. The folder itself, and any name when no track is open, keep the full path.
TEST(ImageEntry, StoredNamesAreRelativeInsideTheTrackFolder) {
  const TNameRow Rows[] = {
      {"below the track's folder", "/music/art/front.jpg", "/music/", "art/front.jpg"},
      {"in the track's folder", "/music/front.jpg", "/music/", "front.jpg"},
      {"folder given without slash", "/music/art/front.jpg", "/music", "art/front.jpg"},
      {"elsewhere keeps the full path", "/pictures/front.jpg", "/music/", "/pictures/front.jpg"},
      {"a folder with the same start", "/music2/front.jpg", "/music/", "/music2/front.jpg"},
      {"case counts", "/Music/front.jpg", "/music/", "/Music/front.jpg"},
      {"the folder itself", "/music/", "/music/", "/music/"},
      {"no track open", "/music/front.jpg", "", "/music/front.jpg"},
  };
  for (const TNameRow& R : Rows) EXPECT_EQ(StoredImageName(R.File, R.TrackDir), R.Result) << R.Name;
}

// Only relative names and a leading backslash are rewritten with slashes. A full Unix path keeps a
// backslash inside a component, and a drive path is returned unchanged.
TEST(ImageEntry, StoredNamesResolveAgainstTheTrackFolder) {
  const TNameRow Rows[] = {
      {"relative", "art/front.jpg", "/music/", "/music/art/front.jpg"},
      {"written on Windows", "art\\front.jpg", "/music/", "/music/art/front.jpg"},
      {"folder given without slash", "front.jpg", "/music", "/music/front.jpg"},
      {"full path", "/pictures/front.jpg", "/music/", "/pictures/front.jpg"},
      {"full path with a backslash in a name", "/AC\\DC/front.jpg", "/music/", "/AC\\DC/front.jpg"},
      {"Windows root", "\\pictures\\front.jpg", "/music/", "/pictures/front.jpg"},
      {"Windows drive", "C:\\pictures\\front.jpg", "/music/", "C:\\pictures\\front.jpg"},
      {"empty", "", "/music/", ""},
  };
  for (const TNameRow& R : Rows) EXPECT_EQ(ResolveImageName(R.File, R.TrackDir), R.Result) << R.Name;
  EXPECT_TRUE(IsRelativeImageName(QStringLiteral("art\\front.jpg")));
  EXPECT_FALSE(IsRelativeImageName(QStringLiteral("/a.jpg")));
  EXPECT_FALSE(IsRelativeImageName(QStringLiteral("\\a.jpg")));
  // A drive letter without a slash after it still counts as not relative.
  EXPECT_FALSE(IsRelativeImageName(QStringLiteral("d:a.jpg")));
}

struct TSplitRow {
  const char* Name;
  QString Entry;
  TImageEntryFields Fields;
};

// Each row is split, then built back through StoredImageName; it must give the original entry, so
// split and build are inverses for these shapes.
TEST(ImageEntry, SplitsForTheDialogAndBuildsBackTheSameEntry) {
  const QString Dir = QStringLiteral("/music/");
  const TSplitRow Rows[] = {
      {"name alone", "art/front.jpg", {"/music/art/front.jpg", "", ""}},
      {"name and description", "front.jpg" + T + "Front", {"/music/front.jpg", "Front", ""}},
      {"blank description and time", "/p/a.jpg" + T + " " + T + "[01:25]", {"/p/a.jpg", "", "01:25"}},
      {"all three", "a.jpg" + T + "Front" + T + "[10:02]", {"/music/a.jpg", "Front", "10:02"}},
  };
  for (const TSplitRow& R : Rows) {
    // The split resolves the name against Dir, drops the brackets around the time and turns the
    // one-space description back into empty.
    const TImageEntryFields F = SplitImageEntry(R.Entry, Dir);
    EXPECT_EQ(F.FileName, R.Fields.FileName) << R.Name;
    EXPECT_EQ(F.Description, R.Fields.Description) << R.Name;
    EXPECT_EQ(F.Time, R.Fields.Time) << R.Name;
    // An empty time from the split is replaced by kEmptyImageTime, the no-time text
    // BuildImageEntry accepts, so the round trip doesn't add a time field.
    const QString Time = F.Time.isEmpty() ? QString::fromLatin1(kEmptyImageTime) : F.Time;
    EXPECT_EQ(BuildImageEntry(StoredImageName(F.FileName, Dir), F.Description, Time), R.Entry) << R.Name;
  }
}

// Spaces around the name and the description are trimmed, and the backslash name resolves with a
// slash, so storing it again gives "art/front.jpg".
TEST(ImageEntry, WindowsNamesComeBackWithSlashes) {
  const TImageEntryFields F =
      SplitImageEntry(QStringLiteral("  art\\front.jpg  ") + T + QStringLiteral(" Cover "), QStringLiteral("/music/"));
  EXPECT_EQ(F.FileName, QStringLiteral("/music/art/front.jpg"));
  EXPECT_EQ(F.Description, QStringLiteral("Cover"));
  EXPECT_EQ(StoredImageName(F.FileName, QStringLiteral("/music/")), QStringLiteral("art/front.jpg"));
}

}  // namespace
