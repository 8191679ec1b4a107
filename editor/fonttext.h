// Fonts and colours as the settings file keeps them.
//
// Font text: point size, colour, style letters (B, I, U, S) and face name:
// "12,-2147483640, B,Arial"; with no style "12,-2147483640, ,Arial".
// Colours are 32-bit values: 0x00BBGGRR, or a system colour with the high bit
// set, which the palette of the widget resolves.
#pragma once

#include "platform/canvas.h"

#include <string>
#include <string_view>

class QWidget;

std::string FontToText(const TFont& Font);
// Empty text, or a size that is 0 or no number, leaves Font as it is.
void TextToFont(TFont& Font, std::string_view Text);

// A text field's font with its text colour, and its background colour.
TFont WidgetFont(const QWidget* W);
void SetWidgetFont(QWidget* W, const TFont& Font);
TColor WidgetColor(const QWidget* W);
// The background of an enabled field; a disabled one shows the style's
// disabled face (window colour) or the colour dimmed (DisabledColor).
void SetWidgetColor(QWidget* W, TColor Color);
// Color as a disabled field shows it: visibly apart from Color.
QColor DisabledColor(const QColor& Color, const QColor& DisabledFace);
