// Tabbed list box frame: layout, painting, keyboard, mouse, the inner scroll
// bar and the header link.
#include "controls/tablist.h"

#include "controls/scroll32.h"
#include "support/codepage.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- Qt input translation.

namespace TabLBInput {

// Reports whether this press completes a double click with the previous one: same button, a
// timestamp no earlier and within the style's double-click interval, and a Manhattan distance
// within the style's limit. A matching press clears the stored press, so a third quick press
// starts a new pair. Example with a 400 ms interval: presses at 1000, 1300 and 1350 give false,
// true, false, and the third becomes the new first press.
bool IsSecondPress(TClickState& State, const QMouseEvent* Event) {
  const QPoint Pos = Event->position().toPoint();
  const std::uint64_t Time = Event->timestamp();
  const int Distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
  // The Time >= State.Time test comes first so the unsigned subtraction cannot wrap on a timestamp
  // that went backwards.
  const bool Second =
      State.Valid && State.Button == Event->button() && Time >= State.Time &&
      Time - State.Time < static_cast<std::uint64_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
      (Pos - State.Pos).manhattanLength() <= Distance;
  if (Second) {
    State.Valid = false;
    return true;
  }
  // A press that is not a second press is stored as the first press of a possible pair.
  State = TClickState{Time, Pos, Event->button(), true};
  return false;
}

// Every button other than right and middle, including extra buttons, is reported as mbLeft.
TMouseButton ButtonOf(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      return mbLeft;
  }
}

// Builds the shift set from the keyboard modifiers and, for pointer events only, from the mouse
// buttons held at the time of the event.
TShiftState ShiftOf(const QInputEvent* Event) {
  TShiftState S = 0;
  const Qt::KeyboardModifiers M = Event->modifiers();
  if (M & Qt::ShiftModifier) S |= ssShift;
  if (M & Qt::AltModifier) S |= ssAlt;
  if (M & Qt::ControlModifier) S |= ssCtrl;
  if (Event->isPointerEvent()) {
    const Qt::MouseButtons B = static_cast<const QSinglePointEvent*>(Event)->buttons();
    if (B & Qt::LeftButton) S |= ssLeft;
    if (B & Qt::RightButton) S |= ssRight;
    if (B & Qt::MiddleButton) S |= ssMiddle;
  }
  return S;
}

}  // namespace TabLBInput

namespace {

// Code of C in the ANSI code page; 0 when the code page has no such character.
int AnsiCode(QChar C) {
  // ASCII maps to itself. Any other character is converted and counts as unmappable (0) unless it
  // becomes exactly one byte other than '?'.
  if (C.unicode() < 128) return C.unicode();
  const std::string A = Utf8ToAnsi(QString(C).toStdString());
  if (A.size() != 1 || A[0] == '?') return 0;
  return static_cast<unsigned char>(A[0]);
}

// Pixel position of a 64-bit sum, held where rectangles stay valid: huge
// widths (a section stored 2147483647 wide) saturate instead of wrapping.
int Px(std::int64_t V) { return static_cast<int>(std::clamp<std::int64_t>(V, -(1 << 30), 1 << 30)); }

// These keys are handed back to the parent by keyPressEvent and keyReleaseEvent unless a handler
// set the key to 0.
bool IsSpecialKey(int Key) {
  return Key == Qt::Key_Tab || Key == Qt::Key_Backtab || Key == Qt::Key_Escape || Key == Qt::Key_Return ||
         Key == Qt::Key_Enter;
}

}  // namespace

// ====================================================================

TCustomTabLB::TCustomTabLB(QWidget* Parent)
    : QWidget(Parent),
      CanvasFont(DefaultTFont(8)),
      FFont(DefaultTFont(8)),
      FSelFont(DefaultTFont(8, false, 0xFFFFFF)),
      FSelNoFocusFont(DefaultTFont(8, false, 0x0000FF)) {
  // clNoColor in every slot means DrawRow leaves the font colour alone until a column colour is
  // set.
  FColumnColors.fill(clNoColor);
  QWidget::setFont(FFont.Font);
  // Paint covers every pixel (rings, rows and the area below them), so Qt need not erase the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);  // TabStop
  // Moves without a button held must arrive too: mouseMoveEvent uses them to clear FCaptured after
  // a release it did not see.
  setMouseTracking(true);
  resize(121, 97);
  // Recording the size now keeps EnsureLayout from relayouting until the size really changes.
  FLayoutSize = size();
  FScrollBar = new TScrollbar32(this);
  FScrollBar->SetKind(sbVertical);
  FScrollBar->SetParams(0, 0, 0, 999);
  FScrollBar->SetTabStop(false);
  FScrollBar->SetCtl3D(false);
  FScrollBar->setFocusPolicy(Qt::NoFocus);
  // The bar stays hidden until SetScrollBarShown(true); Layout still places it either way.
  FScrollBar->hide();
  // Every user action on the bar goes to ScrollBarScroll, which moves the list and writes back the
  // position the bar is to show.
  FScrollBar->OnScroll = [this](TScrollbar32*, TScrollCode Code, std::int32_t& Pos) { ScrollBarScroll(Code, Pos); };
}

