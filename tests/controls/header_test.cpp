// List header: section widths, hit testing, streaming, merge, dragging,
// clicks and painting.
#include "controls/tablist.h"

#include <gtest/gtest.h>

#include "common/rows.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest/QTest>

#include <string>
#include <vector>

namespace {

// The editor's image list header: 182, 440, 105 in a client 727 wide.
void ImageListSections(TTabLBHeader& H) {
  // Clearing first lets the fixture rebuild the same three sections without adding to earlier
  // ones.
  H.Sections().Clear();
  H.Sections().AddSection("Filename", 182);
  H.Sections().AddSection("Description", 440);
  H.Sections().AddSection("Time", 105);
}

class HeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 729 minus a 1-pixel border on each side gives the 727-pixel client width that the rows below
    // use.
    H.resize(729, 25);  // one-pixel border on each side
    ImageListSections(H);
  }
  void Show() {
    H.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&H));
  }
  // Widget point of a client point.
  static QPoint W(int X, int Y = 10) { return QPoint(X + 1, Y + 1); }
  QImage Paint() {
    QImage Img(H.size(), QImage::Format_RGB32);
    // Magenta marks any pixel Paint leaves untouched.
    Img.fill(Qt::magenta);
    QPainter P(&Img);
    H.Paint(P);
    return Img;
  }
  TTabLBHeader H;
};

TEST_F(HeaderTest, CreatedWithDefaults) {
  TTabLBHeader Fresh;
  EXPECT_EQ(Fresh.height(), 25);
  EXPECT_TRUE(Fresh.AllowResize());
  EXPECT_TRUE(Fresh.AutoSectResize());
  EXPECT_EQ(Fresh.BorderStyle(), bsSingle);
  EXPECT_EQ(Fresh.SelectedSection(), -1);
  EXPECT_EQ(Fresh.selSectionCol(), -1);
  EXPECT_EQ(Fresh.ListBox(), nullptr);
  EXPECT_EQ(Fresh.Sections().Count(), 0);
  EXPECT_EQ(H.ClientWidth(), 727);
  EXPECT_EQ(H.ClientHeight(), 23);
}

TEST_F(HeaderTest, NewSectionsAreAsWideAsTheirCaptionPlusEight) {
  const int I = H.Sections().Add("Artist");
  EXPECT_EQ(H.Sections().Width(I), TextWidth(H.Font().Font, "Artist") + 8);
  H.Sections().Put(0, "A much longer caption");
  EXPECT_EQ(H.Sections().Width(0), TextWidth(H.Font().Font, "A much longer caption") + 8);
  // A string list with no header has no font to measure, so a new section falls back to width 75.
  THeaderStrings Loose;  // without a header
  Loose.Add("Artist");
  EXPECT_EQ(Loose.Width(0), 75);
}

struct WidthRow {
  const char* Name;
  bool Hebrew;
  int ClientWidth;
  std::vector<int> Expected;  // sections 0..2, then index 3 and -1
};

void PrintTo(const WidthRow& R, std::ostream* Os) { *Os << R.Name; }

class SectionWidths : public HeaderTest, public ::testing::WithParamInterface<WidthRow> {};

