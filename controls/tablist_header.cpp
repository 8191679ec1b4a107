// List header: sections with widths, painting, edge dragging, clicks and the
// "Sections" streaming form.
#include "controls/tablist.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Every stored caption is cut to this many characters, whether it comes through Put, InsertObject,
// AddSection or AssignFrom.
constexpr int kCaptionCap = 255;

// Pixel position of a 64-bit sum, held where rectangles stay valid.
int Px(std::int64_t V) { return static_cast<int>(std::clamp<std::int64_t>(V, -(1 << 30), 1 << 30)); }
// Stored width of a new section when there is no header to measure the caption, and of a streamed
// section whose width is missing or unreadable.
constexpr std::int32_t kDefaultWidth = 75;

[[noreturn]] void IndexError(int Index) {
  throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Decimal (or "$" hexadecimal) 32-bit number, leading blanks allowed; false
// when the text is no such number.
bool ParseWidth(const QString& S, std::int32_t& Value) {
  // The result is written only on success. A sign may come before the "$". Text with no digits
  // after the prefixes, such as "", "-" or "$", is rejected. Example: " -$1F" skips the blank,
  // takes the minus, switches to base 16, sums 1*16+15 = 31 and returns -31.
  qsizetype I = 0;
  while (I < S.size() && S[I] == QLatin1Char(' ')) ++I;
  bool Neg = false;
  if (I < S.size() && (S[I] == QLatin1Char('+') || S[I] == QLatin1Char('-'))) Neg = S[I++] == QLatin1Char('-');
  int Base = 10;
  if (I < S.size() && S[I] == QLatin1Char('$')) {
    Base = 16;
    ++I;
  }
  if (I >= S.size()) return false;
  std::int64_t V = 0;
  for (; I < S.size(); ++I) {
    // Only ASCII 0..9 count as digits, so other Unicode digits end the parse with false.
    const int D = S[I].isDigit() && S[I].unicode() < 128                         ? S[I].unicode() - '0'
                  : Base == 16 && S[I].unicode() >= 'a' && S[I].unicode() <= 'f' ? S[I].unicode() - 'a' + 10
                  : Base == 16 && S[I].unicode() >= 'A' && S[I].unicode() <= 'F' ? S[I].unicode() - 'A' + 10
                                                                                 : -1;
    if (D < 0) return false;
    V = V * Base + D;
    // The running value may reach 2147483648 so that "-2147483648" still parses. The check after
    // the sign rejects the same magnitude when it is positive.
    if (V > std::int64_t{2147483648}) return false;
  }
  if (Neg) V = -V;
  if (V > 2147483647 || V < -2147483648LL) return false;
  Value = static_cast<std::int32_t>(V);
  return true;
}

}  // namespace

// ====================================================================
// THeaderStrings

THeaderStrings::THeaderStrings(TTabLBHeader* Header) : FHeader(Header) {}

THeaderStrings::~THeaderStrings() = default;

void THeaderStrings::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

// The width is the caption's pixel width in the header font plus 8. Example: a caption 40 pixels
// wide gets 48.
std::int32_t THeaderStrings::NewWidth(const QString& Caption) const {
  if (FHeader == nullptr) return kDefaultWidth;
  return TextWidth(FHeader->Font().Font, Caption) + 8;
}

// Only schedules a repaint of the header. No section event is raised.
void THeaderStrings::Changed() {
  if (FHeader != nullptr) FHeader->update();
}

QString THeaderStrings::Strings(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Caption;
}

// The width is recomputed from the new caption, so a width that was set or dragged earlier is
// lost.
void THeaderStrings::Put(int Index, const QString& S) {
  CheckIndex(Index);
  auto& Sec = FItems[static_cast<std::size_t>(Index)];
  Sec.Caption = S.left(kCaptionCap);
  Sec.Width = NewWidth(Sec.Caption);
  Changed();
}

void* THeaderStrings::Objects(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Object;
}

void THeaderStrings::PutObject(int Index, void* Object) {
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)].Object = Object;
  Changed();
}

