/*
 * Offers a scroll bar with a 32-bit range and the system bar's scroll codes, built over a
 * QScrollBar. FPosition, FMin, FMax and FPageSize hold the real state. SyncBar copies them to the
 * inner bar, divided by FScale, and FSyncing blocks the inner bar's echo meanwhile. Inner-bar
 * actions, keys, the wheel and mouse releases become codes for ScrollNotify. ScrollNotify computes
 * a clamped position, lets OnScroll change it and applies it through SetParams, which fires
 * OnChange only when the position moved.
 */
#include "controls/scroll32.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace {
// Largest inner-bar range used; wider 32-bit ranges are divided down to it.
constexpr std::int64_t kBarRange = std::int64_t{1} << 30;

// Scroll code of a navigation key, as the system scroll bar sends it in
// either orientation (QScrollBar would step backwards on Right).
bool KeyCode(int Key, TScrollCode& Code) {
  switch (Key) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      Code = scLineUp;
      return true;
    case Qt::Key_Down:
    case Qt::Key_Right:
      Code = scLineDown;
      return true;
    case Qt::Key_PageUp:
      Code = scPageUp;
      return true;
    case Qt::Key_PageDown:
      Code = scPageDown;
      return true;
    case Qt::Key_Home:
      Code = scTop;
      return true;
    case Qt::Key_End:
      Code = scBottom;
      return true;
    default:
      return false;
  }
}
}  // namespace

TScrollbar32::TScrollbar32(QWidget* Parent) : QWidget(Parent) {
  FBar = new QScrollBar(Qt::Vertical, this);
  FBar->setTracking(true);
  FBar->setSingleStep(1);
  FBar->installEventFilter(this);
  setFocusProxy(FBar);
  SetTabStop(true);
  // Clicks on arrows and the page area, and thumb drags, arrive here as slider actions.
  connect(FBar, &QAbstractSlider::actionTriggered, this, [this](int Action) { BarAction(Action); });
  // A value set on the inner bar without an action ("Scroll here" of its
  // context menu) is a thumb move to that place.
  connect(FBar, &QAbstractSlider::valueChanged, this, [this](int Value) {
    // A value that already matches the mapped position is an echo of our own sync, not a user
    // move.
    if (FSyncing || Value == ToBarValue(FPosition)) return;
    ScrollNotify(scTrack, FromBarValue(Value));
    ScrollNotify(scEndScroll);
  });
  const int Extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  resize(Extent, Extent);
  SyncBar();
}

TScrollbar32::~TScrollbar32() = default;

std::int32_t TScrollbar32::HighestPosition() const {
  // This is the highest position the thumb can reach. For example, Min 0, Max 99 and Page 10 give
  // 90. 64-bit arithmetic keeps it from overflowing at the ends of the int32 range.
  const std::int64_t High = FPageSize > 1 ? std::int64_t{FMax} - FPageSize + 1 : std::int64_t{FMax};
  return static_cast<std::int32_t>(High);
}

void TScrollbar32::SetParams(std::int32_t APosition, std::int32_t AMin, std::int32_t APageSize, std::int32_t AMax) {
  // Both checks run before any field changes, so a throw leaves the bar as it was.
  if (AMax < AMin) throw EInvalidOperation("Max<Min");
  if (APageSize < 0) throw std::out_of_range("PageSize");
  const std::int64_t Range = std::int64_t{AMax} - AMin + 1;
  // The page is capped at the number of positions. For example, 0..9 with page 50 gives page 10
  // and a highest position of 9 - 10 + 1 = 0.
  const std::int64_t Page = std::min<std::int64_t>(APageSize, Range);
  std::int64_t P = std::max<std::int64_t>(APosition, AMin);
  const std::int64_t High = Page > 1 ? std::int64_t{AMax} - Page + 1 : std::int64_t{AMax};
  P = std::min(P, High);
  FMin = AMin;
  FMax = AMax;
  FPageSize = static_cast<std::int32_t>(Page);
  const bool Moved = P != FPosition;
  FPosition = static_cast<std::int32_t>(P);
  SyncBar();
  if (Moved) Change();
}

void TScrollbar32::SyncBar() {
  const std::int64_t Span = std::int64_t{HighestPosition()} - FMin;
  // This is a ceiling division. For example, a span of 2^32 - 1 gives FScale 4, so the inner range
  // stays near 2^30 and fits an int.
  FScale = Span <= kBarRange ? 1 : (Span + kBarRange - 1) / kBarRange;
  // The flag is restored rather than cleared, so a sync nested inside another keeps the outer
  // one's guard.
  const bool Was = FSyncing;
  FSyncing = true;
  FBar->setRange(0, static_cast<int>(Span / FScale));
  FBar->setPageStep(static_cast<int>(std::min<std::int64_t>(FPageSize / FScale, INT_MAX)));
  // The slider position is set as well as the value, so the thumb shows the real position even
  // during a drag.
  FBar->setSliderPosition(ToBarValue(FPosition));
  FBar->setValue(ToBarValue(FPosition));
  FSyncing = Was;
}

int TScrollbar32::ToBarValue(std::int32_t Pos) const {
  const std::int64_t V = (std::int64_t{Pos} - FMin) / FScale;
  return static_cast<int>(std::clamp<std::int64_t>(V, 0, FBar->maximum()));
}

std::int32_t TScrollbar32::FromBarValue(int Value) const {
  // Dividing by FScale cannot reach the last few positions, so the bar's maximum maps straight to
  // HighestPosition.
  if (Value >= FBar->maximum()) return HighestPosition();  // the thumb at the end reaches the end
  const std::int64_t P = std::int64_t{FMin} + std::int64_t{Value} * FScale;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(P, FMin, HighestPosition()));
}

