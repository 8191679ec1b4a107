// A sample tag area for the tag store benchmarks: an ID3v1 tag and a ~3 KB
// Lyrics3 v2.00 tag with IND, AUT, EAL, EAR, ETT, LYR, INF and IMG fields,
// built byte by byte (independent of the writer), in the order and form the
// writer produces, so that a save of the same values gives the same bytes.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/tagbytes.h"
#include "tags/tracktags.h"

namespace sampletag {

inline void (*GScratchCleanup)() = nullptr;

inline void OnScratchSignal(int Sig) {
  if (GScratchCleanup) GScratchCleanup();
  std::signal(Sig, SIG_DFL);
  std::raise(Sig);
}

// A new folder "versemark-<Prefix>-XXXXXX" under $TMPDIR (or /tmp); Cleanup
// also runs when the benchmark is interrupted. Empty when it cannot be made.
inline std::string MakeScratchDir(const char* Prefix, void (*Cleanup)()) {
  const char* Tmp = std::getenv("TMPDIR");
  std::string Templ = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/versemark-" + Prefix + "-XXXXXX";
  if (!::mkdtemp(Templ.data())) {
    std::perror("mkdtemp");
    return {};
  }
  GScratchCleanup = Cleanup;
  std::signal(SIGINT, OnScratchSignal);
  std::signal(SIGTERM, OnScratchSignal);
  return Templ;
}

// The sample's values, saved as a version 2.00 tag.
using TSampleTag = TTrackTags;

inline TSampleTag MakeSample() {
  TSampleTag T;
  T.Lyrics3Ver = 2;
  T.Title = "A Rather Long Song Title That Keeps Going On";     // > 30: ETT
  T.Artist = "The Extraordinarily Long Named Band Of Players";  // > 30: EAR
  T.Album = "Collected Recordings From The Basement Years";     // > 30: EAL
  T.Year = "1999";
  T.Comment = "Benchmark track";
  T.Author = "J. Lyricist";
  T.Genre = 17;
  static const char* const Words[] = {"Walking down the empty road tonight", "Every light is fading out of sight",
                                      "Hold the line and never let it go", "Singing softly, singing soft and slow"};
  for (int I = 0; I < 56; ++I) {
    char Stamp[16];
    std::snprintf(Stamp, sizeof Stamp, "[%02d:%02d]", (I * 4) / 60, (I * 4) % 60);
    T.Lyrics.push_back(std::string(Stamp) + Words[I % 4]);
  }
  T.Info = {"Recorded live at the old mill", "Mixed by the band", "Words and music by J. Lyricist"};
  T.Images = {"cover.jpg\tFront cover\t[00:00]", "band.jpg\tThe band", "back.jpg"};
  return T;
}

using tagbytes::Field;

inline std::string JoinCrLf(const TStrings& Lines) {
  std::string S;
  for (const auto& L : Lines) S += L + "\r\n";
  return S;
}

// The 128-byte ID3v1 tag.
inline std::string ID3v1Tag(const TSampleTag& T) {
  return tagbytes::Id3(T.Title, T.Artist, T.Album, T.Year, T.Comment, T.Genre);
}

// The whole tag area: Lyrics3 v2.00 tag followed by the ID3v1 tag.
inline std::string TagArea(const TSampleTag& T) {
  std::string ImgText;
  for (const auto& Item : T.Images) {
    std::string Line;
    std::size_t Start = 0;
    for (int Part = 0; Start <= Item.size(); ++Part) {
      std::size_t Tab = Item.find('\t', Start);
      std::string Word = Item.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start);
      Line += (Part ? "||" : "") + Word;
      if (Tab == std::string::npos) break;
      Start = Tab + 1;
    }
    ImgText += Line + "\r\n";
  }
  std::string Tag = "LYRICSBEGIN";
  Tag += Field("IND", "11");
  Tag += Field("AUT", T.Author);
  Tag += Field("EAL", T.Album);
  Tag += Field("EAR", T.Artist);
  Tag += Field("ETT", T.Title);
  Tag += Field("LYR", JoinCrLf(T.Lyrics));
  Tag += Field("INF", JoinCrLf(T.Info));
  Tag += Field("IMG", ImgText);
  Tag += tagbytes::Digits(Tag.size(), 6) + "LYRICS200";
  return Tag + ID3v1Tag(T);
}

// Pseudo-audio: MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, 417 bytes
// each) with pseudo-random payload, so that readers which look for the first
// audio frame (TagLib) find it at once; not zeros, so the file is allocated.
inline std::string AudioBytes(std::size_t Size) {
  constexpr std::size_t kFrame = 417;
  std::string A(Size, '\0');
  uint32_t X = 2463534242u;
  for (std::size_t I = 0; I < Size; ++I) {
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    char C = static_cast<char>(X);
    if (C == 'L' || C == 'T') C = 'x';  // nothing in front of the tag area looks like a tag
    A[I] = C;
  }
  static const unsigned char kHeader[4] = {0xFF, 0xFB, 0x90, 0x64};
  for (std::size_t F = 0; F + 4 <= Size; F += kFrame)
    for (int K = 0; K < 4; ++K) A[F + K] = static_cast<char>(kHeader[K]);
  return A;
}

}  // namespace sampletag
