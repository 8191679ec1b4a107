/*
 * Paints a picture control inside a frame: a black border, then an outer and an inner bevel, then
 * a fill. A caption strip is reserved at the bottom and the owned TPicture is fitted by
 * FScaleStyle. Paint finds the picture area in FPicRect, shortens it for the caption, and
 * DrawPicture centres or scales it in place, so PicRect() reports the last paint's area. Mouse
 * events become OnMouseDown/OnMouseUp/OnClick/OnDblClick callbacks. TFrameImage sets its frame
 * from the screen width, maps a side number to a cursor and draws its caption in the first marker
 * colour.
 */
#include "controls/enhimage.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kMaxCaption = 80;

// Any style other than lowered or raised gives both edges the face colour, so the band still takes
// up its width.
void BevelColours(TPanelBevel Bevel, TColor& Top, TColor& Bottom) {
  switch (Bevel) {
    case bvLowered:
      Top = clBtnShadow;
      Bottom = clBtnHighlight;
      break;
    case bvRaised:
      Top = clBtnHighlight;
      Bottom = clBtnShadow;
      break;
    default:
      Top = clBtnFace;
      Bottom = clBtnFace;
      break;  // a space in the face colour
  }
}

}  // namespace

// ---- TScaleImage

TScaleImage::TScaleImage(QWidget* Parent) : QWidget(Parent), FFont(DefaultTFont()) {
  // With this attribute Qt does not erase the background first, so Paint must cover the whole
  // control.
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted
  resize(100, 100);
}

TScaleImage::~TScaleImage() { delete FPicture; }

void TScaleImage::SetPicture(TPicture* Value) {
  // Passing the picture already held must not delete it, or the control would keep a freed
  // pointer. The repaint happens either way.
  if (Value != FPicture) {
    delete FPicture;
    FPicture = Value;
  }
  Invalidate();
}

void TScaleImage::SetBevelInner(TPanelBevel Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  Invalidate();
}

void TScaleImage::SetBevelOuter(TPanelBevel Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  Invalidate();
}

void TScaleImage::SetBevelWidth(int Value) {
  // Clamping comes before the comparison, so SetBevelWidth(0) on a width of 1 does nothing.
  Value = std::max(Value, 1);
  if (Value == FBevelWidth) return;
  FBevelWidth = Value;
  Invalidate();
}

void TScaleImage::SetBorderWidth(int Value) {
  Value = std::max(Value, 0);
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  Invalidate();
}

void TScaleImage::SetScaleStyle(TScaleStyle Value) {
  if (Value == FScaleStyle) return;
  FScaleStyle = Value;
  Invalidate();
}

void TScaleImage::SetCenter(bool Value) {
  if (Value == FCenter) return;
  FCenter = Value;
  Invalidate();
}

void TScaleImage::SetCaption(const QString& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Invalidate();
}

void TScaleImage::SetFont(const TFont& Value) {
  FFont = Value;
  Invalidate();
}

void TScaleImage::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TScaleImage::StoreFrame(TPanelBevel Outer, int BevelWidth, int BorderWidth) {
  FBevelOuter = Outer;
  // These are the same clamps as the setters, but without Invalidate, so a constructor can set the
  // frame before the first paint.
  FBevelWidth = std::max(BevelWidth, 1);
  FBorderWidth = std::max(BorderWidth, 0);
}

void TScaleImage::Loaded() { UpdatePicSize(); }

void TScaleImage::UpdatePicSize() {
  if (FPicture != nullptr) {
    FPicWidth = FPicture->Width();
    FPicHeight = FPicture->Height();
  } else {
    FPicWidth = 0;
    FPicHeight = 0;
  }
}

void TScaleImage::Invalidate() { update(); }

void TScaleImage::DrawFrame(QPainter& P, QRect& R) {
  // The border is always drawn first and in black. With width 0 it adds nothing.
  Frame3D(P, R, clBlack, clBlack, FBorderWidth);
  FLastBevel = FBevelOuter;
  TColor Top, Bottom;
  if (FBevelOuter != bvNone) {
    BevelColours(FBevelOuter, Top, Bottom);
    Frame3D(P, R, Top, Bottom, FBevelWidth);
  }
  if (FBevelInner != bvNone) {
    BevelColours(FBevelInner, Top, Bottom);
    Frame3D(P, R, Top, Bottom, FBevelWidth);
  }
}