TCustomTabLB::~TCustomTabLB() {
  // The header's back link is cleared only while it still points here, so it never keeps a pointer
  // to a destroyed list box.
  if (FHeader != nullptr && FHeader->FListBox == this) FHeader->FListBox = nullptr;
}

// ---- Properties.

void TCustomTabLB::SetItemHeight(std::int32_t Value) {
  // Row heights feed FItemsPerPage in Layout, so each height setter relayouts before repainting.
  FItemHeight = Value;
  Layout();
  update();
}

void TCustomTabLB::SetSelItemHeight(std::int32_t Value) {
  FSelItemHeight = Value;
  Layout();
  update();
}

void TCustomTabLB::SetSelNoFocItemHeight(std::int32_t Value) {
  FSelNoFocItemHeight = Value;
  Layout();
  update();
}

// Bevel and border settings change FFrameWidth and the scroll bar's place, hence the relayout.
void TCustomTabLB::SetBevelInner(TPanelBevel Value) {
  FBevelInner = Value;
  Layout();
  update();
}

void TCustomTabLB::SetBevelOuter(TPanelBevel Value) {
  FBevelOuter = Value;
  Layout();
  update();
}

void TCustomTabLB::SetBevelWidth(std::int32_t Value) {
  FBevelWidth = Value;
  Layout();
  update();
}

void TCustomTabLB::SetBorderWidth(std::int32_t Value) {
  FBorderWidth = Value;
  Layout();
  update();
}

// The up and down widths only shape the row button faces in DrawRow, so a repaint is enough.
void TCustomTabLB::SetBevelWidthDown(std::uint8_t Value) {
  FBevelWidthDown = Value;
  update();
}

void TCustomTabLB::SetBevelWidthUp(std::uint8_t Value) {
  FBevelWidthUp = Value;
  update();
}

void TCustomTabLB::SetColor(TColor Value) {
  FColor = Value;
  update();
}

void TCustomTabLB::SetSelCol(TColor Value) {
  FSelCol = Value;
  update();
}

void TCustomTabLB::SetSelNoFocusCol(TColor Value) {
  FSelNoFocusCol = Value;
  update();
}

void TCustomTabLB::SetFont(const TFont& Value) {
  FFont = Value;
  // The Qt font is set as well, so the widget's own font matches the TFont.
  QWidget::setFont(Value.Font);
  update();
}

void TCustomTabLB::SetSelFont(const TFont& Value) {
  FSelFont = Value;
  update();
}

void TCustomTabLB::SetSelNoFocusFont(const TFont& Value) {
  FSelNoFocusFont = Value;
  update();
}

void TCustomTabLB::SetParentFont(bool Value) {
  FParentFont = Value;
  update();
}

TTabLBHeader* TCustomTabLB::Header() const { return FHeader; }

// Links the list box and header both ways: the new header gets this list box through SetListBox.
void TCustomTabLB::SetHeader(TTabLBHeader* Value) {
  // A header left behind no longer answers to this list box.
  if (FHeader != nullptr && FHeader != Value && FHeader->FListBox == this) {
    FHeader->FListBox = nullptr;
    FHeader->update();
  }
  FHeader = Value;
  if (Value != nullptr) Value->SetListBox(this);
  update();
}

// The Hebrew flag moves the scroll bar to the left edge, so the layout must be redone.
void TCustomTabLB::SetHebrew(bool Value) {
  FHebrew = Value;
  Layout();
  update();
}

void TCustomTabLB::SetHebrewFlip(bool Value) {
  FHebrewFlip = Value;
  update();
}

void TCustomTabLB::SetTextMargin(std::int32_t Value) {
  FTextMargin = Value;
  update();
  if (FHeader != nullptr) FHeader->update();
}

// Row height is 1.3 times the font height, rounded to nearest. Example: a height of -15 gives 15 *
// 1.3 = 19.5, which rounds to 20 (ties go to even).
void TCustomTabLB::FitItemHeight() {
  SetItemHeight(static_cast<std::int32_t>(std::nearbyint(std::abs(FFont.Height()) * 1.3)));
}

