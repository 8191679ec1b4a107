// Time-stamp editing through the window's commands: paste, replace, delete
// and delete all on the lines users write, the typing limit and undo, and
// the click mode's left, middle and right clicks.
#include "synctest.h"

#include "editor/stamptext.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QToolButton>

namespace {

using edtest::SyncTest;

TEST(StampText, LooksLikeStamp) {
  const struct {
    const char* Row;
    const char* Text;
    int P;
    bool Stamp;
  } Rows[] = {
      {"stamp", "[00:05]Hello", 0, true},
      {"second stamp", "[00:05][00:12]Hello", 7, true},
      {"not at a bracket", "[00:05]Hello", 1, false},
      {"short group", "[x] text", 0, true},
      {"] six after [", "[12345]", 0, true},
      {"] seven after [", "[Chorus]", 0, false},
      {"100 minutes", "[100:00]", 0, false},
      {"end of text first", "[00:0", 0, false},
      {"] as the last character", "ab[0]", 2, true},
      {"past the end", "[00:05]", 7, false},
      {"before the start", "[00:05]", -1, false},
  };
  for (const auto& R : Rows) EXPECT_EQ(LooksLikeStamp(R.Text, R.P), R.Stamp) << R.Row;
}

// ---- Paste, replace and delete through the menu commands.

struct TStampRow {
  const char* Row;
  QString Text;
  int Caret;
  QString Result;
  int CaretAfter;
};

TEST_F(SyncTest, PastePlayTimeGoesAfterTheLineStampsAndMovesToTheNextLine) {
  PositionMs = 12'345;
  const TStampRow Rows[] = {
      {"line start", "[00:05]Hello\r\nBye", 0, "[00:05][00:12]Hello\r\nBye", 21},
      {"inside the stamp", "[00:05]Hello\r\nBye", 3, "[00:05][00:12]Hello\r\nBye", 21},
      {"inside the words", "[00:05]Hello\r\nBye", 10, "[00:05][00:12]Hello\r\nBye", 21},
      {"line end", "[00:05]Hello\r\nBye", 12, "[00:05][00:12]Hello\r\nBye", 21},
      {"empty lines passed over", "\r\n\r\n\r\nBye", 0, "[00:12]\r\n\r\n\r\nBye", 13},
      {"last line, no break after it", "One\r\nTwo", 6, "One\r\n[00:12]Two", 14},
      {"any bracket group is skipped", "[Chorus]la\r\nx", 9, "[Chorus][00:12]la\r\nx", 19},
      {"an open group ends with its line", "[intro\r\nnext]", 2, "[intro[00:12]\r\nnext]", 15},
      {"empty box", "", 0, "[00:12]", 6},
  };
  TEditForm& F = Open();
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    F.Lyrics->SetText(R.Text);
    F.Lyrics->SetSelStart(R.Caret);
    F.PastePlayTime1->trigger();
    EXPECT_EQ(F.Lyrics->Text(), R.Result);
    EXPECT_EQ(F.Lyrics->SelStart(), R.CaretAfter);
    EXPECT_EQ(F.Lyrics->SelLength(), 0);
  }
  EXPECT_EQ(F.PlayOfs->text(), "00:12") << "the stamp is the position shown";
}

TEST_F(SyncTest, StampsFollowThePlayerAndItsAbsence) {
  TEditForm& F = Open("a\r\nb\r\nc");
  PositionMs = 5'999'999;  // 99:59, the latest a stamp holds
  F.Lyrics->SetSelStart(0);
  F.PastePlayTime1->trigger();
  Player.Present = false;
  F.PastePlayTime1->trigger();
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"[99:59]a", "[00:00]b", "c"}));
  EXPECT_TRUE(Fake.Messages.empty());
}

// A position at 100 minutes or later has no stamp: the commands say so and
// type nothing (nor take the line's stamp away); the display shows the time.
TEST_F(SyncTest, NoStampPast99Minutes59) {
  const struct {
    const char* Row;
    std::int32_t PositionMs;
    int DelayMs;
    const char* Shown;
  } Rows[] = {
      {"100 minutes", 6'000'000, 0, "100:00"},
      {"the largest position", INT32_MAX, 0, "35791:23"},
      {"100 minutes less a delay that leaves it past 99:59", 6'002'000, 1000, "100:02"},
  };
  TEditForm& F = Open("[00:05]a\r\nb");
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    PositionMs = R.PositionMs;
    F.Settings.StampDelay = R.DelayMs;
    for (QAction* A : {F.PastePlayTime1, F.ReplacePlayTime1}) {
      Fake.Messages.clear();
      F.Lyrics->SetSelStart(2);
      A->trigger();
      EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"[00:05]a", "b"}));
      ASSERT_EQ(Fake.Messages.size(), 1u);
      EXPECT_EQ(Fake.Messages[0].Text, QStringLiteral("The play time %1 is past 99:59, the latest a time stamp "
                                                      "holds: no stamp typed.")
                                           .arg(QLatin1String(R.Shown)));
    }
    EXPECT_EQ(F.PlayOfs->text(), QLatin1String(R.Shown));
  }
  F.Settings.StampDelay = 0;
}

