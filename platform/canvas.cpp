/*
 * Maps the program's TColor values, fonts, brushes and pens onto Qt and paints with a QPainter:
 * filled and framed rectangles, 3-D bevels, lines that leave out their end point, button faces,
 * clipped and elided text, and copies of images. A TColor with its top bit clear is read as red in
 * the low byte, green next and blue above; with the top bit set its low byte is a system colour
 * index looked up in a palette role. The painting functions save the painter in a PainterGuard and
 * restore it on return, so callers keep their pen, brush and clip. Text is wrapped in
 * left-to-right override marks both when measured and when drawn, so widths match what is painted.
 */
#include "platform/canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPen>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Without an application object a default palette is used, so colour conversion still works where
// no QGuiApplication was made.
QPalette AppPalette() {
  if (QGuiApplication::instance() != nullptr) return QGuiApplication::palette();
  return QPalette();
}

// Palette role of a system colour index; Disabled text for gray text.
bool SysRole(int Index, QPalette::ColorGroup& Group, QPalette::ColorRole& Role) {
  // Every index starts in the Active group; only 17 switches to Disabled. Any index outside 0..24
  // returns false and the caller gives an invalid colour.
  Group = QPalette::Active;
  switch (Index) {
    case 0:
      Role = QPalette::Button;
      break;  // scroll bar
    case 1:
      Role = QPalette::Dark;
      break;  // desktop
    case 2:
      Role = QPalette::Highlight;
      break;  // active caption
    case 3:
      Role = QPalette::Mid;
      break;  // inactive caption
    case 4:
      Role = QPalette::Window;
      break;  // menu
    case 5:
      Role = QPalette::Base;
      break;  // window
    case 6:
      Role = QPalette::WindowText;
      break;  // window frame
    case 7:
      Role = QPalette::WindowText;
      break;  // menu text
    case 8:
      Role = QPalette::Text;
      break;  // window text
    case 9:
      Role = QPalette::HighlightedText;
      break;  // caption text
    case 10:
      Role = QPalette::Button;
      break;  // active border
    case 11:
      Role = QPalette::Button;
      break;  // inactive border
    case 12:
      Role = QPalette::Mid;
      break;  // application workspace
    case 13:
      Role = QPalette::Highlight;
      break;
    case 14:
      Role = QPalette::HighlightedText;
      break;
    case 15:
      Role = QPalette::Button;
      break;  // button face
    case 16:
      Role = QPalette::Dark;
      break;  // button shadow
    case 17:
      Group = QPalette::Disabled;
      Role = QPalette::Text;
      break;
    case 18:
      Role = QPalette::ButtonText;
      break;
    case 19:
      Role = QPalette::Text;
      break;  // inactive caption text
    case 20:
      Role = QPalette::Light;
      break;  // button highlight
    case 21:
      Role = QPalette::Shadow;
      break;  // 3-D dark shadow
    case 22:
      Role = QPalette::Midlight;
      break;  // 3-D light
    case 23:
      Role = QPalette::ToolTipText;
      break;
    case 24:
      Role = QPalette::ToolTipBase;
      break;
    default:
      return false;
  }
  return true;
}

// Restores the painter state on scope exit.
struct PainterGuard {
  QPainter& P;
  // Saves first so the destructor's restore undoes the antialiasing change as well as anything the
  // function sets; copying is deleted so one save never meets two restores.
  explicit PainterGuard(QPainter& Painter) : P(Painter) {
    P.save();
    P.setRenderHint(QPainter::Antialiasing, false);
  }
  ~PainterGuard() { P.restore(); }
  PainterGuard(const PainterGuard&) = delete;
  PainterGuard& operator=(const PainterGuard&) = delete;
};

// Uses the painter's current brush, which DrawLine sets before calling it.
void Pixel(QPainter& P, int X, int Y) { P.fillRect(QRect(X, Y, 1, 1), P.brush()); }

}  // namespace

QColor ToQColor(TColor C, const QPalette& Palette) {
  auto U = static_cast<std::uint32_t>(C);
  if ((U & 0x80000000u) != 0) {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
    // Any bit between the index byte and the top bit makes the colour invalid. Example: 0x8000000F
    // passes with index 15 and gives the palette's Active Button colour.
    if ((U & 0x7FFFFF00u) != 0 || !SysRole(static_cast<int>(U & 0xFFu), Group, Role)) return QColor();
    return Palette.color(Group, Role);
  }
  // Example: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
  return QColor(U & 0xFF, (U >> 8) & 0xFF, (U >> 16) & 0xFF);
}

