// Which LRCLIB record fits a track best.
//
// Names are compared after normalising them as the service does: lower case,
// accents folded (Latin letters), punctuation made blanks, blanks collapsed.
// The best record is the one whose length is within 2 s of the track's
// (records without a length, or when the track's is unknown, come next, those
// further off last), then whose names fit best (title first, then artist,
// then album), then that has synced lyrics, then whose length is closest;
// ties keep the service's order.
#pragma once

#include "lyricsclient/lrclibparse.h"

#include <string>
#include <string_view>
#include <vector>

namespace lyrics::lrclib {

// Within this many seconds a record's length matches the track's.
inline constexpr double kDurationTolerance = 2.0;

// "Beyoncé – Déjà Vu (Live)" -> "beyonce deja vu live".
std::string NormalizeName(std::string_view Utf8);

// How well two names fit: 3 equal, 2 one holds the other as whole words,
// 1 they share at least half of their words, 0 otherwise (after normalising;
// 0 when either is empty).
int NameFit(std::string_view A, std::string_view B);

// True when both lengths are known and differ by at most kDurationTolerance.
bool DurationMatches(double RecordSeconds, double TrackSeconds);

struct TMatchTrack {
  std::string Title, Artist, Album;
  double Seconds = 0;  // 0 when unknown
};

// The index of the best record for Track; -1 when there is none.
int BestRecord(const std::vector<TRecord>& Records, const TMatchTrack& Track);

}  // namespace lyrics::lrclib