TEST_F(SyncTest, DeletePlayTimeTakesTheNearestStampAtOrBeforeTheCaret) {
  const TStampRow Rows[] = {
      {"inside the words", "[00:05][00:12]Hello", 16, "[00:05]Hello", 0},
      {"at the line start", "[00:05][00:12]Hello", 0, "[00:12]Hello", 0},
      {"inside the second stamp", "[00:05][00:12]Hello", 9, "[00:05]Hello", 0},
      {"second line, in the words", "A\r\n[00:05][00:12]Hello", 19, "A\r\n[00:05]Hello", 3},
      {"second line, at its start", "A\r\n[00:05][00:12]Hello", 3, "A\r\n[00:12]Hello", 3},
      {"seven characters from [", "[x] text", 0, "t", 0},
      {"only at or before the caret", "Hi [00:05]", 1, "Hi [00:05]", 0},
      {"a group of eight", "[Chorus] la", 5, "[Chorus] la", 0},
      {"never in the line above", "Chorus [x2]\r\nWorld", 15, "Chorus [x2]\r\nWorld", 13},
      {"the first line's stamp from its end", "[00:05]Hi\r\nx", 9, "Hi\r\nx", 0},
  };
  TEditForm& F = Open();
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    F.Lyrics->SetText(R.Text);
    F.Lyrics->SetSelStart(R.Caret);
    F.DeletePlayTimeAltD1->trigger();
    EXPECT_EQ(F.Lyrics->Text(), R.Result);
    EXPECT_EQ(F.Lyrics->SelStart(), R.CaretAfter);
  }
  // The toolbar button does the same.
  F.Lyrics->SetText("[00:05]x");
  F.Lyrics->SetSelStart(8);
  F.DeleteBtn->click();
  EXPECT_EQ(F.Lyrics->Text(), "x");
}

TEST_F(SyncTest, ReplacePlayTimeRestampsTheLine) {
  PositionMs = 12'000;
  TEditForm& F = Open("[00:10][01:20]words\r\nnext");
  F.Lyrics->SetSelStart(19);
  F.ReplacePlayTime1->trigger();
  EXPECT_EQ(F.Lyrics->Text(), "[00:10][00:12]words\r\nnext");
  EXPECT_EQ(F.Lyrics->SelStart(), 21);
  // The toolbar's stamp button replaces too; a line without a stamp gets one.
  F.TimeStampBtn->click();
  EXPECT_EQ(F.Lyrics->Text(), "[00:10][00:12]words\r\n[00:12]next");
}

TEST_F(SyncTest, DeleteAllTimestampsAsksAndKeepsWhatIsNoStamp) {
  TEditForm& F = Open("[00:05][00:12]Hello\r\n[Chorus]\r\n[100:00]x\r\nsee [01:00] [x] text");
  const QString Before = F.Lyrics->Text();
  F.Modified = false;
  Fake.Answers = {ui::TMsgResult::No};
  F.DeleteALLtimestamps1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "Remove all timestamps ?");
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Confirmation);
  EXPECT_EQ(Fake.Messages[0].Buttons, ui::TMsgButtons::YesNo);
  EXPECT_EQ(F.Lyrics->Text(), Before);
  EXPECT_FALSE(F.Modified);

  QSignalSpy Changes(F.Lyrics, &QPlainTextEdit::textChanged);
  Fake.Answers = {ui::TMsgResult::Yes};
  F.DeleteALLtimestamps1->trigger();
  EXPECT_EQ(F.Lyrics->Text(), "Hello\r\n[Chorus]\r\n[100:00]x\r\nsee  t");
  EXPECT_EQ(Changes.count(), 1) << "one change event";
  EXPECT_TRUE(F.Modified);
  EXPECT_TRUE(F.Save1->isEnabled());
  F.Lyrics->undo();
  EXPECT_EQ(F.Lyrics->Text(), Before) << "one undo brings the stamps back";

  // Nothing to remove: no change at all.
  F.Lyrics->SetText("[Chorus]");
  F.Modified = false;
  Fake.Answers = {ui::TMsgResult::Yes};
  F.DeleteALLtimestamps1->trigger();
  EXPECT_FALSE(F.Modified);
  // Enabled with no track open: it finds nothing in the empty box.
  Stop();
  Start();
  EXPECT_TRUE(Form->DeleteALLtimestamps1->isEnabled());
  EXPECT_FALSE(Form->PastePlayTime1->isEnabled());
}

// ---- The stamp is typed: the typing limit, undo and the change event apply.