QColor ToQColor(TColor C) {
  // Plain RGB needs no palette, so only system colours consult the application's.
  if ((static_cast<std::uint32_t>(C) & 0x80000000u) == 0) return ToQColor(C, QPalette());
  return ToQColor(C, AppPalette());
}

// Alpha is dropped; the result is always a plain RGB value.
TColor FromQColor(const QColor& C) { return RGBColor(C.red(), C.green(), C.blue()); }

// ---- Fonts.

int FontPixelHeight(const QFont& F) {
  // A pixel size wins; otherwise points are converted at the primary screen's logical DPI, or 96
  // without one. Example: 9 pt at 96 dpi gives lround(12.0) = 12.
  if (F.pixelSize() > 0) return F.pixelSize();
  double Dpi = 96.0;
  if (QGuiApplication::instance() != nullptr && QGuiApplication::primaryScreen() != nullptr)
    Dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  return static_cast<int>(std::lround(F.pointSizeF() * Dpi / 72.0));
}

// Example: a 9 pt font at 96 dpi gives -12.
int TFont::Height() const { return -FontPixelHeight(Font); }

QFont DefaultFont(int PointSize, bool Bold) {
  // The system font is asked for only when an application exists; otherwise a plain QFont is used.
  QFont F = QGuiApplication::instance() != nullptr ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont();
  F.setStyleHint(QFont::SansSerif);
  F.setPointSize(PointSize);
  F.setBold(Bold);
  return F;
}

TFont DefaultTFont(int PointSize, bool Bold, TColor Color) { return TFont{DefaultFont(PointSize, Bold), Color}; }

// ---- Brushes and pens.

QBrush MakeBrush(TColor C, TBrushStyle Style) {
  // Any style not listed keeps the solid pattern.
  Qt::BrushStyle S = Qt::SolidPattern;
  switch (Style) {
    case bsSolid:
      S = Qt::SolidPattern;
      break;
    case bsClear:
      S = Qt::NoBrush;
      break;
    case bsHorizontal:
      S = Qt::HorPattern;
      break;
    case bsVertical:
      S = Qt::VerPattern;
      break;
    case bsFDiagonal:
      S = Qt::FDiagPattern;
      break;
    case bsBDiagonal:
      S = Qt::BDiagPattern;
      break;
    case bsCross:
      S = Qt::CrossPattern;
      break;
    case bsDiagCross:
      S = Qt::DiagCrossPattern;
      break;
  }
  return QBrush(ToQColor(C), S);
}

QPen MakePen(TColor C, int Width) {
  QPen Pen(ToQColor(C));
  // Widths of 1 or less, negative included, become 0, Qt's cosmetic one-pixel pen.
  Pen.setWidth(Width <= 1 ? 0 : Width);
  return Pen;
}

// ---- Rectangles and lines.

void FillRect(QPainter& P, const QRect& R, const QBrush& B) {
  // An empty rectangle or a clear brush paints nothing.
  if (R.width() <= 0 || R.height() <= 0 || B.style() == Qt::NoBrush) return;
  PainterGuard G(P);
  P.fillRect(R, B);
}

void FillRect(QPainter& P, const QRect& R, TColor C) { FillRect(P, R, MakeBrush(C)); }

// Paints the four edge strips inside the rectangle; corner pixels are painted twice, and a
// one-pixel-wide rectangle gets its single column painted by both side strips.
void FrameRect(QPainter& P, const QRect& R, const QBrush& B) {
  if (R.width() <= 0 || R.height() <= 0) return;
  PainterGuard G(P);
  const int L = R.x(), T = R.y(), W = R.width(), H = R.height();
  P.fillRect(QRect(L, T, W, 1), B);
  P.fillRect(QRect(L, T + H - 1, W, 1), B);
  P.fillRect(QRect(L, T, 1, H), B);
  P.fillRect(QRect(L + W - 1, T, 1, H), B);
}

