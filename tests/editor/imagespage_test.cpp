// The Images page: entries made through the image properties dialog, names
// relative to the track's folder, delete and move with their selections, the
// keys and double click, the preview through the converter module, and the
// list saved and read back through the tag store.
#include "editortest.h"

#include "common/pictures.h"
#include "controls/enhimage.h"
#include "controls/tablist.h"
#include "dialogs/editimg.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using edtest::EditorTest;
using edtest::TTrackTags;

const QChar kTab(9);

using testpics::IsBlue;
using testpics::IsGreen;
using testpics::IsRed;
using testpics::kGif;

// What the dialog showed when it opened.
struct TShown {
  QString FileName, Description, Time, ImageDir;
};

class ImagesTest : public EditorTest {
 protected:
  QString Music() const { return Path("music/"); }
  QString Track() const { return Path("music/song.mp3"); }

  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(Path("music/art")));
    ASSERT_TRUE(QDir().mkpath(Path("other")));
  }

  // Opens the track, its tag holding Images.
  void OpenTrack(const QStringList& Images = {}) {
    TTrackTags T;
    for (const QString& I : Images) T.Images.push_back(I.toStdString());
    edtest::MakeTrack(Track(), &T);
    Start({Track()});
  }

  // The next image dialog is answered with these boxes and OK (through its
  // own OK button, so its rules apply), or with Cancel.
  void AnswerDialog(const QString& File, const QString& Desc, const QString& Time, bool Ok = true) {
    Fake.OnDialog = [=, this](QDialog& D) {
      auto* F = dynamic_cast<TEditImgForm*>(&D);
      if (!F) return int(QDialog::Rejected);
      Shown.push_back({F->FileName->text(), F->Description->text(), F->TimeText(), F->ImageDir});
      F->FileName->setText(File);
      F->Description->setText(Desc);
      F->SetTimeText(Time);
      if (!Ok) return int(QDialog::Rejected);
      F->BitBtn2Click();
      return F->result();
    };
  }

  QStringList Entries() const { return Form->ImagesSL->Items().ToStringList(); }
  const QImage& Preview() const {
    static const QImage None;
    return Form->Image->Picture() ? Form->Image->Picture()->Bitmap() : None;
  }
  // The converter module as a program folder holds it.
  void InstallConverter() {
    QFile::remove(ProgDir() + "libjpgbmp.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(JPGBMP_MODULE), ProgDir() + "libjpgbmp.so"));
  }
  void WritePictures() {
    QImage Red(40, 30, QImage::Format_RGB32);
    Red.fill(Qt::red);
    ASSERT_TRUE(Red.save(Music() + "art/front.jpg", "JPG"));
    ASSERT_TRUE(Red.save(Music() + "art/back.jpeg", "JPG"));
    QImage Blue(20, 10, QImage::Format_RGB32);
    Blue.fill(Qt::blue);
    ASSERT_TRUE(Blue.save(Music() + "art/side.png", "PNG"));
    edtest::WriteAll(Music() + "art/anim.gif", kGif.toStdString());
    edtest::WriteAll(Music() + "art/corrupt.jpg", std::string("\xff\xd8\xff\xe0 this is not a picture"));
  }

  std::vector<TShown> Shown;
};

struct TEntryRow {
  const char* Name;
  const char* File;  // under the temporary folder
  const char* Desc;
  const char* Time;  // as typed into the time box
  QString Entry;     // what the list holds afterwards ("<tmp>" for the folder)
};