std::int32_t THeaderStrings::Width(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Width;
}

void THeaderStrings::SetWidth(int Index, std::int32_t W) {
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)].Width = W;
  Changed();
}

int THeaderStrings::AddObject(const QString& S, void* Object) {
  InsertObject(Count(), S, Object);
  return Count() - 1;
}

// Index may equal Count, which appends. Anything beyond Count throws EStringListError.
void THeaderStrings::InsertObject(int Index, const QString& S, void* Object) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  const QString C = S.left(kCaptionCap);
  FItems.insert(FItems.begin() + Index, THeaderSection{Object, NewWidth(C), C});
  Changed();
}

// W is stored as given, with no check against the caption width, and the section always goes at
// the end.
int THeaderStrings::AddSection(const QString& S, std::int32_t W, void* Object) {
  FItems.push_back(THeaderSection{Object, W, S.left(kCaptionCap)});
  Changed();
  return Count() - 1;
}

void THeaderStrings::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

// Does not call Changed. ReadSections and ReadStrings get their repaint from the EndUpdate that
// follows.
void THeaderStrings::Clear() { FItems.clear(); }

// Calls nest. Only the outermost call turns the header's updates off.
void THeaderStrings::BeginUpdate() {
  if (FUpdateCount++ == 0 && FHeader != nullptr) FHeader->setUpdatesEnabled(false);
}

// Unmatched calls are ignored. The outermost one turns updates back on and repaints once.
void THeaderStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FHeader != nullptr) {
    FHeader->setUpdatesEnabled(true);
    FHeader->update();
  }
}

QStringList THeaderStrings::Captions() const {
  QStringList R;
  for (const auto& S : FItems) R.push_back(S.Caption);
  return R;
}

// First drops every section whose caption is not wanted. It then walks Wanted in order and reuses
// the next kept section only when its caption matches; anything else becomes a new section with
// its caption width and Objects[J]. Example: A(50) B(60) C(70) with Wanted C, A leaves A, C after
// the drop. C does not match A and is made new, then A matches and keeps 50. So C loses 70.
void THeaderStrings::AssignFrom(const QStringList& Source, const std::vector<void*>& Objects) {
  BeginUpdate();
  try {
    QStringList Wanted;
    for (const QString& S : Source) Wanted.push_back(S.left(kCaptionCap));
    for (int I = Count() - 1; I >= 0; --I)
      if (!Wanted.contains(FItems[static_cast<std::size_t>(I)].Caption, Qt::CaseSensitive))
        FItems.erase(FItems.begin() + I);
    std::vector<THeaderSection> New;
    New.reserve(static_cast<std::size_t>(Wanted.size()));
    std::size_t K = 0;
    for (qsizetype J = 0; J < Wanted.size(); ++J) {
      if (K < FItems.size() && FItems[K].Caption == Wanted[J])
        New.push_back(FItems[K++]);
      else
        New.push_back(THeaderSection{Objects[static_cast<std::size_t>(J)], NewWidth(Wanted[J]), Wanted[J]});
    }
    FItems = std::move(New);
    Changed();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Only the captions and objects of Source are used. Source's widths are not copied, so new
// sections are sized by their captions.
void THeaderStrings::Assign(const THeaderStrings& Source) {
  if (&Source == this) return;
  std::vector<void*> Objects;
  for (const auto& S : Source.FItems) Objects.push_back(S.Object);
  AssignFrom(Source.Captions(), Objects);
}

void THeaderStrings::Assign(const QStringList& Source) {
  // Sections made from a plain string list carry no object.
  AssignFrom(Source, std::vector<void*>(static_cast<std::size_t>(Source.size()), nullptr));
}

// Example: width 120 and caption "Name" give character 0, "120", character 0, "Name".
QStringList THeaderStrings::WriteSections() const {
  QStringList R;
  for (const auto& S : FItems) R.push_back(QChar(0) + QString::number(S.Width) + QChar(0) + S.Caption);
  return R;
}

// A line that does not start with character 0 becomes a caption of width 75. If the second
// separator is missing, the caption is empty. A width ParseWidth rejects falls back to 75.
void THeaderStrings::ReadSections(const QStringList& Lines) {
  BeginUpdate();
  Clear();
  for (const QString& L : Lines) {
    if (!L.isEmpty() && L[0] == QChar(0)) {
      const qsizetype End = L.indexOf(QChar(0), 1);
      const QString Digits = End < 0 ? L.mid(1) : L.mid(1, End - 1);
      std::int32_t W = kDefaultWidth;
      if (!ParseWidth(Digits, W)) W = kDefaultWidth;
      AddSection(End < 0 ? QString() : L.mid(End + 1), W);
    } else {
      AddSection(L, kDefaultWidth);
    }
  }
  EndUpdate();
}

// Each caption goes through Add, so widths follow the caption rule, not any stored value.
void THeaderStrings::ReadStrings(const QStringList& Lines) {
  BeginUpdate();
  Clear();
  for (const QString& L : Lines) Add(L);
  EndUpdate();
}

// ====================================================================
// TTabLBHeader

TTabLBHeader::TTabLBHeader(QWidget* Parent)
    : QWidget(Parent), FSections(std::make_unique<THeaderStrings>(this)), FFont(DefaultTFont(8)) {
  // The widget font is kept equal to FFont, so Qt's font and the painted captions agree.
  QWidget::setFont(FFont.Font);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);  // TabStop false
  // Height starts at 25 pixels while the width is kept.
  resize(width(), 25);
}

TTabLBHeader::~TTabLBHeader() {
  // Unlinks only when that list box still points here, so a header that another list box took over
  // does not clear the other's link.
  if (FListBox != nullptr && FListBox->FHeader == this) FListBox->FHeader = nullptr;
  FSections->Clear();
}

void TTabLBHeader::SetHebrew(bool Value) {
  FHebrew = Value;
  update();
}

void TTabLBHeader::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  update();
}