// Each ring gives the left column and top row TopColor and the right column and bottom row
// BottomColor; the bottom-left pixel is painted last by the bottom row, so both off corners end in
// BottomColor. Example: a 4x3 rectangle at 0,0 with width 1 has x=0 and y=0 in TopColor except
// (3,0) and the whole row y=2 in BottomColor.
void Frame3D(QPainter& P, QRect& R, TColor TopColor, TColor BottomColor, int Width) {
  const QBrush TopB(ToQColor(TopColor)), BottomB(ToQColor(BottomColor));
  PainterGuard G(P);
  // Inclusive corners of the current ring.
  int L = R.x(), T = R.y(), Rt = WinRight(R) - 1, B = WinBottom(R) - 1;
  // Rings past the middle draw nothing, so a huge width costs no more than the rectangle.
  for (int I = 0; I < Width && Rt >= L && B >= T; ++I) {
    P.fillRect(QRect(L, T, 1, B - T + 1), TopB);      // left column
    P.fillRect(QRect(L, T, Rt - L, 1), TopB);         // top row, up to the right column
    P.fillRect(QRect(Rt, T, 1, B - T), BottomB);      // right column, above the bottom row
    P.fillRect(QRect(L, B, Rt - L + 1, 1), BottomB);  // bottom row
    ++L;
    ++T;
    --Rt;
    --B;
  }
  // The rectangle shrinks by the whole width, as the frame would take it.
  const auto Clamp = [](std::int64_t V) {
    return static_cast<int>(std::clamp<std::int64_t>(V, INT_MIN / 2, INT_MAX / 2));
  };
  // Negative widths count as zero; the sums are taken in 64 bits and clamped to half the int range
  // so huge widths cannot overflow int before the edges are rebuilt.
  const std::int64_t W = std::max(Width, 0);
  R = WinRect(Clamp(std::int64_t(R.x()) + W), Clamp(std::int64_t(R.y()) + W), Clamp(std::int64_t(WinRight(R)) - W),
              Clamp(std::int64_t(WinBottom(R)) - W));
}

// Straight lines are filled as strips covering the start but not the end: (5,0) to (2,0) fills x
// 3..5. Equal points draw nothing.
void DrawLine(QPainter& P, int X1, int Y1, int X2, int Y2, TColor C) {
  PainterGuard G(P);
  P.setBrush(QBrush(ToQColor(C)));
  if (Y1 == Y2) {
    if (X2 > X1)
      P.fillRect(QRect(X1, Y1, X2 - X1, 1), P.brush());
    else if (X2 < X1)
      P.fillRect(QRect(X2 + 1, Y1, X1 - X2, 1), P.brush());
    return;
  }
  if (X1 == X2) {
    if (Y2 > Y1)
      P.fillRect(QRect(X1, Y1, 1, Y2 - Y1), P.brush());
    else
      P.fillRect(QRect(X1, Y2 + 1, 1, Y1 - Y2), P.brush());
    return;
  }
  // Bresenham, end point excluded.
  int Dx = std::abs(X2 - X1), Sx = X1 < X2 ? 1 : -1;
  int Dy = -std::abs(Y2 - Y1), Sy = Y1 < Y2 ? 1 : -1;
  int Err = Dx + Dy, X = X1, Y = Y1;
  while (X != X2 || Y != Y2) {
    Pixel(P, X, Y);
    int E2 = 2 * Err;
    if (E2 >= Dy) {
      Err += Dy;
      X += Sx;
    }
    if (E2 <= Dx) {
      Err += Dx;
      Y += Sy;
    }
  }
}

// Paints the face, a one-pixel frame, then a raised bevel, or when pressed only a shadow on the
// left and top. Returns the area inside the frame, even for an empty Client, moved one pixel down
// and right when pressed; PenLeft gets the matching frame colour.
QRect DrawButtonFace(QPainter& P, const QRect& Client, int BevelWidth, bool IsDown, TColor* PenLeft) {
  if (Client.width() > 0 && Client.height() > 0) {
    FillRect(P, Client, clBtnFace);
    FrameRect(P, Client, MakeBrush(clWindowFrame));
    QRect R = Client;
    ShrinkRect(R, 1);
    if (!IsDown) {
      Frame3D(P, R, clBtnHighlight, clBtnShadow, BevelWidth);
    } else {
      // The left line leaves out its top pixel, which the top line then paints.
      DrawLine(P, R.x(), WinBottom(R) - 1, R.x(), R.y(), clBtnShadow);
      DrawLine(P, R.x(), R.y(), WinRight(R), R.y(), clBtnShadow);
    }
  }
  if (PenLeft != nullptr) *PenLeft = IsDown ? clBtnShadow : clWindowFrame;
  QRect Result = WinRect(Client.x() + 1, Client.y() + 1, WinRight(Client) - 2, WinBottom(Client) - 2);
  if (IsDown) Result.translate(1, 1);
  return Result;
}

// ---- Text.

QString NoBidi(const QString& S) { return QChar(0x202D) + S + QChar(0x202C); }

// The marks are measured along with the text so the width equals what TextOutClipped draws.
int TextWidth(const QFont& F, const QString& S) { return QFontMetrics(F).horizontalAdvance(NoBidi(S)); }
// The text is ignored; the font's line height is the same for any string.
int TextHeight(const QFont& F, const QString&) { return QFontMetrics(F).height(); }
// Measures against the painter's device when it has one, since its resolution may differ from the
// screen's.
int TextWidth(QPainter& P, const QFont& F, const QString& S) {
  return P.device() != nullptr ? QFontMetrics(F, P.device()).horizontalAdvance(NoBidi(S)) : TextWidth(F, S);
}
int TextHeight(QPainter& P, const QFont& F, const QString&) {
  return P.device() != nullptr ? QFontMetrics(F, P.device()).height() : TextHeight(F);
}

