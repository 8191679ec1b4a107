// Right-to-left reordering and cell text drawing.
#include "controls/celltext.h"
#include "support/codepage.h"
#include "support/rtltext.h"

#include <gtest/gtest.h>

#include "common/rows.h"

#include <string>

#include "common/paintutil.h"

namespace {

// One row of the byte-string reversal table: Name labels the case for PrintTo and rows::ByName, In
// is handed to VisualReverse and Out is the exact byte string expected back.
struct ReverseRow {
  const char* Name;
  std::string In;
  std::string Out;
};

// Hebrew letters of code page 1255: alef, bet, gimel.
const std::string Heb = "\xE0\xE1\xE2";

// gtest calls this overload to print a parameter, so a failing row is reported by its name rather
// than by raw bytes that may not be printable.
void PrintTo(const ReverseRow& R, std::ostream* Os) { *Os << R.Name; }

class VisualReverseTable : public ::testing::TestWithParam<ReverseRow> {};

// Wrapping In in std::string_view selects the byte-string overload of VisualReverse; the QString
// overload is exercised separately below with the code page set.
TEST_P(VisualReverseTable, Bytes) { EXPECT_EQ(VisualReverse(std::string_view(GetParam().In)), GetParam().Out); }

// Rows read as expectations: Latin letters, spaces and digits stay in place, trailing punctuation
// moves to the front, a Hebrew run and a bracketed Latin run swap places, a tilde with its
// following control byte travels as one unit, a tilde with nothing after it moves like
// punctuation, a lone tilde-code pair is left as it is, '<' splits Latin runs that then swap, and
// a 300-byte input comes back cut to 255 bytes.
INSTANTIATE_TEST_SUITE_P(Rows, VisualReverseTable,
                         ::testing::Values(ReverseRow{"Empty", "", ""},
                                           ReverseRow{"LatinWithDigits", "abc 12", "abc 12"},
                                           ReverseRow{"TrailingPunctuation", "abc!", "!abc"},
                                           ReverseRow{"HebrewWithBracketedRun", Heb + " (x1)", "(x1) \xE2\xE1\xE0"},
                                           ReverseRow{"HebrewOnly", Heb, "\xE2\xE1\xE0"},
                                           ReverseRow{"BracketsMirror", "\xE0(\xE1)", "(\xE1)\xE0"},
                                           ReverseRow{"ColourCodeBetweenHebrew", "\xE0~\x03\xE1", "\xE1~\x03\xE0"},
                                           ReverseRow{"ColourCodeInLatinRun",
                                                      "ab~\x03"
                                                      "cd",
                                                      "ab~\x03"
                                                      "cd"},
                                           ReverseRow{"LoneLeadAtTheEnd", "ab~", "~ab"},
                                           ReverseRow{"CodeAloneStaysLeadFirst", "~\x03", "~\x03"},
                                           ReverseRow{"RunStopsAtStopper", "ab<cd", "cd<ab"},
                                           ReverseRow{"SingleLetterRuns",
                                                      "a\xE0"
                                                      "b",
                                                      "b\xE0"
                                                      "a"},
                                           ReverseRow{"CutTo255", std::string(300, 'x'), std::string(255, 'x')}),
                         rows::ByName{});

}  // namespace

