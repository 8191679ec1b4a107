// Tabbed list box: layout, painting, keys, mouse, selection, check boxes,
// key search, sorting, scrolling and the header link.
#include "controls/scroll32.h"
#include "controls/tablist.h"

#include <gtest/gtest.h>

#include "common/rows.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Converts a TColor into a packed QRgb so that it can be compared directly, with EXPECT_EQ,
// against a value read by QImage::pixel.
QRgb Rgb(TColor C) { return ToQColor(C).rgb(); }

// A list box 300 x 129: 5 rows of 25 per page inside a 2-pixel frame.
class ListTest : public ::testing::Test {
 protected:
  // Appends Count items named Prefix plus a number between BeginUpdate and EndUpdate. Items go
  // after any that already exist, so Fill(3) followed by Fill(97) gives 100 items, and "Item 0"
  // then appears twice.
  void Fill(int Count, const QString& Prefix = "Item ") {
    Lb.Items().BeginUpdate();
    for (int I = 0; I < Count; ++I) Lb.Items().Add(Prefix + QString::number(I));
    Lb.Items().EndUpdate();
  }
  // Sizes, shows, activates and focuses the list. The asserts end the test early if the window
  // never becomes exposed or active, or if the list lacks focus, because key clicks and the
  // focused selection colours depend on that. The default 300 x 129 gives (129 - 4 - 25) / 25 + 1
  // = 5 rows per page.
  void Show(int W = 300, int H = 129) {
    Lb.resize(W, H);
    Lb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Lb));
    Lb.activateWindow();
    Lb.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Lb));
    ASSERT_TRUE(Lb.HasFocus());
  }
  // Centre of visible row Row (all rows 25 high).
  static QPoint RowPoint(int Row, int X = 150) { return QPoint(X, 2 + Row * 25 + 12); }
  // Sends a press and release of K to the list box itself, with the given modifiers.
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(&Lb, K, M); }
  // Renders through the list's own Paint into an image that was first filled with magenta. Any
  // pixel the list leaves unpainted stays magenta, so it cannot match an expected colour by
  // chance.
  QImage Paint() {
    QImage Img(Lb.size(), QImage::Format_RGB32);
    Img.fill(Qt::magenta);
    QPainter P(&Img);
    Lb.Paint(P);
    return Img;
  }
  // Collects the indexes whose Mark flag is set, in ascending order. This is the
  // multiple-selection state, which check boxes also use when MultiSelect is on.
  std::vector<int> Marked() const {
    std::vector<int> R;
    for (int I = 0; I < Lb.Items().Count(); ++I)
      if (Lb.Items().Mark(I)) R.push_back(I);
    return R;
  }
  // gtest builds a new fixture for every test, so each test starts with a fresh list box with no
  // items.
  TStringsTabLB Lb;
};

// ---- Layout.

TEST(ListLayout, DefaultsAndPageGeometry) {
  // Before Loaded no layout has run: ItemsPerPage is -1 and the scroll bar keeps its default page
  // size of 20.
  TStringsTabLB Lb;
  EXPECT_EQ(Lb.width(), 121);
  EXPECT_EQ(Lb.height(), 97);
  EXPECT_EQ(Lb.ItemsPerPage(), -1);
  EXPECT_EQ(Lb.ItemIndex(), -1);
  EXPECT_EQ(Lb.selIndex(), -1);
  EXPECT_EQ(Lb.SelCol(), 0x800000);
  EXPECT_EQ(Lb.SelNoFocusCol(), 0xFFFFFF);
  EXPECT_EQ(Lb.SelFont().Color, 0xFFFFFF);
  EXPECT_EQ(Lb.SelNoFocusFont().Color, 0x0000FF);
  EXPECT_EQ(Lb.Color(), clWindow);
  EXPECT_EQ(Lb.ScrollBar()->PageSize(), 20);
  EXPECT_FALSE(Lb.ScrollBar()->TabStop());
  // Loaded runs the layout. With height 97 and a frame of 2, ItemsPerPage is (97 - 4 - 25) / 25 +
  // 1 = 3. RowsToDraw adds one row for a part row cut off at the bottom.
  Lb.Loaded();
  EXPECT_EQ(Lb.FrameWidth(), 2);
  EXPECT_EQ(Lb.ItemsPerPage(), (97 - 4 - 25) / 25 + 1);
  EXPECT_EQ(Lb.RowsToDraw(), Lb.ItemsPerPage() + 1);
}

// One case of the layout table: the heights, bevels and widths that are set, then the expected
// frame width and rows per page.
struct LayoutRow {
  const char* Name;
  int Height;
  int ItemHeight, SelItemHeight;
  TPanelBevel Outer, Inner;
  int BevelWidth, BorderWidth;
  int FrameWidth, ItemsPerPage;
};

// Makes gtest print the row's name instead of its bytes when a case fails.
void PrintTo(const LayoutRow& R, std::ostream* Os) { *Os << R.Name; }

class Layout : public ::testing::TestWithParam<LayoutRow> {};

// Sets every layout property, runs Loaded, and then checks the frame, the rows per page, and that
// the scroll bar sits inside the frame on the right with the full inner height.
TEST_P(Layout, FrameWidthAndItemsPerPage) {
  const LayoutRow& R = GetParam();
  TStringsTabLB Lb;
  Lb.resize(200, R.Height);
  Lb.SetItemHeight(R.ItemHeight);
  Lb.SetSelItemHeight(R.SelItemHeight);
  Lb.SetBevelOuter(R.Outer);
  Lb.SetBevelInner(R.Inner);
  Lb.SetBevelWidth(R.BevelWidth);
  Lb.SetBorderWidth(R.BorderWidth);
  Lb.Loaded();
  EXPECT_EQ(Lb.FrameWidth(), R.FrameWidth);
  EXPECT_EQ(Lb.ItemsPerPage(), R.ItemsPerPage);
  EXPECT_EQ(Lb.RowsToDraw(), R.ItemsPerPage + 1);
  EXPECT_EQ(Lb.ScrollBar()->geometry(), QRect(200 - Lb.ScrollBar()->width() - R.FrameWidth, R.FrameWidth,
                                              Lb.ScrollBar()->width(), R.Height - 2 * R.FrameWidth));
}

// The frame width is the outer bevel width when the outer bevel is not none, plus the inner one,
// plus the border. So TwoBevels gives 3 + 3 + 2 = 8, and NoBevels gives 0. The first row uses
// SelItemHeight. TallSelectedRow gives (200 - 4 - 30) / 20 + 1 = 9. OnePixelShort gives (128 - 4 -
// 25) / 25 + 1 = 4. A 20-pixel list still expects 1, because (16 - 25) / 25 truncates to 0.
INSTANTIATE_TEST_SUITE_P(Rows, Layout,
                         ::testing::Values(LayoutRow{"Default", 97, 25, 25, bvLowered, bvNone, 1, 1, 2, 3},
                                           LayoutRow{"ExactFit", 129, 25, 25, bvLowered, bvNone, 1, 1, 2, 5},
                                           LayoutRow{"OnePixelShort", 128, 25, 25, bvLowered, bvNone, 1, 1, 2, 4},
                                           LayoutRow{"TallSelectedRow", 200, 20, 30, bvLowered, bvNone, 1, 1, 2, 9},
                                           LayoutRow{"TwoBevels", 200, 20, 20, bvRaised, bvLowered, 3, 2, 8, 9},
                                           LayoutRow{"NoBevels", 100, 10, 10, bvNone, bvNone, 1, 0, 0, 10},
                                           LayoutRow{"SmallerThanARowStillOne", 20, 25, 25, bvLowered, bvNone, 1, 1, 2,
                                                     1}),
                         rows::ByName{});

// With 50 items the scroll bar is needed. Right to left, it moves to x 2, just inside the 2-pixel
// frame, instead of the right edge.
TEST_F(ListTest, RightToLeftPutsTheScrollBarLeft) {
  Fill(50);
  Lb.SetHebrew(true);
  Show();
  EXPECT_TRUE(Lb.ScrollBarShown());
  EXPECT_EQ(Lb.ScrollBar()->x(), 2);
  EXPECT_TRUE(Lb.ScrollBar()->isVisible());
}

// The expected heights are 1.3 times the pixel size, rounded down: 20 gives 26, and 11 gives 14.3,
// which becomes 14.
TEST_F(ListTest, FitItemHeightFollowsTheFont) {
  TFont F = Lb.Font();
  F.Font.setPixelSize(20);
  Lb.SetFont(F);
  Lb.FitItemHeight();
  EXPECT_EQ(Lb.ItemHeight(), 26);
  F.Font.setPixelSize(11);
  Lb.SetFont(F);
  Lb.FitItemHeight();
  EXPECT_EQ(Lb.ItemHeight(), 14);  // 14.3
}

