// Tabbed list box with its column header.
//
// TTabLBHeader     row of column captions (sizable sections) above a list.
// TCustomTabLB     owner-drawn list frame: geometry, painting, keys, mouse,
//                  the inner 32-bit scroll bar and the header link. Rows come
//                  from virtual operations.
// TStringsTabLB    the list box the forms use: tab-separated string items,
//                  current item, single or multiple selection, check marks,
//                  key search and sorting by one column.
// TTabLBStrings    its item list, with a sorted key list and a bit array of
//                  marks.
//
// Geometry and painting are plain functions of the state (Paint draws into
// any QPainter, e.g. a QImage); the Qt event handlers only translate events
// into the Windows-style entry points KeyDown, KeyPress, MouseDown,
// MouseMove and MouseUp.
#pragma once

#include "controls/celltext.h"
#include "platform/canvas.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QInputEvent;
class QMouseEvent;
class TScrollbar32;
class TTabLBHeader;
class TCustomTabLB;
class TStringsTabLB;

// ---- Shared types.
enum TBorderStyle { bsNone, bsSingle };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state: keyboard modifiers, mouse buttons held and the double click.
using TShiftState = std::uint32_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

// Index error of the item and section lists ("List index out of bounds (5)").
class EStringListError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Translation of Qt input to the Windows-style entry points.
namespace TabLBInput {
// The last press, to tell the second press of a double click: Qt sends it
// before the double-click event, Windows sends only the double click.
struct TClickState {
  std::uint64_t Time = 0;
  QPoint Pos;
  Qt::MouseButton Button = Qt::NoButton;
  bool Valid = false;
};
// True for the press that Qt's double-click event will follow (then the
// press itself is to be ignored); records the press otherwise.
bool IsSecondPress(TClickState& State, const QMouseEvent* Event);
TMouseButton ButtonOf(Qt::MouseButton Button);
TShiftState ShiftOf(const QInputEvent* Event);
}  // namespace TabLBInput

// Special deltas of MoveSelection and ScrollBy.
inline constexpr std::int32_t DeltaPageUp = 65532;
inline constexpr std::int32_t DeltaPageDown = 65533;
inline constexpr std::int32_t DeltaEnd = 65534;
inline constexpr std::int32_t DeltaHome = 65535;

// Word N (1-based) of S with the tab as the only delimiter: runs of tabs
// separate words (empty fields do not count) and a word that begins with a
// double quote runs to the next double quote. S is cut to 255 characters.
QString ExtractTabWord(int N, const QString& S);
// S with a..z changed to A..Z, nothing else.
QString UpperAscii(const QString& S);

// Where the header draws a caption: this far right of its section's left.
inline constexpr int HeaderCaptionIndent = 3;

// ====================================================================
// Header sections.
struct THeaderSection {
  void* Object = nullptr;
  std::int32_t Width = 0;  // stored width in pixels
  QString Caption;         // at most 255 characters
};

class THeaderStrings {
 public:
  explicit THeaderStrings(TTabLBHeader* Header = nullptr);
  THeaderStrings(const THeaderStrings&) = delete;
  THeaderStrings& operator=(const THeaderStrings&) = delete;
  ~THeaderStrings();

  int Count() const { return static_cast<int>(FItems.size()); }
  QString Strings(int Index) const;
  QString operator[](int Index) const { return Strings(Index); }
  // Replaces the caption; the width follows the new caption, the object stays.
  void Put(int Index, const QString& S);
  void* Objects(int Index) const;
  void PutObject(int Index, void* Object);
  // Stored width (SectionWidth of the header gives the width used on screen).
  std::int32_t Width(int Index) const;
  void SetWidth(int Index, std::int32_t W);

  // New sections are as wide as their caption + 8 (75 without a header).
  int Add(const QString& S) { return AddObject(S, nullptr); }
  int AddObject(const QString& S, void* Object);
  void Insert(int Index, const QString& S) { InsertObject(Index, S, nullptr); }
  void InsertObject(int Index, const QString& S, void* Object);
  // Adds a section with an explicit stored width.
  int AddSection(const QString& S, std::int32_t W, void* Object = nullptr);
  void Delete(int Index);
  void Clear();

