// Fuzzes what the LRCLIB client reads from the service: its JSON answers
// (records, lists, error bodies, challenges) and the lyrics texts a record
// carries, with the names the best match normalises.
//
// The whole input goes to every reader. A refused answer says why; a list
// holds at most kMaxSearchRecords records; lengths are finite and not
// negative; a challenge's prefix can stand in a header line and its target
// is a SHA-256 value. Every page line made of a record's lyrics is free of
// control characters and trailing blanks, the leading stamps made from LRC
// are "[mm:ss]" up to 99:59, and the length counted for the lyrics box
// matches the lines. Normalised names hold no blank at either end and none
// twice, and stay as they are when normalised again; the best record is one
// of the list.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lyricsclient/lrclibmatch.h"
#include "lyricsclient/lrclibparse.h"
#include "lyricsclient/lrclibtext.h"
#include "lyricsclient/powsolve.h"

namespace {

using namespace lyrics::lrclib;

void Check(bool Ok, const char* What) {
  if (Ok) return;
  std::fprintf(stderr, "invariant failed: %s\n", What);
  std::abort();
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Synced: the lines were made from LRC, so their leading stamps are the
// conversion's own (plain lyrics may hold any "[xx:xx]" as text).
void CheckLines(const TLines& Lines, bool Synced) {
  std::size_t Chars = 0;
  for (const std::string& L : Lines) {
    for (char C : L) Check(static_cast<unsigned char>(C) >= ' ' && C != 0x7F, "control character in a line");
    Check(L.empty() || L.back() != ' ', "trailing blank");
    for (std::size_t P = 0; Synced && P + 7 <= L.size() && L[P] == '[' && L[P + 3] == ':' && L[P + 6] == ']' &&
                            IsDigit(L[P + 1]) && IsDigit(L[P + 2]) && IsDigit(L[P + 4]) && IsDigit(L[P + 5]);
         P += 7)
      Check(L[P + 4] <= '5', "stamp seconds beyond 59");
    for (char C : L) Chars += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    Chars += 2;
  }
  Check(PageLength(Lines) == Chars, "page length");
}

void CheckName(std::string_view Name) {
  const std::string N = NormalizeName(Name);
  Check(N.empty() || (N.front() != ' ' && N.back() != ' '), "blank at an end of a name");
  Check(N.find("  ") == std::string::npos, "two blanks in a name");
  Check(NormalizeName(N) == N, "normalising twice changes a name");
}

void CheckRecord(const TRecord& R) {
  Check(R.Id >= 0, "negative id");
  Check(std::isfinite(R.Duration) && R.Duration >= 0, "length not finite or negative");
  const TLines Synced = SyncedToLines(R.SyncedLyrics), Plain = PlainToLines(R.PlainLyrics);
  CheckLines(Synced, true);
  CheckLines(Plain, false);
  const TPublishTexts Back = PublishTexts(Synced);
  CheckLines(SyncedToLines(Back.Synced), true);
  CheckName(R.TrackName);
  CheckName(R.ArtistName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view In(reinterpret_cast<const char*>(Data), Size);
  std::string Why;

  TRecord Record;
  if (ParseRecord(In, Record, Why))
    CheckRecord(Record);
  else
    Check(!Why.empty(), "a refused record says nothing");

  std::vector<TRecord> List;
  if (ParseRecordList(In, List, Why)) {
    Check(List.size() <= kMaxSearchRecords, "list longer than a search gives");
    for (const TRecord& R : List) CheckRecord(R);
    const int Best = BestRecord(List, {"blue sky", "red river", "", 187});
    Check(List.empty() ? Best == -1 : Best >= 0 && static_cast<std::size_t>(Best) < List.size(), "best record");
  } else {
    Check(!Why.empty() && List.empty(), "a refused list says nothing or keeps records");
  }

  const TServerMessage M = ParseServerMessage(In);
  Check(M.Message.size() <= 300 && M.Name.size() <= 300, "server message too long");

  TChallenge C;
  if (ParseChallenge(In, C, Why)) {
    for (char Ch : C.Prefix) Check(Ch > ' ' && Ch < 0x7F && Ch != ':', "prefix a header cannot carry");
    TDigest Target;
    Check(ParseTarget(C.Target, Target), "target no SHA-256 value");
  }

  // The input as lyrics and as a name.
  CheckLines(SyncedToLines(In), true);
  CheckLines(PlainToLines(In), false);
  CheckName(In);
  return 0;
}
