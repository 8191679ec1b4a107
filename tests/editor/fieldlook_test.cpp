// How the track fields look as drawn: disabled fields look disabled, every
// field (the genre list too) shows the configured background, and the genre
// list opens 15 rows high.
#include "tracktest.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "dialogs/edsetup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QTabWidget>

namespace {

using edtest::TrackTest;

// The colour a field is drawn with inside its frame, away from text: the
// field shows no text, its middle is its background.
QColor FaceColour(QWidget* W) {
  const QImage Shot = W->grab().toImage();
  return Shot.pixelColor(Shot.width() / 2, Shot.height() / 2);
}

// Title and the genre list emptied, so that their middles show the face.
void Empty(TEditForm& F) {
  F.Title->clear();
  F.Genre->setCurrentIndex(-1);
}

class FieldLookTest : public TrackTest {
 protected:
  void ShowTagPage() {
    ShowActive();
    Form->NB->setCurrentWidget(Form->TagPage);
    QApplication::processEvents();
  }
};

// With no track the fields take no input; they must not look as if they did.
TEST_F(FieldLookTest, DisabledFieldsAreDrawnApartFromEnabledOnes) {
  struct {
    const char* Name;
    const char* Ini;
  } const Rows[] = {
      {"window colour", ""},
      {"configured colour", "[Versemark]\nColor3=16711680\nFont3=10,255, ,DejaVu Sans\n"},
      {"white configured", "[Versemark]\nColor3=16777215\n"},
  };
  for (const auto& R : Rows) {
    WriteIni(R.Ini);
    Start();
    ShowTagPage();
    ASSERT_FALSE(Form->Title->isEnabled());
    const QColor OffTitle = FaceColour(Form->Title), OffGenre = FaceColour(Form->Genre);
    const QColor OffText = Form->Title->palette().color(QPalette::Disabled, QPalette::Text);
    Form->LoadTrack(Track);
    Form->NB->setCurrentWidget(Form->TagPage);
    ASSERT_TRUE(Form->Title->isEnabled());
    const QColor OnTitle = FaceColour(Form->Title), OnGenre = FaceColour(Form->Genre);
    EXPECT_NE(OffTitle, OnTitle) << R.Name;
    EXPECT_NE(OffGenre, OnGenre) << R.Name;
    EXPECT_EQ(OnTitle, Form->Title->palette().color(QPalette::Active, QPalette::Base)) << R.Name;
    EXPECT_NE(OffText, Form->Title->palette().color(QPalette::Active, QPalette::Text)) << R.Name;
    Stop();
  }
}

TEST_F(FieldLookTest, EmptyLyricsPageSaysHowToStart) {
  Start();
  EXPECT_EQ(Form->Lyrics->placeholderText(), "Open a track with F3 or drop one here");
  Form->LoadTrack(Track);
  EXPECT_EQ(Form->Lyrics->placeholderText(), "");
  // A track that cannot be opened leaves the pages off: the hint is back.
  Form->LoadTrack(Path("missing.mp3"));
  EXPECT_EQ(Form->Lyrics->placeholderText(), "Open a track with F3 or drop one here");
}

// The genre list is drawn in the fields' colour as the other fields are,
// at start-up and after the preferences changed it, with and without a track.
TEST_F(FieldLookTest, GenreShowsTheFieldsColourLikeTheOtherFields) {
  WriteIni("[Versemark]\nColor3=12648447\n");  // a pale yellow
  Start({Track});
  ShowTagPage();
  Empty(*Form);
  EXPECT_EQ(FaceColour(Form->Genre), QColor(0xFF, 0xFF, 0xC0));
  EXPECT_EQ(FaceColour(Form->Genre), FaceColour(Form->Title));

  Fake.OnDialog = [](QDialog& D) {
    auto* S = dynamic_cast<TSetupForm*>(&D);
    if (!S) return int(QDialog::Rejected);
    S->SetRowColor(3, 0x80FF80);  // a light green
    return int(QDialog::Accepted);
  };
  for (bool WithTrack : {true, false}) {
    if (!WithTrack) Form->ClearPages();
    Form->Setup1->trigger();
    QApplication::processEvents();
    const QColor Green(0x80, 0xFF, 0x80);
    if (WithTrack) {
      EXPECT_EQ(FaceColour(Form->Genre), Green);
      EXPECT_EQ(FaceColour(Form->Title), Green);
    } else {
      EXPECT_EQ(FaceColour(Form->Genre), FaceColour(Form->Title)) << "disabled alike";
      EXPECT_NE(FaceColour(Form->Genre), Green);
    }
  }
}

TEST_F(FieldLookTest, GenreListOpensFifteenRowsHigh) {
  Start({Track});
  ShowTagPage();
  Form->Genre->setCurrentIndex(Form->Genre->findText("Rock"));
  Form->Genre->showPopup();
  QAbstractItemView* View = Form->Genre->view();
  ASSERT_TRUE(View->isVisible());
  const int Row = View->sizeHintForRow(0);
  ASSERT_GT(Row, 0);
  const int Rows = View->viewport()->height() / Row;
  EXPECT_EQ(Rows, 15) << "viewport " << View->viewport()->height() << " row " << Row;
  Form->Genre->hidePopup();
}

}  // namespace