TEST_F(ImagesTest, AddBuildsEachShapeWithNamesRelativeToTheTrack) {
  const TEntryRow Rows[] = {
      {"name alone", "music/art/front.jpg", "", "", "art/front.jpg"},
      {"name and description", "music/art/front.jpg", "Cover", "", "art/front.jpg\tCover"},
      {"time without description keeps a blank", "music/art/front.jpg", "", "01:25", "art/front.jpg\t \t[01:25]"},
      {"all three", "music/art/front.jpg", "Cover", "01:25", "art/front.jpg\tCover\t[01:25]"},
      {"incomplete time is none", "music/art/front.jpg", "Cover", "3", "art/front.jpg\tCover"},
      {"in the track's folder", "music/front.jpg", "", "", "front.jpg"},
      {"elsewhere keeps the full path", "other/front.jpg", "", "", "<tmp>/other/front.jpg"},
      {"a folder that only starts like the track's", "music2/front.jpg", "", "", "<tmp>/music2/front.jpg"},
  };
  OpenTrack();
  int Count = 0;
  for (const TEntryRow& R : Rows) {
    Form->Modified = false;
    AnswerDialog(Path(R.File), R.Desc, R.Time);
    Form->AddImgBtn->click();
    ++Count;
    ASSERT_EQ(Entries().size(), Count) << R.Name;
    QString Want = R.Entry;
    Want.replace("<tmp>", Dir.path());
    EXPECT_EQ(Entries().back(), Want) << R.Name;
    EXPECT_EQ(Form->ImagesSL->ItemIndex(), Count - 1) << R.Name;
    EXPECT_TRUE(Form->Modified) << R.Name;
    EXPECT_TRUE(Form->SaveListBtn->isEnabled()) << R.Name;
  }
  // A new entry's dialog starts empty, browsing in the track's folder.
  ASSERT_EQ(Shown.size(), std::size(Rows));
  EXPECT_EQ(Shown[0].FileName, "");
  EXPECT_EQ(Shown[0].Time, "  :  ");
  EXPECT_EQ(Shown[0].ImageDir, Music());
}

TEST_F(ImagesTest, EditShowsTheEntryAndReplacesIt) {
  OpenTrack({"art/front.jpg\tCover\t[01:25]", "art\\back.jpg", "/pics/x.jpg\t \t[02:00]"});
  // Each entry as the dialog shows it; relative names (also as written on
  // Windows) are resolved against the track's folder.
  const TShown Want[] = {
      {Music() + "art/front.jpg", "Cover", "01:25", Music()},
      {Music() + "art/back.jpg", "", "  :  ", Music()},
      {"/pics/x.jpg", "", "02:00", Music()},
  };
  for (int I = 0; I < 3; ++I) {
    Form->ImagesSL->SetItemIndex(I);
    AnswerDialog({}, {}, {}, false);
    Form->EditImgBtn->click();
    ASSERT_EQ(Shown.size(), std::size_t(I + 1));
    EXPECT_EQ(Shown[I].FileName, Want[I].FileName) << I;
    EXPECT_EQ(Shown[I].Description, Want[I].Description) << I;
    EXPECT_EQ(Shown[I].Time, Want[I].Time) << I;
    EXPECT_EQ(Shown[I].ImageDir, Want[I].ImageDir) << I;
  }
  // Cancel changes nothing.
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ(Entries().size(), 3);

  // OK replaces the entry in its place and keeps it selected.
  Form->ImagesSL->SetItemIndex(1);
  AnswerDialog(Music() + "art/back.jpg", "Back", "00:07");
  Form->EditImgBtn->click();
  EXPECT_EQ(Entries(),
            (QStringList{"art/front.jpg\tCover\t[01:25]", "art/back.jpg\tBack\t[00:07]", "/pics/x.jpg\t \t[02:00]"}));
  EXPECT_EQ(Form->ImagesSL->ItemIndex(), 1);
  EXPECT_TRUE(Form->Modified);
  // Clearing the time takes the time field away.
  AnswerDialog(Music() + "art/back.jpg", "Back", "");
  Form->ImagesSLDblClick();
  EXPECT_EQ(Entries()[1], "art/back.jpg\tBack");

  // Without a selection Edit and double click open nothing.
  Form->ImagesSL->SetItemIndex(-1);
  const int Dialogs = Fake.DialogCount;
  Form->EditImgBtn->click();
  Form->ImagesSLDblClick();
  EXPECT_EQ(Fake.DialogCount, Dialogs);
}

TEST_F(ImagesTest, DeleteSelectsTheNextOrThePrevious) {
  OpenTrack({"a.jpg", "b.jpg", "c.jpg"});
  TStringsTabLB& L = *Form->ImagesSL;
  // No selection: nothing.
  Form->DeleteImgBtn->click();
  EXPECT_EQ(Entries().size(), 3);
  EXPECT_FALSE(Form->Modified);
  // The middle one: the next takes its place.
  L.SetItemIndex(1);
  Form->DeleteImgBtn->click();
  EXPECT_EQ(Entries(), (QStringList{"a.jpg", "c.jpg"}));
  EXPECT_EQ(L.ItemIndex(), 1);
  EXPECT_TRUE(Form->Modified);
  // The last one: the new last is selected.
  Form->DeleteImgBtn->click();
  EXPECT_EQ(Entries(), (QStringList{"a.jpg"}));
  EXPECT_EQ(L.ItemIndex(), 0);
  // The only one: no selection is left.
  Form->DeleteImgBtn->click();
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_EQ(L.ItemIndex(), -1);
  Form->DeleteImgBtn->click();
  EXPECT_EQ(L.ItemIndex(), -1);
}