TEST_P(SectionWidths, EffectiveWidth) {
  const WidthRow& R = GetParam();
  // Adds 2 for the border so the client is exactly R.ClientWidth.
  H.resize(R.ClientWidth + 2, 25);
  H.SetHebrew(R.Hebrew);
  std::vector<int> Got;
  // Indexes 3 and -1 lie outside the three sections and give 0.
  for (int I : {0, 1, 2, 3, -1}) Got.push_back(H.SectionWidth(I));
  EXPECT_EQ(Got, R.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SectionWidths,
    ::testing::Values(WidthRow{"LeftToRightLastTakesRest", false, 727, {182, 440, 727 - 622, 0, 0}},
                      WidthRow{"LeftToRightWider", false, 800, {182, 440, 178, 0, 0}},
                      WidthRow{"RightToLeftFirstTakesRest", true, 727, {727 - 545, 440, 105, 0, 0}},
                      WidthRow{"RightToLeftNarrow", true, 600, {55, 440, 105, 0, 0}},
                      WidthRow{"RightToLeftTooNarrow", true, 500, {0, 395, 105, 0, 0}}),
    rows::ByName{});

TEST_F(HeaderTest, SectionAtMeasuresFromTheLeft) {
  // A section's right edge belongs to it: x 182 is section 0 and 183 is section 1. Past the
  // client, x 800 gives -1.
  const std::vector<std::pair<int, int>> Rows = {{0, 0}, {182, 0}, {183, 1}, {622, 1}, {623, 2}, {727, 2}, {800, -1}};
  for (auto [X, S] : Rows) EXPECT_EQ(H.SectionAt(X), S) << "x " << X;
  // With a check-box margin the margin cell gives -1 and the sections move right.
  TStringsTabLB Lb;
  Lb.SetHeader(&H);
  Lb.SetTextMargin(25);
  // The 25-pixel margin cell covers x 0..25. Section 0 then spans 26..207 (25 + 182) and section 1
  // starts at 208.
  EXPECT_EQ(H.SectionAt(25), -1);
  EXPECT_EQ(H.SectionAt(26), 0);
  EXPECT_EQ(H.SectionAt(207), 0);
  EXPECT_EQ(H.SectionAt(208), 1);
}

// ---- Streaming and assignment.

TEST_F(HeaderTest, SectionsStreamAsZeroWidthZeroCaption) {
  const QStringList Stored = H.Sections().WriteSections();
  ASSERT_EQ(Stored.size(), 3);
  // Each section is stored as NUL, width, NUL, caption.
  EXPECT_EQ(Stored[0], QString(QChar(0)) + "182" + QChar(0) + "Filename");
  EXPECT_EQ(Stored[2], QString(QChar(0)) + "105" + QChar(0) + "Time");
  EXPECT_TRUE(H.Sections().StoresSections());

  TTabLBHeader Other;
  Other.Sections().ReadSections(Stored);
  EXPECT_EQ(Other.Sections().Captions(), QStringList({"Filename", "Description", "Time"}));
  EXPECT_EQ(Other.Sections().Width(1), 440);
  Other.Sections().Clear();
  EXPECT_FALSE(Other.Sections().StoresSections());
  // After Clear nothing is stored and the stored form is empty.
  EXPECT_TRUE(Other.Sections().WriteSections().isEmpty());
}

struct ReadRow {
  const char* Name;
  QString Line;
  QString Caption;
  int Width;
};

void PrintTo(const ReadRow& R, std::ostream* Os) { *Os << R.Name; }

class ReadSection : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadSection, OneLine) {
  TTabLBHeader Hd;
  Hd.Sections().ReadSections({GetParam().Line});
  ASSERT_EQ(Hd.Sections().Count(), 1);
  EXPECT_EQ(Hd.Sections().Strings(0), GetParam().Caption);
  EXPECT_EQ(Hd.Sections().Width(0), GetParam().Width);
}

const QString Z(QChar(0));

INSTANTIATE_TEST_SUITE_P(Rows, ReadSection,
                         ::testing::Values(ReadRow{"Stored", Z + "182" + Z + "Filename", "Filename", 182},
                                           ReadRow{"NoLeadingZeroIsCaptionOfWidth75", "Plain", "Plain", 75},
                                           ReadRow{"BadNumberGives75", Z + "12x" + Z + "Cap", "Cap", 75},
                                           ReadRow{"EmptyNumberGives75", Z + Z + "Cap", "Cap", 75},
                                           ReadRow{"CaptionMayHoldZero", Z + "9" + Z + "a" + Z + "b", "a" + Z + "b", 9},
                                           ReadRow{"NoSecondZero", Z + "300", "", 300},
                                           ReadRow{"Negative", Z + "-5" + Z + "N", "N", -5}),
                         rows::ByName{});

TEST_F(HeaderTest, PlainStringFormReadsWithTheCaptionWidthRule) {
  // The plain form carries captions only, so widths come from the caption text plus 8.
  H.Sections().ReadStrings({"One", "Two"});
  ASSERT_EQ(H.Sections().Count(), 2);
  EXPECT_EQ(H.Sections().Width(1), TextWidth(H.Font().Font, "Two") + 8);
}