// Scales the two selection fonts and the geometry by M/D with integer division; D == 0 is ignored.
// Example M=3, D=2: pixel size 10 becomes 15, x 5 becomes 7, and a size never drops below 1.
void TCustomTabLB::ChangeScale(int M, int D) {
  if (D == 0) return;
  // Whole sizes, multiplied then divided.
  auto Scale = [&](TFont& F) {
    if (F.Font.pixelSize() > 0)
      F.Font.setPixelSize(std::max(1, F.Font.pixelSize() * M / D));
    else
      F.Font.setPointSize(std::max(1, F.Font.pointSize() * M / D));
  };
  Scale(FSelFont);
  Scale(FSelNoFocusFont);
  // The new geometry raises resizeEvent, which reruns Layout.
  setGeometry(x() * M / D, y() * M / D, width() * M / D, height() * M / D);
}

// ---- Layout.

int TCustomTabLB::ScrollBarWidth() const { return FScrollBar->width(); }

void TCustomTabLB::SetScrollBarShown(bool Value) {
  // Nothing changes when the value is the same, so repeated calls cost no repaint.
  if (Value == FScrollBarShown) return;
  FScrollBarShown = Value;
  FScrollBar->setVisible(Value);
  update();
}

void TCustomTabLB::EnsureLayout() {
  // A cheap guard: Layout runs only when the size differs from the last laid-out size.
  if (size() != FLayoutSize) Layout();
}

void TCustomTabLB::Layout() {
  FLayoutSize = size();
  // The frame is the border plus one bevel width for each bevel that is not bvNone. Example:
  // border 1 with only a raised outer bevel of width 2 gives 3.
  FFrameWidth = Px(std::int64_t{FBorderWidth} + (FBevelOuter != bvNone ? FBevelWidth : 0) +
                   (FBevelInner != bvNone ? FBevelWidth : 0));
  const std::int32_t OldRows = FRowsToDraw;
  // Without a row height one row per page (no division by zero).
  FItemsPerPage = FItemHeight > 0
                      ? Px((std::int64_t{height()} - 2 * std::int64_t{FFrameWidth} - FSelItemHeight) / FItemHeight + 1)
                      : 1;
  FRowsToDraw = FItemsPerPage + 1;
  const int Sbw = ScrollBarWidth();
  // The bar sits inside the frame, at the left edge in Hebrew mode and at the right edge
  // otherwise; its height never goes below 0.
  const int Left = FHebrew ? FFrameWidth : Px(std::int64_t{width()} - Sbw - FFrameWidth);
  FScrollBar->setGeometry(Left, FFrameWidth, Sbw,
                          Px(std::max<std::int64_t>(std::int64_t{height()} - 2 * std::int64_t{FFrameWidth}, 0)));
  // Also on the first layout, so items added before it are shown.
  if (FRowsToDraw != OldRows) ScrollBy(0);
}

void TCustomTabLB::Loaded() { Layout(); }

// Keeps the header as wide as the list. With automatic section sizing, up to 20 section widths are
// scaled by the width ratio, except the last one, which is not set here. Example: from 200 to 300
// pixels, a section 50 wide becomes 75.
void TCustomTabLB::SyncHeaderWidth() {
  if (FHeader == nullptr || FHeader->width() == width()) return;
  if (!FHeader->AutoSectResize()) {
    FHeader->resize(width(), FHeader->height());
    return;
  }
  THeaderStrings& S = FHeader->Sections();
  const int N = std::min(S.Count(), 20);
  std::vector<std::int32_t> Old(static_cast<std::size_t>(N));
  for (int I = 0; I < N; ++I) Old[static_cast<std::size_t>(I)] = FHeader->SectionWidth(I);
  const int OldWidth = FHeader->width();
  FHeader->resize(width(), FHeader->height());
  // A header that had no width gives no ratio, so only its size changes (this also avoids dividing
  // by zero).
  if (OldWidth <= 0) return;
  // BeginUpdate and EndUpdate batch the width changes into one update.
  S.BeginUpdate();
  for (int I = 0; I < N - 1; ++I)
    S.SetWidth(I, static_cast<std::int32_t>(std::clamp(
                      std::nearbyint(static_cast<double>(Old[static_cast<std::size_t>(I)]) * width() / OldWidth),
                      double{INT32_MIN}, double{INT32_MAX})));
  S.EndUpdate();
}

