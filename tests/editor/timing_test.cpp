// Timing tools through the window's commands: shifting the stamps, sync from
// here, the stamp delay at every stamping command, and the playing line with
// Follow, against the recording player of the fixture.
#include "synctest.h"

#include "dialogs/edsetup.h"
#include "dialogs/shiftdlg.h"
#include "editor/playingline.h"
#include "editor/shifttext.h"
#include "editor/stampindex.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPaintEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

namespace {

using edtest::SyncTest;

// Lines start at 0, 12, 31 and 38.
const QString kSong = "[00:05]one\r\n[00:10][01:10]two\r\nthree\r\n[00:20]four";

// Adds three helpers for the shift, band and timer tests: a scripted answer to the shift dialog, a
// check of the playing-line band, and a hand-driven timer tick. The fixture's Open stops the real
// timer, so each tick is driven by hand.
class TimingTest : public SyncTest {
 protected:
  // The next shift dialog moves Centis over Range; what it offered is kept.
  void AnswerShift(std::int32_t Centis, TShiftRange Range) {
    // Sets the fixture's dialog hook; the int it returns is taken as the dialog's result.
    Fake.OnDialog = [this, Centis, Range](QDialog& D) {
      auto* S = dynamic_cast<TShiftForm*>(&D);
      // Any dialog other than a shift dialog is rejected.
      if (!S) return int(QDialog::Rejected);
      // Records whether Selected lines was offered before one of the choices is forced.
      SelectionOffered = S->SelectedLines->isEnabled();
      S->SetCentis(Centis);
      // FromCaret is the fallback for any range other than All or Selection.
      QRadioButton* Choice = Range == TShiftRange::All         ? S->AllLines
                             : Range == TShiftRange::Selection ? S->SelectedLines
                                                               : S->FromCaret;
      Choice->setChecked(true);
      return int(QDialog::Accepted);
    };
  }
  // The band's line, -1 for none, checked against what the box shows.
  int Band() const {
    const auto Bands = Form->Lyrics->extraSelections();
    if (Bands.isEmpty()) {
      EXPECT_EQ(Form->PlayingLine->Line(), -1);
      return -1;
    }
    EXPECT_EQ(Bands.size(), 1);
    EXPECT_TRUE(Bands[0].format.property(QTextFormat::FullWidthSelection).toBool());
    EXPECT_FALSE(Bands[0].cursor.hasSelection());
    EXPECT_EQ(Bands[0].cursor.blockNumber(), Form->PlayingLine->Line());
    return Bands[0].cursor.blockNumber();
  }
  // Sets the position the fake player reports, then runs the tick handler directly.
  void Tick(std::int32_t Ms) {
    PositionMs = Ms;
    Form->Timer1Timer();
  }