// ChangeScale(96, 120) scales the size by 96/120, so 120 x 100 becomes 96 x 80. Both selected-row
// fonts go from 8 points to 6.
TEST(ListLayout, FormScalingScalesTheSelectedRowFonts) {
  TStringsTabLB Lb;
  Lb.resize(120, 100);
  Lb.ChangeScale(96, 120);  // 8 points * 96 / 120 = 6.4: whole points
  EXPECT_EQ(Lb.SelFont().Font.pointSizeF(), 6.0);
  EXPECT_EQ(Lb.SelNoFocusFont().Font.pointSizeF(), 6.0);
  EXPECT_EQ(Lb.size(), QSize(96, 80));
}

// ---- Empty list and clearing.

TEST_F(ListTest, EmptyListPaintsOnlyFrameAndBackground) {
  // With no items only the frame and the window background are drawn. The left edge is shadow then
  // black border, the right edge is highlight then button face. An empty RowKinds means no row was
  // painted.
  Show();
  const QImage Img = Paint();
  EXPECT_EQ(Img.pixel(0, 50), Rgb(clBtnShadow));  // lowered outer bevel
  EXPECT_EQ(Img.pixel(1, 50), Rgb(clBlack));      // border
  EXPECT_EQ(Img.pixel(299, 50), Rgb(clBtnHighlight));
  EXPECT_EQ(Img.pixel(298, 50), Rgb(clBtnFace));
  // Covers the whole inside of the frame, x 2..297 and y 2..126; ASSERT stops at the first wrong
  // pixel.
  for (int Y = 2; Y < 127; ++Y)
    for (int X = 2; X < 298; ++X) ASSERT_EQ(Img.pixel(X, Y), Rgb(clWindow)) << X << "," << Y;
  EXPECT_EQ(Lb.RowKinds(), "");
}

// Clear is called after scrolling to the end and checking item 3. Every piece of position,
// selection and check state must return to its empty value, and the scroll bar is hidden.
TEST_F(ListTest, ClearResetsTheListState) {
  Fill(30);
  Show();
  Key(Qt::Key_End);
  Lb.SetSelIndex(3);
  Lb.Items().Clear();
  EXPECT_EQ(Lb.VisibleRows(), 0);
  EXPECT_TRUE(Lb.atTop());
  EXPECT_TRUE(Lb.atBottom());
  EXPECT_EQ(Lb.TopIndex(), 0);
  EXPECT_EQ(Lb.ItemIndex(), -1);
  EXPECT_EQ(Lb.selIndex(), -1);
  EXPECT_FALSE(Lb.ScrollBarShown());
  // Navigation keys on an empty list leave ItemIndex at -1 instead of selecting a nonexistent
  // item.
  Key(Qt::Key_Home);
  EXPECT_EQ(Lb.ItemIndex(), -1);
  Key(Qt::Key_End);
  EXPECT_EQ(Lb.ItemIndex(), -1);
}

// ---- Keyboard navigation.

struct NavRow {
  // One navigation case: the item count, the starting item, the keys pressed with one modifier
  // set, the expected current and top items, and how many OnChange events the keys raised.
  const char* Name;
  int Count;
  int Start;  // ItemIndex set first (-1: none)
  std::vector<Qt::Key> Keys;
  Qt::KeyboardModifiers Mods;
  int Index, Top;
  int Changes;  // OnChange events raised by the keys
};

void PrintTo(const NavRow& R, std::ostream* Os) { *Os << R.Name; }

class Navigation : public ListTest, public ::testing::WithParamInterface<NavRow> {};

// The start index is set before OnChange is attached, so only changes caused by the keys are
// counted.
TEST_P(Navigation, Keys) {
  const NavRow& R = GetParam();
  Fill(R.Count);
  Show();
  Lb.SetItemIndex(R.Start);
  int Changes = 0;
  // Counts each OnChange and checks that the sender is the list itself.
  Lb.OnChange = [&](QObject* S, std::int32_t, std::int32_t) {
    EXPECT_EQ(S, &Lb);
    ++Changes;
  };
  for (Qt::Key K : R.Keys) Key(K, R.Mods);
  EXPECT_EQ(Lb.ItemIndex(), R.Index);
  EXPECT_EQ(Lb.TopIndex(), R.Top);
  EXPECT_EQ(Changes, R.Changes);
}

// With 5 rows per page, going Down from 4 scrolls top to 1. The first PageDown from 0 stops at 4,
// the last full row; the second moves a page to 9 with top 5. Setting 9 from the top shows it on
// the last row (top 5), so PageUp stops at 5. PageDownAtEnd starts at 17 with top 13, clamps to 19
// with top 15, and the second press changes nothing. Shift with PageDown and End is passed on
// unused, as are Left and Right.
INSTANTIATE_TEST_SUITE_P(
    Rows, Navigation,
    ::testing::Values(NavRow{"DownWithoutCurrentSelectsFirst", 20, -1, {Qt::Key_Down}, {}, 0, 0, 1},
                      NavRow{"UpWithoutCurrentSelectsFirst", 20, -1, {Qt::Key_Up}, {}, 0, 0, 1},
                      NavRow{"UpOnFirstKeepsIt", 20, 0, {Qt::Key_Up}, {}, 0, 0, 0},
                      NavRow{"DownOnLastKeepsIt", 20, 19, {Qt::Key_Down}, {}, 19, 15, 0},
                      NavRow{"DownScrollsOneRow", 20, 4, {Qt::Key_Down}, {}, 5, 1, 1},
                      NavRow{"End", 20, 0, {Qt::Key_End}, {}, 19, 15, 1},
                      NavRow{"EndThenHome", 20, 3, {Qt::Key_End, Qt::Key_Home}, {}, 0, 0, 2},
                      NavRow{"PageDownToLastFullRow", 20, 0, {Qt::Key_PageDown}, {}, 4, 0, 1},
                      NavRow{"PageDownTwiceMovesAPage", 20, 0, {Qt::Key_PageDown, Qt::Key_PageDown}, {}, 9, 5, 2},
                      NavRow{"PageDownAtEnd", 20, 17, {Qt::Key_PageDown, Qt::Key_PageDown}, {}, 19, 15, 1},
                      NavRow{"PageUpToFirstRow", 20, 9, {Qt::Key_PageUp}, {}, 5, 5, 1},
                      NavRow{"PageUpTwice", 20, 9, {Qt::Key_PageUp, Qt::Key_PageUp}, {}, 0, 0, 2},
                      NavRow{
                          "PageKeysWithShiftPass", 20, 0, {Qt::Key_PageDown, Qt::Key_End}, Qt::ShiftModifier, 0, 0, 0},
                      NavRow{"ShortListEnd", 3, -1, {Qt::Key_End}, {}, 2, 0, 1},
                      NavRow{"ShortListPageDown", 3, 0, {Qt::Key_PageDown}, {}, 2, 0, 1},
                      NavRow{"LeftAndRightPass", 20, 2, {Qt::Key_Left, Qt::Key_Right}, {}, 2, 0, 0}),
    rows::ByName{});

// OnChange receives the old and the new index. -1 clears the current item. 500 clamps to the last
// item, 19, and scrolls so that it ends the page (top 15). Going back up to 7 puts 7 on the first
// row.
TEST_F(ListTest, SettingItemIndexFromOutside) {
  Fill(20);
  Show();
  Lb.SetItemIndex(0);
  std::vector<std::pair<int, int>> Changes;
  Lb.OnChange = [&](QObject*, std::int32_t Old, std::int32_t New) { Changes.emplace_back(Old, New); };
  Lb.SetItemIndex(-1);
  EXPECT_EQ(Lb.ItemIndex(), -1);
  Lb.SetItemIndex(500);
  EXPECT_EQ(Lb.ItemIndex(), 19);
  EXPECT_EQ(Lb.TopIndex(), 15);
  Lb.SetItemIndex(7);
  EXPECT_EQ(Lb.TopIndex(), 7);  // scrolled up to show it in the first row
  const std::vector<std::pair<int, int>> Want = {{0, -1}, {-1, 19}, {19, 7}};
  EXPECT_EQ(Changes, Want);
}

// Keys the list acts on (Down, Home) reach OnKeyDown as 0, and Insert reaches it unchanged.
// Ctrl+Home arrives as Key_Home, so the list does not treat it as a navigation key. The handler
// skips the Key_Control press that the modifier produces. Setting K to 0 in the handler marks the
// key as taken.
TEST_F(ListTest, KeyDownHandlerSeesConsumedKeysAsZero) {
  Fill(5);
  Show();
  std::vector<int> Seen;
  Lb.OnKeyDown = [&](QObject*, int& K, TShiftState) {
    if (K == Qt::Key_Control) return;
    Seen.push_back(K);
    if (K == Qt::Key_Insert) K = 0;
  };
  Key(Qt::Key_Down);
  Key(Qt::Key_Home);
  Key(Qt::Key_Insert);
  Key(Qt::Key_Home, Qt::ControlModifier);
  const std::vector<int> Want = {0, 0, Qt::Key_Insert, Qt::Key_Home};
  EXPECT_EQ(Seen, Want);
}

// Tab, Escape and Enter go on to the dialog; the list keeps the rest.
class KeyRecorder : public QWidget {
 public:
  // Keys that reached the parent widget, in order.
  std::vector<int> Keys;