void TCustomTabLB::resizeEvent(QResizeEvent* Event) {
  // The layout runs before the header sync, so the scroll bar and page size already match the new
  // size.
  Layout();
  QWidget::resizeEvent(Event);
  SyncHeaderWidth();
}

// ---- Hit testing.

std::int32_t TCustomTabLB::RowAt(int X, int Y) const {
  // Points over the visible scroll bar hit no row (-1).
  if (FScrollBarShown) {
    const int Sbw = ScrollBarWidth();
    if (FHebrew ? X < Sbw + FFrameWidth : X >= width() - FFrameWidth - Sbw) return -1;
  }
  // FRowKinds holds the rows of the last paint, so before the first paint every point gives -1.
  if (FRowKinds.isEmpty()) return -1;
  // Subtracts each painted row's height until the point falls inside one. Example: frame 2,
  // heights 16 (plain) and 20 (selected), kinds " * ", Y=30: 28, then 12, then -8, which gives row
  // 1. A point on the top frame gives row 0.
  std::int64_t Rest = std::int64_t{Y} - FFrameWidth;
  const int SelHeight = FHasFocus ? FSelItemHeight : FSelNoFocItemHeight;
  for (qsizetype Row = 0; Row < FRowKinds.size(); ++Row) {
    Rest -= FRowKinds[Row] == QLatin1Char('*') ? SelHeight : FItemHeight;
    if (Rest < 0) return static_cast<std::int32_t>(Row);
  }
  // Points below the last painted row map to that row.
  return static_cast<std::int32_t>(FRowKinds.size() - 1);
}

// ---- Painting.

void TCustomTabLB::Paint(QPainter& P) {
  // The state is saved because the clip and pen changes below must not reach paintEvent's focus
  // line.
  P.save();
  P.setRenderHint(QPainter::Antialiasing, false);
  QRect R = rect();
  // Rings beyond the middle of the control draw nothing.
  auto Ring = [&](TColor TopColor, TColor BottomColor, std::int32_t W) {
    Frame3D(P, R, TopColor, BottomColor, std::clamp(W, 0, std::max(R.width(), R.height()) / 2 + 1));
  };
  auto Bevel = [&](TPanelBevel B) {
    if (B == bvNone) return;
    // Lowered bevels are dark at the top and light at the bottom, raised ones the reverse, and
    // other kinds draw flat.
    const TColor Top = B == bvLowered ? clBtnShadow : B == bvRaised ? clBtnHighlight : clBtnFace;
    const TColor Bottom = B == bvLowered ? clBtnHighlight : B == bvRaised ? clBtnShadow : clBtnFace;
    Ring(Top, Bottom, FBevelWidth);
  };
  // The ring order (outer bevel, black border, inner bevel) adds up to the FFrameWidth that Layout
  // uses.
  Bevel(FBevelOuter);
  Ring(clBlack, clBtnFace, FBorderWidth);
  Bevel(FBevelInner);

  // ScrollBarOffset is the x where rows start when the bar is on the left; in left-to-right mode
  // the row area is narrowed from the right instead.
  int ScrollBarOffset = 0;
  QRect Rows = R;
  if (FScrollBarShown) {
    ScrollBarOffset = ScrollBarWidth() + FFrameWidth;
    if (!FHebrew) SetWinRight(Rows, WinRight(Rows) - ScrollBarWidth());
  }
  const int InnerBottom = WinBottom(R);
  P.setClipRect(R, Qt::IntersectClip);

  // Rebuilt on every paint, with one character per drawn row ('*' selected, ' ' other), for RowAt
  // to read.
  FRowKinds.clear();
  std::int64_t Top = R.y();
  for (std::int32_t Row = 0; Row < FVisibleRows && Top < InnerBottom; ++Row) {
    QString Text;
    bool IsCurrent = false, IsSelected = false;
    GetRowItem(Row, Text, IsCurrent, IsSelected);
    std::int32_t H;
    bool UseColours;
    if (IsSelected) {
      FRowKinds += QLatin1Char('*');
      H = FHasFocus ? FSelItemHeight : FSelNoFocItemHeight;
      const TFont& Sel = FHasFocus ? FSelFont : FSelNoFocusFont;
      // With FParentFont a selected row uses the normal font in the selection font's colour.
      if (FParentFont) {
        CanvasFont = FFont;
        CanvasFont.Color = Sel.Color;
      } else {
        CanvasFont = Sel;
      }
      // A colour of -1 means use the per-column colours, starting from black.
      UseColours = CanvasFont.Color == -1;
      if (UseColours) CanvasFont.Color = clBlack;
      CanvasBrush = FHasFocus ? FSelCol : FSelNoFocusCol;
      const QRect RowRect = WinRect(Rows.x(), Px(Top), WinRight(Rows), Px(Top + H));
      DrawRow(P, Row, RowRect, Text, UseColours, IsCurrent, IsSelected, ScrollBarOffset, InnerBottom);
    } else {
      FRowKinds += QLatin1Char(' ');
      H = FItemHeight;
      CanvasFont = FFont;
      CanvasBrush = FColor;
      UseColours = true;
      const QRect RowRect = WinRect(Rows.x(), Px(Top), WinRight(Rows), Px(Top + H));
      DrawRow(P, Row, RowRect, Text, UseColours, IsCurrent, IsSelected, ScrollBarOffset, InnerBottom);
      // A current row that is not selected gets an outline in the selection colour with a
      // vertical-hatch brush.
      if (IsCurrent) FrameRect(P, RowRect, MakeBrush(FHasFocus ? FSelCol : FSelNoFocusCol, bsVertical));
    }
    Top += H;
  }
  // Canvas font and brush go back to the normal values after the rows.
  CanvasFont = FFont;
  CanvasBrush = FColor;
  // Because painting is opaque, the space below the last row is filled with the background colour.
  if (Top < InnerBottom) FillRect(P, WinRect(Rows.x(), Px(Top), WinRight(Rows), InnerBottom), FColor);
  P.restore();
}

