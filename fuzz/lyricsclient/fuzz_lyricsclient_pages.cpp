// Fuzzes the scraping of the lyrics site's pages.
//
// The input is read as a result page (twice into one list, so values and the
// artist-list flag carry over as between pages) and as a lyrics page. Every
// result is compared with the plain model in pagemodel.h, which cuts the text
// from the front as the rules read, and checked against the rules for result
// lines: two fields for an artist list, four otherwise; values of at most 255
// characters without control characters, trimmed; every link a path on the
// site. The input also goes through the query encoding, whose output must be
// plain URL characters.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lyricsclient/getlyrparse.h"
#include "pagemodel.h"

namespace {

void Check(bool Ok, const char* What) {
  if (Ok) return;
  std::fprintf(stderr, "invariant failed: %s\n", What);
  std::abort();
}

bool SameState(const lyrics::TListState& A, const lyrics::TListState& B) {
  return A.IsArtistList == B.IsArtistList && A.LastPageNo == B.LastPageNo && A.ArtistValue == B.ArtistValue &&
         A.AlbumValue == B.AlbumValue && A.ArtistSpan == B.ArtistSpan && A.AlbumSpan == B.AlbumSpan &&
         A.Results == B.Results;
}

void CheckValue(const std::string& V) {
  Check(V.size() <= 255, "value longer than 255");
  for (char C : V) Check(static_cast<unsigned char>(C) >= 32, "control character in a value");
  Check(V.empty() || (static_cast<unsigned char>(V.front()) > 32 && static_cast<unsigned char>(V.back()) > 32),
        "value not trimmed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Page(reinterpret_cast<const char*>(Data), Size);

  lyrics::TListState Fast, Plain;
  for (int Round = 0; Round < 2; ++Round) {
    lyrics::ParsePage(Page, Fast);
    pagemodel::ParsePage(Page, Plain);
    Check(SameState(Fast, Plain), "page parse differs from the model");
  }
  Check(Fast.LastPageNo >= 1, "last page below 1");
  for (const std::string& Line : Fast.Results) {
    const std::vector<std::string> F = lyrics::SplitResultLine(Line);
    Check(F.size() == (Fast.IsArtistList ? 2u : 4u), "result line with a wrong number of fields");
    Check(lyrics::IsSiteLink(F.back()), "link off the site");
    Check(!F[F.size() - 2].empty(), "empty title or name");
    for (std::size_t I = 0; I + 1 < F.size(); ++I) CheckValue(F[I]);
  }

  const std::string Lyrics = lyrics::ExtractLyrics(Page);
  Check(Lyrics == pagemodel::ExtractLyrics(Page), "lyrics differ from the model");
  Check(Lyrics.size() <= Page.size() * 2 + 2, "lyrics longer than the page allows");

  for (char C : lyrics::EncodeQueryField(Page)) {
    const bool Plain = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
                       std::string_view("-._~!$'()*,/:;@%+").find(C) != std::string_view::npos;
    Check(Plain, "query field holds a character that needs escaping");
  }
  return 0;
}