 protected:
  // Records each key that a child left unaccepted and Qt therefore passed on to this parent.
  void keyPressEvent(QKeyEvent* E) override { Keys.push_back(E->key()); }
};

// Only Escape, Return and Enter get through to the dialog; Down, End and Left stay in the list.
// Alt plus a letter neither moves the current item nor adds to the search keys. A handler that
// zeroes Return keeps that key from the dialog.
TEST(ListKeys, DialogKeysReachTheParentAndAltLettersDoNotSearch) {
  KeyRecorder Dialog;
  auto* Lb = new TStringsTabLB(&Dialog);
  Lb->setGeometry(0, 0, 300, 129);
  Lb->SetItems({"Abba", "Bea"});
  Dialog.resize(320, 140);
  Dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
  for (Qt::Key K : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down, Qt::Key_End, Qt::Key_Left})
    QTest::keyClick(Lb, K);
  EXPECT_EQ(Dialog.Keys, std::vector<int>({Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}));
  Lb->SetItemIndex(0);
  QTest::keyClick(Lb, Qt::Key_B, Qt::AltModifier);
  EXPECT_EQ(Lb->ItemIndex(), 0);
  EXPECT_EQ(Lb->SearchKeys(), "");
  // A handler that takes Enter keeps it from the dialog.
  Lb->OnKeyDown = [](QObject*, int& K, TShiftState) {
    if (K == Qt::Key_Return) K = 0;
  };
  Dialog.Keys.clear();
  QTest::keyClick(Lb, Qt::Key_Return);
  EXPECT_TRUE(Dialog.Keys.empty());
}

// Lists of more than 65535 items: item numbers near the special codes are
// plain item numbers.
TEST_F(ListTest, HugeListsTreatLargeDeltasAsPlainMoves) {
  // With 100000 items, indexes equal to or offset by the DeltaPageDown and DeltaEnd codes are real
  // item numbers. Setting them must land exactly there and not be read as page or end moves.
  QStringList Many;
  for (int I = 0; I < 100000; ++I) Many.push_back("Item " + QString::number(I));
  Lb.SetItems(Many);
  Show();
  Lb.SetItemIndex(0);
  Lb.SetItemIndex(DeltaPageDown);
  EXPECT_EQ(Lb.ItemIndex(), DeltaPageDown);
  Lb.SetItemIndex(1000);
  Lb.SetItemIndex(1000 + DeltaEnd);  // a step of exactly the End code
  EXPECT_EQ(Lb.ItemIndex(), 1000 + DeltaEnd);
  // The scroll bar position tracks TopIndex even after a jump this large.
  EXPECT_EQ(Lb.ScrollBar()->Position(), Lb.TopIndex());
  Key(Qt::Key_End);
  EXPECT_EQ(Lb.ItemIndex(), 99999);
  EXPECT_EQ(Lb.TopIndex(), 99995);
  // A top index that differs from the bottom top by exactly DeltaEnd must also be taken literally
  // by ScrollTo.
  Lb.ScrollTo(99995 - DeltaEnd);  // scroll bar thumb
  EXPECT_EQ(Lb.TopIndex(), 99995 - DeltaEnd);
}

// ---- Key search.

TEST_F(ListTest, KeySearchAbbaAbelBea) {
  // The search matches a prefix of the item, ignoring case, and starts from the current item, so
  // "ab" still stays on Abba.
  Lb.SetItems({"Abba", "Abel", "Bea"});
  Show();
  QTest::keyClick(&Lb, 'a');
  EXPECT_EQ(Lb.ItemIndex(), 0);
  EXPECT_EQ(Lb.SearchKeys(), "a");
  QTest::keyClick(&Lb, 'b');
  EXPECT_EQ(Lb.ItemIndex(), 0);
  EXPECT_EQ(Lb.SearchKeys(), "ab");
  // A character that leaves no match empties the keys and leaves the current item where it was.
  QTest::keyClick(&Lb, 'x');
  EXPECT_EQ(Lb.ItemIndex(), 0);
  EXPECT_EQ(Lb.SearchKeys(), "");
  // After the earlier failure, "abe" is matched from the start and finds Abel (1).
  QTest::keyClicks(&Lb, "abe");
  EXPECT_EQ(Lb.ItemIndex(), 1);
  Key(Qt::Key_Down);  // navigation empties the keys
  EXPECT_EQ(Lb.SearchKeys(), "");
  EXPECT_EQ(Lb.ItemIndex(), 2);
  // From Bea (2), "A" finds no item at or after 2, so the search wraps round and finds Abba (0).
  QTest::keyClick(&Lb, 'A');  // wraps round to the top
  EXPECT_EQ(Lb.ItemIndex(), 0);
  QTest::keyClicks(&Lb, "XBe");  // the failed X empties, then "Be"
  EXPECT_EQ(Lb.ItemIndex(), 2);
  EXPECT_EQ(Lb.SearchKeys(), "Be");
  QTest::keyClick(&Lb, ' ');  // not a search character
  EXPECT_EQ(Lb.SearchKeys(), "Be");
}

// With KeySearchTab 2 the second tab-separated word is searched, and empty columns are not counted
// as words, so "\tn\tzed" searches "zed". The list keeps the current item 1 from the first search.
// KeySearchOfs 2 then starts at the word's second character: "zed" gives "ed" (no match), and "zz"
// gives "z", which matches.
TEST_F(ListTest, KeySearchInAColumnCountsWords) {
  Lb.SetItems({"x\ty\tq", "\tn\tzed", "a\tzz"});
  Lb.SetKeySearchTab(2);
  Show();
  QTest::keyClicks(&Lb, "ze");
  EXPECT_EQ(Lb.ItemIndex(), 1);  // its first column is empty: word 2 is "zed"
  Lb.SetSearchKeys("");
  Lb.SetKeySearchOfs(2);
  QTest::keyClicks(&Lb, "z");
  EXPECT_EQ(Lb.ItemIndex(), 2);  // "zz" from its 2nd character
}

// One search case: the items, the search column and offset, the starting item, the typed text, and
// the expected item and search keys afterwards.
struct SearchRow {
  const char* Name;
  QStringList Items;
  int Tab, Ofs;
  int Start;  // ItemIndex before typing
  QString Typed;
  int Index;     // ItemIndex afterwards
  QString Keys;  // SearchKeys afterwards
};

void PrintTo(const SearchRow& R, std::ostream* Os) { *Os << R.Name; }

class KeySearchRows : public ListTest, public ::testing::WithParamInterface<SearchRow> {};

// Column and offset are set before Show and the start item after it. Then each character of Typed
// goes through as a separate key click.
TEST_P(KeySearchRows, TypedKeys) {
  const SearchRow& R = GetParam();
  Lb.SetItems(R.Items);
  Lb.SetKeySearchTab(R.Tab);
  Lb.SetKeySearchOfs(R.Ofs);
  Show();
  Lb.SetItemIndex(R.Start);
  QTest::keyClicks(&Lb, R.Typed);
  EXPECT_EQ(Lb.ItemIndex(), R.Index);
  EXPECT_EQ(Lb.SearchKeys(), R.Keys);
}

// Offsets are counted from 1, so 1 means the same as 0, and 2 skips the first character. A
// negative offset reads from the start, while an offset past the end matches nothing and leaves
// the keys empty. A tab below 1 searches the whole line. In "\t\tq\tz" the empty columns are
// skipped, so word 2 is "z".
INSTANTIATE_TEST_SUITE_P(
    Rows, KeySearchRows,
    ::testing::Values(SearchRow{"WholeTextCaseIgnored", {"Abba", "Abel", "Bea"}, 0, 0, -1, "aBE", 1, "aBE"},
                      SearchRow{"StartsAtTheCurrentItem", {"ab", "x", "ab"}, 0, 0, 1, "a", 2, "a"},
                      SearchRow{"WrapsToTheTop", {"ab", "x", "y"}, 0, 0, 2, "a", 0, "a"},
                      SearchRow{"OffsetOneIsOffsetZero", {"ab", "ba"}, 0, 1, -1, "b", 1, "b"},
                      SearchRow{"OffsetTwo", {"ab", "ba"}, 0, 2, -1, "b", 0, "b"},
                      SearchRow{"NegativeOffsetReadsFromTheStart", {"xa", "ab"}, 0, -3, -1, "a", 1, "a"},
                      SearchRow{"OffsetPastTheEndNeverMatches", {"ab"}, 0, 9, -1, "a", -1, ""},
                      SearchRow{"TabBelowOneIsTheWholeText", {"a\tb", "b\ta"}, -1, 0, -1, "b", 1, "b"},
                      SearchRow{"TabTwoSkipsEmptyColumns", {"\t\tq\tz", "a\tz"}, 2, 0, -1, "z", 0, "z"}),
    rows::ByName{});

