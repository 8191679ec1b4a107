// Files dropped on the window: a track opens through the save question, a
// lyrics file dropped on the lyrics box is imported in one undo step.
#include "editortest.h"

#include "controls/memo.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

namespace {

using edtest::EditorTest;

class DroppingTest : public EditorTest {
 protected:
  QString Track, Other;
  void SetUp() override {
    EditorTest::SetUp();
    Track = Path("song.mp3");
    Other = Path("Other.MP3");
    edtest::MakeTrack(Track);
    TTrackTags T;
    T.Lyrics = {"[00:09]other words"};
    edtest::MakeTrack(Other, &T);
    Start({Track});
  }
  void TearDown() override {
    if (Form) Form->Modified = false;
    EditorTest::TearDown();
  }
  // Drags Name over Target at Pos and drops it there; true when the drop was taken.
  bool Drop(QWidget* Target, const QString& Name, QPoint Pos = {5, 5}) {
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(Name)});
    QDragEnterEvent Enter(Pos, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Enter);
    if (!Enter.isAccepted()) return false;
    QDropEvent Dropped(QPointF(Pos), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Dropped);
    QCoreApplication::processEvents();  // the drop is taken after the event
    return Dropped.isAccepted();
  }
};

TEST_F(DroppingTest, TrackDroppedOnTheWindowOrTheLyricsOpens) {
  EXPECT_TRUE(Drop(Form.get(), Other));
  EXPECT_EQ(Form->FileName->text(), Other);
  EXPECT_EQ(Form->Lyrics->Text(), "[00:09]other words");
  EXPECT_TRUE(Fake.Messages.empty());

  // Changed pages: the save question first; Cancel keeps the track.
  Form->Lyrics->SetText("mine");
  Fake.Answers = {ui::TMsgResult::Cancel};
  EXPECT_TRUE(Drop(Form->Lyrics->viewport(), Track));
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "ID Tag or Lyrics of current Track changed ! Save ?");
  EXPECT_EQ(Form->FileName->text(), Other);
  Fake.Answers = {ui::TMsgResult::No};
  EXPECT_TRUE(Drop(Form->Lyrics->viewport(), Track));
  EXPECT_EQ(Form->FileName->text(), Track);
}

TEST_F(DroppingTest, LyricsFilesOnTheLyricsBoxOnly) {
  const QString Lrc = Path("words.LRC"), Txt = Path("words.txt"), Jpg = Path("cover.jpg");
  edtest::WriteAll(Lrc, "[00:01.50]<00:01.50> dropped\r\n");
  edtest::WriteAll(Txt, "plain\r\nwords\r\n");
  edtest::WriteAll(Jpg, "not lyrics");
  Form->Lyrics->SetText("before");
  EXPECT_TRUE(Drop(Form->Lyrics->viewport(), Lrc));
  EXPECT_EQ(Form->Lyrics->Text(), "[00:01]dropped");
  ASSERT_EQ(Fake.Messages.size(), 1u);  // the word stamp removed
  Form->Lyrics->undo();
  EXPECT_EQ(Form->Lyrics->Text(), "before");
  EXPECT_TRUE(Drop(Form->Lyrics->viewport(), Txt));
  EXPECT_EQ(Form->Lyrics->Text(), "plain\r\nwords");
  // Neither track nor lyrics: not taken.
  EXPECT_FALSE(Drop(Form.get(), Jpg));
  // On another page, lyrics files are not taken.
  Form->NB->setCurrentWidget(Form->TagPage);
  EXPECT_FALSE(Drop(Form.get(), Lrc));
  EXPECT_EQ(Form->Lyrics->Text(), "plain\r\nwords");
}

TEST_F(DroppingTest, WithoutATrackOnlyTracksAreTaken) {
  Form->Modified = false;
  Form->ClearPages();
  Form->FileName->clear();
  const QString Txt = Path("words.txt");
  edtest::WriteAll(Txt, "plain\r\n");
  EXPECT_FALSE(Drop(Form->Lyrics->viewport(), Txt));
  EXPECT_EQ(Form->Lyrics->Text(), "");
  EXPECT_TRUE(Drop(Form->Lyrics->viewport(), Other));
  EXPECT_EQ(Form->FileName->text(), Other);
}

}  // namespace
