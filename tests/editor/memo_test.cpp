// The memo: CR LF positions, the typing limit and typed characters.
#include "controls/memo.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Memo, TextLinesAndLengthCountBreaksAsTwo) {
  TMemo M;
  M.SetText("ab\r\nc");
  EXPECT_EQ(M.Text(), "ab\r\nc");
  EXPECT_EQ(M.Length(), 5);
  EXPECT_EQ(M.Lines(), (QStringList{"ab", "c"}));
  M.SetText("a\nb\rc\r\n");
  EXPECT_EQ(M.Text(), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(M.Lines(), (QStringList{"a", "b", "c"}));  // the break after the last line starts none
  EXPECT_EQ(M.Length(), 9);
  M.SetLines({});
  EXPECT_EQ(M.Length(), 0);
  EXPECT_TRUE(M.Lines().isEmpty());
  M.SetLines({"", ""});
  EXPECT_EQ(M.Text(), "\r\n");
  EXPECT_EQ(M.Lines(), QStringList{""});
  // A non-breaking blank stays what it is.
  M.SetText(QString("a") + QChar(0xA0) + "b");
  EXPECT_EQ(M.Text(), QString("a") + QChar(0xA0) + "b");
}

TEST(Memo, PositionsAndSelections) {
  TMemo M;
  M.SetText("ab\r\n\r\ncd");
  struct {
    int Win, Doc, Back;
  } const Rows[] = {{0, 0, 0}, {2, 2, 2}, {3, 2, 2} /* between CR and LF */, {4, 3, 4}, {6, 4, 6},
                    {8, 6, 8}, {99, 6, 8}};
  for (const auto& R : Rows) {
    EXPECT_EQ(M.ToDocPos(R.Win), R.Doc) << R.Win;
    EXPECT_EQ(M.ToWinPos(M.ToDocPos(R.Win)), R.Back) << R.Win;
  }
  M.Select(1, 6);
  EXPECT_EQ(M.SelStart(), 1);
  EXPECT_EQ(M.SelLength(), 6);
  EXPECT_EQ(M.SelText(), "b\r\n\r\nc");
  EXPECT_TRUE(M.SetSelText("X\nY"));
  EXPECT_EQ(M.Text(), "aX\r\nYd");
  EXPECT_EQ(M.SelStart(), 5);
  M.SetSelStart(4);
  EXPECT_EQ(M.SelLength(), 0);
}

TEST(Memo, LimitAppliesToTypingAndPastingNotToTheProgram) {
  TMemo M;
  M.SetMaxLength(5);
  M.SetText("abcdefgh");  // the program may set more
  EXPECT_EQ(M.Length(), 8);
  M.SetText("abc");
  M.SetSelStart(3);
  M.TypeChar('d');
  EXPECT_EQ(M.Text(), "abcd");
  M.TypeChar('\r');  // a break needs two: no room
  EXPECT_EQ(M.Text(), "abcd");
  M.TypeChar('e');
  M.TypeChar('f');
  EXPECT_EQ(M.Text(), "abcde");
  // Typing over a selection frees its room.
  M.Select(0, 2);
  M.TypeChar('\n');
  EXPECT_EQ(M.Text(), "\r\ncde");
  M.SetText("ab");
  M.SetSelStart(2);
  EXPECT_FALSE(M.SetSelText("1234"));  // a paste is cut to the room left
  EXPECT_EQ(M.Text(), "ab123");
}

TEST(Memo, TypedCharactersAreKeysWithUndoAndChangeSignal) {
  TMemo M;
  M.SetText("x");
  M.SetSelStart(0);
  QSignalSpy Changed(&M, &QPlainTextEdit::textChanged);
  for (QChar C : QString("[00:12]")) M.TypeChar(C);
  EXPECT_EQ(M.Text(), "[00:12]x");
  EXPECT_EQ(M.SelStart(), 7);
  EXPECT_EQ(Changed.count(), 7);
  M.undo();
  EXPECT_EQ(M.Text(), "x");
  // Shift+Enter makes a line break like Enter.
  M.SetText("ab");
  M.SetSelStart(1);
  QTest::keyClick(&M, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(M.Text(), "a\r\nb");
  EXPECT_EQ(M.LineCount(), 2);
}

}  // namespace
