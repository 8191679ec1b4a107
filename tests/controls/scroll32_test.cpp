// 32-bit scroll bar: parameter rules, notifications and the inner bar's events.
#include "controls/scroll32.h"

#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include "common/rows.h"

#include <climits>
#include <string>
#include <vector>

namespace {

struct ParamsRow {
  const char* Name;
  std::int32_t Pos, Min, Page, Max;                  // given to SetParams
  std::int32_t WantPos, WantMin, WantPage, WantMax;  // stored afterwards
};
void PrintTo(const ParamsRow& R, std::ostream* Os) { *Os << R.Name; }

class SetParamsTable : public ::testing::TestWithParam<ParamsRow> {};

// A fresh bar per row keeps one row's clamping from affecting the next.
TEST_P(SetParamsTable, Clamps) {
  const ParamsRow& R = GetParam();
  TScrollbar32 Bar;
  Bar.SetParams(R.Pos, R.Min, R.Page, R.Max);
  EXPECT_EQ(Bar.Position(), R.WantPos);
  EXPECT_EQ(Bar.Min(), R.WantMin);
  EXPECT_EQ(Bar.PageSize(), R.WantPage);
  EXPECT_EQ(Bar.Max(), R.WantMax);
}

// The highest position is Max - Page + 1 once Page exceeds 1: 999 - 20 + 1 = 980, while pages 0
// and 1 allow Max; a page of 50 on 0..9 is cut to the range size 10, leaving highest 0; the full
// int range gives INT_MAX - INT_MAX + 1 = 1 with no overflow.
INSTANTIATE_TEST_SUITE_P(Rows, SetParamsTable,
                         ::testing::Values(ParamsRow{"PageLimitsHighestPosition", 995, 0, 20, 999, 980, 0, 20, 999},
                                           ParamsRow{"HighestPositionReachable", 980, 0, 20, 999, 980, 0, 20, 999},
                                           ParamsRow{"PageOneLikeNoPage", 995, 0, 1, 999, 995, 0, 1, 999},
                                           ParamsRow{"PageZeroReachesMax", 5000, 0, 0, 999, 999, 0, 0, 999},
                                           ParamsRow{"PageCutToRange", 3, 0, 50, 9, 0, 0, 10, 9},
                                           ParamsRow{"BelowMin", -7, 10, 0, 20, 10, 10, 0, 20},
                                           ParamsRow{"SingleValueRange", 5, 5, 1, 5, 5, 5, 1, 5},
                                           ParamsRow{"FullRangeNoOverflow", INT_MAX, INT_MIN, INT_MAX, INT_MAX, 1,
                                                     INT_MIN, INT_MAX, INT_MAX},
                                           ParamsRow{"BeyondSixteenBits", 1000000, 0, 10, 2000000, 1000000, 0, 10,
                                                     2000000}),
                         rows::ByName{});

TEST(Scrollbar32, InitialValues) {
  TScrollbar32 Bar;
  EXPECT_EQ(Bar.Kind(), sbVertical);
  EXPECT_EQ(Bar.Min(), 0);
  EXPECT_EQ(Bar.Max(), 100);
  EXPECT_EQ(Bar.Position(), 0);
  EXPECT_EQ(Bar.PageSize(), 0);
  EXPECT_EQ(Bar.SmallChange(), 1);
  EXPECT_EQ(Bar.LargeChange(), 1);
  EXPECT_TRUE(Bar.TabStop());
  // The default width is the style's scroll bar extent, matching a vertical kind.
  EXPECT_EQ(Bar.width(), Bar.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

TEST(Scrollbar32, SettersKeepTheInvariant) {
  TScrollbar32 Bar;
  Bar.SetMax(999);
  Bar.SetPageSize(20);
  Bar.SetPosition(995);
  // 995 is past the highest position 999 - 20 + 1 = 980.
  EXPECT_EQ(Bar.Position(), 980);
  Bar.SetMax(500);  // position follows the smaller range
  // The smaller Max gives 500 - 20 + 1 = 481.
  EXPECT_EQ(Bar.Position(), 481);
  // A Min above the current Max of 500 is refused with EInvalidOperation and Min keeps 0.
  EXPECT_THROW(Bar.SetMin(600), EInvalidOperation);
  EXPECT_EQ(Bar.Min(), 0);
}

TEST(Scrollbar32, MaxBelowMinRaisesAndChangesNothing) {
  TScrollbar32 Bar;
  Bar.SetParams(40, 10, 5, 90);
  int Changes = 0;
  Bar.OnChange = [&](TScrollbar32*) { ++Changes; };
  try {
    Bar.SetMax(9);
    FAIL() << "no error";
  } catch (const EInvalidOperation& E) {
    EXPECT_STREQ(E.what(), "Max<Min");
  }
  // SetParams reports Min above Max with std::invalid_argument, a different type from SetMax's
  // EInvalidOperation.
  EXPECT_THROW(Bar.SetParams(0, 1, 0, 0), std::invalid_argument);
  EXPECT_EQ(Bar.Min(), 10);
  EXPECT_EQ(Bar.Max(), 90);
  EXPECT_EQ(Bar.PageSize(), 5);
  EXPECT_EQ(Bar.Position(), 40);
  // None of the refused calls fires OnChange, and all four values stay as set before.
  EXPECT_EQ(Changes, 0);
  EXPECT_THROW(Bar.SetPageSize(-1), std::out_of_range);
  // A small change of 0 is rejected like a negative one; only positive steps are accepted.
  EXPECT_THROW(Bar.SetSmallChange(0), std::out_of_range);
  EXPECT_THROW(Bar.SetLargeChange(-5), std::out_of_range);
}

TEST(Scrollbar32, ChangeOnlyWhenThePositionMoves) {
  TScrollbar32 Bar;
  std::vector<std::int32_t> Seen;
  Bar.OnChange = [&](TScrollbar32* S) { Seen.push_back(S->Position()); };
  Bar.SetPosition(30);
  Bar.SetPosition(30);
  // The highest position becomes 100 - 10 + 1 = 91, so 30 stays valid.
  Bar.SetPageSize(10);  // position unchanged
  Bar.SetMax(35);       // highest position 26
  // The repeated SetPosition(30) adds nothing; only real moves, including ones forced by clamping,
  // reach OnChange.
  EXPECT_EQ(Seen, (std::vector<std::int32_t>{30, 26}));
}

// ---- Scroll notifications.

struct Event {
  TScrollCode Code;
  std::int32_t Pos;
  // The defaulted comparison lets EXPECT_EQ compare whole event vectors.
  bool operator==(const Event&) const = default;
};
void PrintTo(const Event& E, std::ostream* Os) { *Os << "{" << E.Code << "," << E.Pos << "}"; }

class ScrollNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    // Highest position 1099 - 100 + 1 = 1000, with room to step both ways from 500.
    Bar.SetParams(500, 0, 100, 1099);  // highest position 1000
    Bar.SetSmallChange(3);
    Bar.SetLargeChange(90);
    // Pos is passed by reference; this handler only records the proposed position and leaves it
    // unchanged.
    Bar.OnScroll = [this](TScrollbar32*, TScrollCode Code, std::int32_t& Pos) { Events.push_back({Code, Pos}); };
  }
  TScrollbar32 Bar;
  std::vector<Event> Events;
};

TEST_F(ScrollNotifications, CodesMoveAndClamp) {
  struct Step {
    TScrollCode Code;
    std::int32_t Track;
    std::int32_t Want;
  };
  // Steps run in order on one bar, so each Want starts from the previous position: lines move by
  // 3, pages by 90, scTrack takes the given value, scPosition and scEndScroll keep the position,
  // and every move is clamped to 0..1000.
  const Step Steps[] = {
      {scLineDown, 0, 503},  {scLineUp, 0, 500},   {scPageDown, 0, 590},  {scPageUp, 0, 500},
      {scTrack, 777, 777},   {scPosition, 0, 777}, {scEndScroll, 0, 777}, {scBottom, 0, 1000},
      {scLineDown, 0, 1000}, {scTop, 0, 0},        {scLineUp, 0, 0},      {scTrack, 5000, 1000},
  };
  for (const Step& S : Steps) {
    Events.clear();
    Bar.ScrollNotify(S.Code, S.Track);
    EXPECT_EQ(Events, (std::vector<Event>{{S.Code, S.Want}})) << "code " << S.Code;
    EXPECT_EQ(Bar.Position(), S.Want) << "code " << S.Code;
  }
}

TEST_F(ScrollNotifications, HandlerDecidesThePosition) {
  // Whatever the handler writes into Pos becomes the position, whatever the code proposed.
  Bar.OnScroll = [](TScrollbar32*, TScrollCode, std::int32_t& Pos) { Pos = 42; };
  Bar.ScrollNotify(scPageDown);
  EXPECT_EQ(Bar.Position(), 42);
  Bar.OnScroll = [](TScrollbar32*, TScrollCode, std::int32_t& Pos) { Pos = 123456; };  // clamped by SetParams
  Bar.ScrollNotify(scLineUp);
  // The handler's value is clamped like any other, here to the highest position 1000.
  EXPECT_EQ(Bar.Position(), 1000);
}

TEST_F(ScrollNotifications, TrackBeyondSixteenBits) {
  Bar.SetParams(0, 0, 10, 3000000);
  // 70000 exceeds 16 bits, yet the position is stored exactly.
  Bar.ScrollNotify(scTrack, 70000);
  EXPECT_EQ(Bar.Position(), 70000);
  Bar.ScrollNotify(scTrack, 2999991);
  EXPECT_EQ(Bar.Position(), 2999991);
}

TEST_F(ScrollNotifications, InnerBarActionsBecomeCodes) {
  QScrollBar* Inner = Bar.Bar();
  Inner->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Inner->triggerAction(QAbstractSlider::SliderPageStepSub);
  Inner->triggerAction(QAbstractSlider::SliderToMaximum);
  Inner->triggerAction(QAbstractSlider::SliderToMinimum);
  // Inner actions map to codes with our step sizes, 500 + 3 = 503 and 503 - 90 = 413, and raise no
  // scEndScroll of their own.
  EXPECT_EQ(Events, (std::vector<Event>{{scLineDown, 503}, {scPageUp, 413}, {scBottom, 1000}, {scTop, 0}}));
  EXPECT_EQ(Bar.Position(), 0);
  EXPECT_EQ(Inner->value(), 0);
  // The inner bar shows our position, not its own idea of a step.
  Inner->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Bar.Position(), 90);
  // The step is our LargeChange of 90, and the inner bar's value is set back to our position.
  EXPECT_EQ(Inner->value(), 90);
}

