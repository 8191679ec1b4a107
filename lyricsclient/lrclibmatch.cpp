// The best LRCLIB record for a track.
#include "lyricsclient/lrclibmatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace lyrics::lrclib {

namespace {

// Base letters of U+00C0..U+017F, lower case; ' ' where a character has none
// (multiplication and division signs).
constexpr std::string_view kLatin1 =  // U+00C0..U+00FF
    "aaaaaaaceeeeiiii"
    "dnooooo ouuuuyts"
    "aaaaaaaceeeeiiii"
    "dnooooo ouuuuyty";
constexpr std::string_view kLatinA =  // U+0100..U+017F
    "aaaaaaccccccccdd"
    "ddeeeeeeeeeegggg"
    "gggghhhhiiiiiiii"
    "iijjjjkkklllllll"
    "lllnnnnnnnnnoooo"
    "oooorrrrrrssssss"
    "ssttttttuuuuuuuu"
    "uuuuwwyyyzzzzzzs";
// The tables are indexed by the code point minus their first code point, so their lengths must
// equal the ranges 0xC0..0xFF (64) and 0x100..0x17F (128).
static_assert(kLatin1.size() == 0x40 && kLatinA.size() == 0x80);

// The next code point of S from I (advancing I); a byte that starts no valid
// sequence gives U+FFFD.
constexpr std::uint32_t kInvalid = 0xFFFD;
std::uint32_t NextCodePoint(std::string_view S, std::size_t& I) {
  const auto B = static_cast<unsigned char>(S[I]);
  if (B < 0x80) {
    ++I;
    return B;
  }
  // The lead byte sets the count of continuation bytes: 110xxxxx takes one, 1110xxxx two and
  // 11110xxx three; a lone continuation byte (10xxxxxx) or 0xF8 and above has no count.
  const int More = B >= 0xF8 ? -1 : B >= 0xF0 ? 3 : B >= 0xE0 ? 2 : B >= 0xC0 ? 1 : -1;
  // Refuses a sequence that would run past the end; I + More is the index of the last byte it
  // needs.
  if (More < 0 || I + More >= S.size()) {
    ++I;
    return kInvalid;
  }
  // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three continuation
  // bytes.
  std::uint32_t Cp = B & (0x3F >> More);
  for (int K = 1; K <= More; ++K) {
    const auto C = static_cast<unsigned char>(S[I + K]);
    if ((C & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the bytes after it are read again on their own; each
      // gives its own U+FFFD, which NormalizeName folds into a single blank.
      ++I;
      return kInvalid;
    }
    Cp = (Cp << 6) | (C & 0x3F);
  }
  I += More + 1;
  return Cp;
}

// Encodes Cp in one to four bytes chosen by its range; NormalizeName uses it to write back the
// code points it keeps.
void AppendUtf8(std::string& Out, std::uint32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Cp >> 18));
    Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

// Punctuation and symbols that separate words.
bool IsSeparator(std::uint32_t Cp) {
  // In ASCII everything but letters and digits separates, so blanks, tabs and control characters
  // all become word gaps.
  if (Cp < 0x80) return !((Cp >= 'a' && Cp <= 'z') || (Cp >= 'A' && Cp <= 'Z') || (Cp >= '0' && Cp <= '9'));
  return (Cp >= 0x80 && Cp <= 0xBF) || Cp == 0xD7 || Cp == 0xF7 ||  // Latin-1 signs
         (Cp >= 0x2000 && Cp <= 0x206F) ||                          // general punctuation, dashes, quotes
         (Cp >= 0x3000 && Cp <= 0x303F) ||                          // CJK punctuation
         (Cp >= 0xFF01 && Cp <= 0xFF0F) ||                          // full-width signs
         Cp == kInvalid;
}

// Splits on single blanks and drops empty pieces; the views point into S, which must outlive them.
std::vector<std::string_view> Words(std::string_view S) {
  std::vector<std::string_view> W;
  std::size_t I = 0;
  while (I < S.size()) {
    const std::size_t J = std::min(S.find(' ', I), S.size());
    if (J > I) W.push_back(S.substr(I, J - I));
    I = J + 1;
  }
  return W;
}

// A holds B's words in a row.
bool HoldsWords(std::string_view A, std::string_view B) {
  // Padding both with a blank makes the match stop at word ends: "deja vu" is found in "deja vu
  // live", but "love" is not found in "lovely".
  const std::string PA = " " + std::string(A) + " ", PB = " " + std::string(B) + " ";
  return PA.find(PB) != std::string::npos;
}

}  // namespace

