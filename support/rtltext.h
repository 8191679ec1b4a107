// Drawing of one list or header cell's text: alignment, inline colour codes
// and right-to-left (Hebrew) lines shown in visual order.
//
// A colour code is ColourEscape followed by one code byte; a code byte of
// 0..20 selects that entry of a 21-entry colour table.
#pragma once

#include "platform/canvas.h"

#include <QString>

#include <array>
#include <string>
#include <string_view>

inline constexpr char ColourEscape = '~';
inline constexpr int ColourTableSize = 21;
using TColourTable = std::array<TColor, ColourTableSize>;

// Logical to visual order for a right-to-left line of code-page bytes (cut to
// 255 bytes first): the whole line is reversed, colour codes are put back in
// lead-byte-first order, runs of Latin letters and digits are reversed back
// into reading order and "(" / ")" are mirrored.
std::string VisualReverse(std::string_view S);
// The same for the editor's text: characters are classified by their byte in
// the ANSI code page (support/codepage.h); characters the code page cannot
// hold count as run stoppers and are kept unchanged. Cut to 255 characters.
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