TEST_F(ScrollNotifications, DraggingTheThumbTracksIn32Bits) {
  Bar.SetParams(0, 0, 10, 3000000);
  QScrollBar* Inner = Bar.Bar();
  Inner->setSliderDown(true);
  // ToBarValue maps a 32-bit position into the inner bar's units, which can be coarser than ours.
  Inner->setSliderPosition(Bar.ToBarValue(70000));
  Inner->setSliderDown(false);
  ASSERT_FALSE(Events.empty());
  // The scTrack event carries the full 32-bit position, not the inner bar's unit value.
  EXPECT_EQ(Events.front(), (Event{scTrack, 70000}));
  EXPECT_EQ(Bar.Position(), 70000);
}

TEST_F(ScrollNotifications, ValueSetOnTheInnerBarIsAThumbMove) {
  // As the inner bar's "Scroll here" does it.
  Bar.Bar()->setValue(700);
  // A direct setValue reads as a thumb drag and release: scTrack followed by scEndScroll.
  EXPECT_EQ(Events, (std::vector<Event>{{scTrack, 700}, {scEndScroll, 700}}));
  EXPECT_EQ(Bar.Position(), 700);
  // A handler that refuses the move puts the thumb back.
  Events.clear();
  Bar.OnScroll = [](TScrollbar32*, TScrollCode, std::int32_t& Pos) { Pos = 700; };
  Bar.Bar()->setValue(100);
  EXPECT_EQ(Bar.Position(), 700);
  // The refused move is undone on the inner bar too, so the thumb matches the kept position.
  EXPECT_EQ(Bar.Bar()->value(), 700);
}