TEST_F(HeaderTest, AssigningCaptionsKeepsTheSectionsThatRemain) {
  H.Sections().Clear();
  int Oa = 0, Oc = 0, Onew = 0;
  H.Sections().AddSection("A", 50, &Oa);
  H.Sections().AddSection("B", 60);
  H.Sections().AddSection("C", 70, &Oc);
  // Sections whose captions remain keep their widths and objects: C keeps 70 and &Oc.
  H.SetSections(QStringList({"A", "C"}));
  ASSERT_EQ(H.Sections().Captions(), QStringList({"A", "C"}));
  EXPECT_EQ(H.Sections().Width(0), 50);
  EXPECT_EQ(H.Sections().Width(1), 70);
  EXPECT_EQ(H.Sections().Objects(1), &Oc);

  // Order changes: a section that cannot be kept in order is made new.
  THeaderStrings Src;
  Src.AddObject("C", &Onew);
  Src.Add("A");
  Src.Add("D");
  // C now comes before A and cannot keep its old place, so it is built anew from Src: caption
  // width plus 8 and Src's object &Onew. A, which is still in order, keeps 50 and &Oa. D is new.
  H.SetSections(Src);
  ASSERT_EQ(H.Sections().Captions(), QStringList({"C", "A", "D"}));
  EXPECT_EQ(H.Sections().Width(0), TextWidth(H.Font().Font, "C") + 8);
  EXPECT_EQ(H.Sections().Objects(0), &Onew);
  EXPECT_EQ(H.Sections().Width(1), 50);
  EXPECT_EQ(H.Sections().Objects(1), &Oa);
  // Updates are switched back on after the sections are rebuilt.
  EXPECT_TRUE(H.updatesEnabled());
}

TEST_F(HeaderTest, ScalingUsesTheEffectiveWidths) {
  // Doubling gives 182 x 2 = 364 and 105 x 2 = 210.
  H.ChangeScale(2, 1);
  EXPECT_EQ(H.Sections().Width(0), 364);
  EXPECT_EQ(H.Sections().Width(2), 210);
}

// ---- Dragging section edges.

struct DragRow {
  const char* Name;
  bool Hebrew;
  int GrabX;        // client x of the edge
  int ToX;          // client x the mouse is dragged to
  int Section;      // section whose stored width changes
  int Width;        // its width afterwards
  int ResizeIndex;  // index reported to OnSized
  int Margin = 0;   // TextMargin of a linked list box
};

void PrintTo(const DragRow& R, std::ostream* Os) { *Os << R.Name; }

class Drag : public HeaderTest, public ::testing::WithParamInterface<DragRow> {};

TEST_P(Drag, EdgeStopsAtItsLimit) {
  const DragRow& R = GetParam();
  H.SetHebrew(R.Hebrew);
  TStringsTabLB Lb;
  if (R.Margin > 0) {
    Lb.SetHeader(&H);
    Lb.SetTextMargin(R.Margin);
  }
  Show();
  // OnSizing may fire once per move, but OnSized must fire exactly once, on release, with the
  // final section and width.
  std::vector<std::pair<int, int>> Sized;
  int Sizings = 0;
  H.OnSizing = [&](QObject*, std::int32_t, std::int32_t) { ++Sizings; };
  H.OnSized = [&](QObject*, std::int32_t S, std::int32_t Wd) { Sized.emplace_back(S, Wd); };
  QTest::mousePress(&H, Qt::LeftButton, {}, W(R.GrabX));  // the press asks for the edge first
  ASSERT_TRUE(H.InResizeMode());
  EXPECT_EQ(H.cursor().shape(), Qt::SizeHorCursor);
  QTest::mouseMove(&H, W(R.ToX));
  QTest::mouseRelease(&H, Qt::LeftButton, {}, W(R.ToX));
  EXPECT_EQ(H.Sections().Width(R.Section), R.Width);
  EXPECT_GE(Sizings, 1);
  ASSERT_EQ(Sized.size(), 1u);
  EXPECT_EQ(Sized[0].first, R.ResizeIndex);
  EXPECT_FALSE(H.InResizeMode());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Drag,
    ::testing::Values(DragRow{"FirstEdgeLeftStopsAtX2", false, 184, -300, 0, 2, 0},
                      DragRow{"FirstEdgeRightStopsBeforeClientEdge", false, 184, 2000, 0, 725, 0},
                      DragRow{"FirstEdgeFollowsTheMouse", false, 185, 215, 0, 212, 0},
                      DragRow{"SecondEdgeStopsFourRightOfItsLeft", false, 624, 0, 1, 4, 1},
                      DragRow{"RtlLastEdgeRightStopsBeforeClientEdge", true, 622, 2000, 2, 2, 1},
                      DragRow{"RtlLastEdgeLeftStopsAtX2", true, 622, -300, 2, 725, 1},
                      DragRow{"RtlFirstEdgeStopsFourLeftOfNextRight", true, 182, 2000, 1, 4, 0},
                      DragRow{"FirstEdgeStopsAtTheMargin", false, 2 + 25 + 182, -300, 0, 0, 0, 25},
                      DragRow{"SecondEdgeWithMarginStopsFourRightOfItsLeft", false, 2 + 25 + 622, 0, 1, 4, 1, 25},
                      DragRow{"RtlLastEdgeStopsAtTheMargin", true, 727 - 25 - 105, 2000, 2, 0, 1, 25}),
    rows::ByName{});

