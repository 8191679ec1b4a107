// Scroll bar whose range, page and position are full 32-bit values.
//
// A QScrollBar fills the control and only shows and reports; the control owns
// the values. Every user action on it (arrows, page clicks, thumb drag,
// keys, wheel) becomes a scroll notification: the new position is computed,
// clamped, offered to OnScroll and then applied through SetParams.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <stdexcept>

class QScrollBar;

enum TScrollBarKind { sbHorizontal, sbVertical };
// Same numbers as the system's scroll notification codes.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

// Raised for an invalid combination of values ("Max<Min").
class EInvalidOperation : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class TScrollbar32 : public QWidget {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(TScrollbar32* Sender)>;
  // ScrollPos is in-out: the handler may change the position to be applied.
  using TScrollEvent = std::function<void(TScrollbar32* Sender, TScrollCode ScrollCode, std::int32_t& ScrollPos)>;

  explicit TScrollbar32(QWidget* Parent = nullptr);
  ~TScrollbar32() override;

  // Keeps Min <= Max, PageSize <= Max-Min+1 and Min <= Position <= highest
  // position (Max-PageSize+1 when PageSize > 1, else Max). Throws
  // EInvalidOperation("Max<Min") when Hi < Lo, changing nothing.
  // Calls Change when the position changed.
  void SetParams(std::int32_t APosition, std::int32_t AMin, std::int32_t APageSize, std::int32_t AMax);

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind Value);  // swaps width and height when it changes
  std::int32_t Position() const { return FPosition; }
  void SetPosition(std::int32_t Value) { SetParams(Value, FMin, FPageSize, FMax); }
  std::int32_t Min() const { return FMin; }
  void SetMin(std::int32_t Value) { SetParams(FPosition, Value, FPageSize, FMax); }
  std::int32_t Max() const { return FMax; }
  void SetMax(std::int32_t Value) { SetParams(FPosition, FMin, FPageSize, Value); }
  // 0..2147483647; std::out_of_range for negative values.
  std::int32_t PageSize() const { return FPageSize; }
  void SetPageSize(std::int32_t Value);
  // 1..2147483647; std::out_of_range otherwise.
  std::int32_t SmallChange() const { return FSmallChange; }
  void SetSmallChange(std::int32_t Value);
  std::int32_t LargeChange() const { return FLargeChange; }
  void SetLargeChange(std::int32_t Value);
  // A tab stop takes the focus by Tab and by click; otherwise never.
  bool TabStop() const;
  void SetTabStop(bool Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value) { FCtl3D = Value; }
  // Highest position the thumb can reach with the current values.
  std::int32_t HighestPosition() const;

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

  // A scroll notification as the system sends it: computes the new position
  // for Code (TrackPos is the thumb position for scTrack), clamps it, calls
  // Scroll and applies the result through SetParams.
  void ScrollNotify(TScrollCode Code, std::int32_t TrackPos = 0);

  // The inner scroll bar (shows the values; tests drive it).
  QScrollBar* Bar() const { return FBar; }
  // Maps a 32-bit position to the inner bar's value and back.
  int ToBarValue(std::int32_t Pos) const;
  std::int32_t FromBarValue(int Value) const;

 protected:
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, std::int32_t& ScrollPos);
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SyncBar();
  void BarAction(int Action);

  TScrollBarKind FKind = sbVertical;
  std::int32_t FPageSize = 0;
  std::int32_t FPosition = 0;
  std::int32_t FMin = 0;
  std::int32_t FMax = 100;
  std::int32_t FSmallChange = 1;
  std::int32_t FLargeChange = 1;
  bool FCtl3D = true;
  QScrollBar* FBar = nullptr;
  std::int64_t FScale = 1;  // 32-bit units per inner-bar unit
  bool FSyncing = false;
  int FWheelRest = 0;
};