  // Merge: sections whose caption is in Source keep width and object where
  // the order allows; the rest is made new.
  void Assign(const THeaderStrings& Source);
  void Assign(const QStringList& Source);

  void BeginUpdate();
  void EndUpdate();

  QStringList Captions() const;

  // Form streaming of the "Sections" property: one string per section,
  // character 0, decimal width, character 0, caption.
  bool StoresSections() const { return Count() > 0; }
  QStringList WriteSections() const;
  void ReadSections(const QStringList& Lines);
  // The base string list's own form: captions only (caption-width rule).
  void ReadStrings(const QStringList& Lines);

  TTabLBHeader* Header() const { return FHeader; }

 private:
  std::int32_t NewWidth(const QString& Caption) const;
  void CheckIndex(int Index) const;
  void Changed();
  void AssignFrom(const QStringList& Captions, const std::vector<void*>& Objects);

  std::vector<THeaderSection> FItems;
  TTabLBHeader* FHeader;
  int FUpdateCount = 0;
};

// ====================================================================
class TTabLBHeader : public QWidget {
 public:
  using TSectionEvent = std::function<void(QObject* Sender, std::int32_t ASection, std::int32_t AWidth)>;
  using TSectionDblClickEvent = std::function<void(QObject* Sender, std::int32_t ASection)>;
  using TSectionMouseEvent =
      std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t ASection)>;
  using TMouseEvent = std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

  explicit TTabLBHeader(QWidget* Parent = nullptr);
  ~TTabLBHeader() override;

  THeaderStrings& Sections() { return *FSections; }
  const THeaderStrings& Sections() const { return *FSections; }
  void SetSections(const THeaderStrings& Value) { FSections->Assign(Value); }
  void SetSections(const QStringList& Value) { FSections->Assign(Value); }

  bool Hebrew() const { return FHebrew; }
  void SetHebrew(bool Value);
  bool AllowResize() const { return FAllowResize; }
  void SetAllowResize(bool Value) { FAllowResize = Value; }
  bool AutoSectResize() const { return FAutoSectResize; }
  void SetAutoSectResize(bool Value) { FAutoSectResize = Value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Value);

  std::int32_t SelectedSection() const { return FSelectedSection; }
  TColor selSectionCol() const { return FSelSectionCol; }
  void SetSelectedSection(std::int32_t Section, TColor Colour);

  TCustomTabLB* ListBox() const;

  // Width of section I on screen (the last section, or the first in
  // right-to-left mode, takes what is left of the client width).
  std::int32_t SectionWidth(std::int32_t I) const;
  void SetSectionWidth(std::int32_t I, std::int32_t W);
  // Section under client x X; -1 over the check-box margin or when none.
  std::int32_t SectionAt(int X) const;

  // Client area (inside the one-pixel border of bsSingle), widget coordinates.
  QRect ClientRect() const;
  int ClientWidth() const { return ClientRect().width(); }
  int ClientHeight() const { return ClientRect().height(); }
  // Width of the check-box margin cell: the linked list box's TextMargin.
  int Margin() const;

  // Paints the whole control (border included) at the painter's origin.
  void Paint(QPainter& P);

  // Form scaling by M/D: stored widths become SectionWidth(i) * M / D.
  void ChangeScale(int M, int D);

  // Section-edge query at client point Pos: sets the resize candidate, the
  // cursor and resize mode; returns whether the header is in resize mode.
  bool CursorQuery(QPoint Pos);
  bool InResizeMode() const { return FResizeMode; }
  std::int32_t ResizeIndex() const { return FResizeIndex; }

  // Windows-style input in client coordinates (the Qt events call these).
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseMove(TShiftState Shift, int X, int Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

  TSectionEvent OnSizing;
  TSectionEvent OnSized;
  TSectionDblClickEvent OnSectionDblClick;
  TSectionMouseEvent OnSectionDown;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

 protected:
  virtual void Sizing(std::int32_t Section, std::int32_t Width);
  virtual void Sized(std::int32_t Section, std::int32_t Width);

  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  friend class TCustomTabLB;
  friend class THeaderStrings;
  void SetListBox(TCustomTabLB* Value);
  void DragTo(int X);

  std::unique_ptr<THeaderStrings> FSections;
  TFont FFont;
  bool FHebrew = false;
  bool FAllowResize = true;
  bool FAutoSectResize = true;
  TBorderStyle FBorderStyle = bsSingle;
  std::int32_t FSelectedSection = -1;
  TColor FSelSectionCol = -1;
  TCustomTabLB* FListBox = nullptr;
  // Resize state between cursor query, press, move and release.
  QPoint FMousePos;
  bool FResizeMode = false;
  bool FCaptured = false;
  std::int32_t FResizeIndex = -1;
  int FGrabOffset = 0;
  TabLBInput::TClickState FLastPress;
};