void TCustomTabLB::DrawRow(QPainter& P, std::int32_t, const QRect& Rect, const QString& Text, bool UseColours, bool,
                           bool IsSelected, int ScrollBarOffset, int BottomLimit) {
  // Selected rows use the down bevel width, others the up width; a width of 0 draws a flat row.
  const int Bevel = IsSelected ? FBevelWidthDown : FBevelWidthUp;
  QRect Cell = Rect;
  if (Bevel >= 1) {
    CanvasBrush = clBtnFace;
    QRect Face = Rect;
    // In Hebrew mode the face starts right of the scroll bar.
    if (FHebrew && FScrollBarShown)
      Face = WinRect(ScrollBarOffset, Face.y(), std::max(WinRight(Face), ScrollBarOffset), WinBottom(Face));
    // A white line at the right edge, the face left of it, then a dark line
    // over the face's right edge (in the face's last pen colour when pressed).
    const int Rt = WinRight(Face);
    DrawLine(P, Rt - 1, Face.y(), Rt - 1, WinBottom(Face), clWhite);
    SetWinRight(Face, std::max(Rt - 1, Face.x()));
    TColor PenLeft = clBlack;
    Cell = DrawButtonFace(P, Face, Bevel, IsSelected, &PenLeft);
    DrawLine(P, Rt - 2, Face.y(), Rt - 2, WinBottom(Face), IsSelected ? PenLeft : clBlack);
  }
  // Centres the text in the row. Example: row 16 high, text 13 high gives an offset of 1.
  const int TextTop = (Rect.height() - std::abs(TextHeight(P, CanvasFont.Font))) / 2;
  // The cell never reaches past the frame's inner bottom.
  if (WinBottom(Cell) > BottomLimit) SetWinBottom(Cell, std::max(BottomLimit, Cell.y()));
  LastCell = Cell;

  // The column count follows the header's sections (1 without a header), limited to the table size
  // minus one because columns are indexed from 1.
  const int N = std::clamp(FHeader != nullptr ? FHeader->Sections().Count() : 1, 1, ColourTableSize - 1);
  // Column k is the text between the (k-1)-th and the k-th tab.
  std::array<QStringView, ColourTableSize> Cols{};
  {
    const QStringView S(Text);
    qsizetype From = 0;
    // Text after the N-th tab is not shown. Example: "a\tb\tc" with N=2 gives "a" and "b". Missing
    // columns stay empty.
    for (int K = 1; K <= N && From <= S.size(); ++K) {
      const qsizetype Tab = S.indexOf(QLatin1Char('\t'), From);
      if (Tab < 0) {
        Cols[static_cast<std::size_t>(K)] = S.mid(From);
        break;
      }
      Cols[static_cast<std::size_t>(K)] = S.mid(From, Tab - From);
      From = Tab + 1;
    }
  }

  std::int64_t Left = Cell.x();
  const int Right = WinRight(Cell);
  const int Top = Cell.y(), Bottom = WinBottom(Cell);
  // The margin is filled on the left in left-to-right mode, and only then does text start after
  // it. In Hebrew mode it is filled at the right edge.
  if (FTextMargin > 0) {
    if (!FHebrew) {
      FillRect(P, WinRect(Px(Left), Top, Px(std::min<std::int64_t>(Left + FTextMargin, Right)), Bottom), CanvasBrush);
      Left += FTextMargin;
    } else {
      FillRect(P, WinRect(Px(std::max<std::int64_t>(std::int64_t{Right} - FTextMargin, Left)), Top, Right, Bottom),
               CanvasBrush);
    }
  }
  for (int K = 1; K <= N; ++K) {
    // HebrewFlip reverses which text goes into which column.
    const QString Shown = Cols[static_cast<std::size_t>(FHebrewFlip ? N - K + 1 : K)].toString();
    const std::uint8_t Dir = FColumnDirection[static_cast<std::size_t>(K)];
    // If either low bit of the direction is set, bit 1 chooses right-to-left; otherwise FHebrew
    // decides. Example: 1 is left-to-right, 2 is right-to-left, 0 follows FHebrew.
    const bool Rtl = (Dir & 3) != 0 ? (Dir & 2) != 0 : FHebrew;
    std::int64_t ColRight;
    // A column other than the last is its header section width minus a 4-pixel gap (and the margin
    // in Hebrew mode), never left of its start. Only N > 1 reaches here, and that needs a header.
    if (K < N) {
      ColRight = Left + FHeader->SectionWidth(K - 1) - 4 - (FHebrew ? FTextMargin : 0);
      ColRight = std::max(ColRight, Left);
      if (!FHebrew) ColRight = std::min<std::int64_t>(ColRight, Right);
    } else {
      ColRight = FHebrew ? std::int64_t{Right} - 4 - FTextMargin : Right;
    }
    std::int64_t ColLeft = Left;
    // In Hebrew mode, columns are pushed right of the scroll bar.
    if (FHebrew && FScrollBarShown) {
      ColLeft = std::max<std::int64_t>(ColLeft, ScrollBarOffset);
      ColRight = std::max<std::int64_t>(ColRight, ScrollBarOffset);
    }
    ColRight = std::max(ColRight, ColLeft);
    if (UseColours && FColumnColors[static_cast<std::size_t>(K)] != clNoColor)
      CanvasFont.Color = FColumnColors[static_cast<std::size_t>(K)];
    DrawCellText(P, WinRect(Px(ColLeft), Top, Px(ColRight), Bottom), FColumnIndent[static_cast<std::size_t>(K)], Rtl,
                 FAlignment, UseColours ? &FColumnColors : nullptr, CanvasBrush, CanvasFont, Shown, TextTop);
    // The loop stops once a column reaches the right edge. Otherwise the 4-pixel gap is filled and
    // the next column starts after it. Example: Left 2, section 80 gives 2..78, a gap up to 82,
    // and the next column at 82.
    if (ColRight >= Right) break;
    FillRect(P, WinRect(Px(ColRight), Top, Px(std::min<std::int64_t>(ColRight + 4, Right)), Bottom), CanvasBrush);
    Left = ColRight + 4;
    if (Left >= Right) break;
  }
}