TEST_F(HeaderTest, NoSizingCursorOnTheLastEdgeOrWhenResizeIsOff) {
  // The outer border, the last edge at the client end and a point mid-section give no sizing
  // cursor. Turning resizing off removes it from a real edge too.
  EXPECT_FALSE(H.CursorQuery(QPoint(729, 5)));
  EXPECT_FALSE(H.CursorQuery(QPoint(727, 5)));
  EXPECT_FALSE(H.CursorQuery(QPoint(400, 5)));
  EXPECT_TRUE(H.CursorQuery(QPoint(181, 5)));  // within 4 pixels of 184
  EXPECT_FALSE(H.CursorQuery(QPoint(180, 5)));
  H.SetAllowResize(false);
  EXPECT_FALSE(H.CursorQuery(QPoint(184, 5)));
}

TEST_F(HeaderTest, MarginEdgeShowsTheCursorButDraggingChangesNothing) {
  TStringsTabLB Lb;
  Lb.SetHeader(&H);
  Lb.SetTextMargin(25);
  Show();
  // The margin cell's edge shows the sizing cursor but maps to no section (ResizeIndex -1). The
  // drag below therefore leaves widths unchanged and raises no OnSized.
  EXPECT_TRUE(H.CursorQuery(QPoint(27, 5)));
  EXPECT_EQ(H.ResizeIndex(), -1);
  int Sized = 0;
  H.OnSized = [&](QObject*, std::int32_t, std::int32_t) { ++Sized; };
  QTest::mousePress(&H, Qt::LeftButton, {}, W(27));
  QTest::mouseMove(&H, W(100));
  QTest::mouseRelease(&H, Qt::LeftButton, {}, W(100));
  EXPECT_EQ(H.Sections().Width(0), 182);
  EXPECT_EQ(Sized, 0);
}

// ---- Presses and double clicks.

TEST_F(HeaderTest, DoubleClickSortsTheLinkedListAndPressRaisesSectionDown) {
  TStringsTabLB Lb;
  Lb.SetHeader(&H);
  Lb.SetHeaderDblClickSort(true);
  H.SetSelectedSection(-1, clRed);
  Lb.Items().Add("1\tb");
  Lb.Items().Add("2\ta");
  Show();
  std::vector<int> Down, Dbl;
  H.OnSectionDown = [&](QObject* S, TMouseButton B, TShiftState, std::int32_t Sec) {
    EXPECT_EQ(S, &H);
    EXPECT_EQ(B, mbLeft);
    Down.push_back(Sec);
  };
  H.OnSectionDblClick = [&](QObject*, std::int32_t Sec) { Dbl.push_back(Sec); };

  // x 300 falls in section 1 (182..622). A single click raises only OnSectionDown and does not
  // sort.
  QTest::mouseClick(&H, Qt::LeftButton, {}, W(300));
  EXPECT_EQ(Down, std::vector<int>{1});
  EXPECT_TRUE(Dbl.empty());
  EXPECT_EQ(Lb.SortByTab(), 0);

  // The double click raises OnSectionDblClick but no further OnSectionDown. It also sorts the list
  // on section 1, which SortByTab reports as 2, putting "2\ta" before "1\tb".
  QTest::mouseDClick(&H, Qt::LeftButton, {}, W(300));
  EXPECT_EQ(Dbl, std::vector<int>{1});
  EXPECT_EQ(Down, std::vector<int>{1});
  EXPECT_EQ(Lb.SortByTab(), 2);
  EXPECT_EQ(Lb.Items().Strings(0), "2\ta");
  EXPECT_EQ(H.SelectedSection(), 1);  // the sorted column's caption is highlighted
}

