// Canvas helpers over QPainter for the program's own controls.
//
// Rectangles: QRect is used throughout, but built and read with Windows
// semantics: WinRect(L, T, R, B) covers x L..R-1 and y T..B-1 (right and
// bottom exclusive); WinRight/WinBottom read those exclusive edges back.
// Never use QRect::right()/bottom() (inclusive) on these rectangles.
//
// Colours: TColor is a 32-bit value, 0x00BBGGRR for a plain colour or a system
// colour with the high bit set (low byte = index), converted to QColor at
// paint time through the application palette.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

// ---- Colours.
using TColor = std::int32_t;

inline constexpr TColor SysColor(int Index) {
  return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(Index));
}

inline constexpr TColor clScrollBar = SysColor(0);
inline constexpr TColor clBackground = SysColor(1);
inline constexpr TColor clActiveCaption = SysColor(2);
inline constexpr TColor clInactiveCaption = SysColor(3);
inline constexpr TColor clMenu = SysColor(4);
inline constexpr TColor clWindow = SysColor(5);  // -2147483643
inline constexpr TColor clWindowFrame = SysColor(6);
inline constexpr TColor clMenuText = SysColor(7);
inline constexpr TColor clWindowText = SysColor(8);
inline constexpr TColor clCaptionText = SysColor(9);
inline constexpr TColor clActiveBorder = SysColor(10);
inline constexpr TColor clInactiveBorder = SysColor(11);
inline constexpr TColor clAppWorkSpace = SysColor(12);
inline constexpr TColor clHighlight = SysColor(13);
inline constexpr TColor clHighlightText = SysColor(14);
inline constexpr TColor clBtnFace = SysColor(15);
inline constexpr TColor clBtnShadow = SysColor(16);
inline constexpr TColor clGrayText = SysColor(17);
inline constexpr TColor clBtnText = SysColor(18);
inline constexpr TColor clInactiveCaptionText = SysColor(19);
inline constexpr TColor clBtnHighlight = SysColor(20);
inline constexpr TColor cl3DDkShadow = SysColor(21);
inline constexpr TColor cl3DLight = SysColor(22);
inline constexpr TColor clInfoText = SysColor(23);
inline constexpr TColor clInfoBk = SysColor(24);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
// "No colour" in colour tables and optional backgrounds.
inline constexpr TColor clNoColor = -1;

// Plain or system colour to QColor; system colours come from the application
// palette (or Palette when given). clNoColor and unknown system indexes give an
// invalid QColor.
QColor ToQColor(TColor C);
QColor ToQColor(TColor C, const QPalette& Palette);
// QColor to a plain 0x00BBGGRR value (alpha dropped).
TColor FromQColor(const QColor& C);
inline constexpr TColor RGBColor(int R, int G, int B) { return (R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16); }

// ---- Enumerations shared by the controls.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// ---- Rectangles (right/bottom exclusive, see above).
inline QRect WinRect(int Left, int Top, int Right, int Bottom) { return QRect(Left, Top, Right - Left, Bottom - Top); }
inline int WinRight(const QRect& R) { return R.x() + R.width(); }
inline int WinBottom(const QRect& R) { return R.y() + R.height(); }
// Moves every edge inward by D (outward when negative), like InflateRect(R, -D, -D).
inline void ShrinkRect(QRect& R, int D) { R = WinRect(R.x() + D, R.y() + D, WinRight(R) - D, WinBottom(R) - D); }
inline void SetWinRight(QRect& R, int Right) { R.setWidth(Right - R.x()); }
inline void SetWinBottom(QRect& R, int Bottom) { R.setHeight(Bottom - R.y()); }

