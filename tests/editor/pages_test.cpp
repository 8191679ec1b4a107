// The Tag and Other Info pages, the lyrics size and the Edit menu, driven
// with typed keys and the window's shortcuts.
#include "editortest.h"

#include "controls/edit.h"
#include "controls/memo.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

namespace {

using edtest::EditorTest;

// Each test starts with the editor open on a freshly made track, its window shown and active, so
// typed keys and the window's shortcuts reach its widgets.
class PagesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    const QString Track = Path("song.mp3");
    edtest::MakeTrack(Track);
    Start({Track});
    ShowActive();
  }
  // Modified is cleared before the base stops the editor, so the edits each test makes leave no
  // unsaved track behind; the check on Form covers a set-up that never got as far as starting it.
  void TearDown() override {
    if (Form) Form->Modified = false;
    EditorTest::TearDown();
  }
};

// The three tag fields keep one rule: up to 30 characters the label shows its plain caption in
// black, the 31st turns it into "Ext. ..." in red, and deleting back to 30 restores both text and
// colour.
TEST_F(PagesTest, ExtendedLabelsTurnRedPastThirtyCharacters) {
  struct {
    TEdit* Edit;
    QLabel* Label;
    const char* Plain;
    const char* Extended;
  } const Rows[] = {{Form->Title, Form->TitleLabel, "Title", "Ext. Title"},
                    {Form->Artist, Form->ArtistLabel, "Artist", "Ext. Artist"},
                    {Form->Album, Form->AlbumLabel, "Album", "Ext. Album"}};
  Form->NB->setCurrentWidget(Form->TagPage);
  for (const auto& R : Rows) {
    R.Edit->setFocus();
    // Thirty characters is the longest text that still keeps the plain caption.
    QTest::keyClicks(R.Edit, QString(30, 'a'));
    EXPECT_EQ(R.Label->text(), R.Plain);
    QTest::keyClick(R.Edit, Qt::Key_B);
    EXPECT_EQ(R.Label->text(), R.Extended);
    EXPECT_EQ(R.Label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QTest::keyClick(R.Edit, Qt::Key_Backspace);
    EXPECT_EQ(R.Label->text(), R.Plain);
    EXPECT_EQ(R.Label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  }
  // The typing above went through the fields' own handlers, which mark the track as changed.
  EXPECT_TRUE(Form->Modified);
}

TEST_F(PagesTest, TabGoesThroughTheTagFieldsAsTheyStand) {
  Form->NB->setCurrentWidget(Form->TagPage);
  Form->Title->setFocus();
  for (QWidget* Next :
       std::initializer_list<QWidget*>{Form->Artist, Form->Album, Form->Year, Form->Genre, Form->Comment}) {
    // The key goes to whichever widget holds the focus now, so each step starts where the last Tab
    // left it and the order is checked link by link.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Next) << Next->objectName().toStdString();
  }
}

// Typed input stops at 99 characters in the title and at 30 in the comment, while a value the
// program sets is not cut.
TEST_F(PagesTest, TypingLimitsKeepLongerStoredValues) {
  Form->NB->setCurrentWidget(Form->TagPage);
  Form->Title->setFocus();
  QTest::keyClicks(Form->Title, QString(120, 'x'));
  EXPECT_EQ(Form->Title->text().size(), 99);
  Form->Comment->setFocus();
  QTest::keyClicks(Form->Comment, QString(40, 'c'));
  EXPECT_EQ(Form->Comment->text().size(), 30);
  // A value set by the program (a long extended title from a tag) stays whole.
  Form->Title->setText(QString(150, 't'));
  // 150 characters stay, past the 99 that typing allows.
  EXPECT_EQ(Form->Title->text().size(), 150);
}

// Typed letters are dropped, so "19a7" becomes "197", while Backspace and Delete still edit; a
// paste skips the filter altogether.
TEST_F(PagesTest, YearFilterActsOnTypedKeysOnly) {
  Form->NB->setCurrentWidget(Form->TagPage);
  Form->Year->setFocus();
  QTest::keyClicks(Form->Year, "19a7");
  EXPECT_EQ(Form->Year->text(), "197");
  QTest::keyClick(Form->Year, Qt::Key_Backspace);  // control keys pass
  EXPECT_EQ(Form->Year->text(), "19");
  // The Delete key types no character, though X11 gives it DEL as its text.
  QTest::keyClick(Form->Year, Qt::Key_Home);
  // The event carries the DEL character as its text, as X11 sends it; with the caret at the start,
  // Delete removes the "1" of "19" and leaves "9".
  QKeyEvent Delete(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
  QApplication::sendEvent(Form->Year, &Delete);
  EXPECT_EQ(Form->Year->text(), "9");
  Form->Year->clear();
  // The pasted text lands whole, letter included: the filter only sees typed keys.
  Fake.Clipboard = "19a7";
  Form->Paste1->trigger();
  EXPECT_EQ(Form->Year->text(), "19a7");
  // YearKeyPress accepts a blank and digits and refuses letters and punctuation such as '-', '/'
  // and ':'.
  for (QChar C : QString(" 09")) EXPECT_TRUE(Form->YearKeyPress(C));
  for (QChar C : QString("a-/:")) EXPECT_FALSE(Form->YearKeyPress(C));
}

// The size label pads to four digits and widens past them; "ab", Enter and "c" count as 5 because
// the break is CR LF.
TEST_F(PagesTest, LyricsSizeCountsBreaksAsTwo) {
  Form->Lyrics->setFocus();
  EXPECT_EQ(Form->Lyricssize->text(), "0000");
  QTest::keyClicks(Form->Lyrics, "ab");
  QTest::keyClick(Form->Lyrics, Qt::Key_Return);
  QTest::keyClick(Form->Lyrics, Qt::Key_C);
  EXPECT_EQ(Form->Lyricssize->text(), "0005");
  EXPECT_TRUE(Form->Save1->isEnabled());
  Form->Lyrics->SetText(QString(12345, 'x'));
  EXPECT_EQ(Form->Lyricssize->text(), "12345");
  // Typing stops at 99999 characters; text set by the program may be longer.
  Form->Lyrics->SetText(QString(99998, 'x'));
  // From 99998 characters only the "y" of "yz" fits, reaching the 99999 limit.
  Form->Lyrics->moveCursor(QTextCursor::End);
  QTest::keyClicks(Form->Lyrics, "yz");
  EXPECT_EQ(Form->Lyricssize->text(), "99999");
}

// Ctrl+A, Ctrl+Insert and Shift+Insert act on the focused one-line field through the Edit menu's
// shortcuts.
TEST_F(PagesTest, EditMenuWorksOnTheFocusedFieldThroughItsShortcuts) {
  Form->NB->setCurrentWidget(Form->TagPage);
  Form->Artist->setFocus();
  QTest::keyClicks(Form->Artist, "Someone");
  QTest::keyClick(Form->Artist, Qt::Key_A, Qt::ControlModifier);  // Select All
  EXPECT_EQ(Form->Artist->selectedText(), "Someone");
  QTest::keyClick(Form->Artist, Qt::Key_Insert, Qt::ControlModifier);  // Copy
  EXPECT_EQ(Fake.Clipboard, "Someone");
  // A one-line field keeps only the text before the first line break of the clipboard.
  Fake.Clipboard = "Other\nline";
  QTest::keyClick(Form->Artist, Qt::Key_Insert, Qt::ShiftModifier);  // Paste: one line
  EXPECT_EQ(Form->Artist->text(), "Other");

  // Paste takes at most 5999 characters of the clipboard.
  Form->NB->setCurrentWidget(Form->LyricsPage);
  Form->Lyrics->setFocus();
  // Of 7000 clipboard characters the paste keeps 5999.
  Fake.Clipboard = QString(7000, 'p');
  Form->Paste1->trigger();
  EXPECT_EQ(Form->Lyrics->Length(), 5999);
  QTest::keyClick(Form->Lyrics, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Form->Lyrics->SelLength(), 5999);
  // Delete works on the lyrics box whichever field has the focus.
  Form->Lyrics->Select(0, 5990);
  // With another page shown and LyricsAuthor focused, Ctrl+Delete still removes the lyrics
  // selection: 5990 of 5999 characters go, leaving 9.
  Form->NB->setCurrentWidget(Form->CommentsPage);
  QTest::keyClick(Form->LyricsAuthor, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Form->Lyrics->Text(), QString(9, 'p'));
}

// Ctrl+Return and keypad Ctrl+Enter both reach Replace, Ctrl+T reaches Paste, Ctrl+D reaches
// Delete and Alt+T toggles the click mode.
TEST_F(PagesTest, TimeStampShortcutsReachTheirCommands) {
  Form->Lyrics->setFocus();
  QSignalSpy Replace(Form->ReplacePlayTime1, &QAction::triggered);
  QSignalSpy Paste(Form->PastePlayTime1, &QAction::triggered);
  QSignalSpy Delete(Form->DeletePlayTimeAltD1, &QAction::triggered);
  QSignalSpy Mode(Form->TSClickMode, &QAction::triggered);
  QTest::keyClick(Form->Lyrics, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(Form->Lyrics, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  QTest::keyClick(Form->Lyrics, Qt::Key_T, Qt::ControlModifier);
  QTest::keyClick(Form->Lyrics, Qt::Key_D, Qt::ControlModifier);
  QTest::keyClick(Form->Lyrics, Qt::Key_T, Qt::AltModifier);
  // Two Replace triggers: one from Return, one from the keypad Enter.
  EXPECT_EQ(Replace.count(), 2);
  EXPECT_EQ(Paste.count(), 1);
  EXPECT_EQ(Delete.count(), 1);
  EXPECT_EQ(Mode.count(), 1);
  // The commands ran (no player: "[00:00]"); none of the keys typed into the box.
  EXPECT_EQ(Form->Lyrics->Text(), "[00:00]");
  // Click mode: the menu item and the button stay in step.
  EXPECT_TRUE(Form->TimestampModeBtn->isChecked());
  // The button and the menu action share one checked state; clicking the button unchecks the
  // action.
  Form->TimestampModeBtn->click();
  EXPECT_FALSE(Form->TSClickMode->isChecked());
}

// Each editable field on every page marks the track modified and enables both Save and the list's
// save button.
TEST_F(PagesTest, EveryFieldMarksTheTrackModified) {
  const std::vector<std::function<void()>> Edits{
      [&] { Form->Year->setText("1"); },        [&] { Form->Comment->setText("c"); },
      [&] { Form->Genre->setCurrentIndex(3); }, [&] { Form->LyricsAuthor->setText("a"); },
      [&] { Form->ExtraInfo->SetText("i"); },   [&] { Form->Lyrics->SetText("l"); },
      [&] { Form->Album->setText("b"); },
  };
  for (std::size_t I = 0; I < Edits.size(); ++I) {
    // State is reset before each edit so every row proves its own field, not one before it.
    Form->Modified = false;
    Form->Save1->setEnabled(false);
    Form->SaveListBtn->setEnabled(false);
    Edits[I]();
    EXPECT_TRUE(Form->Modified) << I;
    EXPECT_TRUE(Form->Save1->isEnabled()) << I;
    EXPECT_TRUE(Form->SaveListBtn->isEnabled()) << I;
  }
}

}  // namespace