TEST_F(SyncTest, TheStampIsTypedIntoTheBox) {
  PositionMs = 12'000;
  // 99,995 characters: lines of 98 letters and a break, the last one shorter.
  QString Text;
  const QString Line(98, QLatin1Char('a'));
  while (Text.size() + 100 <= 99'995) Text += Line + "\r\n";
  Text += QString(99'995 - Text.size(), QLatin1Char('b'));
  TEditForm& F = Open(Text);
  ASSERT_EQ(F.Lyrics->Length(), 99'995);
  F.Modified = false;
  QSignalSpy Changes(F.Lyrics, &QPlainTextEdit::textChanged);
  F.Lyrics->SetSelStart(100);  // the second line's start
  F.PastePlayTime1->trigger();
  EXPECT_EQ(F.Lyrics->Length(), 99'999) << "typing stops at the limit";
  EXPECT_EQ(F.Lyrics->Lines()[1], "[00:" + Line);
  EXPECT_EQ(Changes.count(), 4) << "one change per key that went in";
  EXPECT_TRUE(F.Modified);

  // In a box with room: the whole stamp, taken back by undo.
  F.Lyrics->SetText("one\r\ntwo");
  F.Lyrics->SetSelStart(5);
  F.PastePlayTime1->trigger();
  EXPECT_EQ(F.Lyrics->Text(), "one\r\n[00:12]two");
  F.Lyrics->undo();
  EXPECT_EQ(F.Lyrics->Text(), "one\r\ntwo");
}

// ---- Click mode.

TEST_F(SyncTest, ClickModeButtonMenuAndCursorStayInStep) {
  TEditForm& F = Open("x");
  QWidget* View = F.Lyrics->viewport();
  EXPECT_FALSE(F.TSClickMode->isChecked());
  F.TimestampModeBtn->click();
  EXPECT_TRUE(F.TSClickMode->isChecked());
  EXPECT_EQ(View->cursor().shape(), Qt::PointingHandCursor);
  F.TSClickMode->trigger();
  EXPECT_FALSE(F.TimestampModeBtn->isChecked());
  EXPECT_EQ(View->cursor().shape(), Qt::IBeamCursor);
  F.TSClickMode->trigger();
  EXPECT_TRUE(F.TimestampModeBtn->isChecked());
  EXPECT_EQ(View->cursor().shape(), Qt::PointingHandCursor);
  // The mode outlives a track load.
  F.LoadTrack(Track());
  EXPECT_TRUE(F.TimestampModeBtn->isChecked());
}

TEST_F(SyncTest, ClickModeLeftReplacesMiddleDeletesRightPastes) {
  PositionMs = 12'000;
  TEditForm& F = Open("[00:01]one\r\n[00:02][00:03]two\r\nthree\r\nfour");
  ShowActive();
  QWidget* View = F.Lyrics->viewport();

  // Click mode off: a click only places the caret and is recorded.
  QTest::mouseClick(View, Qt::LeftButton, {}, LinePoint(1, 16));
  EXPECT_EQ(F.Lyrics->Lines()[1], "[00:02][00:03]two");
  const QPoint Two = LinePoint(1, 16);
  EXPECT_EQ(F.ClickPoint, Two.x() + Two.y() * 65536);

  F.TimestampModeBtn->click();
  // Left: the clicked line's last stamp becomes the play time; on to the next line.
  QTest::mouseClick(View, Qt::LeftButton, {}, LinePoint(1, 16));
  EXPECT_EQ(F.Lyrics->Lines()[1], "[00:02][00:12]two");
  EXPECT_EQ(F.Lyrics->SelStart(), 31) << "the caret waits on the next line";

  // Middle: the stamp at or before the clicked place goes, and only that one.
  const QPoint One = LinePoint(0, 9);
  QTest::mouseClick(View, Qt::MiddleButton, {}, One);
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"one", "[00:02][00:12]two", "three", "four"}));
  EXPECT_EQ(F.ClickPoint, One.x() + One.y() * 65536);
  EXPECT_TRUE(F.ClickGuard);

  // Right, as the window system delivers it (press, menu, release): the play
  // time is added to the clicked line, and no menu opens.
  PositionMs = 20'000;
  const QPoint Three = View->mapTo(&F, LinePoint(2, 3));
  QTest::mouseClick(F.windowHandle(), Qt::RightButton, {}, Three);
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"one", "[00:02][00:12]two", "[00:20]three", "four"}));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  // Click mode off: right and middle clicks change nothing.
  F.TimestampModeBtn->click();
  QTest::mouseClick(F.windowHandle(), Qt::RightButton, {}, View->mapTo(&F, LinePoint(3, 1)));
  QTest::mouseClick(View, Qt::MiddleButton, {}, LinePoint(1, 3));
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"one", "[00:02][00:12]two", "[00:20]three", "four"}));
}

}  // namespace
