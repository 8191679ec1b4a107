// The playing line of the lyrics box: the line whose stamp is the latest at
// or before the play position, shown as a band in a light tone of the
// selection colour (an extra selection: the box's own selection and caret
// stay as they are) and, with Follow on, kept in view.
//
// The stamps are indexed when the text has changed since the last look, so a
// position is placed in O(log n); a tick that leaves the line where it was
// changes nothing on the screen, and a move repaints the two lines' bands.
#pragma once

#include "editor/stampindex.h"

#include <QMetaObject>

#include <cstdint>

class QPlainTextEdit;

class TPlayingLine {
 public:
  explicit TPlayingLine(QPlainTextEdit* Box);
  ~TPlayingLine();
  TPlayingLine(const TPlayingLine&) = delete;
  TPlayingLine& operator=(const TPlayingLine&) = delete;

  // The line sung at Centis while Playing; no band when not playing or when
  // no stamp is at or before Centis.
  void Show(bool Playing, std::int32_t Centis);
  // Follow on: the band's line is scrolled into view when it is out of view,
  // now and whenever the band moves. The caret never moves.
  void SetFollow(bool On);
  bool Follow() const { return FFollow; }
  // The stamps' forms the index reads ("[mm:ss.xx]" too with Hundredths).
  void SetPrecision(TStampPrecision P);

  int Line() const { return FLine; }  // the band's line, -1 for none
  std::size_t IndexedStamps();        // stamps in the index (rebuilt if stale)

 private:
  void Rebuild();
  void SetBand(int Line);
  void Reveal();

  QPlainTextEdit* FBox;
  QMetaObject::Connection FChanged;
  TStampIndex FIndex;
  bool FStale = true;
  TStampPrecision FPrecision = TStampPrecision::Seconds;
  int FLine = -1;
  bool FFollow = false;
};
