// Moving the time stamps of the lyrics box's text: which characters a shift
// covers, where sync from here starts, and the rewrites a shift makes.
//
// Texts are the box's text in either form: lines ended by CR LF (as TMemo
// gives it) or by the document's own break character; positions count
// characters of the text given, from 0.
#pragma once

#include "tags/stamptime.h"

#include <QString>
#include <QStringView>

#include <vector>

// Which lines a shift moves.
enum class TShiftRange {
  All,        // every line
  Selection,  // the lines the selection touches (the caret's line when none)
  FromCaret,  // from the start of the caret's line to the end of the text
};

struct TTextSpan {
  int From = 0, To = 0;  // [From, To)
};

// The characters whose stamps a shift over Range moves, for a selection from
// SelStart to SelEnd (equal: the caret). A selection that ends at the very
// start of a line leaves that line out.
TTextSpan ShiftSpan(QStringView Text, int SelStart, int SelEnd, TShiftRange Range);

// The first stamp of the line holding Caret, anywhere on the line: its
// position (-1 when the line has none) and time.
struct TLineStamp {
  int Pos = -1;
  TStampTime Stamp;
};
TLineStamp FirstStampOfLine(QStringView Text, int Caret, TStampPrecision Finest = TStampPrecision::Seconds);

// The rewrites that move every stamp of Span by Delta hundredths, in text
// order; Count tells how many moved and how many were clamped.
std::vector<TStampEdit> ShiftEdits(QStringView Text, TTextSpan Span, std::int32_t Delta, TShiftCount& Count,
                                   TStampPrecision Finest = TStampPrecision::Seconds);

// Text with the rewrites made.
QString WithEdits(QString Text, const std::vector<TStampEdit>& Edits);

// The time the stamping commands write for a play position: PositionMs less
// DelayMs, never below zero when there is a delay, in the form's units
// (whole seconds truncated, as the position display shows them).
std::int32_t StampCentis(std::int32_t PositionMs, std::int32_t DelayMs, TStampPrecision P = TStampPrecision::Seconds);