// ---- Fonts. A font with its colour, as the controls' font properties carry one.
struct TFont {
  QFont Font;
  TColor Color = clWindowText;
  // Windows-style height: minus the character height in pixels (negative).
  int Height() const;
};
// "MS Sans Serif" at PointSize: the platform's default sans-serif font.
QFont DefaultFont(int PointSize = 8, bool Bold = false);
TFont DefaultTFont(int PointSize = 8, bool Bold = false, TColor Color = clWindowText);
// Character height of F in pixels (point size converted at the screen's
// logical DPI, 96 without a screen).
int FontPixelHeight(const QFont& F);

// ---- Brushes and pens.
QBrush MakeBrush(TColor C, TBrushStyle Style = bsSolid);
// A 1-pixel cosmetic pen; no antialiasing is used by any helper.
QPen MakePen(TColor C, int Width = 1);

// ---- Rectangles and lines. All helpers save and restore the painter state.
// Fills R (exclusive edges) with C.
void FillRect(QPainter& P, const QRect& R, TColor C);
void FillRect(QPainter& P, const QRect& R, const QBrush& B);
// One-pixel border inside R drawn with brush B (hatched brushes keep their pattern).
void FrameRect(QPainter& P, const QRect& R, const QBrush& B);
// Width nested one-pixel frames: top and left edges TopColor, bottom and right
// BottomColor (the bottom-left and top-right corner pixels are BottomColor).
// R shrinks by Width on every side.
void Frame3D(QPainter& P, QRect& R, TColor TopColor, TColor BottomColor, int Width);
// Line from (X1,Y1) up to but not including (X2,Y2), one pixel wide.
void DrawLine(QPainter& P, int X1, int Y1, int X2, int Y2, TColor C);
// Button face over Client: a one-pixel clWindowFrame outline filled with
// clBtnFace; inside it, when up, a raised Frame3D of BevelWidth (highlight,
// shadow); when down, a clBtnShadow line along the top and left. Returns the
// face's inner rectangle (Client less 1 at the top-left and 2 at the
// bottom-right, moved by 1,1 when down); *PenLeft gets the colour of the last
// line drawn (clBtnShadow when down, clWindowFrame when up).
QRect DrawButtonFace(QPainter& P, const QRect& Client, int BevelWidth, bool IsDown, TColor* PenLeft = nullptr);

// ---- Text. Glyphs are drawn in the order of the string: Qt's bidi
// reordering is switched off by a left-to-right override around the text.
int TextWidth(const QFont& F, const QString& S);
// Height of one line of F (ascent + descent), independent of S.
int TextHeight(const QFont& F, const QString& S = QStringLiteral("T"));
int TextWidth(QPainter& P, const QFont& F, const QString& S);
int TextHeight(QPainter& P, const QFont& F, const QString& S = QStringLiteral("T"));
// S wrapped in U+202D ... U+202C.
QString NoBidi(const QString& S);
// Draws S with its top-left at (X, Y) in Colour, clipped to Clip. When Opaque,
// Clip is first filled with Background. Returns the advance width of S.
int TextOutClipped(QPainter& P, const QRect& Clip, int X, int Y, const QString& S, const QFont& F, TColor Colour,
                   bool Opaque = false, TColor Background = clNoColor);
// S left-aligned in R (tabs expanded, one line), cut with "..." when too wide.
void DrawTextEllipsis(QPainter& P, const QRect& R, const QString& S, const QFont& F, TColor Colour);

// ---- Bitmaps.
// Copies Dest's size from Src starting at SrcTopLeft (a plain block copy).
void BlockCopy(QPainter& P, const QRect& Dest, const QImage& Src, QPoint SrcTopLeft = QPoint(0, 0));
// Nearest-neighbour scaling of Src to W x H (COLORONCOLOR: no smoothing);
// empty when W or H is below 1.
QImage ScaleNearest(const QImage& Src, int W, int H);
// Stretches SrcRect of Src (the whole image when null) over Dest with
// COLORONCOLOR sampling. Nothing is drawn when Dest is empty.
void StretchCopy(QPainter& P, const QRect& Dest, const QImage& Src, const QRect& SrcRect = QRect());