int TextOutClipped(QPainter& P, const QRect& Clip, int X, int Y, const QString& S, const QFont& F, TColor Colour,
                   bool Opaque, TColor Background) {
  PainterGuard G(P);
  // The background covers the whole clip rectangle, even when the text turns out empty or outside
  // it.
  if (Opaque && Background != clNoColor) P.fillRect(Clip, ToQColor(Background));
  P.setFont(F);
  const QFontMetrics M(F, P.device());
  const int W = M.horizontalAdvance(NoBidi(S));
  // The width is returned in every case, whether or not anything was drawn.
  if (S.isEmpty() || Clip.width() <= 0 || Clip.height() <= 0) return W;
  if (X >= WinRight(Clip) || std::int64_t(X) + W <= Clip.x()) return W;  // wholly outside: nothing to draw
  P.setClipRect(Clip, Qt::IntersectClip);
  // An invalid colour, such as an unknown system index, falls back to black.
  const QColor Q = ToQColor(Colour);
  P.setPen(Q.isValid() ? Q : QColor(Qt::black));
  P.setLayoutDirection(Qt::LeftToRight);
  // Y is the text's top; the baseline lies one ascent below.
  P.drawText(QPoint(X, Y + M.ascent()), NoBidi(S));
  return W;
}

void DrawTextEllipsis(QPainter& P, const QRect& R, const QString& S, const QFont& F, TColor Colour) {
  if (R.width() <= 0 || R.height() <= 0) return;
  PainterGuard G(P);
  P.setFont(F);
  P.setPen(ToQColor(Colour));
  P.setClipRect(R, Qt::IntersectClip);
  const QFontMetrics M(F, P.device());
  QString T = S;
  // Tabs become eight blanks before eliding so the cut is measured on what is drawn.
  T.replace(QLatin1Char('\t'), QStringLiteral("        "));
  T = M.elidedText(T, Qt::ElideRight, R.width());
  P.drawText(QPoint(R.x(), R.y() + M.ascent()), NoBidi(T));
}

// ---- Bitmaps.

void BlockCopy(QPainter& P, const QRect& Dest, const QImage& Src, QPoint SrcTopLeft) {
  if (Dest.width() <= 0 || Dest.height() <= 0 || Src.isNull()) return;
  PainterGuard G(P);
  P.drawImage(Dest.topLeft(), Src, QRect(SrcTopLeft, Dest.size()));
}

// Destination column X reads source column X*SW/W, rounded down, in 64 bits so the product cannot
// overflow. Example: 4 source columns into 6 give 0,0,1,2,2,3. The column table is built once and
// reused for every row; ARGB32 lets each pixel be copied as one QRgb.
QImage ScaleNearest(const QImage& Src, int W, int H) {
  if (W < 1 || H < 1 || Src.isNull()) return QImage();
  const QImage S = Src.convertToFormat(QImage::Format_ARGB32);
  QImage D(W, H, QImage::Format_ARGB32);
  const std::int64_t SW = S.width(), SH = S.height();
  std::vector<int> Cols(static_cast<std::size_t>(W));
  for (int X = 0; X < W; ++X) Cols[static_cast<std::size_t>(X)] = static_cast<int>(X * SW / W);
  for (int Y = 0; Y < H; ++Y) {
    const auto* SrcLine = reinterpret_cast<const QRgb*>(S.constScanLine(static_cast<int>(Y * SH / H)));
    auto* DstLine = reinterpret_cast<QRgb*>(D.scanLine(Y));
    for (int X = 0; X < W; ++X) DstLine[X] = SrcLine[Cols[static_cast<std::size_t>(X)]];
  }
  return D;
}

void StretchCopy(QPainter& P, const QRect& Dest, const QImage& Src, const QRect& SrcRect) {
  if (Dest.width() <= 0 || Dest.height() <= 0 || Src.isNull()) return;
  // A null source rectangle means the whole image; any other is cut to the image, and nothing is
  // drawn when nothing remains.
  const QRect From = SrcRect.isNull() ? Src.rect() : SrcRect.intersected(Src.rect());
  if (From.isEmpty()) return;
  // The image is scaled here by nearest neighbour and drawn unscaled, so pixels stay sharp
  // whatever the painter's smoothing setting.
  const QImage Scaled = ScaleNearest(Src.copy(From), Dest.width(), Dest.height());
  PainterGuard G(P);
  P.drawImage(Dest.topLeft(), Scaled);
}