TEST_F(HeaderTest, RealDoubleClickSequenceGivesOneDoubleClick) {
  // The platform sends press, release, press, double click, release.
  Show();
  int Downs = 0, Dbls = 0;
  H.OnSectionDown = [&](QObject*, TMouseButton, TShiftState, std::int32_t) { ++Downs; };
  H.OnSectionDblClick = [&](QObject*, std::int32_t) { ++Dbls; };
  auto Send = [&](QEvent::Type T, quint64 Time) {
    QMouseEvent E(T, QPointF(W(300)), QPointF(H.mapToGlobal(W(300))), Qt::LeftButton,
                  T == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    E.setTimestamp(Time);
    QApplication::sendEvent(&H, &E);
  };
  Send(QEvent::MouseButtonPress, 100000);
  Send(QEvent::MouseButtonRelease, 100050);
  Send(QEvent::MouseButtonPress, 100100);
  Send(QEvent::MouseButtonDblClick, 100100);
  Send(QEvent::MouseButtonRelease, 100150);
  // The second press arrives with the double-click event at the same timestamp and must not raise
  // a second OnSectionDown.
  EXPECT_EQ(Downs, 1);
  EXPECT_EQ(Dbls, 1);
}

TEST_F(HeaderTest, SectionWithoutListBoxDoubleClickOnlyRaisesTheEvent) {
  Show();
  int Dbl = -1;
  H.OnSectionDblClick = [&](QObject*, std::int32_t Sec) { Dbl = Sec; };
  // x 700 lies in section 2. With no list box attached, only the event fires.
  QTest::mouseDClick(&H, Qt::LeftButton, {}, W(700));
  EXPECT_EQ(Dbl, 2);
}

// ---- Painting.

QRgb Rgb(TColor C) { return ToQColor(C).rgb(); }

TEST_F(HeaderTest, CellsHaveRaisedEdgesAtTheStoredWidths) {
  const QImage Img = Paint();
  // The border is at widget x 0. W shifts each client x by 1, so cell 0's highlight is at 1 and
  // its shadow at client 181.
  EXPECT_EQ(Img.pixel(0, 10), Rgb(clWindowFrame));            // border
  EXPECT_EQ(Img.pixel(W(0).x(), 10), Rgb(clBtnHighlight));    // cell 0 left edge
  EXPECT_EQ(Img.pixel(W(181).x(), 10), Rgb(clBtnShadow));     // cell 0 right edge
  EXPECT_EQ(Img.pixel(W(182).x(), 10), Rgb(clBtnHighlight));  // cell 1 left edge
  EXPECT_EQ(Img.pixel(W(621).x(), 10), Rgb(clBtnShadow));
  // The last cell's shadow sits at client 726, the last client pixel, as the effective width of
  // 105 requires.
  EXPECT_EQ(Img.pixel(W(726).x(), 10), Rgb(clBtnShadow));    // last cell reaches the client edge
  EXPECT_EQ(Img.pixel(W(100).x(), 23), Rgb(clBtnShadow));    // bottom edge
  EXPECT_EQ(Img.pixel(W(100).x(), 1), Rgb(clBtnHighlight));  // top edge
  EXPECT_EQ(Img.pixel(W(5).x(), 3), Rgb(clBtnFace));
}

// Red text pixels in columns [X0, X1).
int CountReddish(const QImage& Img, int X0, int X1) {
  int N = 0;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = X0; X < X1; ++X) {
      const QRgb C = Img.pixel(X, Y);
      // Strong red with weak green and blue catches red text, including antialiased pixels.
      if (qRed(C) > 150 && qGreen(C) < 120 && qBlue(C) < 120) ++N;
    }
  return N;
}

int FirstDarkColumn(const QImage& Img, int X0, int X1) {
  // Rows 0..2 and the last three are skipped so the border and cell edges are not taken for text.
  // Returns -1 when no column has ink.
  for (int X = X0; X < X1; ++X)
    for (int Y = 3; Y < Img.height() - 3; ++Y)
      if (qGray(Img.pixel(X, Y)) < 100) return X;
  return -1;
}