  bool SelectionOffered = false;
};

// ---- Shift Time Stamps.

TEST_F(TimingTest, ShiftMovesTheStampsOfTheChosenLines) {
  // Amounts are given in hundredths of a second. For example, -700 moves [00:05] to -2 s, which is
  // clamped to [00:00], and 150 moves 5 s to 6.5 s, shown as [00:07]. A shift of 49 leaves every
  // stamp as it was.
  const struct {
    const char* Row;
    int SelStart, SelLength;
    TShiftRange Range;
    std::int32_t Centis;
    QString Result;
    QString Message;  // what is said of clamped stamps
  } Rows[] = {
      {"all lines, later", 3, 0, TShiftRange::All, 250, "[00:08]one\r\n[00:13][01:13]two\r\nthree\r\n[00:23]four", ""},
      {"all lines, earlier past zero", 3, 0, TShiftRange::All, -700,
       "[00:00]one\r\n[00:03][01:03]two\r\nthree\r\n[00:13]four",
       "1 time stamp would have gone below 00:00: it is [00:00] now."},
      {"several past zero", 3, 0, TShiftRange::All, -1'100, "[00:00]one\r\n[00:00][00:59]two\r\nthree\r\n[00:09]four",
       "2 time stamps would have gone below 00:00: they are [00:00] now."},
      {"selected lines", 15, 18, TShiftRange::Selection, 100, "[00:05]one\r\n[00:11][01:11]two\r\nthree\r\n[00:20]four",
       ""},
      {"selection ending at a line start", 12, 26, TShiftRange::Selection, 100,
       "[00:05]one\r\n[00:11][01:11]two\r\nthree\r\n[00:20]four", ""},
      {"from the caret's line", 33, 0, TShiftRange::FromCaret, -100,
       "[00:05]one\r\n[00:10][01:10]two\r\nthree\r\n[00:19]four", ""},
      {"from inside a stamped line", 20, 0, TShiftRange::FromCaret, -100,
       "[00:05]one\r\n[00:09][01:09]two\r\nthree\r\n[00:19]four", ""},
      {"hundredths round to the second", 3, 0, TShiftRange::All, 150,
       "[00:07]one\r\n[00:12][01:12]two\r\nthree\r\n[00:22]four", ""},
      {"less than half a second moves nothing", 3, 0, TShiftRange::All, 49, kSong, ""},
  };
  // Each row starts again from kSong, so the rows do not depend on each other.
  TEditForm& F = Open();
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    F.Lyrics->SetText(kSong);
    F.Lyrics->Select(R.SelStart, R.SelLength);
    Fake.Messages.clear();
    AnswerShift(R.Centis, R.Range);
    F.ShiftTimeStamps1->trigger();
    EXPECT_EQ(F.Lyrics->Text(), R.Result);
    // The Selected lines choice is enabled only when something is selected.
    EXPECT_EQ(SelectionOffered, R.SelLength > 0) << "selected lines only with a selection";
    if (R.Message.isEmpty()) {
      EXPECT_TRUE(Fake.Messages.empty());
    } else {
      ASSERT_EQ(Fake.Messages.size(), 1u);
      EXPECT_EQ(Fake.Messages[0].Text, R.Message);
      EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Information);
    }
    // The caret and the selection stay where they were.
    EXPECT_EQ(F.Lyrics->SelStart(), R.SelStart);
    EXPECT_EQ(F.Lyrics->SelLength(), R.SelLength);
  }
  // The form holds no more than 99:59.
  F.Lyrics->SetText("[45:00]a\r\n[99:00]b\r\n[00:10]c");
  Fake.Messages.clear();
  AnswerShift(360'000, TShiftRange::All);
  F.ShiftTimeStamps1->trigger();
  EXPECT_EQ(F.Lyrics->Text(), "[99:59]a\r\n[99:59]b\r\n[60:10]c");
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "2 time stamps would have gone past 99:59: they are [99:59] now.");
}

// The shift puts one change into the box, so one undo takes back every stamp and one redo puts
// them all back.
TEST_F(TimingTest, ShiftIsOneUndoStepAndOneChange) {
  TEditForm& F = Open(kSong);
  F.Modified = false;
  QSignalSpy Changes(F.Lyrics, &QPlainTextEdit::textChanged);
  AnswerShift(-700, TShiftRange::All);
  F.ShiftTimeStamps1->trigger();
  EXPECT_EQ(F.Lyrics->Lines()[3], "[00:13]four");
  EXPECT_EQ(Changes.count(), 1);
  EXPECT_TRUE(F.Modified);
  F.Lyrics->undo();
  EXPECT_EQ(F.Lyrics->Text(), kSong) << "one undo brings every stamp back, the clamped one too";
  F.Lyrics->redo();
  EXPECT_EQ(F.Lyrics->Lines()[0], "[00:00]one");
}