std::string NormalizeName(std::string_view S) {
  std::string Out;
  Out.reserve(S.size());
  bool Gap = true;  // no blank at the start, none twice
  for (std::size_t I = 0; I < S.size();) {
    std::uint32_t Cp = NextCodePoint(S, I);
    if (IsSeparator(Cp)) {
      // A run of separators gives one blank, and none before the first word.
      if (!Gap) Out += ' ';
      Gap = true;
      continue;
    }
    if (Cp >= 'A' && Cp <= 'Z') {
      Cp += 'a' - 'A';
    } else if (Cp >= 0xC0 && Cp <= 0xFF) {
      const char C = kLatin1[Cp - 0xC0];
      if (C == ' ') {
        if (!Gap) Out += ' ';
        Gap = true;
        continue;
      }
      Out += C;
      if (Cp == 0xDF) Out += 's';                // sharp s: "ss"
      if (Cp == 0xC6 || Cp == 0xE6) Out += 'e';  // ae
      Gap = false;
      continue;
    } else if (Cp >= 0x100 && Cp <= 0x17F) {
      Out += kLatinA[Cp - 0x100];
      if (Cp == 0x152 || Cp == 0x153) Out += 'e';  // oe
      Gap = false;
      continue;
    } else if ((Cp >= 0x391 && Cp <= 0x3A9) || (Cp >= 0x410 && Cp <= 0x42F)) {
      // This shift of 0x20, and the one of 0x50 for U+0400..U+040F below, give the lower-case
      // letters; any other code point is copied unchanged.
      Cp += 0x20;  // Greek and Cyrillic capitals
    } else if (Cp >= 0x400 && Cp <= 0x40F) {
      Cp += 0x50;
    }
    AppendUtf8(Out, Cp);
    Gap = false;
  }
  // A separator at the end leaves one trailing blank, dropped here.
  if (!Out.empty() && Out.back() == ' ') Out.pop_back();
  return Out;
}

int NameFit(std::string_view A, std::string_view B) {
  const std::string NA = NormalizeName(A), NB = NormalizeName(B);
  // A name that is empty or made only of separators fits nothing, not even another such name.
  if (NA.empty() || NB.empty()) return 0;
  if (NA == NB) return 3;
  if (HoldsWords(NA, NB) || HoldsWords(NB, NA)) return 2;
  const auto WA = Words(NA), WB = Words(NB);
  std::size_t Shared = 0;
  for (std::string_view W : WA)
    if (std::find(WB.begin(), WB.end(), W) != WB.end()) ++Shared;
  // A word of A counts when it occurs anywhere in B; at least half of the longer word list must be
  // shared. Example: "a b c" and "a b d" share 2 of 3 words, and 4 >= 3 gives 1.
  return Shared * 2 >= std::max(WA.size(), WB.size()) ? 1 : 0;
}

bool DurationMatches(double RecordSeconds, double TrackSeconds) {
  // Example: 187 and 188.9 differ by 1.9 and match; a length of 0 on either side never matches.
  return RecordSeconds > 0 && TrackSeconds > 0 && std::fabs(RecordSeconds - TrackSeconds) <= kDurationTolerance;
}

int BestRecord(const std::vector<TRecord>& Records, const TMatchTrack& Track) {
  // Smaller is better, field by field.
  using TRank = std::tuple<int, int, int, int, int, double>;
  int Best = -1;
  TRank BestRank;
  for (std::size_t I = 0; I < Records.size(); ++I) {
    const TRecord& R = Records[I];
    // Known means both lengths exist, so a length that misses ranks worse (2) than one that cannot
    // be compared (1).
    const bool Known = R.Duration > 0 && Track.Seconds > 0;
    const int Length = DurationMatches(R.Duration, Track.Seconds) ? 0 : Known ? 2 : 1;
    // Fits are negated so that a better fit ranks smaller; the last field orders records of equal
    // standing by their distance from the track's length.
    const TRank Rank{Length,
                     -NameFit(R.TrackName, Track.Title),
                     -NameFit(R.ArtistName, Track.Artist),
                     -NameFit(R.AlbumName, Track.Album),
                     R.HasSynced() ? 0 : 1,
                     Known ? std::fabs(R.Duration - Track.Seconds) : 0.0};
    // Strict less keeps the earliest of equal ranks; with no records Best stays -1.
    if (Best < 0 || Rank < BestRank) {
      Best = static_cast<int>(I);
      BestRank = Rank;
    }
  }
  return Best;
}

}  // namespace lyrics::lrclib