// Typing 85 characters keeps only 80 search keys. OnKeySearch gets the keys as a non-const
// reference after each character: "q" and then "q!". This shows that "!" is accepted where a space
// is not. The current item stays 0.
TEST_F(ListTest, KeySearchHandlerAndLimit) {
  Lb.SetItems({QString(100, 'a')});
  Show();
  for (int I = 0; I < 85; ++I) QTest::keyClick(&Lb, 'a');
  EXPECT_EQ(Lb.SearchKeys().size(), 80);
  QStringList Got;
  Lb.OnKeySearch = [&](QObject*, QString& Keys) { Got.push_back(Keys); };
  Lb.SetSearchKeys("");
  QTest::keyClicks(&Lb, "q!");
  EXPECT_EQ(Got, QStringList({"q", "q!"}));
  EXPECT_EQ(Lb.ItemIndex(), 0);
}

// ---- Mouse.

TEST_F(ListTest, ClicksAndDragsMoveTheCurrentItem) {
  // A click moves the current item and raises OnMouseDown once. RowAt maps the click's y to the
  // same visible row.
  Fill(20);
  Show();
  int Downs = 0;
  Lb.OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int, int) { ++Downs; };
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(2));
  EXPECT_EQ(Lb.ItemIndex(), 2);
  EXPECT_EQ(Downs, 1);
  EXPECT_EQ(Lb.RowAt(150, RowPoint(2).y()), 2);
  // Drag from row 1 down past the last row: the list follows and scrolls.
  QTest::mousePress(&Lb, Qt::LeftButton, {}, RowPoint(1));
  // Dragging with the button down moves the current item to the row under the cursor.
  QTest::mouseMove(&Lb, RowPoint(3));
  EXPECT_EQ(Lb.ItemIndex(), 3);
  // Six rows are drawn (the last one cut off): y 128 is row 5.
  QTest::mouseMove(&Lb, QPoint(150, 128));
  // At y 128, (128 - 2) / 25 gives row 5, which is only partly visible, so the list scrolls one
  // row (top 1) to show it whole.
  EXPECT_EQ(Lb.ItemIndex(), 5);
  EXPECT_EQ(Lb.TopIndex(), 1);
  QTest::mouseMove(&Lb, QPoint(150, 2 + 6 * 25 + 1));  // below all rows: one step
  EXPECT_EQ(Lb.ItemIndex(), 6);
  EXPECT_EQ(Lb.TopIndex(), 2);
  QTest::mouseMove(&Lb, QPoint(150, 0));  // above the rows: one step up
  EXPECT_EQ(Lb.ItemIndex(), 5);
  // After the release, a move without a button pressed no longer changes the current item.
  QTest::mouseRelease(&Lb, Qt::LeftButton, {}, QPoint(150, 0));
  QTest::mouseMove(&Lb, RowPoint(0));  // no button: nothing moves
  EXPECT_EQ(Lb.ItemIndex(), 5);
}

// OnDblClick fires once, and the double click on row 3 leaves the current item on 1.
TEST_F(ListTest, DoubleClickRaisesOnDblClickWithoutMoving) {
  Fill(10);
  Show();
  Lb.SetItemIndex(1);
  int Dbl = 0;
  Lb.OnDblClick = [&](QObject*) { ++Dbl; };
  QTest::mouseDClick(&Lb, Qt::LeftButton, {}, RowPoint(3));
  EXPECT_EQ(Dbl, 1);
  EXPECT_EQ(Lb.ItemIndex(), 1);
}

// A plain click replaces the marks. Ctrl+click toggles one item and makes it current. Shift+click
// marks from the anchor, the item that was current before the first Shift+click (2), to the
// clicked row. A second Shift+click from the same anchor to row 0 replaces the range with 0..2.
// Shift+Down moves the current end to 1, giving 1..2. A plain click resets the anchor to -1, and
// turning MultiSelect off clears every mark.
TEST_F(ListTest, CtrlAndShiftClicksInMultipleSelection) {
  Fill(10);
  Lb.SetMultiSelect(true);
  Show();
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(2));
  EXPECT_EQ(Marked(), std::vector<int>({2}));
  QTest::mouseClick(&Lb, Qt::LeftButton, Qt::ControlModifier, RowPoint(4));
  EXPECT_EQ(Marked(), std::vector<int>({2, 4}));
  QTest::mouseClick(&Lb, Qt::LeftButton, Qt::ControlModifier, RowPoint(2));
  EXPECT_EQ(Marked(), std::vector<int>({4}));  // toggled off, 4 untouched
  EXPECT_EQ(Lb.ItemIndex(), 2);
  QTest::mouseClick(&Lb, Qt::LeftButton, Qt::ShiftModifier, RowPoint(4));
  EXPECT_EQ(Marked(), std::vector<int>({2, 3, 4}));  // from the item current before the first Shift+click
  EXPECT_EQ(Lb.AnchorIndex(), 2);
  QTest::mouseClick(&Lb, Qt::LeftButton, Qt::ShiftModifier, RowPoint(0));
  EXPECT_EQ(Marked(), std::vector<int>({0, 1, 2}));
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Marked(), std::vector<int>({1, 2}));
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(3));
  EXPECT_EQ(Marked(), std::vector<int>({3}));
  EXPECT_EQ(Lb.AnchorIndex(), -1);
  Lb.SetMultiSelect(false);
  EXPECT_EQ(Marked(), std::vector<int>());
}

// ---- Check boxes.

TEST_F(ListTest, CheckBoxesWithoutMultiSelectCheckOneItem) {
  // A check style reserves a 25-pixel text margin for the box; csNone takes it back to 0.
  Fill(10);
  Lb.SetCheckStyle(csSquareX);
  EXPECT_EQ(Lb.TextMargin(), 25);
  Show();
  std::vector<int> Checked;
  Lb.OnChecked = [&](QObject*, std::int32_t I) { Checked.push_back(I); };
  // A click at x 10 falls inside the box margin. Without MultiSelect only one item can be checked
  // (selIndex), and the click also moves the current item.
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(1, 10));
  EXPECT_EQ(Lb.selIndex(), 1);
  EXPECT_EQ(Lb.ItemIndex(), 1);  // the click also moves the current item
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(3, 10));
  EXPECT_EQ(Lb.selIndex(), 3);  // the previous check is gone
  EXPECT_FALSE(Lb.IsChecked(1));
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(2, 150));  // outside the box
  EXPECT_EQ(Lb.selIndex(), 3);
  EXPECT_EQ(Lb.ItemIndex(), 2);
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(3, 10));
  EXPECT_EQ(Lb.selIndex(), -1);  // unchecked by a click
  // OnChecked fires for every box click, the one that unchecks included, so item 3 appears twice.
  EXPECT_EQ(Checked, std::vector<int>({1, 3, 3}));

  // With lboptNoUnCheck, clicking a checked box again leaves it checked. SetSelIndex checks items
  // directly from code.
  Lb.SetLBOptions(lboptNoUnCheck);
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(4, 10));
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(4, 10));
  EXPECT_EQ(Lb.selIndex(), 4);  // stays checked
  Lb.SetSelIndex(6);
  EXPECT_TRUE(Lb.IsChecked(6));
  Lb.SetCheckStyle(csNone);
  EXPECT_EQ(Lb.TextMargin(), 0);
}

// With MultiSelect on, box clicks toggle marks, while a click on the text (x 150) only moves the
// current item and keeps the marks. When painted, only the current item is drawn selected, so
// RowKinds holds one '*'.
TEST_F(ListTest, CheckBoxesWithMultiSelectKeepChecksApartFromTheSelection) {
  Fill(10);
  Lb.SetMultiSelect(true);
  Lb.SetCheckStyle(csThinX);
  Show();
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(1, 10));
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(3, 10));
  EXPECT_EQ(Marked(), std::vector<int>({1, 3}));
  EXPECT_EQ(Lb.ItemIndex(), 3);
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(5, 150));
  EXPECT_EQ(Marked(), std::vector<int>({1, 3}));
  Paint();
  EXPECT_EQ(Lb.RowKinds().count('*'), 1);  // only the current item is drawn selected
  Lb.Items().Delete(0);                    // deleting clears the checks of a check-box list
  EXPECT_EQ(Marked(), std::vector<int>());
}

// Right to left, the box margin is at the right edge. A click at x 10 misses the box; one at x 290
// checks row 2.
TEST_F(ListTest, RightToLeftCheckBoxMarginIsAtTheRight) {
  Fill(10);
  Lb.SetHebrew(true);
  Lb.SetCheckStyle(csRound);
  Show();
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(2, 10));
  EXPECT_EQ(Lb.selIndex(), -1);
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(2, 290));
  EXPECT_EQ(Lb.selIndex(), 2);
}

// One case per check style; the name is used only for failure messages and the saved image.
struct StyleRow {
  const char* Name;
  TCheckStyle Style;
};

void PrintTo(const StyleRow& R, std::ostream* Os) { *Os << R.Name; }

class CheckStyles : public ListTest, public ::testing::WithParamInterface<StyleRow> {};

// Dark pixels inside the white of the box of visible row Row (box 21 x 21 at
// x 2, y row top + 2; its inside starts 2 pixels in).
int DarkInBox(const QImage& Img, int Row) {
  int N = 0;
  const int Top = 2 + Row * 25 + 2;
  for (int Y = Top + 2; Y < Top + 19; ++Y)
    for (int X = 4; X < 21; ++X)
      if (qGray(Img.pixel(X, Y)) < 80) ++N;
  return N;
}

