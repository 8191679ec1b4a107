// Right-to-left (Hebrew) lines in visual order: the logical to visual
// reordering of one line of text, with the inline colour codes kept in
// place. Plain C++; the drawing of cell text is controls/celltext.h.
//
// A colour code is ColourEscape followed by one code byte.
#pragma once

#include <string>
#include <string_view>

inline constexpr char ColourEscape = '~';

// Logical to visual order for a right-to-left line of code-page bytes (cut to
// 255 bytes first): the whole line is reversed, colour codes are put back in
// lead-byte-first order, runs of Latin letters and digits are reversed back
// into reading order and "(" / ")" are mirrored.
std::string VisualReverse(std::string_view S);
// The same for a line of characters: each is classified by its byte in the
// ANSI code page (support/codepage.h); characters the code page cannot hold
// count as run stoppers and are kept unchanged. Cut to 255 characters.
std::u32string VisualReverse(std::u32string_view S);