namespace {

// ---- Editor text (QString): classes come from the ANSI code page.

class CodePageScope {
 public:
  // Sets the ANSI code page for one test's lifetime; the destructor passes 0 so a later test does
  // not inherit the Hebrew or Western page chosen here.
  explicit CodePageScope(int Cp) { SetAnsiCodePage(Cp); }
  ~CodePageScope() { SetAnsiCodePage(0); }
};

// Hebrew letters as UTF-16 characters for the QString overload, which classifies them through the
// current ANSI code page.
const QString Alef = QString(QChar(0x05D0)), Bet = QString(QChar(0x05D1)), Gimel = QString(QChar(0x05D2));

TEST(VisualReverseText, HebrewWithBracketsInHebrewCodePage) {
  CodePageScope Cp(1255);
  // Under 1255 the letters convert to code page Hebrew, so the result matches the
  // HebrewWithBracketedRun byte row; the Latin-only case shows the same punctuation move as the
  // byte table.
  EXPECT_EQ(VisualReverse(Alef + Bet + Gimel + " (x1)"), "(x1) " + Gimel + Bet + Alef);
  EXPECT_EQ(VisualReverse(QStringLiteral("abc!")), QStringLiteral("!abc"));
}

TEST(VisualReverseText, CharactersOutsideTheCodePageAreKept) {
  // In 1252 Hebrew letters cannot be converted; they must survive as stoppers.
  CodePageScope Cp(1252);
  EXPECT_EQ(VisualReverse(Alef + Bet + " (x1)"), "(x1) " + Bet + Alef);
  // Letters above 127 of the code page stop runs like Hebrew ones do.
  EXPECT_EQ(VisualReverse(QStringLiteral("ab\u00E9cd")), QStringLiteral("cd\u00E9ab"));
  // A character outside the basic plane stays one character.
  const QString Emoji = QString::fromUcs4(U"\U0001F600");
  // The emoji is a surrogate pair of two UTF-16 units; the expectation keeps both units adjacent
  // and in their order, so reversal works on whole code points.
  EXPECT_EQ(VisualReverse("a" + Emoji + "b"), "b" + Emoji + "a");
}

TEST(VisualReverseText, ColourCodeBackInFront) {
  CodePageScope Cp(1255);
  // QString counterpart of the ColourCodeBetweenHebrew byte row: the tilde and code 3 stay in
  // front of the letter they preceded.
  EXPECT_EQ(VisualReverse(Alef + "~" + QChar(3) + Bet), Bet + "~" + QChar(3) + Alef);
}

// ---- DrawCellText geometry and colours.

// Whole-pixel glyph advances, so a string drawn at once and glyph by glyph match.
QFont PixelFont() {
  QFont F = DefaultFont(12);
  F.setHintingPreference(QFont::PreferFullHinting);
  // With no antialiasing each pixel is either ink or background, so whole-image equality and the
  // IsDark and IsReddish counts do not depend on blending.
  F.setStyleStrategy(QFont::NoAntialias);
  return F;
}

class CellTextTest : public ::testing::Test {
 protected:
  // Every expected image is drawn with TextOutClipped in clBlack, the same colour this TFont
  // carries, so only position and clipping can differ.
  TFont Font = TFont{PixelFont(), clBlack};
};

TEST_F(CellTextTest, RightAlignmentLeavesTwoPixelsAndOffset) {
  const QString Text = QStringLiteral("Hello");
  int Width = 0;
  // A 1 by 1 render exists only to get a painter for measuring; its image is discarded.
  Render(1, 1, [&](QPainter& P) { Width = TextWidth(P, Font.Font, Text); });
  // Guards against a missing font measuring near zero, which would let the position checks below
  // pass without testing anything.
  ASSERT_GT(Width, 10);
  // A text Width pixels wide in a cell Width + 50 wide starts at x 48.
  const QRect Cell = WinRect(0, 0, Width + 50, 30);
  const QImage Right = Render(Width + 60, 30, [&](QPainter& P) {
    // Right justification puts the text at right edge minus text width minus 2: (Width + 50) -
    // Width - 2 = 48.
    DrawCellText(P, Cell, 0, false, taRightJustify, nullptr, clNoColor, Font, Text, 0);
  });
  const QImage AtX48 =
      Render(Width + 60, 30, [&](QPainter& P) { TextOutClipped(P, Cell, 48, 0, Text, Font.Font, clBlack); });
  EXPECT_EQ(Right, AtX48);
  // Left alignment with an indent of 48 lands on the same pixels.
  const QImage Left = Render(Width + 60, 30, [&](QPainter& P) {
    DrawCellText(P, Cell, 48, false, taLeftJustify, nullptr, clNoColor, Font, Text, 0);
  });
  EXPECT_EQ(Left, AtX48);
  // Right alignment with an indent moves left; each colour code costs one pixel.
  const QImage Indented = Render(Width + 60, 30, [&](QPainter& P) {
    // The indent is taken from the right side and the colour code costs a pixel: 48 - 5 - 1 = 42;
    // with no table the code itself draws nothing.
    DrawCellText(P, Cell, 5, false, taRightJustify, nullptr, clNoColor, Font, "~\x01" + Text, 0);
  });
  const QImage AtX42 =
      Render(Width + 60, 30, [&](QPainter& P) { TextOutClipped(P, Cell, 42, 0, Text, Font.Font, clBlack); });
  EXPECT_EQ(Indented, AtX42);
}

TEST_F(CellTextTest, CentreAndVerticalCentre) {
  const QString Text = QStringLiteral("Mid");
  int Width = 0, Height = 0;
  Render(1, 1, [&](QPainter& P) {
    Width = TextWidth(P, Font.Font, Text);
    Height = TextHeight(P, Font.Font);
  });
  const QRect Cell = WinRect(10, 5, 110, 65);
  const QImage Centred = Render(120, 70, [&](QPainter& P) {
    // taCenter centres horizontally and the CellTextCentre flag centres vertically; without the
    // flag text starts at the cell's top.
    DrawCellText(P, Cell, 0, false, taCenter, nullptr, clNoColor, Font, Text, CellTextCentre);
  });
  const QImage Expected = Render(120, 70, [&](QPainter& P) {
    // WinRect takes left, top, right and bottom edges, so the cell spans 10 to 110 and 5 to 65;
    // the horizontal formula counts the same 2 extra pixels, e.g. a width of 20 gives (120 - 22) /
    // 2 = 49.
    TextOutClipped(P, Cell, (10 + 110 - (Width + 2)) / 2, 5 + (60 - Height) / 2, Text, Font.Font, clBlack);
  });
  EXPECT_EQ(Centred, Expected);
}

TEST_F(CellTextTest, ColourCodesWithAndWithoutTable) {
  TColourTable Table;
  // Filling with clNoColor makes every entry except 3 a "none" entry that keeps the font colour.
  Table.fill(clNoColor);
  Table[3] = clRed;
  // A tilde followed by the character 3 selects table entry 3 for the text after it.
  const QString Text = QStringLiteral("a~") + QChar(3) + QStringLiteral("b");
  int WidthA = 0;
  Render(1, 1, [&](QPainter& P) { WidthA = TextWidth(P, Font.Font, QStringLiteral("a")); });
  const QRect Cell = WinRect(0, 0, 80, 30);
  const int X0 = 10;  // indent

  const QImage WithTable = Render(
      80, 30, [&](QPainter& P) { DrawCellText(P, Cell, X0, false, taLeftJustify, &Table, clNoColor, Font, Text, 0); });
  EXPECT_GT(CountInColumns(WithTable, X0, X0 + WidthA, IsDark), 5) << "a in the font colour";
  EXPECT_EQ(CountInColumns(WithTable, X0, X0 + WidthA, IsReddish), 0);
  EXPECT_GT(CountInColumns(WithTable, X0 + WidthA, 80, IsReddish), 5) << "b in the table's red";
  // Starting one column past the end of "a" leaves room for a boundary pixel of "a" that may reach
  // that column.
  EXPECT_EQ(CountInColumns(WithTable, X0 + WidthA + 1, 80, IsDark), 0);

  const QImage NoTable = Render(
      80, 30, [&](QPainter& P) { DrawCellText(P, Cell, X0, false, taLeftJustify, nullptr, clNoColor, Font, Text, 0); });
  EXPECT_EQ(CountInColumns(NoTable, 0, 80, IsReddish), 0);
  EXPECT_GT(CountInColumns(NoTable, X0 + WidthA, 80, IsDark), 5) << "b in the font colour";
  // Without a table the code is skipped: the same as drawing "ab".
  const QImage Plain = Render(80, 30, [&](QPainter& P) {
    DrawCellText(P, Cell, X0, false, taLeftJustify, nullptr, clNoColor, Font, QStringLiteral("ab"), 0);
  });
  // Pixel equality with plain "ab" shows the tilde and code take no width and draw no glyph when
  // no table is given.
  EXPECT_EQ(NoTable, Plain);

  // A "none" entry and a code above 20 keep or return to the font colour.
  const QImage NoneEntry = Render(80, 30, [&](QPainter& P) {
    DrawCellText(P, Cell, X0, false, taLeftJustify, &Table, clNoColor, Font,
                 QStringLiteral("a~") + QChar(4) + "b~" + QChar(21) + "c", 0);
  });
  EXPECT_EQ(CountInColumns(NoneEntry, 0, 80, IsReddish), 0);
}

TEST_F(CellTextTest, BackgroundFillsTheCellEvenWhenEmpty) {
  const QRect Cell = WinRect(10, 10, 60, 30);
  const QImage Img = Render(70, 40, [&](QPainter& P) {
    // Empty text with a colour still fills the cell; CellTextCentre is set so the
    // vertical-centring path also runs on an empty string.
    DrawCellText(P, Cell, 0, false, taLeftJustify, nullptr, clBlue, Font, QString(), CellTextCentre);
  });
  int Inside = 0, Outside = 0;
  for (int Y = 0; Y < 40; ++Y)
    for (int X = 0; X < 70; ++X) {
      const bool Blue = Img.pixel(X, Y) == qRgb(0, 0, 255);
      if (Cell.contains(X, Y))
        Inside += Blue ? 1 : 0;
      else
        Outside += Blue ? 1 : 0;
    }
  // The cell spans x 10 to 59 and y 10 to 29, 50 by 20 pixels, every one of them exactly pure
  // blue.
  EXPECT_EQ(Inside, 50 * 20);
  EXPECT_EQ(Outside, 0);
}

TEST_F(CellTextTest, TextIsClippedToTheCell) {
  const QRect Cell = WinRect(0, 0, 20, 30);
  const QImage Img = Render(100, 30, [&](QPainter& P) {
    DrawCellText(P, Cell, 0, false, taLeftJustify, nullptr, clNoColor, Font, QStringLiteral("WWWWWWWW"), 0);
  });
  EXPECT_GT(CountInColumns(Img, 0, 20, IsDark), 0);
  // Any pixel right of column 20 that is not white means a glyph leaked past the cell's right
  // edge.
  EXPECT_EQ(CountInColumns(Img, 20, 100, [](QRgb C) { return C != qRgb(255, 255, 255); }), 0);
}

TEST_F(CellTextTest, LongSegmentDrawsAThousandGlyphsButAdvancesByItsWidth) {
  // 1001 glyphs, one more than the thousand that a single segment draws.
  const QString Long(1001, QLatin1Char('x'));
  int Full = 0;
  Render(1, 1, [&](QPainter& P) { Full = TextWidth(P, Font.Font, Long); });
  const int W = Full + 60;
  const QRect Cell = WinRect(0, 0, W, 30);
  const QImage Img = Render(W, 30, [&](QPainter& P) {
    DrawCellText(P, Cell, 4, false, taLeftJustify, nullptr, clNoColor, Font, Long + "~" + QChar(1) + "W", 0);
  });
  // The 1001st x is left out; W follows the whole segment.
  const QImage Expected = Render(W, 30, [&](QPainter& P) {
    // Only the first 1000 glyphs are drawn, but the next segment starts after the full measured
    // width of all 1001.
    TextOutClipped(P, Cell, 4, 0, Long.left(1000), Font.Font, clBlack);
    TextOutClipped(P, Cell, 4 + Full, 0, QStringLiteral("W"), Font.Font, clBlack);
  });
  EXPECT_EQ(Img, Expected);
}

TEST_F(CellTextTest, HebrewGlyphsKeepTheStringOrder) {
  CodePageScope Cp(1255);
  const QString Logical = Alef + Bet + Gimel;
  const QString Reversed = Gimel + Bet + Alef;
  const QRect Cell = WinRect(0, 0, 120, 30);
  // Draws T at indent 4, with Rtl passed as DrawCellText's right-to-left flag.
  auto Cellular = [&](const QString& T, bool Rtl) {
    return Render(120, 30,
                  [&](QPainter& P) { DrawCellText(P, Cell, 4, Rtl, taLeftJustify, nullptr, clNoColor, Font, T, 0); });
  };
  // Distinct letters must look distinct, or no order can be seen (no font: boxes).
  const QImage AlefAlone = Cellular(Alef, false), GimelAlone = Cellular(Gimel, false);
  ASSERT_NE(AlefAlone, GimelAlone) << "Hebrew letters render alike: is a Hebrew font (DejaVu) installed?";
  // Glyph by glyph from the left, in the string's order.
  const QImage Pieces = Render(120, 30, [&](QPainter& P) {
    int X = 4;
    // TextOutClipped returns the advance, which places the next letter; single letters cannot be
    // reordered by Qt's bidirectional layout, so this shows the string's own order.
    for (const QString& L : {Alef, Bet, Gimel}) X += TextOutClipped(P, Cell, X, 0, L, Font.Font, clBlack);
  });
  const QImage Ltr = Cellular(Logical, false);
  // Equality means DrawCellText lays out Hebrew glyph by glyph in string order, not in Qt's visual
  // bidirectional order.
  EXPECT_EQ(Ltr, Pieces);
  // Right-to-left mode reverses it itself.
  const QImage Rtl = Cellular(Logical, true);
  // With the flag set the reversal happens inside DrawCellText, matching pre-reversed text drawn
  // without it.
  EXPECT_EQ(Rtl, Cellular(Reversed, false));
  EXPECT_NE(Rtl, Ltr);
}

}  // namespace