TEST(Scrollbar32, WideRangeMapsOntoTheInnerBar) {
  TScrollbar32 Bar;
  Bar.SetParams(0, INT_MIN, 0, INT_MAX);
  QScrollBar* Inner = Bar.Bar();
  // The range holds 2^32 values, more than the inner bar's int range can map one to one, so
  // positions are scaled onto at least 2^29 steps.
  EXPECT_GE(Inner->maximum(), 1 << 29);
  Bar.SetPosition(INT_MAX);
  EXPECT_EQ(Inner->value(), Inner->maximum());
  // Both ends of the inner bar reach both ends of the range.
  EXPECT_EQ(Bar.FromBarValue(Inner->maximum()), INT_MAX);
  EXPECT_EQ(Bar.FromBarValue(0), INT_MIN);
  Bar.SetPosition(INT_MIN);
  EXPECT_EQ(Inner->value(), 0);
  Bar.SetPosition(0);
  EXPECT_NEAR(Inner->value(), Inner->maximum() / 2, 1);
  // The scaled round trip may miss 0 by a few units, hence the tolerance of 4.
  EXPECT_NEAR(Bar.FromBarValue(Inner->value()), 0, 4);
}

TEST(Scrollbar32, MouseOnTheArrowScrollsALine) {
  TScrollbar32 Bar;
  // A 200-pixel height puts the down arrow at the bottom, Extent pixels tall.
  Bar.resize(Bar.width(), 200);
  Bar.SetParams(10, 0, 0, 100);
  std::vector<Event> Events;
  Bar.OnScroll = [&](TScrollbar32*, TScrollCode Code, std::int32_t& Pos) { Events.push_back({Code, Pos}); };
  Bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Bar));
  const int Extent = Bar.width();
  // Clicks the middle of the bottom square, the down arrow.
  QTest::mouseClick(Bar.Bar(), Qt::LeftButton, {}, QPoint(Extent / 2, 200 - Extent / 2));
  // The press scrolls one line to 11 and the release ends the scroll; other events may fall
  // between them.
  ASSERT_GE(Events.size(), 2u);
  EXPECT_EQ(Events.front(), (Event{scLineDown, 11}));
  EXPECT_EQ(Events.back(), (Event{scEndScroll, 11}));
  EXPECT_EQ(Bar.Position(), 11);
}

