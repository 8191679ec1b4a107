// "Execute Plugin": the companion beside the program gets the open track as
// one argument, then the window closes the normal way.
#include "editortest.h"

#include "controls/edit.h"

#include <QAction>
#include <QToolButton>

namespace {

using edtest::EditorTest;
using edtest::TTrackTags;

class CompanionTest : public EditorTest {
 protected:
  QString Canto() const { return ProgDir() + "canto"; }
  void InstallCompanion() { edtest::WriteAll(Canto(), "#!/bin/sh\n"); }
};

TEST_F(CompanionTest, TrackNameIsOneArgumentWhateverItHolds) {
  InstallCompanion();
  const QString Names[] = {"My Music/a b.mp3", "say \"hi\" -x.mp3", "\" --evil \".mp3"};
  ASSERT_TRUE(QDir().mkpath(Path("My Music")));
  for (const QString& Name : Names) {
    const QString Track = Path(Name);
    edtest::MakeTrack(Track);
    Fake.Started.clear();
    Start({Track});
    ShowActive();
    EXPECT_TRUE(Form->LyricsBtn->isEnabled());
    Form->StartPlugin1->trigger();
    ASSERT_EQ(Fake.Started.size(), 1u) << Name.toStdString();
    EXPECT_EQ(Fake.Started[0], (QStringList{Canto(), Track}));
    // Nothing was changed: the window closes without a question.
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Fake.Messages.empty());
    Stop();
  }
}

TEST_F(CompanionTest, NothingHappensWithoutTheCompanionOrATrack) {
  const QString Track = Path("a.mp3");
  edtest::MakeTrack(Track);
  // No companion: the button is off and the menu command does nothing.
  Start({Track});
  ShowActive();
  EXPECT_FALSE(Form->LyricsBtn->isEnabled());
  EXPECT_TRUE(Form->StartPlugin1->isEnabled());
  Form->StartPlugin1->trigger();
  EXPECT_TRUE(Fake.Started.empty());
  EXPECT_TRUE(Form->isVisible());
  Stop();
  // A companion but no track yet.
  InstallCompanion();
  Start();
  ShowActive();
  EXPECT_TRUE(Form->LyricsBtn->isEnabled());
  Form->LyricsBtn->click();
  EXPECT_TRUE(Fake.Started.empty());
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(CompanionTest, ModifiedTrackAsksBeforeTheWindowCloses) {
  InstallCompanion();
  const QString Track = Path("song.mp3");
  struct {
    const char* Name;
    ui::TMsgResult Answer;
    bool Closed;
    const char* OnDisk;  // the title afterwards
  } const Rows[] = {
      {"Yes saves and closes", ui::TMsgResult::Yes, true, "Edited"},
      {"No closes without saving", ui::TMsgResult::No, true, "Old"},
      {"Cancel keeps the editor open", ui::TMsgResult::Cancel, false, "Old"},
  };
  for (const auto& R : Rows) {
    TTrackTags T;
    T.Title = "Old";
    edtest::MakeTrack(Track, &T);
    Start({Track});
    ShowActive();
    Form->Title->setText("Edited");
    Fake.Started.clear();
    Fake.Messages.clear();
    Fake.Answers = {R.Answer};
    Form->LyricsBtn->click();
    // The companion runs whatever the answer.
    EXPECT_EQ(Fake.Started.size(), 1u) << R.Name;
    ASSERT_EQ(Fake.Messages.size(), 1u) << R.Name;
    EXPECT_EQ(Fake.Messages[0].Text, "ID Tag or Lyrics of current Track changed ! Save ?");
    EXPECT_EQ(Form->isVisible(), !R.Closed) << R.Name;
    EXPECT_EQ(edtest::ReadTrack(Track).Title, R.OnDisk) << R.Name;
    EXPECT_EQ(Form->Modified, R.Answer != ui::TMsgResult::Yes) << R.Name;
    Form->Modified = false;
    Stop();
  }
}

}  // namespace