void TTabLBHeader::SetFont(const TFont& Value) {
  FFont = Value;
  QWidget::setFont(Value.Font);
  update();
}

void TTabLBHeader::SetSelectedSection(std::int32_t Section, TColor Colour) {
  FSelectedSection = Section;
  FSelSectionCol = Colour;
  update();
}

TCustomTabLB* TTabLBHeader::ListBox() const { return FListBox; }

void TTabLBHeader::SetListBox(TCustomTabLB* Value) { FListBox = Value; }

QRect TTabLBHeader::ClientRect() const {
  // With bsSingle the client area is inset by one pixel on each side. The max calls keep the far
  // edge at or past the near edge on a widget narrower than two pixels.
  const int B = FBorderStyle == bsSingle ? 1 : 0;
  return WinRect(B, B, std::max(width() - B, B), std::max(height() - B, B));
}

int TTabLBHeader::Margin() const {
  return FListBox != nullptr && FListBox->TextMargin() > 0 ? FListBox->TextMargin() : 0;
}

// Left to right, every section but the last uses its stored width. The last gets the client width
// minus the others, which can be negative. Example: client 300, widths 100, 80, 50 gives the last
// 120. Right to left, a section gets the client width minus the stored widths to its right,
// floored at 0, whenever that is smaller or it is section 0. Example: 100, 80, 150 give 150, 80,
// 70.
std::int32_t TTabLBHeader::SectionWidth(std::int32_t I) const {
  const int N = FSections->Count();
  if (I < 0 || I >= N) return 0;
  const std::int64_t Cw = ClientWidth();
  if (!FHebrew) {
    if (I < N - 1) return FSections->Width(I);
    std::int64_t W = Cw;
    for (int J = 0; J < I; ++J) W -= FSections->Width(J);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(W, INT32_MIN, INT32_MAX));
  }
  std::int64_t W = Cw;
  for (int J = I + 1; J < N; ++J) W = std::max<std::int64_t>(W - FSections->Width(J), 0);
  if (W < FSections->Width(I) || I == 0) return static_cast<std::int32_t>(std::min<std::int64_t>(W, INT32_MAX));
  return FSections->Width(I);
}

