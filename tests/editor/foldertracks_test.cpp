// The next and previous track of the folder: the name order, and the
// commands through the save question.
#include "editortest.h"

#include "controls/edit.h"
#include "editor/foldertracks.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>

namespace {

using edtest::EditorTest;

// Only names ending in .mp3, in any case, count. They are ordered case-insensitively, ties by
// exact text, giving A.MP3, a.mp3, B.mp3, b.mp3, c.Mp3. A name not in the list is placed where it
// would sort: bb.mp3 lies between b.mp3 and c.Mp3.
TEST(FolderTracks, NeighbourTrack) {
  const QStringList Names = {"b.mp3", "A.MP3", "notes.txt", "c.Mp3", "a.mp3", "cover.jpg", "B.mp3", "d.mp3.part"};
  struct {
    const char* Name;
    QString Current;
    int Step;
    QString Want;
  } const Rows[] = {
      {"next after the first", "A.MP3", 1, "a.mp3"},
      {"case aside first, then exactly", "a.mp3", 1, "B.mp3"},
      {"next of the middle", "B.mp3", 1, "b.mp3"},
      {"previous of the middle", "b.mp3", -1, "B.mp3"},
      {"previous of the first: none", "A.MP3", -1, ""},
      {"next of the last: none", "c.Mp3", 1, ""},
      {"a track no longer there: by its place", "bb.mp3", 1, "c.Mp3"},
      {"a track no longer there, backwards", "bb.mp3", -1, "b.mp3"},
  };
  for (const auto& R : Rows) EXPECT_EQ(NeighbourTrack(Names, R.Current, R.Step), R.Want) << R.Name;
  // An empty folder list gives no neighbour.
  EXPECT_EQ(NeighbourTrack({}, "x.mp3", 1), "");
}

class FolderTracksTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(Path("album")));
    // Extensions differ in case, and cover.jpg is no track. Each title is its file name, so the
    // Title field shows which track opened.
    for (const char* N : {"01 Intro.mp3", "02 Song.MP3", "03 Outro.mp3", "cover.jpg"}) {
      TTrackTags T;
      T.Title = N;
      edtest::MakeTrack(Path(QStringLiteral("album/") + N), &T);
    }
    // Opening the middle track leaves a neighbour on each side.
    Start({Path("album/02 Song.MP3")});
  }
  void TearDown() override {
    // Clearing the flag keeps teardown's destruction from asking the save question.
    if (Form) Form->Modified = false;
    EditorTest::TearDown();
  }
};

TEST_F(FolderTracksTest, MenuItemsAndShortcuts) {
  EXPECT_EQ(Form->NextTrack1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_PageDown));
  EXPECT_EQ(Form->PrevTrack1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_PageUp));
  EXPECT_TRUE(Form->File1->actions().contains(Form->NextTrack1));
  EXPECT_TRUE(Form->File1->actions().contains(Form->PrevTrack1));
}

TEST_F(FolderTracksTest, StepsThroughTheFolderWithTheSaveQuestion) {
  Form->NextTrack1->trigger();
  EXPECT_EQ(Form->FileName->text(), Path("album/03 Outro.mp3"));
  EXPECT_EQ(Form->Title->text(), "03 Outro.mp3");
  // At the last track the command stays put without any message.
  Form->NextTrack1->trigger();  // the last one: stays
  EXPECT_EQ(Form->FileName->text(), Path("album/03 Outro.mp3"));

  // Changed pages: Cancel stays, No goes on without saving.
  Form->Comment->setText("changed");
  Fake.Answers = {ui::TMsgResult::Cancel};
  Form->PrevTrack1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "ID Tag or Lyrics of current Track changed ! Save ?");
  EXPECT_EQ(Form->FileName->text(), Path("album/03 Outro.mp3"));
  Fake.Answers = {ui::TMsgResult::No};
  Form->PrevTrack1->trigger();
  EXPECT_EQ(Form->FileName->text(), Path("album/02 Song.MP3"));
  // With No, the edited comment was never written.
  EXPECT_EQ(edtest::ReadTrack(Path("album/03 Outro.mp3")).Comment, "");
  Form->PrevTrack1->trigger();
  EXPECT_EQ(Form->FileName->text(), Path("album/01 Intro.mp3"));
  // At the first track the previous command stays put.
  Form->PrevTrack1->trigger();
  EXPECT_EQ(Form->FileName->text(), Path("album/01 Intro.mp3"));
}

}  // namespace
