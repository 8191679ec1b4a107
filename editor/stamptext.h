// Time stamps at the start of lyrics lines, worked out on the lyrics box's
// text: positions count characters from 0 and every line break is the pair
// CR LF, as TMemo::Text() and TMemo::SelStart() give them.
//
// A stamp is "[mm:ss]"; several may stand one after the other before a
// line's words ("[00:12][01:40]words").
#pragma once

#include <QString>

inline constexpr int kStampLength = 7;

// True when the character at P is "[" and a "]" follows within the next six
// characters. Whatever passes is removed as the seven characters from its
// "[" ("[x] text" loses "[x] tex"); "[Chorus]" and "[100:00]" do not pass.
bool LooksLikeStamp(const QString& Text, int P);

// Where a new stamp goes for a caret at Caret: the start of the caret's line,
// past the bracket groups standing there (each up to its "]", or to the end
// of the line when it has none).
int StampInsertPos(const QString& Text, int Caret);

// Where the caret waits after a stamp typed up to P: the start of the next
// line that is not empty; one character before the end of the text when no
// such line follows.
int NextStampLine(const QString& Text, int P);

// What deleting a stamp does for a caret at Caret: Stamp is the "[" of the
// stamp to remove (-1 for none): the nearest one at or before the caret on
// its line, else one at the very start of the text when the caret is on the
// first line. Caret is where the caret goes: the start of the caret's line.
// With Hundredths, a "[mm:ss.xx]" stamp counts too; Length is the stamp's.
struct TStampDeletion {
  int Stamp = -1;
  int Caret = 0;
  int Length = kStampLength;
};
TStampDeletion StampToDelete(const QString& Text, int Caret, bool Hundredths = false);

// Text with every stamp removed, scanning from the front; Changed tells
// whether any was.
QString WithoutStamps(QString Text, bool& Changed);
