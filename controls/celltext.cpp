#include "controls/celltext.h"

#include <cstdlib>
#include <string>

namespace {

constexpr int kMaxSegmentGlyphs = 1000;  // glyphs drawn per segment at most

// Length in UTF-16 units of the character at I (a surrogate pair counts 2).
qsizetype CharLen(const QString& S, qsizetype I) {
  if (I + 1 < S.size() && S[I].isHighSurrogate() && S[I + 1].isLowSurrogate()) return 2;
  return 1;
}

}  // namespace

QString VisualReverse(const QString& S) {
  const std::u32string Chars = S.toStdU32String();
  return QString::fromStdU32String(VisualReverse(std::u32string_view(Chars)));
}

void DrawCellText(QPainter& Canvas, const QRect& Rect, int XOffset, bool RightToLeft, TAlignment Alignment,
                  const TColourTable* ColourTable, TColor Background, const TFont& Font, const QString& Text,
                  int YOffset) {
  const QChar Esc{QLatin1Char(ColourEscape)};
  const int TextTop = YOffset == CellTextCentre
                          ? Rect.y() + (Rect.height() - std::abs(TextHeight(Canvas, Font.Font))) / 2
                          : Rect.y() + YOffset;

  const QString S = RightToLeft ? VisualReverse(Text) : Text;
  const qsizetype N = S.size();

  // Width without the colour codes; each code adds one pixel.
  QString Plain;
  int Codes = 0;
  for (qsizetype I = 0; I < N;) {
    if (S[I] == Esc) {
      ++Codes;
      I += 1 + (I + 1 < N ? CharLen(S, I + 1) : 0);
    } else {
      Plain += S[I++];
    }
  }
  const int Total = TextWidth(Canvas, Font.Font, Plain) + 2 + Codes;

  int X;
  switch (Alignment) {
    case taRightJustify:
      X = WinRight(Rect) - Total - XOffset;
      break;
    case taCenter:
      X = XOffset + (Rect.x() + WinRight(Rect) - Total) / 2;
      break;
    default:
      X = XOffset + Rect.x();
      break;
  }

  TColor Colour = Font.Color;
  bool Opaque = Background != clNoColor;
  // Only the first kMaxSegmentGlyphs characters are drawn, but x moves on by
  // the whole segment's width.
  auto DrawSegment = [&](const QString& Seg) {
    if (Seg.size() <= kMaxSegmentGlyphs) {  // the usual case: one layout of the text
      X += TextOutClipped(Canvas, Rect, X, TextTop, Seg, Font.Font, Colour, Opaque, Background);
    } else {
      const int Width = TextWidth(Canvas, Font.Font, Seg);
      qsizetype Drawn = kMaxSegmentGlyphs;
      if (Seg[Drawn - 1].isHighSurrogate()) --Drawn;  // keep pairs whole
      TextOutClipped(Canvas, Rect, X, TextTop, Seg.left(Drawn), Font.Font, Colour, Opaque, Background);
      X += Width;
    }
    Opaque = false;
  };

  qsizetype Pos = 0;
  for (;;) {
    if (Pos < N && S[Pos] == Esc) {
      if (Pos + 1 < N) {
        const uint Code = QStringView(S).mid(Pos + 1, CharLen(S, Pos + 1)).toUcs4().value(0);
        if (ColourTable != nullptr && Code <= 20) {
          const TColor E = (*ColourTable)[Code];
          Colour = E == clNoColor ? Font.Color : E;
        }
        Pos += 1 + CharLen(S, Pos + 1);
      } else {
        Pos = N;
      }
    }
    const qsizetype Next = S.indexOf(Esc, Pos);
    if (Next < 0) {
      DrawSegment(S.mid(Pos));
      break;
    }
    if (Next > Pos) DrawSegment(S.mid(Pos, Next - Pos));
    Pos = Next;
    if (X > WinRight(Rect)) break;
  }
}