void TScaleImage::Paint(QPainter& P) {
  const TColor FontColour = FCanvasFontColor;
  FColor = FBackColor;

  QRect R = rect();
  DrawFrame(P, R);
  // FExtraFrame is used once. When it is 0 the whole inner area is filled. Otherwise a ring of
  // that width is drawn in the fill colour, or nothing at 255. It is then reset, so the next paint
  // fills again.
  if (FExtraFrame == 0) {
    FillRect(P, R, FColor);
  } else {
    if (FExtraFrame < 255) Frame3D(P, R, FColor, FColor, FExtraFrame);
    FExtraFrame = 0;
  }

  // This is a Windows-style rectangle: left, top, right, bottom. It uses fixed insets, not the
  // frame widths; a 100x100 control gives {3, 4, 94, 97}.
  FPicRect = {3, 4, width() - 6, height() - 3};
  UpdatePicSize();

  // Caption at the bottom of the picture area, in up to two lines.
  const QString Cap = FCaption.left(kMaxCaption);
  QRect C;
  QString First, Rest;
  int TH = 0;
  if (!Cap.isEmpty()) {
    TH = TextHeight(P, FFont.Font, QStringLiteral("W"));
    // The strip is one text line plus 2 pixels high at the bottom of the picture area, and is
    // moved by the offsets. The picture's bottom then moves up to just above it.
    C = WinRect(FPicRect[0] + 1 + FOffsetX, FPicRect[3] - TH - 2 + FOffsetY, FPicRect[2] - 2 + FOffsetX,
                FPicRect[3] + FOffsetY);
    FPicRect[3] = C.y() - 1;
    Rest = Cap;
    const int CW = C.width();
    // While the caption is too wide, whole words move from the front of Rest into First, as long
    // as First plus the word stays narrower than the strip. The loop stops at a word that does not
    // fit or when no blank is left. For example, "Old red barn" may become First "Old" and Rest
    // "red barn". Rest is drawn on the bottom line and First one line above.
    while (TextWidth(P, FFont.Font, Rest) > CW) {
      const qsizetype Blank = Rest.indexOf(QLatin1Char(' '));
      if (Blank < 0) break;
      const QString Word = Rest.left(Blank);
      if (TextWidth(P, FFont.Font, First + QLatin1Char(' ') + Word) >= CW) break;
      First = First.isEmpty() ? Word : First + QLatin1Char(' ') + Word;
      Rest = Rest.mid(Blank + 1);
    }
  }

  // The picture is drawn before the caption, so the caption text lies on top of it.
  if (FPicture != nullptr) DrawPicture(P);

  if (!Cap.isEmpty()) {
    DrawTextEllipsis(P, C, Rest, FFont.Font, FontColour);
    if (!First.isEmpty()) DrawTextEllipsis(P, C.translated(0, -TH), First, FFont.Font, FontColour);
  }
}

void TScaleImage::DrawPicture(QPainter& P) {
  const QImage& Bmp = FPicture->Bitmap();
  // These are references, so centring and offsets change FPicRect itself.
  int& L = FPicRect[0];
  int& T = FPicRect[1];
  int& Rt = FPicRect[2];
  int& B = FPicRect[3];
  // Right and bottom are inclusive here, so the width is right - left + 1.
  const int W = Rt - L + 1;
  const int H = B - T + 1;

  switch (FScaleStyle) {
    case ssNormal: {
      if (FCenter) {
        if (FPicWidth < W) {
          // Half the spare space goes on each side. For example, an area 91 wide and a picture 51
          // wide give D = 20.
          const int D = (W - FPicWidth) / 2;
          L += D;
          Rt -= D;
        }
        if (FPicHeight < H) {
          const int D = (H - FPicHeight) / 2;
          T += D;
          B -= D;
        }
      }
      if (!Bmp.isNull()) P.drawImage(QPoint(L + FOffsetX, T + FOffsetY), Bmp);
      break;
    }
    case ssScale: {
      if (Bmp.isNull() || Bmp.width() == 0 || Bmp.height() == 0) return;
      const double SX = static_cast<double>(W) / Bmp.width();
      const double SY = static_cast<double>(H) / Bmp.height();
      const double S = std::min(SX, SY);
      // Drawing is 1:1 when the fit factor lies between 1.0 and 1.2. Scaling is used only to
      // shrink, or to grow by more than 20%. For example, an area of 120x90 and a bitmap of
      // 100x100 give SX 1.2, SY 0.9, S 0.9, so the bitmap is drawn at 90x90.
      const bool Scaling = S < 1.0 || S > 1.2;
      int DW = Bmp.width(), DH = Bmp.height();
      if (Scaling) {
        // The cached picture size is used, capped at the area so rounding never overshoots.
        DW = std::min(static_cast<int>(S * FPicWidth), W);
        DH = std::min(static_cast<int>(S * FPicHeight), H);
      }
      if (FCenter) {
        if (DW < W) {
          const int D = (W - DW) / 2;
          L += D;
          Rt -= D;
        }
        if (DH < H) {
          const int D = (H - DH) / 2;
          T += D;
          B -= D;
        }
      }
      // Offsets are applied after centring, so they move the centred result.
      L += FOffsetX;
      Rt += FOffsetX;
      T += FOffsetY;
      B += FOffsetY;
      const QRect Area = WinRect(L, T, Rt, B);
      if (Scaling)
        StretchCopy(P, Area, Bmp);
      else
        BlockCopy(P, Area, Bmp);
      break;
    }
    case ssStretchXY:
      // The stretch is to the whole control, over the frame and the caption strip.
      StretchCopy(P, rect(), Bmp);
      break;
    case ssStretchX: {
      // The picture's own height is kept. For example, a control 100 high and a picture 40 high
      // give a top of 30.
      const int Top = FCenter ? (height() - FPicHeight) / 2 : 0;
      StretchCopy(P, QRect(0, Top, width(), FPicHeight), Bmp);
      break;
    }
    case ssStretchY: {
      const int Left = FCenter ? (width() - FPicWidth) / 2 : 0;
      StretchCopy(P, QRect(Left, 0, FPicWidth, height()), Bmp);
      break;
    }
  }
}