void TCustomTabLB::paintEvent(QPaintEvent*) {
  QPainter P(this);
  Paint(P);
  // On screen the list shows that it has the keyboard focus, also when it
  // has no rows: a line in the highlight colour inside its frame, as a
  // focused edit box shows one.
  if (hasFocus()) {
    // The line is drawn inside the frame and beside the scroll bar, on whichever side the bar
    // sits.
    QRect Inner = rect().adjusted(FFrameWidth, FFrameWidth, -FFrameWidth, -FFrameWidth);
    if (FScrollBarShown) {
      if (FHebrew)
        Inner.setLeft(Inner.left() + ScrollBarWidth());
      else
        Inner.setRight(Inner.right() - ScrollBarWidth());
    }
    if (Inner.width() > 1 && Inner.height() > 1) {
      P.setPen(QPen(palette().color(QPalette::Highlight), 1));
      P.setBrush(Qt::NoBrush);
      // The one-pixel pen draws one pixel past the right and bottom edges, so the rectangle is
      // shrunk by one to stay inside.
      P.drawRect(Inner.adjusted(0, 0, -1, -1));
    }
  }
}

// ---- Base versions of the virtual operations.

void TCustomTabLB::GetRowItem(std::int32_t Row, QString& Text, bool& IsCurrent, bool& IsSelected) {
  // The base row is placeholder text with row 0 both current and selected.
  Text = (QStringLiteral("Line ") + QString::number(Row)).left(25);
  IsCurrent = Row == 0;
  IsSelected = Row == 0;
}

