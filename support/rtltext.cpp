#include "support/rtltext.h"

#include "support/codepage.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kMaxLine = 255;       // short string capacity
constexpr int kMaxSegmentGlyphs = 1000;     // glyphs drawn per segment at most
constexpr unsigned char kUnmappedKey = 128; // class of characters the code page cannot hold

std::bitset<256> MakeStarters() {
  std::bitset<256> B;
  for (int C = '0'; C <= '9'; ++C) B.set(static_cast<std::size_t>(C));
  for (int C = 'A'; C <= 'Z'; ++C) B.set(static_cast<std::size_t>(C));
  for (int C = 'a'; C <= 'z'; ++C) B.set(static_cast<std::size_t>(C));
  return B;
}

std::bitset<256> MakeStoppers() {
  std::bitset<256> B;
  for (char C : std::string_view("()<>[]{}")) B.set(static_cast<unsigned char>(C));
  for (int C = 128; C <= 250; ++C) B.set(static_cast<std::size_t>(C));
  return B;
}

const std::bitset<256> RunStarters = MakeStarters();
const std::bitset<256> RunStoppers = MakeStoppers();

// One character: its code-page byte (the class) and the character kept.
struct Unit {
  unsigned char Key;
  char32_t Ch;
};

void ReverseUnits(std::vector<Unit>& U) {
  std::reverse(U.begin(), U.end());
  const std::size_t N = U.size();
  std::size_t I = 0;
  while (I < N) {
    const unsigned char C = U[I].Key;
    if (C == static_cast<unsigned char>(ColourEscape)) {
      // Back to lead character first, then its code byte.
      if (I > 0) std::swap(U[I - 1], U[I]);
      ++I;
    } else if (RunStarters.test(C)) {
      std::size_t J = I;
      while (J < N && !RunStoppers.test(U[J].Key)) ++J;
      std::size_t E = J - 1;
      while (!RunStarters.test(U[E].Key)) --E;  // stops at I at the latest
      if (E > I) std::reverse(U.begin() + static_cast<std::ptrdiff_t>(I), U.begin() + static_cast<std::ptrdiff_t>(E) + 1);
      I = E + 1;
    } else {
      if (C == '(') U[I] = Unit{')', U')'};
      else if (C == ')') U[I] = Unit{'(', U'('};
      ++I;
    }
  }
}

unsigned char KeyOf(char32_t Ch) {
  if (Ch < 0x80) return static_cast<unsigned char>(Ch);
  char Utf8[5] = {};
  std::size_t Len;
  if (Ch < 0x800) {
    Utf8[0] = static_cast<char>(0xC0 | (Ch >> 6));
    Utf8[1] = static_cast<char>(0x80 | (Ch & 0x3F));
    Len = 2;
  } else if (Ch < 0x10000) {
    Utf8[0] = static_cast<char>(0xE0 | (Ch >> 12));
    Utf8[1] = static_cast<char>(0x80 | ((Ch >> 6) & 0x3F));
    Utf8[2] = static_cast<char>(0x80 | (Ch & 0x3F));
    Len = 3;
  } else {
    Utf8[0] = static_cast<char>(0xF0 | (Ch >> 18));
    Utf8[1] = static_cast<char>(0x80 | ((Ch >> 12) & 0x3F));
    Utf8[2] = static_cast<char>(0x80 | ((Ch >> 6) & 0x3F));
    Utf8[3] = static_cast<char>(0x80 | (Ch & 0x3F));
    Len = 4;
  }
  std::size_t Lost = 0;
  const std::string B = Utf8ToAnsi(std::string_view(Utf8, Len), &Lost);
  if (Lost != 0 || B.size() != 1) return kUnmappedKey;
  return static_cast<unsigned char>(B[0]);
}

// Length in UTF-16 units of the character at I (a surrogate pair counts 2).
qsizetype CharLen(const QString& S, qsizetype I) {
  if (I + 1 < S.size() && S[I].isHighSurrogate() && S[I + 1].isLowSurrogate()) return 2;
  return 1;
}

}  // namespace

std::string VisualReverse(std::string_view S) {
  S = S.substr(0, std::min(S.size(), kMaxLine));
  std::vector<Unit> U;
  U.reserve(S.size());
  for (char C : S) U.push_back(Unit{static_cast<unsigned char>(C), static_cast<unsigned char>(C)});
  ReverseUnits(U);
  std::string R;
  R.reserve(U.size());
  for (const Unit& X : U) R.push_back(static_cast<char>(X.Ch));
  return R;
}

QString VisualReverse(const QString& S) {
  const QList<uint> Cps = S.toUcs4();
  std::vector<Unit> U;
  const std::size_t N = std::min<std::size_t>(static_cast<std::size_t>(Cps.size()), kMaxLine);
  U.reserve(N);
  for (std::size_t I = 0; I < N; ++I) {
    const auto Ch = static_cast<char32_t>(Cps[static_cast<qsizetype>(I)]);
    U.push_back(Unit{KeyOf(Ch), Ch});
  }
  ReverseUnits(U);
  std::u32string R;
  R.reserve(U.size());
  for (const Unit& X : U) R.push_back(X.Ch);
  return QString::fromStdU32String(R);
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
    case taRightJustify: X = WinRight(Rect) - Total - XOffset; break;
    case taCenter: X = XOffset + (Rect.x() + WinRight(Rect) - Total) / 2; break;
    default: X = XOffset + Rect.x(); break;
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