// ====================================================================
enum TLBOptions { lboptNoUnCheck = 1 };
using TLBOptionsSet = std::uint32_t;

class TCustomTabLB : public QWidget {
 public:
  using TListChangeEvent = std::function<void(QObject* Sender, std::int32_t OldItem, std::int32_t NewItem)>;
  using TKeySearchEvent = std::function<void(QObject* Sender, QString& Keys)>;
  using TNotifyEvent = std::function<void(QObject* Sender)>;
  // Key is a Qt::Key value; a handler sets it to 0 to consume the key.
  using TKeyEvent = std::function<void(QObject* Sender, int& Key, TShiftState Shift)>;
  // Key is the typed character; a handler sets it to 0 to consume it.
  using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;
  using TMouseEvent = std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
  using TMouseMoveEvent = std::function<void(QObject* Sender, TShiftState Shift, int X, int Y)>;

  explicit TCustomTabLB(QWidget* Parent = nullptr);
  ~TCustomTabLB() override;

  // ---- Properties.
  std::int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(std::int32_t Value);
  std::int32_t SelItemHeight() const { return FSelItemHeight; }
  void SetSelItemHeight(std::int32_t Value);
  std::int32_t SelNoFocItemHeight() const { return FSelNoFocItemHeight; }
  void SetSelNoFocItemHeight(std::int32_t Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }  // shows at the next repaint
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  std::int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(std::int32_t Value);
  std::int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(std::int32_t Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
  std::uint8_t BevelWidthDown() const { return FBevelWidthDown; }
  void SetBevelWidthDown(std::uint8_t Value);
  std::uint8_t BevelWidthUp() const { return FBevelWidthUp; }
  void SetBevelWidthUp(std::uint8_t Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor SelCol() const { return FSelCol; }
  void SetSelCol(TColor Value);
  TColor SelNoFocusCol() const { return FSelNoFocusCol; }
  void SetSelNoFocusCol(TColor Value);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Value);
  const TFont& SelFont() const { return FSelFont; }
  void SetSelFont(const TFont& Value);
  const TFont& SelNoFocusFont() const { return FSelNoFocusFont; }
  void SetSelNoFocusFont(const TFont& Value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  std::int32_t ItemsPerPage() const { return FItemsPerPage; }
  std::int32_t RowsToDraw() const { return FRowsToDraw; }
  std::int32_t KeySearchTab() const { return FKeySearchTab; }
  void SetKeySearchTab(std::int32_t Value) { FKeySearchTab = Value; }
  std::int32_t KeySearchOfs() const { return FKeySearchOfs; }
  void SetKeySearchOfs(std::int32_t Value) { FKeySearchOfs = Value; }
  std::int32_t FrameWidth() const { return FFrameWidth; }
  TTabLBHeader* Header() const;
  void SetHeader(TTabLBHeader* Value);
  bool HasFocus() const { return FHasFocus; }
  bool GripMouseMode() const { return FGripMouseMode; }
  void SetGripMouseMode(bool Value) { FGripMouseMode = Value; }
  const QString& SearchKeys() const { return FSearchKeys; }
  void SetSearchKeys(const QString& Value) { FSearchKeys = Value.left(80); }
  bool Hebrew() const { return FHebrew; }
  void SetHebrew(bool Value);
  bool HebrewFlip() const { return FHebrewFlip; }
  void SetHebrewFlip(bool Value);
  const QString& RowKinds() const { return FRowKinds; }
  bool HideScrollbar() const { return FHideScrollbar; }
  void SetHideScrollbar(bool Value) { FHideScrollbar = Value; }
  TLBOptionsSet LBOptions() const { return FLBOptions; }
  void SetLBOptions(TLBOptionsSet Value) { FLBOptions = Value; }
  bool atTop() const { return FAtTop; }
  bool atBottom() const { return FAtBottom; }
  std::int32_t VisibleRows() const { return FVisibleRows; }
  bool ScrollBarShown() const { return FScrollBarShown; }
  std::int32_t TextMargin() const { return FTextMargin; }
  void SetTextMargin(std::int32_t Value);
  TScrollbar32* ScrollBar() const { return FScrollBar; }
  TColourTable& ColumnColors() { return FColumnColors; }
  std::array<std::uint8_t, ColourTableSize>& ColumnDirection() { return FColumnDirection; }
  std::array<std::int32_t, ColourTableSize>& ColumnIndent() { return FColumnIndent; }

  // ItemHeight := |Font.Height| * 1.3, rounded.
  void FitItemHeight();
  // Frame width, rows per page and the scroll bar's place.
  void Layout();
  // After the properties were set (as after reading a form).
  virtual void Loaded();
  // Visible row under the point; -1 over the scroll bar or with no rows.
  std::int32_t RowAt(int X, int Y) const;
  // Paints the whole control at the painter's origin (the scroll bar child
  // is not part of it).
  void Paint(QPainter& P);
  // Form scaling: the selected-row fonts follow the ratio.
  void ChangeScale(int M, int D);

  // ---- Virtual operations.
  virtual void GetRowItem(std::int32_t Row, QString& Text, bool& IsCurrent, bool& IsSelected);
  virtual void DrawRow(QPainter& P, std::int32_t Row, const QRect& Rect, const QString& Text, bool UseColours,
                       bool IsCurrent, bool IsSelected, int ScrollBarOffset, int BottomLimit);
  virtual void ClickRow(std::int32_t Row, TShiftState Shift);
  virtual void MoveSelection(std::int32_t Delta, TShiftState Shift);
  virtual void ScrollBy(std::int32_t Delta);
  virtual void ScrollTo(std::int32_t Position);
  virtual void TrackTo(std::int32_t Position);
  virtual void UpdateScrollBar();
  virtual void KeySearch(QString& Keys);
  virtual void HeaderSectionDblClick(TMouseButton Button, TShiftState Shift, std::int32_t Section);

  // ---- Windows-style input (widget coordinates; the Qt events call these).
  virtual void KeyDown(int& Key, TShiftState Shift);
  virtual void KeyPress(QChar& Key);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void DblClick();

  // ---- Events.
  TListChangeEvent OnChange;
  TKeySearchEvent OnKeySearch;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  // Canvas state handed from Paint to DrawRow: the brush colour and the font.
  TColor CanvasBrush = clWindow;
  TFont CanvasFont;
  // The cell DrawRow drew the columns into (row or bevel face, clipped).
  QRect LastCell;
  // The current top item; the base list shows rows from 0.
  std::int32_t FTopIndex = 0;
  std::int32_t FItemsPerPage = -1;
  std::int32_t FRowsToDraw = -1;
  std::int32_t FVisibleRows = 0;
  bool FAtTop = false;
  bool FAtBottom = false;
  bool FScrollBarShown = false;
  QString FSearchKeys;

  int ScrollBarWidth() const;
  void SetScrollBarShown(bool Value);
  void ScrollBarScroll(int Code, std::int32_t& ScrollPos);
  void SyncHeaderWidth();
  // Lays out when the size changed since the last layout: Qt tells a hidden
  // widget of its resizes only when it is shown.
  void EnsureLayout();

  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  std::int32_t FItemHeight = 25;
  std::int32_t FSelItemHeight = 25;
  std::int32_t FSelNoFocItemHeight = 25;
  TAlignment FAlignment = taLeftJustify;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvLowered;
  std::int32_t FBevelWidth = 1;
  std::int32_t FBorderWidth = 1;
  TBorderStyle FBorderStyle = bsNone;
  std::uint8_t FBevelWidthDown = 0;
  std::uint8_t FBevelWidthUp = 0;
  TColor FColor = clWindow;
  TColor FSelCol = 0x800000;
  TColor FSelNoFocusCol = 0xFFFFFF;
  TFont FFont;
  TFont FSelFont;
  TFont FSelNoFocusFont;
  bool FParentFont = true;
  std::int32_t FKeySearchTab = 0;
  std::int32_t FKeySearchOfs = 0;
  std::int32_t FFrameWidth = 2;
  // Cleared when the header goes, also when another list box took it over.
  QPointer<TTabLBHeader> FHeader;
  bool FHasFocus = false;
  bool FGripMouseMode = false;
  bool FHebrew = false;
  bool FHebrewFlip = false;
  QString FRowKinds;
  bool FHideScrollbar = false;
  TLBOptionsSet FLBOptions = 0;
  std::int32_t FTextMargin = 0;
  TScrollbar32* FScrollBar = nullptr;
  TColourTable FColumnColors;
  std::array<std::uint8_t, ColourTableSize> FColumnDirection{};
  std::array<std::int32_t, ColourTableSize> FColumnIndent{};
  bool FCaptured = false;
  TabLBInput::TClickState FLastPress;
  QSize FLayoutSize;
  friend class TTabLBHeader;
};

// ====================================================================
enum TCheckStyle { csNone, csSquareX, csSquareCheck, csThinX, csRound, cs2D, csDefault };

class TTabLBStrings {
 public:
  explicit TTabLBStrings(TStringsTabLB* Owner = nullptr);
  TTabLBStrings(const TTabLBStrings&) = delete;
  TTabLBStrings& operator=(const TTabLBStrings&) = delete;
  ~TTabLBStrings();

  TStringsTabLB* Owner() const { return FOwner; }
  void SetOwner(TStringsTabLB* Value) { FOwner = Value; }

  int Count() const;
  QString Strings(int Index) const;
  QString operator[](int Index) const { return Strings(Index); }
  void* Objects(int Index) const;
  void PutObject(int Index, void* Object);
  // While sorting, the item moves to the place of its new key.
  void Put(int Index, const QString& S);
  // While sorting, the item goes to the place of its key; returns the index.
  int Add(const QString& S) { return AddObject(S, nullptr); }
  int AddObject(const QString& S, void* Object);
  // Inserts at Index (callers of a sorted list use Add).
  void Insert(int Index, const QString& S) { InsertObject(Index, S, nullptr); }
  void InsertObject(int Index, const QString& S, void* Object);
  void Delete(int Index);
  void Clear();
  // Rebuilds the key list and puts the items in key order.
  void Sort();
  // Index of the first item equal to S ignoring case; -1 when none.
  int IndexOf(const QString& S) const;

  void Assign(const QStringList& Source);
  void Assign(const TTabLBStrings& Source);
  QStringList ToStringList() const;

  void BeginUpdate();
  void EndUpdate();

  // ---- Sorting by a column (0 = unsorted, the key list is absent).
  std::uint8_t SortColumn() const { return FSortColumn; }
  void SetSortColumn(std::uint8_t Value);
  bool HasSortKeys() const;
  int SortKeyCount() const;
  QString SortKey(int Index) const;
  // Word N of Item, or what the owner's OnGetSortStr makes of it.
  QString SortKeyFor(std::uint8_t N, const QString& Item) const;

  // While set, the owner is not told of changes.
  bool UpdateLock = false;

  // ---- Marks: one bit per item index.
  bool Mark(int Index) const;
  void SetMark(int Index, bool Value);
  void ToggleMark(int Index) { SetMark(Index, !Mark(Index)); }
  // Clears all marks, then marks min(A,B)..max(A,B) clamped to the items.
  void MarkRange(int A, int B);
  int MarkBytes() const { return static_cast<int>(FMarks.size()); }

 private:
  struct TImpl;
  void CheckIndex(int Index) const;
  void Changed();
  void GrowMarks(int Index);
  void ClearMarksForCheckStyle();

  TStringsTabLB* FOwner;
  std::unique_ptr<TImpl> D;
  std::uint8_t FSortColumn = 0;
  std::vector<std::uint8_t> FMarks;
  int FUpdateCount = 0;
};

// ====================================================================
class TStringsTabLB : public TCustomTabLB {
 public:
  using TOnGetSortStrEvent =
      std::function<void(QObject* Sender, std::uint8_t ByTab, const QString& Item, QString& SortStr)>;
  using TOnChecked = std::function<void(QObject* Sender, std::int32_t Index)>;

  explicit TStringsTabLB(QWidget* Parent = nullptr);
  ~TStringsTabLB() override;

  TTabLBStrings& Items() { return *FItems; }
  const TTabLBStrings& Items() const { return *FItems; }
  void SetItems(const QStringList& Value) { FItems->Assign(Value); }

  std::int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(std::int32_t Value);
  std::int32_t selIndex() const { return FSelIndex; }
  void SetSelIndex(std::int32_t Value);
  std::int32_t TopIndex() const { return FTopIndex; }
  std::uint8_t SortByTab() const { return FSortByTab; }
  void SetSortByTab(std::uint8_t Value);
  bool HeaderDblClickSort() const { return FHeaderDblClickSort; }
  void SetHeaderDblClickSort(bool Value) { FHeaderDblClickSort = Value; }
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  std::int32_t AnchorIndex() const { return FAnchorIndex; }
  TCheckStyle CheckStyle() const { return FCheckStyle; }
  void SetCheckStyle(TCheckStyle Value);

  bool IsChecked(std::int32_t Index) const;
  void SetChecked(std::int32_t Index, bool Value);
  // First visible item := T, with the visible rows and ends recomputed.
  void SetTop(std::int32_t T);

  void Loaded() override;

  void GetRowItem(std::int32_t Row, QString& Text, bool& IsCurrent, bool& IsSelected) override;
  void DrawRow(QPainter& P, std::int32_t Row, const QRect& Rect, const QString& Text, bool UseColours, bool IsCurrent,
               bool IsSelected, int ScrollBarOffset, int BottomLimit) override;
  void ClickRow(std::int32_t Row, TShiftState Shift) override;
  void MoveSelection(std::int32_t Delta, TShiftState Shift) override;
  void ScrollBy(std::int32_t Delta) override;
  void ScrollTo(std::int32_t Position) override;
  void TrackTo(std::int32_t Position) override;
  void UpdateScrollBar() override;
  void KeySearch(QString& Keys) override;
  void HeaderSectionDblClick(TMouseButton Button, TShiftState Shift, std::int32_t Section) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

  TOnGetSortStrEvent OnGetSortStr;
  TOnChecked OnChecked;

 private:
  friend class TTabLBStrings;
  enum class TMove { Plain, PageUp, PageDown, End, Home };
  static TMove MoveKind(std::int32_t Delta);
  void DoMove(TMove Kind, std::int64_t Delta, TShiftState Shift);
  void DoScroll(TMove Kind, std::int64_t Delta);
  // ScrollBy(Delta), or the plain scroll when Delta reads as a page code.
  void ScrollPlain(std::int64_t Delta);
  void DrawCheckBox(QPainter& P, const QRect& Rect, bool Checked);

  std::unique_ptr<TTabLBStrings> FItems;
  std::int32_t FItemIndex = -1;
  std::int32_t FSelIndex = -1;
  std::uint8_t FSortByTab = 0;
  bool FHeaderDblClickSort = false;
  bool FMultiSelect = false;
  std::int32_t FAnchorIndex = -1;
  TCheckStyle FCheckStyle = csNone;
};