TEST_F(ScrollNotifications, KeysBecomeCodesAndEachReleaseEndsTheScroll) {
  struct KeyRow {
    Qt::Key Key;
    TScrollCode Code;
    std::int32_t Want;
  };
  const KeyRow Vertical[] = {{Qt::Key_Down, scLineDown, 503},     {Qt::Key_Up, scLineUp, 500},
                             {Qt::Key_PageDown, scPageDown, 590}, {Qt::Key_PageUp, scPageUp, 500},
                             {Qt::Key_End, scBottom, 1000},       {Qt::Key_Home, scTop, 0}};
  for (const KeyRow& K : Vertical) {
    Events.clear();
    // keyClick is a press and a release, so each key gives its code and then scEndScroll.
    QTest::keyClick(Bar.Bar(), K.Key);
    EXPECT_EQ(Events, (std::vector<Event>{{K.Code, K.Want}, {scEndScroll, K.Want}})) << "key " << K.Key;
  }
  // Left and right step like up and down, in either orientation.
  const KeyRow Sideways[] = {{Qt::Key_Right, scLineDown, 3}, {Qt::Key_Left, scLineUp, 0}};
  for (const KeyRow& K : Sideways) {
    Events.clear();
    QTest::keyClick(Bar.Bar(), K.Key);
    EXPECT_EQ(Events, (std::vector<Event>{{K.Code, K.Want}, {scEndScroll, K.Want}})) << "key " << K.Key;
  }
  Bar.SetKind(sbHorizontal);
  // Back to 500 so the horizontal rows start from the middle of the range again.
  Bar.SetPosition(500);
  const KeyRow Horizontal[] = {
      {Qt::Key_Right, scLineDown, 503}, {Qt::Key_Left, scLineUp, 500}, {Qt::Key_End, scBottom, 1000}};
  for (const KeyRow& K : Horizontal) {
    Events.clear();
    QTest::keyClick(Bar.Bar(), K.Key);
    EXPECT_EQ(Events, (std::vector<Event>{{K.Code, K.Want}, {scEndScroll, K.Want}})) << "key " << K.Key;
  }
}

TEST(Scrollbar32, AClickTakesTheFocusOnlyFromATabStop) {
  // Each pass builds a new form so focus from the first pass cannot carry over.
  for (const bool TabStop : {true, false}) {
    QWidget Form;
    Form.resize(200, 200);
    auto* Other = new QWidget(&Form);
    Other->setFocusPolicy(Qt::StrongFocus);
    auto* Bar = new TScrollbar32(&Form);
    Bar->setGeometry(150, 0, Bar->width(), 200);
    Bar->SetTabStop(TabStop);
    EXPECT_EQ(Bar->TabStop(), TabStop);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Other->setFocus();
    ASSERT_TRUE(Other->hasFocus());
    // The click lands halfway down the bar, away from both arrows.
    QTest::mouseClick(Bar->Bar(), Qt::LeftButton, {}, QPoint(Bar->width() / 2, 100));
    EXPECT_EQ(Bar->Bar()->hasFocus(), TabStop) << "tab stop " << TabStop;
    EXPECT_EQ(Other->hasFocus(), !TabStop) << "tab stop " << TabStop;
  }
}

TEST(Scrollbar32, KindChangeSwapsWidthAndHeight) {
  TScrollbar32 Bar;
  Bar.setGeometry(5, 6, 17, 120);
  Bar.SetKind(sbHorizontal);
  // A kind change swaps width and height and keeps the top-left corner.
  EXPECT_EQ(Bar.geometry(), QRect(5, 6, 120, 17));
  EXPECT_EQ(Bar.Bar()->orientation(), Qt::Horizontal);
  Bar.SetKind(sbHorizontal);
  // Setting the same kind again leaves the size as it was, without a second swap.
  EXPECT_EQ(Bar.size(), QSize(120, 17));
}

}  // namespace