void TScaleImage::paintEvent(QPaintEvent*) {
  QPainter P(this);
  Paint(P);
}

void TScaleImage::mousePressEvent(QMouseEvent* Event) {
  const QPoint Pt = Event->position().toPoint();
  // Only a left press arms a click.
  if (Event->button() == Qt::LeftButton) FPressed = true;
  if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), Pt.x(), Pt.y());
}

void TScaleImage::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint Pt = Event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, Event->modifiers(), Pt.x(), Pt.y());
}

void TScaleImage::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint Pt = Event->position().toPoint();
  // A click needs a left release inside the control after a left press that armed FPressed.
  const bool Click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Pt);
  if (Event->button() == Qt::LeftButton) FPressed = false;
  if (Click && OnClick) OnClick(this);
  if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), Pt.x(), Pt.y());
}

// The second press of a double click reports a mouse down but arms no click:
// its release gives OnMouseUp only.
void TScaleImage::mouseDoubleClickEvent(QMouseEvent* Event) {
  // OnDblClick comes before the OnMouseDown for the same press.
  if (Event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
  const QPoint Pt = Event->position().toPoint();
  if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), Pt.x(), Pt.y());
}

// ---- TFrameImage

int TFrameImage::BevelWidthForScreen(int ScreenWidth) { return ScreenWidth <= 640 ? 1 : 2; }

TFrameImage::TFrameImage(QWidget* Parent) : TScaleImage(Parent) {
  // 1024 is used when there is no primary screen.
  int ScreenWidth = 1024;
  if (const QScreen* S = QGuiApplication::primaryScreen()) ScreenWidth = S->geometry().width();
  // For example, a screen 640 wide gives bevel width 1 and one 800 wide gives 2. There is no outer
  // bevel and the border is 1.
  StoreFrame(bvNone, BevelWidthForScreen(ScreenWidth), 1);
  // SetWin95Style(true) would also reset the frame, so only the field is set.
  FWin95Style = true;  // without the setter's frame changes
  StoreFont(DefaultTFont(8, true));
}

TFrameImage::~TFrameImage() = default;

void TFrameImage::SetSide(std::uint8_t Value) {
  // A nonzero lock overrides every requested side.
  if (FSideLock != 0) Value = FSideLock;
  if (Value == FSide) return;
  FSide = Value;
  // Side 1 gives cursor 5, side 2 gives 6, and anything else gives 0.
  FCursorNumber = Value == 1 ? 5 : Value == 2 ? 6 : 0;
  // The program's own side cursors: a hand marks a side that can be picked.
  if (FCursorNumber != 0)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  Invalidate();
}

void TFrameImage::SetWin95Style(bool Value) {
  // Stored without a repaint.
  StoreFrame(Value ? bvNone : bvRaised, BevelWidth(), Value ? 0 : 1);
  FWin95Style = Value;
}

void TFrameImage::Paint(QPainter& P) {
  // This must be set before the base Paint, which reads FCanvasFontColor as the caption colour.
  FCanvasFontColor = FMarkerColors[0];
  TScaleImage::Paint(P);
}