void TCustomTabLB::ClickRow(std::int32_t, TShiftState) {}
void TCustomTabLB::MoveSelection(std::int32_t, TShiftState) {}
void TCustomTabLB::ScrollBy(std::int32_t) {}
// The absolute position is turned into a relative move from the top index.
void TCustomTabLB::ScrollTo(std::int32_t Position) { ScrollBy(Position - FTopIndex); }
void TCustomTabLB::TrackTo(std::int32_t Position) { ScrollBy(Position - FTopIndex); }
void TCustomTabLB::UpdateScrollBar() {}
void TCustomTabLB::KeySearch(QString&) {}
void TCustomTabLB::HeaderSectionDblClick(TMouseButton, TShiftState, std::int32_t) {}

// ---- Scroll bar.

void TCustomTabLB::ScrollBarScroll(int Code, std::int32_t& ScrollPos) {
  switch (Code) {
    case scLineUp:
      ScrollBy(-1);
      break;
    case scLineDown:
      ScrollBy(1);
      break;
    case scPageUp:
      ScrollBy(DeltaPageUp);
      break;
    case scPageDown:
      ScrollBy(DeltaPageDown);
      break;
    case scPosition:
      // Position 0 goes to the start, and positions at or past the highest position (Max -
      // PageSize + 1) go to the end. Example: Max 999, PageSize 10: 989 scrolls to 989, 990 goes
      // to the end. The 64-bit sum cannot overflow.
      if (ScrollPos == 0)
        ScrollBy(DeltaHome);
      else if (std::int64_t{ScrollPos} < std::int64_t{FScrollBar->Max()} - FScrollBar->PageSize() + 1)
        ScrollTo(ScrollPos);
      else
        ScrollBy(DeltaEnd);
      break;
    case scTrack:
      TrackTo(ScrollPos);
      break;
    case scTop:
      ScrollBy(DeltaHome);
      break;
    case scBottom:
      ScrollBy(DeltaEnd);
      break;
    default:
      break;
  }
  // The bar's own position replaces the requested one, so the bar ends up showing where the list
  // actually scrolled.
  ScrollPos = FScrollBar->Position();
  // The bar never takes focus, so using it moves the focus to the list.
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

// ---- Keyboard.

void TCustomTabLB::KeyDown(int& Key, TShiftState Shift) {
  const bool Modified = (Shift & (ssShift | ssCtrl | ssAlt)) != 0;
  switch (Key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
      // Page, Home and End move the selection only without Shift, Ctrl or Alt; with them, the key
      // is left to OnKeyDown.
      if (!Modified) {
        FSearchKeys.clear();
        MoveSelection(Key == Qt::Key_PageUp     ? DeltaPageUp
                      : Key == Qt::Key_PageDown ? DeltaPageDown
                      : Key == Qt::Key_End      ? DeltaEnd
                                                : DeltaHome,
                      0);
        // Key 0 marks the key as handled; keyPressEvent then keeps it from the dialog.
        Key = 0;
      }
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
      FSearchKeys.clear();
      // Up and Down keep Shift and Alt but drop Ctrl, and they are always consumed.
      MoveSelection(Key == Qt::Key_Up ? -1 : 1, Shift & ~ssCtrl);
      Key = 0;
      break;
    default:
      break;
  }
  // The handler sees 0 for keys the list took and may set Key to 0 itself to keep a special key.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TCustomTabLB::KeyPress(QChar& Key) {
  // The handler runs first and may change or null the character.
  if (OnKeyPress) OnKeyPress(this, Key);
  const int Code = AnsiCode(Key);
  // Only codes 33 to 155 extend the search. Example: 'A' (65) is added, while a space (32) or an
  // unmappable character (0) ends here.
  if (Key.isNull() || Code < 33 || Code > 155) return;
  // The search string grows to at most 80 characters. The search hook gets it by reference, so it
  // is cut back to 80 afterwards.
  if (FSearchKeys.size() < 80) {
    FSearchKeys += Key;
    if (OnKeySearch)
      OnKeySearch(this, FSearchKeys);
    else
      KeySearch(FSearchKeys);
    FSearchKeys = FSearchKeys.left(80);
  }
  // An accepted character is consumed even when the buffer is full.
  Key = QChar();
}

void TCustomTabLB::keyPressEvent(QKeyEvent* Event) {
  int Key = Event->key();
  KeyDown(Key, TabLBInput::ShiftOf(Event));
  const QString Text = Event->text();
  bool CharConsumed = false;
  // Alt+character is a dialog accelerator, never a typed character.
  if (Text.size() == 1 && !(Event->modifiers() & Qt::AltModifier)) {
    QChar C = Text[0];
    KeyPress(C);
    // A character counts as consumed when KeyPress nulled it.
    CharConsumed = C.isNull();
  }
  // Tab, Escape and Enter go on to the dialog unless a handler took them.
  if (Key != 0 && !CharConsumed && IsSpecialKey(Key))
    Event->ignore();
  else
    Event->accept();
}

void TCustomTabLB::keyReleaseEvent(QKeyEvent* Event) {
  int Key = Event->key();
  if (OnKeyUp) OnKeyUp(this, Key, TabLBInput::ShiftOf(Event));
  if (Key != 0 && IsSpecialKey(Key))
    Event->ignore();
  else
    Event->accept();
}

// ---- Mouse.

void TCustomTabLB::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only a single left press selects. Presses marked ssDouble skip ClickRow, and Row may be -1
  // (scroll bar or no painted rows).
  if (Button == mbLeft && (Shift & ssDouble) == 0) {
    const std::int32_t Row = RowAt(X, Y);
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    FSearchKeys.clear();
    ClickRow(Row, Shift);
  }
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomTabLB::MouseMove(TShiftState Shift, int X, int Y) {
  if (FScrollBarShown && X >= width() - ScrollBarWidth()) return;
  // While the left button is held, a drag above the rows moves the selection up one and a drag
  // below them moves it down one. A point in between selects row (Y - frame) / item height.
  // Example: frame 2, height 16, Y=40 gives row 2.
  if (FCaptured) {
    if (Y < FFrameWidth)
      MoveSelection(-1, Shift);
    else if (std::int64_t{Y} > std::int64_t{FFrameWidth} + std::int64_t{FItemHeight} * FVisibleRows)
      MoveSelection(1, Shift);
    else if (FItemHeight > 0)
      ClickRow((Y - FFrameWidth) / FItemHeight, Shift);
    FSearchKeys.clear();
  }
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TCustomTabLB::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomTabLB::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TCustomTabLB::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  // A second press is dropped here because Qt follows it with mouseDoubleClickEvent, which handles
  // it with ssDouble.
  if (TabLBInput::IsSecondPress(FLastPress, Event)) return;  // the double click follows
  if (Event->button() == Qt::LeftButton) FCaptured = true;
  const QPoint Pos = Event->position().toPoint();
  MouseDown(TabLBInput::ButtonOf(Event->button()), TabLBInput::ShiftOf(Event), Pos.x(), Pos.y());
}

void TCustomTabLB::mouseDoubleClickEvent(QMouseEvent* Event) {
  Event->accept();
  // Clearing the stored press makes the next press start a new pair.
  FLastPress.Valid = false;
  if (Event->button() == Qt::LeftButton) FCaptured = true;
  const QPoint Pos = Event->position().toPoint();
  // DblClick runs before the ssDouble MouseDown, which skips ClickRow.
  DblClick();
  MouseDown(TabLBInput::ButtonOf(Event->button()), TabLBInput::ShiftOf(Event) | ssDouble, Pos.x(), Pos.y());
}

void TCustomTabLB::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  // Capture ends as soon as a move shows the left button is up, even if the release went
  // elsewhere.
  if (!(Event->buttons() & Qt::LeftButton)) FCaptured = false;
  const QPoint Pos = Event->position().toPoint();
  MouseMove(TabLBInput::ShiftOf(Event), Pos.x(), Pos.y());
}

void TCustomTabLB::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  if (Event->button() == Qt::LeftButton) FCaptured = false;
  const QPoint Pos = Event->position().toPoint();
  MouseUp(TabLBInput::ButtonOf(Event->button()), TabLBInput::ShiftOf(Event), Pos.x(), Pos.y());
  // OnClick fires only for a left release inside the control.
  if (Event->button() == Qt::LeftButton && rect().contains(Pos) && OnClick) OnClick(this);
}

// ---- Focus.

void TCustomTabLB::focusInEvent(QFocusEvent* Event) {
  // FHasFocus picks the selected row height, font and colour in Paint, hence the repaint.
  FHasFocus = true;
  if (OnEnter) OnEnter(this);
  update();
  QWidget::focusInEvent(Event);
}

void TCustomTabLB::focusOutEvent(QFocusEvent* Event) {
  // Losing focus switches rows to the no-focus selection height, font and colour on the next
  // paint.
  FHasFocus = false;
  if (OnExit) OnExit(this);
  update();
  QWidget::focusOutEvent(Event);
}