void TTabLBHeader::SetSectionWidth(std::int32_t I, std::int32_t W) {
  // A negative index is ignored. An index past the end still throws from SetWidth.
  if (I < 0) return;
  FSections->SetWidth(I, W);
  update();
}

// Any X at or left of the list box's TextMargin reports no section. After that, each section's
// right edge is summed from the margin, and the first edge at or past X wins. Example: margin 20,
// widths 100, 80, X=150 gives 1. X beyond the client width gives -1.
std::int32_t TTabLBHeader::SectionAt(int X) const {
  if (FListBox != nullptr && X <= FListBox->TextMargin()) return -1;
  std::int64_t Right = Margin();
  for (int I = 0; I < FSections->Count(); ++I) {
    Right += SectionWidth(I);
    if (Right >= X) return I;
  }
  return -1;
}

void TTabLBHeader::ChangeScale(int M, int D) {
  if (D == 0) return;
  // All effective widths first: the last one depends on the others.
  std::vector<std::int32_t> W;
  for (int I = 0; I < FSections->Count(); ++I) W.push_back(SectionWidth(I));
  for (int I = 0; I < FSections->Count(); ++I)
    FSections->SetWidth(I, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                               std::int64_t{W[static_cast<std::size_t>(I)]} * M / D, INT32_MIN, INT32_MAX)));
  setGeometry(x() * M / D, y() * M / D, width() * M / D, height() * M / D);
}

// Left to right, sections run from the margin. A section is stretched to the client's right edge
// when less than 2 pixels would remain or it is the last one, and drawing stops there. Example:
// client 300, widths 100, 199, 50 stretch the second section to 300 and leave the third undrawn.
// Right to left, sections run leftward from client width minus margin. The left edge snaps to 0
// below 3 pixels or for section 0, and captions are right-aligned.
void TTabLBHeader::Paint(QPainter& P) {
  P.save();
  P.setRenderHint(QPainter::Antialiasing, false);
  if (FBorderStyle == bsSingle) FrameRect(P, rect(), MakeBrush(clWindowFrame));
  const QRect Client = ClientRect();
  P.translate(Client.topLeft());
  P.setClipRect(QRect(0, 0, Client.width(), Client.height()), Qt::IntersectClip);
  const int Cw = Client.width(), Ch = Client.height();
  const int M = Margin();
  // Centres the caption text vertically in the client height.
  const int TextTop = (Ch - TextHeight(P, FFont.Font)) / 2;
  const int N = FSections->Count();

  auto Cell = [&](const QRect& R) { FillRect(P, R, clBtnFace); };
  auto Edge = [&](QRect R) { Frame3D(P, R, clBtnHighlight, clBtnShadow, 1); };
  // The selected section's colour is used only when one was set, that is, when it is not -1.
  auto CaptionColour = [&](int I) {
    return I == FSelectedSection && FSelSectionCol != -1 ? FSelSectionCol : FFont.Color;
  };

  if (M > 0) {
    const QRect R = FHebrew ? WinRect(Cw - M, 0, Cw, Ch) : WinRect(0, 0, M, Ch);
    Cell(R);
    Edge(R);
  }
  if (!FHebrew) {
    std::int64_t X = M;
    // With no sections, a single blank cell fills the space after the margin.
    if (N == 0) {
      const QRect R = WinRect(Px(X), 0, Px(std::max<std::int64_t>(Cw, X)), Ch);
      Cell(R);
      Edge(R);
    }
    for (int I = 0; I < N; ++I) {
      std::int64_t Right = X + FSections->Width(I);
      if (Cw - Right < 2 || I == N - 1) Right = Cw;
      const QRect R = WinRect(Px(X), 0, Px(std::max(Right, X)), Ch);
      Cell(R);
      TextOutClipped(P, R, Px(X + HeaderCaptionIndent), TextTop, FSections->Strings(I), FFont.Font, CaptionColour(I));
      Edge(R);
      if (Right >= Cw) break;
      X = Right;
    }
  } else {
    std::int64_t Right = std::int64_t{Cw} - M;
    if (N == 0) {
      const QRect R = WinRect(0, 0, Px(std::max<std::int64_t>(Right, 0)), Ch);
      Cell(R);
      Edge(R);
    }
    for (int I = N - 1; I >= 0; --I) {
      std::int64_t Left = Right - FSections->Width(I);
      if (Left < 3 || I == 0) Left = 0;
      const QRect R = WinRect(Px(Left), 0, Px(std::max(Right, Left)), Ch);
      Cell(R);
      QRect Inner = R;
      ShrinkRect(Inner, 1);
      TFont F = FFont;
      F.Color = CaptionColour(I);
      DrawCellText(P, Inner, 0, true, taRightJustify, nullptr, clBtnFace, F, FSections->Strings(I), 0);
      Edge(R);
      if (Left <= 0) break;
      Right = Left;
    }
  }
  P.restore();
}

