// Fuzzes the recovery file's text: arbitrary bytes are parsed; a record that
// is taken must be written back and read again to the same record, and
// every field must be within its cap.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editor/recoveryfile.h"

namespace {

void Check(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "invariant failed: %s\n", What);
    std::abort();
  }
}

bool ListWithinCaps(const std::vector<std::string>& Lines) {
  if (Lines.size() > kRecoveryLinesCap) return false;
  for (const std::string& L : Lines)
    if (L.size() > kRecoveryLineCap) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  const auto R = ParseRecovery(Text);
  if (!R) return 0;
  Check(!R->Track.empty() && R->Track[0] == '/', "track is absolute");
  Check(R->Genre >= 0 && R->Genre <= 255, "genre in range");
  for (const std::string* F : {&R->Title, &R->Artist, &R->Album, &R->Year, &R->Comment, &R->LyricsAuthor})
    Check(F->size() <= kRecoveryFieldCap, "field within its cap");
  Check(ListWithinCaps(R->Lyrics) && ListWithinCaps(R->Info) && ListWithinCaps(R->Images), "lists within caps");
  std::string Again;
  Check(FormatRecovery(*R, Again), "a record read can be written");
  const auto Back = ParseRecovery(Again);
  Check(Back.has_value() && *Back == *R, "written and read again: the same record");
  return 0;
}