int LastDarkColumn(const QImage& Img, int X0, int X1) {
  for (int X = X1 - 1; X >= X0; --X)
    for (int Y = 3; Y < Img.height() - 3; ++Y)
      if (qGray(Img.pixel(X, Y)) < 100) return X;
  return -1;
}

// A stored width near the 32-bit limit ends the cell at the client edge
// (no wrap round to negative positions).
TEST_F(HeaderTest, HugeStoredWidthEndsAtTheClientEdge) {
  H.Sections().Clear();
  H.Sections().AddSection("Wide", INT32_MAX);
  H.Sections().AddSection("Next", 100);
  const QImage Img = Paint();
  // The INT32_MAX cell runs from client 0 to the client edge. Face colour at 400 shows the second
  // cell is not drawn.
  EXPECT_EQ(Img.pixel(W(0).x(), 10), Rgb(clBtnHighlight));
  EXPECT_EQ(Img.pixel(W(726).x(), 10), Rgb(clBtnShadow));
  EXPECT_EQ(Img.pixel(W(400).x(), 10), Rgb(clBtnFace));  // one cell only
  const int First = FirstDarkColumn(Img, W(1).x(), W(100).x());
  EXPECT_GE(First, W(3).x());
  EXPECT_LE(First, W(6).x());
  H.ChangeScale(2, 1);
  // Scaling leaves INT32_MAX as it is rather than doubling it.
  EXPECT_EQ(H.Sections().Width(0), INT32_MAX);
}

TEST_F(HeaderTest, CaptionsStartThreePixelsIntoTheirCellAndSelectedIsColoured) {
  H.SetSelectedSection(1, clRed);
  const QImage Img = Paint();
  // The search starts one past the cell's highlight edge. Ink must begin 3 to 6 pixels into the
  // cell.
  const int First = FirstDarkColumn(Img, W(182).x() + 1, W(621).x());
  EXPECT_GE(First, W(182 + 3).x());
  EXPECT_LE(First, W(182 + 6).x());
  // Only the selected section 1 is drawn in the selection colour. Cells 0 and 2 contain no red.
  EXPECT_GT(CountReddish(Img, W(182).x(), W(622).x()), 10);
  EXPECT_EQ(CountReddish(Img, 0, W(182).x()), 0);
  EXPECT_EQ(CountReddish(Img, W(622).x(), Img.width()), 0);
}

TEST_F(HeaderTest, RightToLeftCaptionsAreRightAligned) {
  H.SetHebrew(true);
  const QImage Img = Paint();
  // "Time" in cell 622..727: its ink ends near the cell's right edge.
  const int Last = LastDarkColumn(Img, W(623).x(), W(725).x());
  // Right-aligned, "Time" ends within 11 pixels of the cell's right side and starts well past its
  // middle.
  EXPECT_GE(Last, W(714).x());
  const int First = FirstDarkColumn(Img, W(623).x(), W(725).x());
  EXPECT_GT(First, W(680).x());
}

TEST_F(HeaderTest, MarginCellComesFirstAndMovesTheSections) {
  TStringsTabLB Lb;
  Lb.SetHeader(&H);
  Lb.SetTextMargin(25);
  const QImage Img = Paint();
  // Left to right, the margin cell spans 0..24 and section 0 begins at 25. Right to left, the
  // margin moves to the right end and starts at 727 - 25 = 702.
  EXPECT_EQ(Img.pixel(W(24).x(), 10), Rgb(clBtnShadow));     // margin cell's right edge
  EXPECT_EQ(Img.pixel(W(25).x(), 10), Rgb(clBtnHighlight));  // section 0 starts after it
  EXPECT_EQ(Img.pixel(W(25 + 181).x(), 10), Rgb(clBtnShadow));
  H.SetHebrew(true);
  const QImage Rtl = Paint();
  EXPECT_EQ(Rtl.pixel(W(727 - 25).x(), 10), Rgb(clBtnHighlight));  // margin cell at the right
  EXPECT_EQ(Rtl.pixel(W(727 - 26).x(), 10), Rgb(clBtnShadow));
}

}  // namespace