void TTabLBHeader::paintEvent(QPaintEvent*) {
  QPainter P(this);
  Paint(P);
}

bool TTabLBHeader::CursorQuery(QPoint Pos) {
  FMousePos = Pos;
  const int Mx = Pos.x();
  const int N = FSections->Count();
  const int M = Margin();
  bool Found = false;
  std::int32_t Index = -1;
  int Grab = 0;
  if (FListBox != nullptr && FListBox->TextMargin() > 0) {
    const std::int64_t Edge =
        FHebrew ? std::int64_t{ClientWidth()} - FListBox->TextMargin() : std::int64_t{FListBox->TextMargin()} + 2;
    if (std::abs(Mx - Edge) < 4) {
      Found = true;
      Index = -1;
    }
  }
  if (!Found && !FHebrew) {
    std::int64_t X = 2 + M;
    for (int I = 0; I <= N - 2; ++I) {
      X += FSections->Width(I);
      if (std::abs(X - Mx) < 4) {
        Found = true;
        Index = I;
        Grab = static_cast<int>(X - Mx - 2);
        break;
      }
    }
  } else if (!Found) {
    // Right to left, an edge found while walking leftward belongs to index I-1, the section on its
    // left.
    std::int64_t X = FListBox != nullptr ? ClientWidth() - M : ClientWidth();
    for (int I = N - 1; I >= 1; --I) {
      X -= FSections->Width(I);
      if (std::abs(X - Mx) < 4) {
        Found = true;
        Index = I - 1;
        Grab = static_cast<int>(X - Mx);
        break;
      }
    }
  }
  if (Found && FAllowResize) {
    FResizeMode = true;
    FResizeIndex = Index;
    FGrabOffset = Grab;
    setCursor(Qt::SizeHorCursor);
  } else {
    FResizeMode = false;
    unsetCursor();
  }
  return FResizeMode;
}

// OnMouseDown fires for every press. Only a left press in resize mode starts capture. A press on a
// grabbed edge still falls inside a section, so it also reports that section. Double clicks count
// only with the left button, and the list box hears of them before OnSectionDblClick.
void TTabLBHeader::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (FResizeMode && Button == mbLeft) FCaptured = true;
  const std::int32_t Section = SectionAt(X);
  if (Section == -1) return;
  if ((Shift & ssDouble) != 0) {
    if (Button != mbLeft) return;
    if (FListBox != nullptr) FListBox->HeaderSectionDblClick(Button, Shift, Section);
    if (OnSectionDblClick) OnSectionDblClick(this, Section);
  } else if (OnSectionDown) {
    OnSectionDown(this, Button, Shift, Section);
  }
}

