/*
 * Turns the lyrics box's text and selection into character spans and stamp rewrites for the shift
 * and sync commands. The line helpers treat CR, LF and U+2029 alike as breaks, so either text form
 * works. ShiftSpan and FirstStampOfLine pick where a shift starts and ends; ShiftEdits leaves the
 * counting and rewriting to ShiftStamps over a UTF-16 view, and WithEdits applies the edits.
 * StampCentis turns a player position into a stamp time.
 */
#include "editor/shifttext.h"

#include <algorithm>

namespace {

constexpr char16_t kParagraph = 0x2029;  // the document's break

bool IsBreak(QChar C) { return C == QLatin1Char('\r') || C == QLatin1Char('\n') || C.unicode() == kParagraph; }

// In "ab\ncd", P 4 gives 3, the character just after the break.
int LineStart(QStringView Text, int P) {
  P = std::clamp(P, 0, int(Text.size()));
  while (P > 0 && !IsBreak(Text[P - 1])) --P;
  return P;
}

// This returns the break's own position (or the text's size), so [LineStart, LineEnd) excludes the
// break.
int LineEnd(QStringView Text, int P) {
  P = std::clamp(P, 0, int(Text.size()));
  while (P < Text.size() && !IsBreak(Text[P])) ++P;
  return P;
}

// The view points into Text's storage, so it is valid only while Text lives unchanged.
std::u16string_view Utf16(QStringView Text) { return {Text.utf16(), std::size_t(Text.size())}; }

}  // namespace

TTextSpan ShiftSpan(QStringView Text, int SelStart, int SelEnd, TShiftRange Range) {
  const int Len = int(Text.size());
  // A selection made backwards arrives with SelEnd before SelStart.
  if (SelEnd < SelStart) std::swap(SelStart, SelEnd);
  switch (Range) {
    case TShiftRange::All:
      return {0, Len};
    case TShiftRange::FromCaret:
      return {LineStart(Text, SelStart), Len};
    case TShiftRange::Selection: {
      int Last = SelEnd;
      // A selection of whole lines ends at the start of the next one.
      if (SelEnd > SelStart && LineStart(Text, SelEnd) == std::clamp(SelEnd, 0, Len)) Last = SelEnd - 1;
      // In "ab\ncd\n", a selection from 0 to 3 ends at the start of "cd": Last becomes 2 and the
      // span is {0, 2}. A selection from 0 to 4 gives {0, 5}.
      return {LineStart(Text, SelStart), LineEnd(Text, std::max(Last, SelStart))};
    }
  }
  // Reached only for a value outside the three enumerators, and it gives an empty span.
  return {};
}

TLineStamp FirstStampOfLine(QStringView Text, int Caret, TStampPrecision Finest) {
  const std::u16string_view S = Utf16(Text);
  const int End = LineEnd(Text, Caret);
  for (int P = LineStart(Text, Caret); P < End; ++P) {
    if (Text[P] != QLatin1Char('[')) continue;
    // StampAt sees the text cut at the line's end, so a stamp cannot run into the next line. The
    // first '[' that parses as a stamp wins.
    const TStampTime T = StampAt(S.substr(0, std::size_t(End)), std::size_t(P), Finest);
    if (T.Length) return {P, T};
  }
  return {};
}

std::vector<TStampEdit> ShiftEdits(QStringView Text, TTextSpan Span, std::int32_t Delta, TShiftCount& Count,
                                   TStampPrecision Finest) {
  std::vector<TStampEdit> Edits;
  // Negative span ends are raised to 0 before they become size_t. Count is overwritten.
  Count = ShiftStamps(Utf16(Text), std::size_t(std::max(Span.From, 0)), std::size_t(std::max(Span.To, 0)), Delta,
                      Finest, &Edits);
  return Edits;
}

QString WithEdits(QString Text, const std::vector<TStampEdit>& Edits) {
  // Edits are applied from the last to the first, so an earlier edit's Pos still points at its
  // stamp when a later replacement changes length. This needs the edits in text order and not
  // overlapping.
  for (auto E = Edits.rbegin(); E != Edits.rend(); ++E)
    Text.replace(qsizetype(E->Pos), qsizetype(E->Length), QString::fromLatin1(E->Text));
  return Text;
}

std::int32_t StampCentis(std::int32_t PositionMs, std::int32_t DelayMs, TStampPrecision P) {
  std::int64_t Ms = PositionMs;
  // With 65432 ms and a delay of 250, Ms is 65182. Seconds gives 65 * 100 = 6500; Hundredths gives
  // 6518. A delay of zero or below is ignored.
  if (DelayMs > 0) Ms = std::max<std::int64_t>(0, Ms - DelayMs);
  // Truncated toward zero, as the position display divides.
  return P == TStampPrecision::Seconds ? std::int32_t(Ms / 1000 * 100) : std::int32_t(Ms / 10);
}
