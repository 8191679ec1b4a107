// The stamps of the lyrics by time, for finding the line sung at a play
// position: built once from the text (lines split at CR, LF or the
// document's break; CR LF is one break), then asked in O(log n).
#pragma once

#include "tags/stamptime.h"

#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

class TStampIndex {
 public:
  void Build(QStringView Text, TStampPrecision Finest = TStampPrecision::Seconds);
  void Clear() { FEntries.clear(); }
  bool Empty() const { return FEntries.empty(); }
  std::size_t Size() const { return FEntries.size(); }

  // The line (from 0) whose stamp is the latest at or before Centis; of
  // lines with the same stamp, the first. -1 before the first stamp or when
  // there is none.
  int LineAt(std::int32_t Centis) const;

 private:
  std::vector<std::pair<std::int32_t, int>> FEntries;  // (time, line), sorted
};