// Only row 1 is checked, so rows 0 and 2 must have no dark pixels and row 1 more than 10. When
// TABLIST_SAVE is set, the painted image is saved as a PNG named after the style.
TEST_P(CheckStyles, CheckedBoxShowsAMarkAndUncheckedIsEmpty) {
  Fill(5);
  Lb.SetCheckStyle(GetParam().Style);
  Show();
  Lb.SetSelIndex(1);
  const QImage Img = Paint();
  if (qEnvironmentVariableIsSet("TABLIST_SAVE")) Img.save(QString("/tmp/ctlb-%1.png").arg(GetParam().Name));
  EXPECT_EQ(DarkInBox(Img, 0), 0);
  EXPECT_EQ(DarkInBox(Img, 2), 0);
  EXPECT_GT(DarkInBox(Img, 1), 10);
  EXPECT_EQ(Img.pixel(10, 2 + 25 + 2 + 2), Rgb(clWhite));  // box inside is white
}

INSTANTIATE_TEST_SUITE_P(Rows, CheckStyles,
                         ::testing::Values(StyleRow{"SquareX", csSquareX}, StyleRow{"SquareCheck", csSquareCheck},
                                           StyleRow{"ThinX", csThinX}, StyleRow{"Round", csRound},
                                           StyleRow{"Flat", cs2D}, StyleRow{"Default", csDefault}),
                         rows::ByName{});

// The same check in the same row, painted in both styles: SquareX needs more than twice the dark
// pixels of ThinX.
TEST_F(ListTest, SquareXIsBolderThanThinX) {
  Fill(3);
  Show();
  Lb.SetCheckStyle(csThinX);
  Lb.SetSelIndex(0);
  const int Thin = DarkInBox(Paint(), 0);
  Lb.SetCheckStyle(csSquareX);
  const int Square = DarkInBox(Paint(), 0);
  EXPECT_GT(Square, 2 * Thin);
}

// ---- Sorting.

TEST_F(ListTest, SortByTabTwoAndBackToZero) {
  // SortByTab(2) orders the items by their second column, so "y\ta" comes before "x\tb". Setting 0
  // afterwards keeps the current order instead of going back to insertion order, and SortColumn
  // reports 0.
  Show();
  Lb.SetSortByTab(2);
  Lb.Items().Add("x\tb");
  Lb.Items().Add("y\ta");
  EXPECT_EQ(Lb.Items().ToStringList(), QStringList({"y\ta", "x\tb"}));
  Lb.SetSortByTab(0);
  EXPECT_EQ(Lb.Items().ToStringList(), QStringList({"y\ta", "x\tb"}));
  EXPECT_EQ(Lb.Items().SortColumn(), 0);
}

// OnGetSortStr replaces the compared key. Padding the number to five digits makes a text compare
// numeric: 9, 10 and 100 become "00009", "00010" and "00100". All three recorded calls carry ByTab
// 2; none carries 0.
TEST_F(ListTest, SortStringHandlerReplacesTheKey) {
  Show();
  std::vector<int> Tabs;
  Lb.OnGetSortStr = [&](QObject* S, std::uint8_t ByTab, const QString& Item, QString& Key) {
    EXPECT_EQ(S, &Lb);
    Tabs.push_back(ByTab);
    Key = QString::number(ExtractTabWord(ByTab, Item).toInt()).rightJustified(5, '0');
  };
  Lb.Items().Add("a\t10");
  Lb.Items().Add("b\t9");
  Lb.SetSortByTab(2);
  Lb.Items().Add("c\t100");
  EXPECT_EQ(Lb.Items().ToStringList(), QStringList({"b\t9", "a\t10", "c\t100"}));
  EXPECT_EQ(Tabs, std::vector<int>({2, 2, 2}));
}

// The current item keeps its number across a sort, not its text. Index 0 was "c" and after sorting
// 0 is "a".
TEST_F(ListTest, SortingKeepsIndexesNumerically) {
  Lb.SetItems({"c", "a", "b"});
  Show();
  Lb.SetItemIndex(0);
  Lb.SetSortByTab(1);
  EXPECT_EQ(Lb.ItemIndex(), 0);
  EXPECT_EQ(Lb.Items().Strings(0), "a");
}

// ---- Scroll bar.

TEST_F(ListTest, ScrollBarFollowsTheList) {
  // Three items fit, so no bar is shown. After 100 items the bar runs 0..99 with a page of 5, and
  // End sets its position to 100 - 5 = 95.
  Fill(3);
  Show();
  EXPECT_FALSE(Lb.ScrollBarShown());
  Fill(97);
  EXPECT_TRUE(Lb.ScrollBarShown());
  EXPECT_EQ(Lb.ScrollBar()->Max(), 99);
  EXPECT_EQ(Lb.ScrollBar()->PageSize(), 5);
  Key(Qt::Key_End);
  EXPECT_EQ(Lb.ScrollBar()->Position(), 95);
  // Each scroll code changes only TopIndex: a line up gives 94, a track sets 50 directly, a page
  // up moves 5 (45), and top and bottom go to 0 and 95. The current item stays on 99.
  Lb.ScrollBar()->ScrollNotify(scLineUp);
  EXPECT_EQ(Lb.TopIndex(), 94);
  EXPECT_EQ(Lb.ScrollBar()->Position(), 94);
  Lb.ScrollBar()->ScrollNotify(scTrack, 50);
  EXPECT_EQ(Lb.TopIndex(), 50);
  Lb.ScrollBar()->ScrollNotify(scPageUp);
  EXPECT_EQ(Lb.TopIndex(), 45);
  Lb.ScrollBar()->ScrollNotify(scTop);
  EXPECT_EQ(Lb.TopIndex(), 0);
  EXPECT_TRUE(Lb.atTop());
  Lb.ScrollBar()->ScrollNotify(scBottom);
  EXPECT_EQ(Lb.TopIndex(), 95);
  EXPECT_TRUE(Lb.atBottom());
  EXPECT_EQ(Lb.ItemIndex(), 99);  // scrolling does not move the current item
  // Clicks on the scroll bar's place do not reach a row.
  EXPECT_EQ(Lb.RowAt(300 - 2 - Lb.ScrollBar()->width(), 20), -1);

  // With HideScrollbar set, 50 items still do not show the bar.
  TStringsTabLB Hidden;
  Hidden.SetHideScrollbar(true);
  Hidden.resize(300, 129);
  Hidden.Loaded();
  for (int I = 0; I < 50; ++I) Hidden.Items().Add("x");
  EXPECT_FALSE(Hidden.ScrollBarShown());
}

// Deleting 20 of 30 items while the top is 25 pulls the top back to 10 - 5 = 5, so that the page
// stays full instead of showing blank rows.
TEST_F(ListTest, DeletingBelowTheFirstRowStillShowsItems) {
  Fill(30);
  Show();
  Key(Qt::Key_End);
  ASSERT_EQ(Lb.TopIndex(), 25);
  for (int I = 0; I < 20; ++I) Lb.Items().Delete(Lb.Items().Count() - 1);
  EXPECT_EQ(Lb.TopIndex(), 5);
  EXPECT_EQ(Lb.VisibleRows(), 5);
}

// ---- Painting.

TEST_F(ListTest, SelectedRowUsesTheSelectionColoursWithAndWithoutFocus) {
  // At 129 pixels exactly 5 rows fit, so RowKinds holds 5 entries, with '*' on the current row 1.
  // It is filled with SelCol while focused and with SelNoFocusCol after the focus is cleared.
  Fill(10);
  Show();
  Lb.SetItemIndex(1);
  QImage Img = Paint();
  EXPECT_EQ(Lb.RowKinds(), " *   ");  // 5 rows fit exactly
  EXPECT_EQ(Img.pixel(200, RowPoint(1).y()), Rgb(0x800000));
  EXPECT_EQ(Img.pixel(200, RowPoint(2).y()), Rgb(clWindow));
  Lb.clearFocus();
  ASSERT_FALSE(Lb.HasFocus());
  Img = Paint();
  EXPECT_EQ(Img.pixel(200, RowPoint(1).y()), Rgb(0xFFFFFF));
  // Text of the unfocused selected row is red.
  int Red = 0;
  for (int X = 2; X < 150; ++X)
    for (int Y = 27; Y < 52; ++Y) {
      const QRgb C = Img.pixel(X, Y);
      if (qRed(C) > 150 && qGreen(C) < 120 && qBlue(C) < 120) ++Red;
    }
  EXPECT_GT(Red, 10);
}

// A current row of height 40 occupies y 2..41, so row 1 starts at 42 and row 2 at 67. A y far
// below all rows maps to the last drawn row.
TEST_F(ListTest, TallSelectedRowsShiftTheRowsBelow) {
  Fill(10);
  Lb.SetSelItemHeight(40);
  Show();
  Lb.SetItemIndex(0);
  Paint();
  EXPECT_EQ(Lb.RowAt(150, 2 + 39), 0);
  EXPECT_EQ(Lb.RowAt(150, 2 + 40), 1);
  EXPECT_EQ(Lb.RowAt(150, 2 + 40 + 25), 2);
  EXPECT_EQ(Lb.RowAt(150, 1000), static_cast<int>(Lb.RowKinds().size()) - 1);
}