void TScrollbar32::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  // Width and height swap, so the bar keeps its thickness when it turns.
  setGeometry(x(), y(), height(), width());
  FBar->setOrientation(Value == sbVertical ? Qt::Vertical : Qt::Horizontal);
  SyncBar();
}

void TScrollbar32::SetPageSize(std::int32_t Value) {
  if (Value < 0) throw std::out_of_range("PageSize");
  // Going through SetParams clamps the position again for the new page.
  SetParams(FPosition, FMin, Value, FMax);
}

void TScrollbar32::SetSmallChange(std::int32_t Value) {
  if (Value < 1) throw std::out_of_range("SmallChange");
  FSmallChange = Value;
}

void TScrollbar32::SetLargeChange(std::int32_t Value) {
  if (Value < 1) throw std::out_of_range("LargeChange");
  FLargeChange = Value;
}

bool TScrollbar32::TabStop() const { return (FBar->focusPolicy() & Qt::TabFocus) != 0; }

// Like the system bar, a click takes the focus only when it is a tab stop.
void TScrollbar32::SetTabStop(bool Value) {
  FBar->setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus);
  // The widget is the bar's focus proxy owner, so both must agree for tab order and clicks.
  setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus);
}

void TScrollbar32::Change() {
  if (OnChange) OnChange(this);
}

void TScrollbar32::Scroll(TScrollCode ScrollCode, std::int32_t& ScrollPos) {
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollbar32::ScrollNotify(TScrollCode Code, std::int32_t TrackPos) {
  std::int64_t P = FPosition;
  switch (Code) {
    case scLineUp:
      P -= FSmallChange;
      break;
    case scLineDown:
      P += FSmallChange;
      break;
    case scPageUp:
      P -= FLargeChange;
      break;
    case scPageDown:
      P += FLargeChange;
      break;
    case scTrack:
      P = TrackPos;
      break;
    case scTop:
      P = FMin;
      break;
    case scBottom:
      // FMax is clamped below to HighestPosition.
      P = FMax;
      break;
    case scPosition:
    // These codes keep the position but still reach OnScroll.
    case scEndScroll:
      break;
  }
  // The position is clamped before OnScroll, so the handler sees a reachable position. Whatever
  // the handler leaves is clamped again by SetParams.
  P = std::clamp<std::int64_t>(P, FMin, HighestPosition());
  auto Pos = static_cast<std::int32_t>(P);
  Scroll(Code, Pos);
  SetParams(Pos, FMin, FPageSize, FMax);
}

void TScrollbar32::BarAction(int Action) {
  // Actions caused by SyncBar's own changes are ignored.
  if (FSyncing) return;
  switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd:
      ScrollNotify(scLineDown);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      ScrollNotify(scLineUp);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      ScrollNotify(scPageDown);
      break;
    case QAbstractSlider::SliderPageStepSub:
      ScrollNotify(scPageUp);
      break;
    case QAbstractSlider::SliderToMinimum:
      ScrollNotify(scTop);
      break;
    case QAbstractSlider::SliderToMaximum:
      ScrollNotify(scBottom);
      break;
    case QAbstractSlider::SliderMove:
      ScrollNotify(scTrack, FromBarValue(FBar->sliderPosition()));
      break;
    default:
      // Other actions leave the inner bar untouched.
      return;
  }
  // The inner bar has already moved by its own rules; show ours instead.
  FBar->setSliderPosition(ToBarValue(FPosition));
}

bool TScrollbar32::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FBar) {
    switch (Event->type()) {
      case QEvent::MouseButtonRelease:
        // A release that ends a thumb drag sends scPosition first. Every release ends with
        // scEndScroll.
        if (FBar->isSliderDown()) ScrollNotify(scPosition);
        ScrollNotify(scEndScroll);
        break;
      case QEvent::KeyPress: {
        TScrollCode Code;
        if (KeyCode(static_cast<QKeyEvent*>(Event)->key(), Code)) {
          ScrollNotify(Code);
          // The key is consumed, so QScrollBar does not also move for it.
          return true;
        }
        break;
      }
      case QEvent::KeyRelease: {
        TScrollCode Code;
        if (KeyCode(static_cast<QKeyEvent*>(Event)->key(), Code)) {
          // Auto-repeated releases while the key is held do not end the scroll.
          if (!static_cast<QKeyEvent*>(Event)->isAutoRepeat()) ScrollNotify(scEndScroll);
          return true;
        }
        break;
      }
      case QEvent::Wheel: {
        // Wheel notches become line steps, as many as the desktop's setting says.
        auto* W = static_cast<QWheelEvent*>(Event);
        // Parts of a notch from fine-grained wheels add up. For example, two deltas of 60 make one
        // notch. The horizontal delta is used only when the vertical one is 0.
        FWheelRest += W->angleDelta().y() != 0 ? W->angleDelta().y() : W->angleDelta().x();
        const int Notches = FWheelRest / 120;
        FWheelRest -= Notches * 120;
        const int Lines = std::abs(Notches) * std::max(1, QApplication::wheelScrollLines());
        // A positive delta, the wheel turned away, scrolls up. For example, one notch with 3 lines
        // per notch sends three scLineUp, then one scEndScroll.
        for (int I = 0; I < Lines; ++I) ScrollNotify(Notches > 0 ? scLineUp : scLineDown);
        if (Lines > 0) ScrollNotify(scEndScroll);
        W->accept();
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

void TScrollbar32::resizeEvent(QResizeEvent* Event) {
  // The inner bar always fills the widget.
  FBar->setGeometry(rect());
  QWidget::resizeEvent(Event);
}
