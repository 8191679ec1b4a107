// The image properties dialog: OK rules, the masked time box and browsing.
#include "common/fakeui.h"
#include "dialogs/editimg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct TOkRow {
  const char* Name;
  QString File;
  QString Typed;  // keys typed into the empty time box
  // Whether clicking OK closes the dialog with Accepted.
  bool Accepted;
  QString TimeText;  // what the editor reads afterwards
};

// OK is refused only for a name that is blank or holds only control characters; a partly typed
// time does not block it.
TEST(EditImgForm, OkRules) {
  const TOkRow Rows[] = {
      {"blank name", "   ", "0125", false, "01:25"},
      {"name of control characters", "\t\r\n ", "", false, "  :  "},
      {"one digit of the time", "/m/a.jpg", "3", true, "  :  "},
      {"three digits", "/m/a.jpg", "012", true, "  :  "},
      {"whole time", "/m/a.jpg", "0125", true, "01:25"},
      {"no time", "/m/a.jpg", "", true, "  :  "},
      {"name with blanks around", "  a.jpg ", "5959", true, "59:59"},
  };
  for (const TOkRow& R : Rows) {
    TEditImgForm F;
    F.FileName->setText(R.File);
    // Focus plus cursor at 0 make the keys fill the masked box from its first place; the mask
    // steps over the colon, so "0125" reads "01:25".
    F.Time->setFocus();
    F.Time->setCursorPosition(0);
    QTest::keyClicks(F.Time, R.Typed);
    // BitBtn2 acts as OK here; it is the default button, as CancelAndDefaults checks.
    QTest::mouseClick(F.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(F.result() == QDialog::Accepted, R.Accepted) << R.Name;
    EXPECT_EQ(F.TimeText(), R.TimeText) << R.Name;
    EXPECT_EQ(F.FileName->text(), R.File) << R.Name;  // never changed by OK
  }
}

TEST(EditImgForm, TimeBoxShowsUnfilledPlaces) {
  TEditImgForm F;
  // The display shows unfilled places as underscores, while TimeText reports them as blanks.
  EXPECT_EQ(F.Time->displayText(), QStringLiteral("__:__"));
  EXPECT_EQ(F.TimeText(), QStringLiteral("  :  "));
  F.Time->setCursorPosition(0);
  QTest::keyClicks(F.Time, QStringLiteral("3"));
  EXPECT_EQ(F.Time->displayText(), QStringLiteral("3_:__"));
  EXPECT_EQ(F.TimeText(), QStringLiteral("3 :  "));
  // SetTimeText replaces the whole value; an empty string brings back the blank "  :  ".
  F.SetTimeText(QStringLiteral("04:05"));
  EXPECT_EQ(F.TimeText(), QStringLiteral("04:05"));
  F.SetTimeText(QString());
  EXPECT_EQ(F.TimeText(), QStringLiteral("  :  "));
  QTest::keyClicks(F.Time, QStringLiteral("ab"));  // only digits go in
  EXPECT_EQ(F.TimeText(), QStringLiteral("  :  "));
}

TEST(EditImgForm, CancelAndDefaults) {
  TEditImgForm F;
  EXPECT_EQ(F.windowTitle(), QStringLiteral("Image Properties"));
  EXPECT_TRUE(F.BitBtn2->isDefault());
  F.FileName->setText(QStringLiteral("/m/a.jpg"));
  // BitBtn3 rejects the dialog even when the name would pass OK.
  QTest::mouseClick(F.BitBtn3, Qt::LeftButton);
  EXPECT_EQ(F.result(), QDialog::Rejected);
}

TEST(EditImgForm, BrowseStartsInTheImageFolderOrOnTheName) {
  QTemporaryDir Track;
  TFakeUi Fake;
  TEditImgForm F;
  F.ImageDir = Track.path();

  // The fake file dialog answers with this queued name.
  Fake.OpenNames.push_back(Track.filePath(QStringLiteral("art/front.jpg")));
  QTest::mouseClick(F.BitBtn1, Qt::LeftButton);
  ASSERT_EQ(Fake.FileDialogs.size(), 1u);
  const ui::TFileDialogParams& First = Fake.FileDialogs[0].Params;
  EXPECT_FALSE(Fake.FileDialogs[0].Save);
  EXPECT_EQ(First.Title, QStringLiteral("Select Image"));
  EXPECT_EQ(First.Filter, QStringLiteral("Images|*.jpg;*.jpeg;*.gif;*.bmp;*.png|Any File|*"));
  EXPECT_EQ(First.DefaultExt, QStringLiteral("jpg"));
  // With an empty name box the dialog starts in ImageDir and proposes no file name.
  EXPECT_EQ(First.InitialDir, Track.path());
  EXPECT_EQ(First.FileName, QString());
  // The chosen name is written into the box.
  EXPECT_EQ(F.FileName->text(), Track.filePath(QStringLiteral("art/front.jpg")));

  // With a name in the box the dialog opens on it; Cancel keeps it.
  F.BitBtn1Click();
  ASSERT_EQ(Fake.FileDialogs.size(), 2u);
  // With a name in the box no start folder is given, and the dialog opens on that name instead; no
  // answer is queued, so this dialog is cancelled.
  EXPECT_EQ(Fake.FileDialogs[1].Params.InitialDir, QString());
  EXPECT_EQ(Fake.FileDialogs[1].Params.FileName, Track.filePath(QStringLiteral("art/front.jpg")));
  EXPECT_EQ(F.FileName->text(), Track.filePath(QStringLiteral("art/front.jpg")));

  // A folder that does not exist is no place to start.
  F.FileName->clear();
  // An ImageDir that does not exist is handed on as an empty start folder.
  F.ImageDir = Track.filePath(QStringLiteral("gone"));
  F.BitBtn1Click();
  EXPECT_EQ(Fake.FileDialogs[2].Params.InitialDir, QString());
}

// The browser offers every picture the preview shows (PNG too) first, and
// any file second.
TEST(EditImgForm, BrowseOffersEveryPictureThePreviewShows) {
  TFakeUi Fake;
  TEditImgForm F;
  F.BitBtn1Click();
  ASSERT_EQ(Fake.FileDialogs.size(), 1u);
  // QtFilter turns the "Name|patterns|..." filter into Qt's "Name (patterns);;..." form, so
  // splitting on ";;" gives one entry per file type.
  const QStringList Entries = ui::QtFilter(Fake.FileDialogs[0].Params.Filter).split(QStringLiteral(";;"));
  ASSERT_EQ(Entries.size(), 2);
  auto Offers = [](const QString& Entry, const QString& Name) {
    // The text after the first '(' minus the closing ')' is the blank-separated pattern list.
    const QString Patterns = Entry.section(QLatin1Char('('), 1).chopped(1);
    // Each pattern becomes a case-insensitive regular expression, so "COVER.PNG" matches "*.png".
    for (const QString& P : Patterns.split(QLatin1Char(' ')))
      if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(P),
                             QRegularExpression::CaseInsensitiveOption)
              .match(Name)
              .hasMatch())
        return true;
    return false;
  };
  for (const char* Name : {"front.jpg", "front.jpeg", "back.gif", "scan.bmp", "cover.png", "COVER.PNG"})
    EXPECT_TRUE(Offers(Entries[0], QString::fromLatin1(Name))) << Name;
  // A text file must not match the picture entry, only the any-file entry.
  EXPECT_FALSE(Offers(Entries[0], QStringLiteral("notes.txt")));
  EXPECT_TRUE(Entries[1].startsWith(QStringLiteral("Any File")));
  EXPECT_TRUE(Offers(Entries[1], QStringLiteral("notes.txt")));
}

}  // namespace