// Rows with bevels are button faces: a window-frame outline, raised inside
// when up, a shadow line at the top and left when pressed; a white line at
// the row's right edge and a dark one left of it. The text cell is the
// face's inner rectangle.
TEST_F(ListTest, BevelledRowsAreButtonFaces) {
  // The up bevel is 2 wide and the down bevel 1. Row 1 is made current so that it is drawn
  // pressed, and 5 items leave no scroll bar, so the faces span the full width.
  Fill(5);
  Lb.SetBevelWidthUp(2);
  Lb.SetBevelWidthDown(1);
  Show();
  Lb.SetItemIndex(1);
  const QImage Img = Paint();
  ASSERT_FALSE(Lb.ScrollBarShown());
  // Row 0, up: face over x 2..296, y 2..26.
  EXPECT_EQ(Img.pixel(297, 10), Rgb(clWhite));
  EXPECT_EQ(Img.pixel(296, 10), Rgb(clBlack));
  EXPECT_EQ(Img.pixel(2, 10), Rgb(clWindowFrame));
  EXPECT_EQ(Img.pixel(100, 2), Rgb(clWindowFrame));
  // The cell (x 3..294, y 3..24) is filled by the text; the raised edge shows
  // at the right and bottom only.
  EXPECT_EQ(Img.pixel(3, 10), Rgb(clBtnFace));
  EXPECT_EQ(Img.pixel(294, 10), Rgb(clBtnFace));
  EXPECT_EQ(Img.pixel(295, 10), Rgb(clBtnShadow));
  EXPECT_EQ(Img.pixel(100, 25), Rgb(clBtnShadow));
  EXPECT_EQ(Img.pixel(100, 24), Rgb(clBtnFace));
  // Row 1, pressed: y 27..51.
  EXPECT_EQ(Img.pixel(297, 40), Rgb(clWhite));
  EXPECT_EQ(Img.pixel(296, 40), Rgb(clBtnShadow));
  EXPECT_EQ(Img.pixel(2, 40), Rgb(clWindowFrame));
  EXPECT_EQ(Img.pixel(3, 40), Rgb(clBtnShadow));
  EXPECT_EQ(Img.pixel(100, 28), Rgb(clBtnShadow));
  EXPECT_EQ(Img.pixel(4, 40), Rgb(clBtnFace));
  EXPECT_EQ(Img.pixel(250, 37), Rgb(clBtnFace));
}

// A click then a Ctrl+click on row 1 leaves it current but unmarked, so no row is drawn selected.
TEST_F(ListTest, CurrentItemNotDrawnSelectedGetsAHatchedFrame) {
  Fill(10);
  Lb.SetMultiSelect(true);
  Show();
  QTest::mouseClick(&Lb, Qt::LeftButton, {}, RowPoint(1));
  QTest::mouseClick(&Lb, Qt::LeftButton, Qt::ControlModifier, RowPoint(1));  // unmark, still current
  const QImage Img = Paint();
  EXPECT_EQ(Lb.RowKinds().count('*'), 0);
  // The frame's left and right columns are full vertical hatch lines or gaps;
  // the top row shows the navy hatch every 8 pixels.
  int Navy = 0;
  // Scans row 1's top edge, y 27, over 248 pixels. A hatch every 8 pixels gives about 31 navy
  // pixels, so 20..60 is accepted.
  for (int X = 2; X < 250; ++X)
    if (Img.pixel(X, 27) == Rgb(0x800000)) ++Navy;
  EXPECT_GT(Navy, 20);
  EXPECT_LT(Navy, 60);
}

// Item text in columns under a three-section header.
class ColumnTest : public ListTest {
 protected:
  // Three sections of 100 on a 300-wide header are linked before any test shows the list. Each
  // test calls Show itself.
  void SetUp() override {
    Hd.resize(300, 25);
    Hd.Sections().AddSection("One", 100);
    Hd.Sections().AddSection("Two", 100);
    Hd.Sections().AddSection("Three", 100);
    Lb.SetHeader(&Hd);
  }
  // Replaces all items with one line, sets the flip, and paints. Comparing two results compares
  // whole images, so equal shots mean identical pixels.
  QImage Shot(const QString& Item, bool Flip = false) {
    Lb.Items().Clear();
    Lb.Items().Add(Item);
    Lb.SetHebrewFlip(Flip);
    return Paint();
  }
  TTabLBHeader Hd;
};

// A fourth column has no section and is not shown. A trailing empty column changes nothing, while
// a leading tab moves the text to column 2. Flipped, the columns are drawn in reverse screen
// order.
TEST_F(ColumnTest, ColumnsFollowTheTabsAndTheSections) {
  Show();
  ASSERT_EQ(Hd.width(), 300);
  EXPECT_EQ(Shot("a\tb\tc\tDDDD"), Shot("a\tb\tc"));  // text after the last column is not shown
  EXPECT_EQ(Shot("abc"), Shot("abc\t\t"));            // no tab: column 1 only
  EXPECT_NE(Shot("abc"), Shot("\tabc"));
  EXPECT_EQ(Shot("a\tb\tc", true), Shot("c\tb\ta"));  // flipped: column 3 in screen column 1
  EXPECT_EQ(Shot("x\t\tz", true), Shot("z\t\tx"));
}

// Column 1 ends at 2 + 100 - 4 = 98 and is followed by a 4-pixel gap. Sixty W's overflow it, and
// ink at x 96 shows that the text runs right up to the clip.
TEST_F(ColumnTest, ColumnTextIsClippedBeforeTheGap) {
  Show();
  const QImage Img = Shot(QString(60, 'W') + "\tb");
  // Column 1 spans x 2..97; the 4-pixel gap 98..101 stays background.
  for (int Y = 2; Y < 27; ++Y)
    for (int X = 98; X < 102; ++X) ASSERT_EQ(Img.pixel(X, Y), Rgb(clWindow)) << X << "," << Y;
  int Ink = 0;
  for (int Y = 2; Y < 27; ++Y)
    if (qGray(Img.pixel(96, Y)) < 128) ++Ink;
  EXPECT_GT(Ink, 0);
}

// Right aligned, the last dark column of "ab" must fall within 88..95, close to column 1's edge at
// 98.
TEST_F(ColumnTest, RightAlignmentEndsAtTheColumnEdge) {
  Show();
  Lb.SetAlignment(taRightJustify);
  const QImage Img = Shot("ab\tcd");
  int Last = -1;
  for (int X = 2; X < 98; ++X)
    for (int Y = 2; Y < 27; ++Y)
      if (qGray(Img.pixel(X, Y)) < 128) Last = X;
  EXPECT_GE(Last, 88);
  EXPECT_LE(Last, 95);
}

// Text placement in column 2 (x 102..197 under sections of 100): the cell
// text's rule with the column's indent; a right-aligned text of total width
// w + 2 starts at the column's right edge - (w + 2) - indent.
struct PlaceRow {
  const char* Name;
  TAlignment Align;
  int Indent;
};

void PrintTo(const PlaceRow& R, std::ostream* Os) { *Os << R.Name; }

class ColumnPlacement : public ColumnTest, public ::testing::WithParamInterface<PlaceRow> {};

// An expected image of column 2 is built by drawing "ab" at the computed x and comparing it pixel
// by pixel. Right with indent 10 starts at 198 - (w + 2) - 10. Centre starts at (102 + 198 - (w +
// 2)) / 2. The text is centred vertically in the 25-pixel row.
TEST_P(ColumnPlacement, TextStartsWhereTheCellTextRulePutsIt) {
  const PlaceRow& R = GetParam();
  Show();
  Lb.SetAlignment(R.Align);
  Lb.ColumnIndent()[2] = R.Indent;
  const QImage Img = Shot("x\tab\ty");
  const QRect Col = WinRect(102, 2, 198, 27);
  QImage Want(Img.size(), QImage::Format_RGB32);
  Want.fill(Qt::magenta);
  {
    QPainter P(&Want);
    FillRect(P, Col, clWindow);
    const QFont F = Lb.Font().Font;
    const int Total = TextWidth(P, F, "ab") + 2;
    const int X = R.Align == taRightJustify ? WinRight(Col) - Total - R.Indent
                  : R.Align == taCenter     ? R.Indent + (Col.x() + WinRight(Col) - Total) / 2
                                            : R.Indent + Col.x();
    TextOutClipped(P, Col, X, Col.y() + (25 - TextHeight(P, F)) / 2, "ab", F, Lb.Font().Color);
  }
  int Ink = 0;
  for (int Y = Col.y(); Y < WinBottom(Col); ++Y)
    for (int X = Col.x(); X < WinRight(Col); ++X) {
      ASSERT_EQ(Img.pixel(X, Y), Want.pixel(X, Y)) << X << "," << Y;
      if (qGray(Img.pixel(X, Y)) < 128) ++Ink;
    }
  EXPECT_GT(Ink, 10);
}

