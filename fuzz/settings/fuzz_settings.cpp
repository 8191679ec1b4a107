// Fuzzes the settings-file text: arbitrary bytes are parsed, written back and
// parsed again, which must give the same lines, sections, keys and values.
// Then a key and a value cut from the input are written into the text: the
// value must read back exactly, and every other key must keep its value.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace {

void Check(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "invariant failed: %s\n", What);
    std::abort();
  }
}

// Every (section, key, value) the text shows, first occurrences only.
struct TEntry {
  std::string Section, Key, Value;
};
std::vector<TEntry> Entries(const TProfileText& T) {
  std::vector<TEntry> Out;
  for (const auto& S : T.Sections())
    for (const auto& K : T.Keys(S)) Out.push_back({S, K, T.Read(S, K, "")});
  return Out;
}

// Names as the settings file compares them: blanks at the ends dropped, case ignored.
bool SameName(std::string_view A, std::string_view B) {
  auto Trim = [](std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
    return S;
  };
  A = Trim(A);
  B = Trim(B);
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X = static_cast<char>(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z') Y = static_cast<char>(Y - 'A' + 'a');
    if (X != Y) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view In(reinterpret_cast<const char*>(Data), Size);
  TProfileText A(In);
  TProfileText B(A.Text());
  Check(A.Lines() == B.Lines(), "lines survive a write and a read");
  Check(A.Sections() == B.Sections(), "sections survive");
  const auto Before = Entries(A);
  const auto Again = Entries(B);
  Check(Before.size() == Again.size(), "keys survive");
  for (std::size_t I = 0; I < Before.size(); ++I)
    Check(Before[I].Key == Again[I].Key && Before[I].Value == Again[I].Value, "values survive");

  // The first input byte splits the rest into section, key and value.
  if (Size < 4) return 0;
  const std::size_t Cut1 = 1 + Data[0] % 16, Cut2 = Cut1 + 1 + Data[1] % 16;
  if (Size < Cut2) return 0;
  const std::string Section(In.substr(2, Cut1 - 1)), Key(In.substr(Cut1 + 1, Cut2 - Cut1 - 1));
  const std::string Value(In.substr(Cut2));
  TProfileText C(A.Text());
  if (!C.Write(Section, Key, Value)) {
    Check(C.Lines() == A.Lines(), "a refused write changes nothing");
    return 0;
  }
  Check(C.Read(Section, Key, "\x01") == Value, "a written value reads back");
  TProfileText D(C.Text());
  Check(D.Read(Section, Key, "\x01") == Value, "a written value survives the file");
  for (const auto& E : Before) {
    if (SameName(E.Section, Section) && SameName(E.Key, Key)) continue;  // the written key itself
    Check(D.Read(E.Section, E.Key, "\x01") == E.Value, "other keys keep their values");
  }
  const std::size_t Count = C.Keys(Section).size();
  Check(C.Delete(Section, Key), "a written key can be deleted");
  Check(C.Keys(Section).size() + 1 == Count, "a delete removes one line");
  return 0;
}