TEST_F(ImagesTest, MoveUpAndDownStopAtTheEnds) {
  OpenTrack({"a.jpg", "b.jpg", "c.jpg"});
  TStringsTabLB& L = *Form->ImagesSL;
  L.SetItemIndex(0);
  Form->MoveUpImgBtn->click();
  EXPECT_EQ(Entries(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_FALSE(Form->Modified) << "the first entry cannot move up";
  Form->MoveDownImgBtn->click();
  EXPECT_EQ(Entries(), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
  EXPECT_EQ(L.ItemIndex(), 1);
  EXPECT_TRUE(Form->Modified);

  Form->Modified = false;
  L.SetItemIndex(2);
  Form->MoveDownImgBtn->click();
  EXPECT_EQ(Entries(), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
  EXPECT_FALSE(Form->Modified) << "the last entry cannot move down";
  Form->MoveUpImgBtn->click();
  EXPECT_EQ(Entries(), (QStringList{"b.jpg", "c.jpg", "a.jpg"}));
  EXPECT_EQ(L.ItemIndex(), 1);
  EXPECT_TRUE(Form->Modified);
}

TEST_F(ImagesTest, InsertAndDeleteKeysWithoutATrack) {
  // The page works before any track is open; names stay as given.
  Start();
  ShowActive();
  Form->NB->setCurrentWidget(Form->ImagesPage);
  Form->ImagesSL->setFocus();
  AnswerDialog(Path("other/front.jpg"), "Front", "");
  QTest::keyClick(Form->ImagesSL, Qt::Key_Insert);
  EXPECT_EQ(Entries(), (QStringList{Path("other/front.jpg") + kTab + "Front"}));
  AnswerDialog(Path("other/back.jpg"), "", "");
  QTest::keyClick(Form->ImagesSL, Qt::Key_Insert);
  EXPECT_EQ(Entries().size(), 2);
  EXPECT_EQ(Form->ImagesSL->ItemIndex(), 1);
  // Other keys go on to the list.
  QTest::keyClick(Form->ImagesSL, Qt::Key_Up);
  EXPECT_EQ(Form->ImagesSL->ItemIndex(), 0);
  QTest::keyClick(Form->ImagesSL, Qt::Key_Delete);
  EXPECT_EQ(Entries(), (QStringList{Path("other/back.jpg")}));
  EXPECT_EQ(Fake.DialogCount, 2);
}

struct TPreviewRow {
  const char* Entry;
  QSize Size;  // invalid: an empty preview
  bool (*Colour)(QRgb);
};

TEST_F(ImagesTest, PreviewOfEachKindAndEmptyForWhatCannotBeShown) {
  WritePictures();
  InstallConverter();
  const TPreviewRow Rows[] = {
      {"art/side.png", {20, 10}, IsBlue},
      {"art/front.jpg\tCover", {40, 30}, IsRed},
      {"art\\back.jpeg\t \t[00:10]", {40, 30}, IsRed},
      {"art/anim.gif", {4, 3}, IsGreen},
      {"art/missing.jpg", {}, nullptr},
      {"art/corrupt.jpg", {}, nullptr},
      {"art/front.jpg", {40, 30}, IsRed},
  };
  QStringList Items;
  for (const TPreviewRow& R : Rows) Items << R.Entry;
  OpenTrack(Items);
  // A PNG needs no converter.
  Form->ImagesSL->SetItemIndex(0);
  EXPECT_FALSE(Form->ConvLib.Loaded());
  for (int I = 0; I < int(std::size(Rows)); ++I) {
    const TPreviewRow& R = Rows[I];
    Form->ImagesSL->SetItemIndex(I);
    const QImage& P = Preview();
    if (!R.Size.isValid()) {
      EXPECT_TRUE(P.isNull()) << R.Entry;
      continue;
    }
    ASSERT_EQ(P.size(), R.Size) << R.Entry;
    EXPECT_TRUE(R.Colour(P.pixel(P.width() / 2, P.height() / 2))) << R.Entry;
  }
  EXPECT_EQ(Form->ConvLib.LoadedPath(), ProgDir() + "libjpgbmp.so");
  EXPECT_TRUE(Fake.Messages.empty()) << "previews fail without a message";

  // Deleting the selected entry shows the one that takes its place; deleting
  // the only one leaves the preview empty.
  Form->ImagesSL->SetItemIndex(0);
  Form->DeleteImgBtn->click();
  EXPECT_EQ(Preview().size(), QSize(40, 30));
  Form->ImagesSL->SetItems({"art/side.png"});
  Form->ImagesSL->SetItemIndex(0);
  EXPECT_EQ(Preview().size(), QSize(20, 10));
  Form->DeleteImgBtn->click();
  EXPECT_TRUE(Preview().isNull());

  // Shut-down unloads the converter.
  Form->FormDestroy();
  EXPECT_FALSE(Form->ConvLib.Loaded());
}

TEST_F(ImagesTest, ConverterIsLookedForAgainAfterAFailedLoad) {
  WritePictures();
  OpenTrack({"art/front.jpg", "art/side.png", "art/anim.gif"});
  // No converter beside the program: JPEG and GIF previews stay empty.
  Form->ImagesSL->SetItemIndex(0);
  EXPECT_TRUE(Preview().isNull());
  EXPECT_FALSE(Form->ConvLib.Loaded());
  Form->ImagesSL->SetItemIndex(2);
  EXPECT_TRUE(Preview().isNull());
  Form->ImagesSL->SetItemIndex(1);
  EXPECT_EQ(Preview().size(), QSize(20, 10));
  // Once it is there, the next JPEG preview finds it ...
  InstallConverter();
  Form->ImagesSL->SetItemIndex(0);
  EXPECT_EQ(Preview().size(), QSize(40, 30));
  EXPECT_TRUE(Form->ConvLib.Loaded());
  // ... and it stays loaded when the file goes away.
  ASSERT_TRUE(QFile::remove(ProgDir() + "libjpgbmp.so"));
  Form->ImagesSL->SetItemIndex(2);
  EXPECT_EQ(Preview().size(), QSize(4, 3));
  EXPECT_TRUE(Fake.Messages.empty());
}

// Opening another track empties the list, and the preview with it.
TEST_F(ImagesTest, OpeningAnotherTrackEmptiesThePreview) {
  WritePictures();
  OpenTrack({"art/side.png"});
  Form->ImagesSL->SetItemIndex(0);
  ASSERT_EQ(Preview().size(), QSize(20, 10));
  const QString Other = Path("other/plain.mp3");
  edtest::MakeTrack(Other);
  Form->LoadTrack(Other);
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(Preview().isNull());
}

TEST_F(ImagesTest, ListSurvivesASaveAndAReload) {
  OpenTrack({"art/old.jpg\tOld"});
  AnswerDialog(Music() + "art/front.jpg", QString::fromUtf8("Caf\xC3\xA9 cover"), "00:42");
  Form->AddImgBtn->click();
  AnswerDialog(Path("other/x.png"), "", "01:00");
  Form->AddImgBtn->click();
  Form->ImagesSL->SetItemIndex(2);
  Form->MoveUpImgBtn->click();
  const QStringList Want{"art/old.jpg\tOld", Path("other/x.png") + "\t \t[01:00]",
                         QString::fromUtf8("art/front.jpg\tCaf\xC3\xA9 cover\t[00:42]")};
  EXPECT_EQ(Entries(), Want);
  Form->Save1->trigger();
  EXPECT_FALSE(Form->Modified);
  EXPECT_TRUE(Fake.Messages.empty());

  // On disk, in the tag's code page.
  const TTrackTags OnDisk = edtest::ReadTrack(Track());
  ASSERT_EQ(OnDisk.Images.size(), 3u);
  EXPECT_EQ(OnDisk.Images[2], "art/front.jpg\tCaf\xE9 cover\t[00:42]");
  EXPECT_EQ(OnDisk.Images[1], (Path("other/x.png") + "\t \t[01:00]").toStdString());
  // And as the next start shows it.
  Stop();
  Start({Track()});
  EXPECT_EQ(Entries(), Want);
}

}  // namespace