INSTANTIATE_TEST_SUITE_P(Rows, ColumnPlacement,
                         ::testing::Values(PlaceRow{"Left", taLeftJustify, 0},
                                           PlaceRow{"LeftIndented", taLeftJustify, 7},
                                           PlaceRow{"Right", taRightJustify, 0},
                                           PlaceRow{"RightIndented", taRightJustify, 10},
                                           PlaceRow{"Centre", taCenter, 0}),
                         rows::ByName{});

// Right-to-left rows: the margin strip is at the right, every column but the
// last ends at left + section width - 4 - margin, the last at the cell's
// right - 4 - margin; with the scroll bar shown (at the left) no column starts
// before it.
struct RtlRow {
  // One right-to-left case: how many items there are (30 shows the scroll bar) and the text
  // margin.
  const char* Name;
  int Count;
  int Margin;
};

void PrintTo(const RtlRow& R, std::ostream* Os) { *Os << R.Name; }

class RtlColumns : public ColumnTest, public ::testing::WithParamInterface<RtlRow> {};

// The last item is made current and then cleared, so the first row is drawn plain. Sbo is the
// bar's width plus 2, where the bar ends; column rectangles are clipped so that none starts before
// it. With margin 20: R1 = 78, L2 = 82, R2 = 158, L3 = 162, R3 = 298 - 4 - 20 = 274.
TEST_P(RtlColumns, ColumnRectangles) {
  const RtlRow& R = GetParam();
  Lb.SetHebrew(true);
  for (int I = 0; I < R.Count; ++I) Lb.Items().Add("ab\tcd\tef");
  Lb.SetTextMargin(R.Margin);
  Show();
  Lb.SetItemIndex(R.Count - 1);  // row 0 plain
  Lb.SetItemIndex(-1);
  const QImage Img = Paint();
  const int Sbo = Lb.ScrollBarShown() ? Lb.ScrollBar()->width() + 2 : 0;
  EXPECT_EQ(Lb.ScrollBarShown(), R.Count > 5);
  QImage Want(Img.size(), QImage::Format_RGB32);
  Want.fill(Qt::magenta);
  {
    QPainter P(&Want);
    FillRect(P, WinRect(2, 2, 298, 27), clWindow);
    const TFont F = Lb.Font();
    const int Top = (25 - TextHeight(P, F.Font)) / 2;
    const int L1 = 2, R1 = 2 + 100 - 4 - R.Margin, L2 = R1 + 4, R2 = L2 + 100 - 4 - R.Margin;
    const int L3 = R2 + 4, R3 = 298 - 4 - R.Margin;
    const QString Text[] = {"ab", "cd", "ef"};
    const int Lefts[] = {L1, L2, L3}, Rights[] = {R1, R2, R3};
    for (int K = 0; K < 3; ++K)
      DrawCellText(P, WinRect(std::max(Lefts[K], Sbo), 2, std::max(Rights[K], Sbo), 27), 0, true, taLeftJustify,
                   &Lb.ColumnColors(), clWindow, F, Text[K], Top);
  }
  int Ink = 0;
  for (int Y = 2; Y < 27; ++Y)
    for (int X = std::max(2, Sbo); X < 298; ++X) {  // the scroll bar covers the rest
      ASSERT_EQ(Img.pixel(X, Y), Want.pixel(X, Y)) << X << "," << Y;
      if (qGray(Img.pixel(X, Y)) < 128) ++Ink;
    }
  EXPECT_GT(Ink, 20);
}

// Margins and scroll bar are covered alone and together. Five items fit a page, so only the
// 30-item cases show the bar.
INSTANTIATE_TEST_SUITE_P(Rows, RtlColumns,
                         ::testing::Values(RtlRow{"NoMargin", 1, 0}, RtlRow{"Margin", 1, 20},
                                           RtlRow{"ScrollBarShown", 30, 0}, RtlRow{"ScrollBarAndMargin", 30, 20}),
                         rows::ByName{});

// A first section of INT32_MAX pushes every later column out of the row, so "abc\tdef" paints the
// same as "abc". The ink count confirms the first column's text is still drawn.
TEST_F(ColumnTest, HugeSectionWidthGivesTheFirstColumnTheWholeRow) {
  Show();
  Hd.Sections().Clear();
  Hd.Sections().AddSection("One", INT32_MAX);
  Hd.Sections().AddSection("Two", 50);
  const QImage Two = Shot("abc\tdef");
  EXPECT_EQ(Two, Shot("abc"));
  int Ink = 0;
  for (int Y = 2; Y < 27; ++Y)
    for (int X = 2; X < 40; ++X)
      if (qGray(Two.pixel(X, Y)) < 128) ++Ink;
  EXPECT_GT(Ink, 10);
}

// An INT32_MAX border is saturated to a frame width of 1 << 30, and ItemsPerPage goes negative.
// Painting then draws no rows, and the middle pixel is border black.
TEST(ListLayout, HugeFrameWidthsSaturate) {
  TStringsTabLB Lb;
  Lb.resize(200, 97);
  Lb.SetItems({"a", "b"});
  Lb.SetBorderWidth(INT32_MAX);
  Lb.Loaded();
  EXPECT_EQ(Lb.FrameWidth(), 1 << 30);
  EXPECT_LT(Lb.ItemsPerPage(), 0);
  QImage Img(Lb.size(), QImage::Format_RGB32);
  QPainter P(&Img);
  Lb.Paint(P);  // every pixel is frame
  EXPECT_EQ(Lb.RowKinds(), "");
  EXPECT_EQ(Img.pixel(100, 30), ToQColor(clBlack).rgb());
}

// Widening the list from 400 to 800 with a section of INT32_MAX leaves that width unchanged
// instead of overflowing when it is scaled.
TEST_F(ListTest, AutoSectResizeSaturatesHugeWidths) {
  TTabLBHeader Hd;
  Hd.resize(400, 25);
  Hd.Sections().AddSection("A", INT32_MAX);
  Hd.Sections().AddSection("B", 10);
  Lb.SetHeader(&Hd);
  Show(400);
  Lb.resize(800, 129);
  EXPECT_EQ(Hd.Sections().Width(0), INT32_MAX);
}

// Setting a header links it back to the list. Moving to another header unlinks the first and
// resets its margin to 0, and nullptr unlinks all.
TEST(ListHeaderLink, LinksFollowTheHeaderProperty) {
  TStringsTabLB A;
  TTabLBHeader H1, H2;
  A.SetHeader(&H1);
  A.SetTextMargin(25);
  EXPECT_EQ(H1.ListBox(), &A);
  EXPECT_EQ(H1.SectionAt(10), -1);
  A.SetHeader(&H2);  // H1 is left: no margin, no list box
  EXPECT_EQ(H1.ListBox(), nullptr);
  EXPECT_EQ(H1.Margin(), 0);
  EXPECT_EQ(H2.ListBox(), &A);
  A.SetHeader(nullptr);
  EXPECT_EQ(H2.ListBox(), nullptr);

  // A header taken over by a second list box and then destroyed leaves
  // neither list box pointing at it.
  TStringsTabLB B;
  // A second list box taking over a header steals it. Deleting the header then clears the Header
  // of both lists, the superseded A included, and A can still paint as a single column.
  auto* H = new TTabLBHeader;
  H->Sections().AddSection("x", 50);
  A.SetHeader(H);
  B.SetHeader(H);
  EXPECT_EQ(H->ListBox(), &B);
  delete H;
  EXPECT_EQ(A.Header(), nullptr);
  EXPECT_EQ(B.Header(), nullptr);
  A.SetItems({"a\tb"});
  QImage Img(A.size(), QImage::Format_RGB32);
  QPainter P(&Img);
  A.Paint(P);  // one column, no header
  {
    // Deleting a list also clears the link held by its header.
    auto* Lb = new TStringsTabLB;
    TTabLBHeader Hd;
    Lb->SetHeader(&Hd);
    delete Lb;
    EXPECT_EQ(Hd.ListBox(), nullptr);
  }
}

// With AutoSectResize, doubling the list from 400 to 800 doubles the first two sections to 200
// each and resizes the header with the list. SectionWidth(2) reports the remainder, 798 - 400 =
// 398. Once it is turned off, a resize changes only the header width.
TEST_F(ListTest, AutoSectResizeScalesTheSections) {
  TTabLBHeader Hd;
  Hd.resize(400, 25);
  Hd.Sections().AddSection("A", 100);
  Hd.Sections().AddSection("B", 100);
  Hd.Sections().AddSection("Rest", 75);
  Lb.SetHeader(&Hd);
  EXPECT_EQ(Hd.ListBox(), &Lb);
  Show(400);
  EXPECT_EQ(Hd.width(), 400);
  Lb.resize(800, 129);
  EXPECT_EQ(Hd.width(), 800);
  EXPECT_EQ(Hd.Sections().Width(0), 200);
  EXPECT_EQ(Hd.Sections().Width(1), 200);
  EXPECT_EQ(Hd.SectionWidth(2), 798 - 400);
  Hd.SetAutoSectResize(false);
  Lb.resize(500, 129);
  EXPECT_EQ(Hd.width(), 500);
  EXPECT_EQ(Hd.Sections().Width(0), 200);
}

