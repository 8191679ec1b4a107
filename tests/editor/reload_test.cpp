// File / Reload (F5) and the Reload offered when a save finds the track
// changed by another program.
#include "tracktest.h"

#include "controls/edit.h"
#include "controls/memo.h"

#include <QAction>
#include <QMenu>

namespace {

using edtest::TrackTest;

const char* const kChanged = "File Changed since read ! Can't save changes !";
const char* const kDiscard = "ID Tag or Lyrics of current Track changed ! Discard the changes and reload ?";

TTrackTags Tagged(const char* Title, const char* Lyrics) {
  TTrackTags T;
  T.Title = Title;
  T.Lyrics = {Lyrics};
  return T;
}

class ReloadTest : public TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    const TTrackTags T = Tagged("First", "[00:01]first words");
    edtest::MakeTrack(Track, &T);
    Start({Track});
  }
  // Another program saves the track.
  void ChangeOnDisk() {
    const TTrackTags T = Tagged("Second", "[00:02]second words");
    TMP3TagWriteFile W;
    W.SetFileName(Track.toStdString());
    ASSERT_TRUE(SaveTrackTags(W, T));
  }
};

TEST_F(ReloadTest, MenuItemAndShortcut) {
  EXPECT_EQ(Form->Reload1->text(), "Reload");
  EXPECT_EQ(Form->Reload1->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(Form->File1->actions().contains(Form->Reload1));
  EXPECT_TRUE(Form->Reload1->isEnabled());
  Form->ClearPages();
  EXPECT_FALSE(Form->Reload1->isEnabled());
}

// Unchanged pages are read again without a question; changed ones only
// when the user lets them go.
TEST_F(ReloadTest, AsksOnlyWhenThePagesChanged) {
  ChangeOnDisk();
  Form->Reload1->trigger();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(Form->Title->text(), "Second");
  EXPECT_EQ(Form->Lyrics->Text(), "[00:02]second words");
  EXPECT_FALSE(Form->Modified);

  Form->Lyrics->SetText("mine");
  ASSERT_TRUE(Form->Modified);
  Fake.Answers = {ui::TMsgResult::No};
  Form->Reload1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, kDiscard);
  EXPECT_EQ(Fake.Messages[0].Buttons, ui::TMsgButtons::YesNo);
  EXPECT_EQ(Form->Lyrics->Text(), "mine");
  EXPECT_TRUE(Form->Modified);

  Fake.Answers = {ui::TMsgResult::Yes};
  Form->Reload1->trigger();
  EXPECT_EQ(Form->Lyrics->Text(), "[00:02]second words");
  EXPECT_FALSE(Form->Modified);
  EXPECT_FALSE(Form->Save1->isEnabled());
}

// The refused save offers Reload; taking it shows the other program's tag,
// and the next save goes through.
TEST_F(ReloadTest, ChangedTrackOffersReloadAfterTheRefusedSave) {
  Form->Comment->setText("mine");
  ChangeOnDisk();
  Fake.Answers = {ui::TMsgResult::OK};
  Form->Save1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, kChanged);
  EXPECT_EQ(Fake.Messages[0].Buttons, ui::TMsgButtons::OKReload);
  EXPECT_EQ(Form->Comment->text(), "mine");  // OK keeps the pages
  EXPECT_TRUE(Form->Modified);

  Fake.Messages.clear();
  Fake.Answers = {ui::TMsgResult::Reload};
  Form->Save1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Form->Title->text(), "Second");
  EXPECT_EQ(Form->Comment->text(), "");
  EXPECT_FALSE(Form->Modified);

  Form->Comment->setText("after reload");
  Fake.Messages.clear();
  Form->Save1->trigger();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(edtest::ReadTrack(Track).Comment, "after reload");
  EXPECT_EQ(edtest::ReadTrack(Track).Title, "Second");
}

}  // namespace