TEST_F(TimingTest, ShiftKeepsTheViewTheCaretAndTheBand) {
  QString Text;
  for (int I = 0; I < 300; ++I) Text += QString("[01:%1]line %2\r\n").arg(I % 60, 2, 10, QChar('0')).arg(I);
  TEditForm& F = Open(Text);
  ShowActive();
  LengthSec = 600;
  Tick(61'000);
  ASSERT_EQ(Band(), 1);
  F.Lyrics->Select(17, 3);  // in the second line, far above the view
  QScrollBar* V = F.Lyrics->verticalScrollBar();
  V->setValue(150);
  AnswerShift(-100, TShiftRange::All);
  F.ShiftTimeStamps1->trigger();
  EXPECT_EQ(F.Lyrics->Lines()[299], "[01:58]line 299");
  EXPECT_EQ(V->value(), 150);
  EXPECT_EQ(F.Lyrics->SelStart(), 17);
  EXPECT_EQ(F.Lyrics->SelLength(), 3);
  Tick(61'000);
  EXPECT_EQ(Band(), 2) << "the band follows the moved stamps";
}

// The first dialog is cancelled after an amount has been entered. The second is accepted with
// zero. Neither changes the text or marks it modified.
TEST_F(TimingTest, ShiftDialogCancelledOrZeroChangesNothing) {
  TEditForm& F = Open(kSong);
  F.Modified = false;
  Fake.OnDialog = [](QDialog& D) {
    auto& S = dynamic_cast<TShiftForm&>(D);
    // The amount's bounds and steps as offered.
    EXPECT_EQ(S.Amount->minimum(), -3600.0);
    EXPECT_EQ(S.Amount->maximum(), 3600.0);
    EXPECT_EQ(S.Amount->decimals(), 2);
    EXPECT_TRUE(S.AllLines->isChecked());
    S.SetCentis(500);
    return int(QDialog::Rejected);
  };
  F.ShiftTimeStamps1->trigger();
  AnswerShift(0, TShiftRange::All);
  F.ShiftTimeStamps1->trigger();
  EXPECT_EQ(Fake.DialogCount, 2);
  EXPECT_EQ(F.Lyrics->Text(), kSong);
  EXPECT_FALSE(F.Modified);
  // The command and its key; without a track it is off.
  EXPECT_EQ(F.ShiftTimeStamps1->text(), "Shift Time Stamps...");
  EXPECT_EQ(F.ShiftTimeStamps1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  EXPECT_TRUE(F.Edit1->actions().contains(F.ShiftTimeStamps1));
  Stop();
  Start();
  EXPECT_FALSE(Form->ShiftTimeStamps1->isEnabled());
}

// ---- Sync from here.

TEST_F(TimingTest, SyncFromHereMovesTheLineAndEverythingAfterIt) {
  // The caret's line gets the play time in whole seconds, rounded down: 7900 ms gives [00:07]. Its
  // first stamp changes by that amount, and every later stamp moves by the same difference. So 5
  // to 7 takes [00:10] to [00:12] and [01:10] to [01:12]. Lines before the caret are left alone,
  // and below-zero results are clamped and reported.
  const struct {
    const char* Row;
    QString Text;
    int Caret;
    std::int32_t PositionMs;
    QString Result;
    QString Message;
  } Rows[] = {
      {"first line", kSong, 3, 7'900, "[00:07]one\r\n[00:12][01:12]two\r\nthree\r\n[00:22]four", ""},
      {"middle line", kSong, 25, 14'200, "[00:05]one\r\n[00:14][01:14]two\r\nthree\r\n[00:24]four", ""},
      {"middle line, earlier", kSong, 12, 3'000, "[00:05]one\r\n[00:03][01:03]two\r\nthree\r\n[00:13]four", ""},
      {"last line", kSong, 45, 60'000, "[00:05]one\r\n[00:10][01:10]two\r\nthree\r\n[01:00]four", ""},
      {"a stamp inside the line's words", "x [00:10]y\r\n[00:20]z", 0, 12'000, "x [00:12]y\r\n[00:22]z", ""},
      {"unsorted stamps after it", "[00:30]a\r\n[00:05]b", 0, 20'000, "[00:20]a\r\n[00:00]b",
       "1 time stamp would have gone below 00:00: it is [00:00] now."},
      {"no stamp on the line", kSong, 33, 14'000, kSong, "This line has no time stamp to sync from."},
  };
  TEditForm& F = Open();
  LengthSec = 120;
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    F.Lyrics->SetText(R.Text);
    F.Lyrics->SetSelStart(R.Caret);
    PositionMs = R.PositionMs;
    // A tick before each row lets the window read the player, which enables the command.
    F.Timer1Timer();
    ASSERT_TRUE(F.SyncFromHere1->isEnabled());
    Fake.Messages.clear();
    F.SyncFromHere1->trigger();
    EXPECT_EQ(F.Lyrics->Text(), R.Result);
    EXPECT_EQ(F.Lyrics->SelStart(), R.Caret) << "the caret stays";
    if (R.Message.isEmpty()) {
      EXPECT_TRUE(Fake.Messages.empty());
    } else {
      ASSERT_EQ(Fake.Messages.size(), 1u);
      EXPECT_EQ(Fake.Messages[0].Text, R.Message);
    }
  }
}

// Whether the command is enabled follows the player as of the last tick. The command also checks
// the player again when it runs.
TEST_F(TimingTest, SyncFromHereNeedsAPlayerAndIsOneUndoStep) {
  TEditForm& F = Open(kSong);
  EXPECT_EQ(F.SyncFromHere1->text(), "Sync from Here");
  EXPECT_EQ(F.SyncFromHere1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  // No player: the command is off after the next tick.
  Player.Present = false;
  F.Timer1Timer();
  EXPECT_FALSE(F.SyncFromHere1->isEnabled());
  // A player that went away since the last tick: said, nothing changes.
  Player.Present = true;
  F.Timer1Timer();
  EXPECT_TRUE(F.SyncFromHere1->isEnabled());
  Player.Present = false;
  // Calling the handler directly bypasses the stale enabled state to reach the check done when the
  // command runs.
  F.SyncFromHere1Click();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "No player reports a play position !");
  EXPECT_EQ(F.Lyrics->Text(), kSong);
  EXPECT_FALSE(F.SyncFromHere1->isEnabled());

  // With the player, through its key: one change, one undo step.
  Player.Present = true;
  LengthSec = 60;
  PositionMs = 9'000;
  F.Timer1Timer();
  ShowActive();
  F.Lyrics->setFocus();
  F.Lyrics->SetSelStart(0);
  F.Modified = false;
  QSignalSpy Changes(F.Lyrics, &QPlainTextEdit::textChanged);
  // The key needs a shown, focused box. It moves [00:05] to [00:09], a difference of +4, and each
  // later stamp moves by the same +4.
  QTest::keyClick(F.Lyrics, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(F.Lyrics->Text(), "[00:09]one\r\n[00:14][01:14]two\r\nthree\r\n[00:24]four");
  EXPECT_EQ(Changes.count(), 1);
  EXPECT_TRUE(F.Modified);
  F.Lyrics->undo();
  EXPECT_EQ(F.Lyrics->Text(), kSong);

  // Without a track the command stays off, player or not.
  Stop();
  Start();
  Form->Timer1->stop();
  Form->Timer1Timer();
  EXPECT_FALSE(Form->SyncFromHere1->isEnabled());
}

// ---- The stamp delay.

TEST_F(TimingTest, StampDelayIsTakenOffAtEveryStampingCommand) {
  // Each of the five stamping paths is run against each of the four delays.
  enum TCommand { PasteKey, ReplaceKey, ClickLeft, ClickRight, Sync };
  const struct {
    const char* Row;
    TCommand Command;
  } Commands[] = {
      {"Ctrl+T", PasteKey},
      {"Ctrl+Enter", ReplaceKey},
      {"click mode, left", ClickLeft},
      {"click mode, right", ClickRight},
      {"sync from here", Sync},
  };
  // The stamp is the position less the delay, rounded down to whole seconds and never below zero.
  // 12100 - 250 = 11850 gives [00:11], 12300 - 250 = 12050 gives [00:12], and 400 - 1000 gives
  // [00:00].
  const struct {
    const char* Row;
    std::int32_t DelayMs, PositionMs;
    const char* Stamp;
  } Delays[] = {
      {"no delay", 0, 12'100, "[00:12]"},
      {"250 ms", 250, 12'100, "[00:11]"},
      {"250 ms, still the same second", 250, 12'300, "[00:12]"},
      {"more delay than position", 1'000, 400, "[00:00]"},
  };
  TEditForm& F = Open("[00:40]a\r\n[00:50]b");
  LengthSec = 120;
  ShowActive();
  QWidget* View = F.Lyrics->viewport();
  for (const auto& C : Commands) {
    for (const auto& D : Delays) {
      SCOPED_TRACE(std::string(C.Row) + ", " + D.Row);
      F.Settings.StampDelay = D.DelayMs;
      PositionMs = D.PositionMs;
      // The tick lets the window read the new position and enables Sync from Here.
      F.Timer1Timer();
      // Paste needs lines without stamps so its result is just the stamp. The other commands act
      // on the existing [00:40].
      const QString Text = C.Command == PasteKey ? "a\r\nb" : "[00:40]a\r\n[00:50]b";
      F.Lyrics->SetText(Text);
      F.Lyrics->setFocus();
      F.Lyrics->SetSelStart(C.Command == ClickLeft || C.Command == ClickRight ? 3 : 1);
      // Click mode is on only for the two click rows, so the keys run in normal editing.
      F.TimestampModeBtn->setChecked(C.Command == ClickLeft || C.Command == ClickRight);
      switch (C.Command) {
        case PasteKey:
          QTest::keyClick(F.Lyrics, Qt::Key_T, Qt::ControlModifier);
          break;
        case ReplaceKey:
          QTest::keyClick(F.Lyrics, Qt::Key_Return, Qt::ControlModifier);
          break;
        case ClickLeft:
          QTest::mouseClick(View, Qt::LeftButton, {}, LinePoint(0, 8));
          break;
        case ClickRight:
          QTest::mouseClick(F.windowHandle(), Qt::RightButton, {}, View->mapTo(&F, LinePoint(0, 8)));
          break;
        case Sync:
          QTest::keyClick(F.Lyrics, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
          break;
      }
      const QString Line = F.Lyrics->Lines()[0];
      switch (C.Command) {
        case PasteKey:
        case ReplaceKey:
        case ClickLeft:
          EXPECT_EQ(Line, D.Stamp + QString("a"));
          break;
        case ClickRight:
          // A right click adds the stamp after the line's existing stamps instead of replacing
          // them.
          EXPECT_EQ(Line, "[00:40]" + (D.Stamp + QString("a")));
          break;
        case Sync:
          EXPECT_EQ(Line, D.Stamp + QString("a"));
          break;
      }
      // The delay changes only the stamp typed. The display shows the raw position: 12100 shows
      // 00:12 and 400 shows 00:00.
      EXPECT_EQ(F.PlayOfs->text(), QString("00:%1").arg(D.PositionMs / 1000, 2, 10, QChar('0')))
          << "the display shows the position itself";
    }
  }
  F.TimestampModeBtn->setChecked(false);
}

// A delay set in Preferences is written to the file at once, before exit.
TEST_F(TimingTest, StampDelayInPreferencesAndTheSettingsFile) {
  WriteIni("[Versemark]\nStampDelay=200\n");
  Start();
  EXPECT_EQ(Form->Settings.StampDelay, 200);
  Fake.OnDialog = [](QDialog& D) {
    auto& S = dynamic_cast<TSetupForm&>(D);
    EXPECT_EQ(S.StampDelayEdit->value(), 200);
    EXPECT_EQ(S.StampDelayEdit->minimum(), 0);
    EXPECT_EQ(S.StampDelayEdit->maximum(), 1000);
    EXPECT_TRUE(S.StampDelayEdit->toolTip().contains(QString::fromUtf8("150\u2013250 ms"))) << "the hint says why";
    S.StampDelayEdit->setValue(180);
    return int(QDialog::Accepted);
  };
  Form->Setup1->trigger();
  EXPECT_EQ(Form->Settings.StampDelay, 180);
  EXPECT_EQ(Ini().Read("Versemark", "StampDelay", "?"), "180");
  // Back to none: the key goes, as if it had never been set.
  Fake.OnDialog = [](QDialog& D) {
    dynamic_cast<TSetupForm&>(D).StampDelayEdit->setValue(0);
    return int(QDialog::Accepted);
  };
  Form->Setup1->trigger();
  EXPECT_EQ(Form->Settings.StampDelay, 0);
  // A delay of zero removes the key from the file.
  EXPECT_EQ(Ini().Read("Versemark", "StampDelay", "?"), "?");
  Stop();

  // Values the dialog could not give are brought into 0 .. 1000; none is 0.
  const struct {
    const char* Ini;
    std::int32_t Delay;
  } Rows[] = {{"[Versemark]\nStampDelay=5000\n", 1000},
              {"[Versemark]\nStampDelay=-30\n", 0},
              {"[Versemark]\nStampDelay=soon\n", 0},
              {"[Versemark]\nOnTop=0\n", 0}};
  // ReadSettings reads values the dialog could not produce. They are clamped to 0 .. 1000, and
  // text that is not a number, or a missing key, gives 0.
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Ini);
    TEditorSettings S;
    ReadSettings(TProfileText(R.Ini), S);
    EXPECT_EQ(S.StampDelay, R.Delay);
  }
}

// ---- The playing line.

TEST(StampIndexTest, LineAtFindsTheLatestStampAtOrBeforeThePosition) {
  const struct {
    const char* Row;
    QString Text;
    std::int32_t Centis;
    int Line;
  } Rows[] = {
      {"no stamps", "a\r\nb", 500, -1},
      {"empty text", "", 0, -1},
      {"before the first stamp", "[00:10]a\r\n[00:20]b", 999, -1},
      {"at a stamp", "[00:10]a\r\n[00:20]b", 1'000, 0},
      {"between stamps", "[00:10]a\r\n[00:20]b", 1'999, 0},
      {"after the last", "[00:10]a\r\n[00:20]b", 99'000, 1},
      {"unsorted, middle", "[00:30]a\r\n[00:10]b\r\n[00:20]c", 2'500, 2},
      {"unsorted, latest", "[00:30]a\r\n[00:10]b\r\n[00:20]c", 3'500, 0},
      {"unsorted, earliest", "[00:30]a\r\n[00:10]b\r\n[00:20]c", 1'500, 1},
      {"several stamps, the later one", "[00:10][00:50]Chorus\r\n[00:20]verse", 5'500, 0},
      {"several stamps, between", "[00:10][00:50]Chorus\r\n[00:20]verse", 2'500, 1},
      {"one stamp on two lines: the first", "x\r\n[00:10]a\r\n[00:10]b", 1'000, 1},
      {"empty lines count", "\r\n\r\n[00:10]x", 1'000, 2},
      {"a stamp inside the words", "la la [00:10]", 1'000, 0},
      {"what is no stamp", "[Chorus]\r\n[100:00]x\r\n[00:10.50]y", 999'999, -1},
      {"the document's breaks", QString("[00:10]a") + QChar(0x2029) + "[00:20]b", 2'000, 1},
      {"lone CR and LF", "[00:10]a\r[00:20]b\n[00:30]c", 3'000, 2},
  };
  // A fresh index is built for each row, so no state carries over from one row to the next.
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    TStampIndex I;
    I.Build(R.Text);
    EXPECT_EQ(I.LineAt(R.Centis), R.Line);
  }
}

TEST_F(TimingTest, PlayingLineFollowsThePlayer) {
  TEditForm& F = Open("[00:05]one\r\n[00:10]two\r\nbreath\r\n[00:20]three");
  F.Lyrics->Select(3, 2);
  LengthSec = 60;
  Tick(4'000);
  EXPECT_EQ(Band(), -1) << "before the first stamp";
  Tick(5'000);
  EXPECT_EQ(Band(), 0);
  Tick(12'345);
  EXPECT_EQ(Band(), 1);
  Tick(19'990);
  EXPECT_EQ(Band(), 1) << "an unstamped line belongs to the line before it";
  Tick(20'000);
  EXPECT_EQ(Band(), 3);
  EXPECT_EQ(F.Lyrics->SelStart(), 3) << "the selection is the user's";
  EXPECT_EQ(F.Lyrics->SelLength(), 2);
  // The band is a light tone of the selection colour, not the selection's.
  const QColor Tone = F.Lyrics->extraSelections()[0].format.background().color();
  const QPalette P = F.Lyrics->palette();
  EXPECT_NE(Tone, P.color(QPalette::Highlight));
  EXPECT_GT(Tone.lightness(), P.color(QPalette::Highlight).lightness());

  // The text changes: the next tick finds the line in the new text.
  F.Lyrics->SetSelStart(0);
  F.Lyrics->SetSelText("[00:00]intro\r\n");
  Tick(20'500);
  EXPECT_EQ(Band(), 4);
  F.Lyrics->undo();
  Tick(20'500);
  EXPECT_EQ(Band(), 3);

  // No player, a player with nothing loaded, no track: no band.
  Player.Present = false;
  Tick(12'000);
  EXPECT_EQ(Band(), -1);
  Player.Present = true;
  // A reported length of zero counts as nothing loaded, so no band shows even at a valid position.
  LengthSec = 0;
  Tick(0);
  EXPECT_EQ(Band(), -1);
  LengthSec = 60;
  Tick(12'000);
  EXPECT_EQ(Band(), 1);
  Stop();
  Start();
  Form->Timer1->stop();
  Form->Timer1Timer();
  EXPECT_TRUE(Form->Lyrics->extraSelections().isEmpty());
}

// Counts the lyrics box's paints and the area they cover.
struct TPaintCounter : QObject {
  int Paints = 0;
  QRegion Painted;
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) {
      ++Paints;
      Painted += static_cast<QPaintEvent*>(E)->region();
    }
    return false;
  }
};

TEST_F(TimingTest, APlayingLineTickRepaintsOnlyWhatMoved) {
  QString Text;
  for (int I = 0; I < 40; ++I) Text += QString("[00:%1]line %2\r\n").arg(I + 10).arg(I);
  TEditForm& F = Open(Text);
  LengthSec = 60;
  ShowActive();
  // No blinking caret in the box: only the band paints there.
  F.Lyrics->clearFocus();
  Tick(12'000);
  // Pending paints are flushed before counting starts, so only the paints caused by the next ticks
  // are counted.
  QApplication::processEvents();
  TPaintCounter Counter;
  QWidget* View = F.Lyrics->viewport();
  View->installEventFilter(&Counter);
  Tick(12'900);  // the same line
  QApplication::processEvents();
  EXPECT_EQ(Counter.Paints, 0) << "a tick on the same line paints nothing";
  Tick(13'000);  // the next line
  QApplication::processEvents();
  EXPECT_GE(Counter.Paints, 1);
  const QRect Area = Counter.Painted.boundingRect();
  // The painted area may cover the old and new bands with a little slack, but not the whole
  // viewport.
  EXPECT_LE(Area.height(), 3 * F.Lyrics->fontMetrics().lineSpacing() + 8)
      << "the two lines' bands, not the whole box (" << Area.height() << " of " << View->height() << ")";
  View->removeEventFilter(&Counter);
}

TEST_F(TimingTest, FollowKeepsThePlayingLineInViewWithoutMovingTheCaret) {
  QString Text;
  for (int I = 0; I < 300; ++I)
    Text += QString("[%1:%2]line %3\r\n").arg(I / 60, 2, 10, QChar('0')).arg(I % 60, 2, 10, QChar('0')).arg(I);
  TEditForm& F = Open(Text);
  ShowActive();
  LengthSec = 600;
  QScrollBar* V = F.Lyrics->verticalScrollBar();
  F.Lyrics->SetSelStart(0);
  V->setValue(0);
  auto InView = [&](int Line) {
    const QRect R = F.Lyrics->cursorRect(QTextCursor(F.Lyrics->document()->findBlockByNumber(Line)));
    // A line counts as in view only if its whole cursor rectangle lies inside the viewport.
    return R.top() >= 0 && R.bottom() <= F.Lyrics->viewport()->height();
  };

  // Off by default: the band moves, the view does not.
  EXPECT_TRUE(F.FollowBtn->isCheckable());
  EXPECT_FALSE(F.FollowBtn->isChecked());
  EXPECT_FALSE(F.FollowBtn->icon().isNull());
  Tick(150'000);
  EXPECT_EQ(Band(), 150);
  EXPECT_EQ(V->value(), 0);
  EXPECT_FALSE(InView(150));

  // On: the line comes into view at once, and stays in view as it moves.
  F.FollowBtn->click();
  EXPECT_TRUE(F.FollowBtn->isChecked());
  EXPECT_TRUE(InView(150));
  for (int S : {151, 200, 299, 10}) {
    Tick(S * 1000);
    EXPECT_TRUE(InView(S)) << S;
  }
  // A line already in view is not scrolled to.
  const int Before = V->value();
  Tick(11'000);
  EXPECT_EQ(V->value(), Before);
  EXPECT_EQ(F.Lyrics->SelStart(), 0) << "the caret stays";
  // The button drives the PlayingLine's Follow state directly.
  F.FollowBtn->click();
  EXPECT_FALSE(F.PlayingLine->Follow());
}

}  // namespace
