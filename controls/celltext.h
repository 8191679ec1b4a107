// Drawing of one list or header cell's text: alignment, inline colour codes
// and right-to-left (Hebrew) lines shown in visual order.
//
// A colour code is ColourEscape (support/rtltext.h) followed by one code
// character; a code of 0..20 selects that entry of a 21-entry colour table.
#pragma once

#include "platform/canvas.h"
#include "support/rtltext.h"

#include <QString>

#include <array>

inline constexpr int ColourTableSize = 21;
using TColourTable = std::array<TColor, ColourTableSize>;

// VisualReverse (support/rtltext.h) for the editor's text.
QString VisualReverse(const QString& S);

// YOffset value that centres the text vertically in the cell.
inline constexpr int CellTextCentre = 65535;

// Draws Text into Rect (clipped to it): aligned by Alignment plus XOffset,
// reordered by VisualReverse when RightToLeft, switching colours at colour
// codes (ColourTable, or nullptr: codes are only skipped; an entry of
// clNoColor returns to Font's colour). Background fills the cell behind the
// text unless it is clNoColor. YOffset is the text top below Rect's top, or
// CellTextCentre. Glyphs are drawn in the string's order.
void DrawCellText(QPainter& Canvas, const QRect& Rect, int XOffset, bool RightToLeft, TAlignment Alignment,
                  const TColourTable* ColourTable, TColor Background, const TFont& Font, const QString& Text,
                  int YOffset);