// With a highlight colour set, sorting by tab 1 selects section 0, and sort 0 clears the selection
// to -1. With colour -1, sorting leaves the selected section alone.
TEST_F(ListTest, HeaderSizingRepaintsAndSelectedSectionFollowsSort) {
  TTabLBHeader Hd;
  Hd.resize(300, 25);
  Hd.Sections().AddSection("A", 100);
  Hd.Sections().AddSection("B", 100);
  Lb.SetHeader(&Hd);
  Hd.SetSelectedSection(-1, clRed);
  Lb.SetSortByTab(1);
  EXPECT_EQ(Hd.SelectedSection(), 0);
  Lb.SetSortByTab(0);
  EXPECT_EQ(Hd.SelectedSection(), -1);
  Hd.SetSelectedSection(-1, -1);  // no highlight colour: sorting leaves it alone
  Lb.SetSortByTab(2);
  EXPECT_EQ(Hd.SelectedSection(), -1);
}

// Painting fetches only the rows it shows.
class CountingList : public TStringsTabLB {
 public:
  // Counts GetRowItem calls made while painting.
  int Fetched = 0;
  // Counts, then lets the base class fill in the row so painting is unchanged.
  void GetRowItem(std::int32_t Row, QString& Text, bool& IsCurrent, bool& IsSelected) override {
    ++Fetched;
    TStringsTabLB::GetRowItem(Row, Text, IsCurrent, IsSelected);
  }
};

// Moving the current item scrolls through the virtual ScrollBy.
class ScrollRecordingList : public TStringsTabLB {
 public:
  // Every delta passed to ScrollBy, in order, including zero refreshes.
  std::vector<std::int32_t> Deltas;
  // Records, then delegates so the scrolling still happens.
  void ScrollBy(std::int32_t Delta) override {
    Deltas.push_back(Delta);
    TStringsTabLB::ScrollBy(Delta);
  }
};

// End and Home reach ScrollBy as their delta codes, not as row counts. SetItemIndex(6) with 5 rows
// at top 0 needs top 2 to show 6 on the last row, so it scrolls by 2, and returning to 0 scrolls
// by -2.
TEST(ListScrolling, MovesScrollThroughTheVirtualScrollBy) {
  ScrollRecordingList Lb;
  Lb.resize(300, 129);
  Lb.Loaded();
  QStringList Items;
  for (int I = 0; I < 20; ++I) Items.push_back(QString::number(I));
  Lb.SetItems(Items);
  Lb.SetItemIndex(0);
  Lb.Deltas.clear();
  Lb.MoveSelection(DeltaEnd, 0);
  Lb.MoveSelection(DeltaHome, 0);
  Lb.SetItemIndex(6);  // one past the page: scrolls by 2
  Lb.SetItemIndex(0);  // back to the top
  const std::vector<std::int32_t> Want = {DeltaEnd, DeltaHome, 2, -2};
  EXPECT_EQ(Lb.Deltas, Want);
  EXPECT_EQ(Lb.TopIndex(), 0);
}

// Layout properties: a change of the rows per page refreshes the rows
// (ScrollBy(0)); other changes do not.
struct RelayoutRow {
  // One relayout case: the property change, the expected rows per page, and how many ScrollBy(0)
  // refreshes it causes.
  const char* Name;
  std::function<void(TStringsTabLB&)> Set;
  int ItemsPerPage;
  int Refreshes;
};

void PrintTo(const RelayoutRow& R, std::ostream* Os) { *Os << R.Name; }

class Relayout : public ::testing::TestWithParam<RelayoutRow> {};

// The ScrollBy record is cleared after loading the items, so only the change made by Set is
// counted.
TEST_P(Relayout, RowsPerPageAndRefresh) {
  const RelayoutRow& R = GetParam();
  ScrollRecordingList Lb;
  Lb.resize(300, 129);
  Lb.show();  // a hidden widget hears of its resizes only when shown
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Lb));
  QStringList Items;
  for (int I = 0; I < 50; ++I) Items.push_back(QString::number(I));
  Lb.SetItems(Items);
  ASSERT_EQ(Lb.ItemsPerPage(), 5);
  Lb.Deltas.clear();
  R.Set(Lb);
  EXPECT_EQ(Lb.ItemsPerPage(), R.ItemsPerPage);
  // Each refresh must be a ScrollBy(0); a change that keeps the rows per page must cause none.
  EXPECT_EQ(Lb.Deltas, std::vector<std::int32_t>(static_cast<std::size_t>(R.Refreshes), 0));
  EXPECT_EQ(Lb.VisibleRows(), Lb.RowsToDraw());
  EXPECT_EQ(Lb.ScrollBar()->PageSize(), R.ItemsPerPage);
}

// ItemHeight 20 gives (125 - 20) / 20 + 1 = 6, and SelItemHeight 50 gives (125 - 50) / 25 + 1 = 4.
// A border of 13 makes the frame 14, giving (101 - 25) / 25 + 1 = 4. Dropping the outer bevel
// makes the frame 1, giving (127 - 25) / 25 + 1 = 5, so there is no refresh. A height of 200 gives
// 7.
INSTANTIATE_TEST_SUITE_P(
    Rows, Relayout,
    ::testing::Values(RelayoutRow{"ItemHeight", [](TStringsTabLB& L) { L.SetItemHeight(20); }, 6, 1},
                      RelayoutRow{"SelItemHeight", [](TStringsTabLB& L) { L.SetSelItemHeight(50); }, 4, 1},
                      RelayoutRow{"BorderWidth", [](TStringsTabLB& L) { L.SetBorderWidth(13); }, 4, 1},
                      RelayoutRow{"BevelWidth", [](TStringsTabLB& L) { L.SetBevelWidth(7); }, 4, 1},
                      RelayoutRow{"InnerBevel", [](TStringsTabLB& L) { L.SetBevelInner(bvRaised); }, 4, 1},
                      RelayoutRow{"BevelOuterSameRows", [](TStringsTabLB& L) { L.SetBevelOuter(bvNone); }, 5, 0},
                      RelayoutRow{"HebrewSameRows", [](TStringsTabLB& L) { L.SetHebrew(true); }, 5, 0},
                      RelayoutRow{"UnfocusedHeightIsNoLayout", [](TStringsTabLB& L) { L.SetSelNoFocItemHeight(60); }, 5,
                                  0},
                      RelayoutRow{"Resize", [](TStringsTabLB& L) { L.resize(300, 200); }, 7, 1}),
    rows::ByName{});

// Even unshown, the resize to 200 takes effect by the time SetItemIndex runs. Rows 0..6 fit, so 6
// needs no scroll, 8 rows are drawn, and the scroll bar's inner height becomes 196.
TEST(ListLayout, ResizeOfAHiddenListCountsBeforeItIsShown) {
  TStringsTabLB Lb;
  Lb.resize(300, 129);
  Lb.Loaded();
  QStringList Items;
  for (int I = 0; I < 50; ++I) Items.push_back(QString::number(I));
  Lb.SetItems(Items);
  ASSERT_EQ(Lb.ItemsPerPage(), 5);
  Lb.resize(300, 200);  // 7 rows per page now
  Lb.SetItemIndex(6);
  EXPECT_EQ(Lb.ItemsPerPage(), 7);
  EXPECT_EQ(Lb.TopIndex(), 0);  // row 6 is on the page: no scrolling
  EXPECT_EQ(Lb.VisibleRows(), 8);
  EXPECT_EQ(Lb.ScrollBar()->geometry(), QRect(300 - Lb.ScrollBar()->width() - 2, 2, Lb.ScrollBar()->width(), 196));
}

// With an inner height of 136, 5 whole rows and part of a sixth are drawn. Painting at item 50000
// of 100000 fetches exactly RowsToDraw rows, not the whole list.
TEST(ListPainting, OnlyVisibleRowsAreFetched) {
  CountingList Lb;
  Lb.resize(300, 140);  // 5 whole rows and a part of a sixth
  Lb.Loaded();
  QStringList Many;
  for (int I = 0; I < 100000; ++I) Many.push_back(QString::number(I));
  Lb.SetItems(Many);
  Lb.SetItemIndex(50000);
  QImage Img(Lb.size(), QImage::Format_RGB32);
  QPainter P(&Img);
  Lb.Paint(P);
  EXPECT_EQ(Lb.Fetched, Lb.RowsToDraw());
  EXPECT_EQ(Lb.RowKinds().size(), 6);
}

// TCustomTabLB's own GetRowItem names rows "Line N". Row 0 comes back current and selected, and
// row 12 comes back as neither.
TEST(ListPainting, BaseListShowsNumberedLines) {
  TCustomTabLB Lb;
  QString Text;
  bool Cur = false, Sel = false;
  Lb.GetRowItem(0, Text, Cur, Sel);
  EXPECT_EQ(Text, "Line 0");
  EXPECT_TRUE(Cur && Sel);
  Lb.GetRowItem(12, Text, Cur, Sel);
  EXPECT_EQ(Text, "Line 12");
  EXPECT_FALSE(Cur || Sel);
}

}  // namespace