void TTabLBHeader::DragTo(int X) {
  const int N = FSections->Count();
  const std::int32_t I = FResizeIndex;
  const int Cw = ClientWidth();
  const int M = Margin();
  std::int64_t Edge = std::int64_t{X} + FGrabOffset;
  if (!FHebrew) {
    if (I < 0 || I >= N) return;
    std::int64_t Left = M;
    for (int J = 0; J < I; ++J) Left += FSections->Width(J);
    Edge = std::max<std::int64_t>(Edge, I == 0 ? 2 : Left + 4);
    if (FListBox != nullptr) Edge = std::max<std::int64_t>(Edge, FListBox->TextMargin());
    Edge = std::min<std::int64_t>(Edge, Cw - 2);
    FSections->SetWidth(I, static_cast<std::int32_t>(Edge - Left));
  } else {
    // The section right of the dragged edge changes width.
    if (I < 0 || I + 1 >= N) return;
    std::int64_t Right = FListBox != nullptr ? Cw - M : Cw;
    for (int J = N - 1; J > I + 1; --J) Right -= FSections->Width(J);
    Edge = std::min<std::int64_t>(Edge, I + 1 == N - 1 ? Cw - 2 : Right - 4);
    if (FListBox != nullptr) Edge = std::min<std::int64_t>(Edge, Cw - FListBox->TextMargin());
    Edge = std::max<std::int64_t>(Edge, 2);
    FSections->SetWidth(I + 1, static_cast<std::int32_t>(Right - Edge));
  }
  Sizing(I, FSections->Width(I));
  repaint();
}

void TTabLBHeader::MouseMove(TShiftState, int X, int) {
  // Moves resize only while a left press that began in resize mode is still held.
  if (FCaptured && FResizeMode) DragTo(X);
}

void TTabLBHeader::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FResizeMode) {
    FCaptured = false;
    // Sized is skipped for the margin edge (index -1) and for an index that is no longer valid.
    if (FResizeIndex >= 0 && FResizeIndex < FSections->Count()) Sized(FResizeIndex, FSections->Width(FResizeIndex));
    FResizeMode = false;
  }
  FCaptured = false;
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TTabLBHeader::Sizing(std::int32_t Section, std::int32_t Width) {
  // Repaints the linked list box so its columns follow the dragged edge.
  if (FListBox != nullptr) FListBox->update();
  if (OnSizing) OnSizing(this, Section, Width);
}

void TTabLBHeader::Sized(std::int32_t Section, std::int32_t Width) {
  if (OnSized) OnSized(this, Section, Width);
}

// ---- Qt events.

void TTabLBHeader::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  if (TabLBInput::IsSecondPress(FLastPress, Event)) return;  // the double click follows
  // Event positions are shifted by the border so every entry point works in client coordinates.
  const QPoint Pos = Event->position().toPoint() - ClientRect().topLeft();
  // While captured, the cursor query is skipped so a drag keeps its section index and grab offset.
  if (!FCaptured) CursorQuery(Pos);
  MouseDown(TabLBInput::ButtonOf(Event->button()), TabLBInput::ShiftOf(Event), Pos.x(), Pos.y());
}

void TTabLBHeader::mouseDoubleClickEvent(QMouseEvent* Event) {
  Event->accept();
  // Clears the recorded press so the next press starts a new click sequence.
  FLastPress.Valid = false;
  const QPoint Pos = Event->position().toPoint() - ClientRect().topLeft();
  if (!FCaptured) CursorQuery(Pos);
  MouseDown(TabLBInput::ButtonOf(Event->button()), TabLBInput::ShiftOf(Event) | ssDouble, Pos.x(), Pos.y());
}

void TTabLBHeader::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  const QPoint Pos = Event->position().toPoint() - ClientRect().topLeft();
  if (!FCaptured) CursorQuery(Pos);
  MouseMove(TabLBInput::ShiftOf(Event), Pos.x(), Pos.y());
}

void TTabLBHeader::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  // A release runs no cursor query. MouseUp ends the drag whatever the position.
  const QPoint Pos = Event->position().toPoint() - ClientRect().topLeft();
  MouseUp(TabLBInput::ButtonOf(Event->button()), TabLBInput::ShiftOf(Event), Pos.x(), Pos.y());
}
