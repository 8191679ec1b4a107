// Fuzzes the registry file reader and writer.
//
// Any input parses without harm into keys whose paths are canonical and whose
// parents are all present; writing the result and reading it back gives the
// same keys and values, and writing again gives the same text. The first line
// of the input is also tried as a key path through a registry object over the
// parsed file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/registry.h"

namespace {

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "invariant failed: %s\n", What);
  std::abort();
}

void Check(bool Ok, const char* What) {
  if (!Ok) Fail(What);
}

void CheckShape(const TRegistryData& D) {
  for (const auto& [Lookup, Key] : D) {
    std::string Canonical;
    Check(NormalizeKeyPath(Key.Path, Canonical) && Canonical == Key.Path, "key path not canonical");
    Check(KeyLookupName(Key.Path) == Lookup, "lookup name does not match the path");
    const std::size_t Slash = Key.Path.rfind('\\');
    if (Slash != std::string::npos) Check(D.count(KeyLookupName(Key.Path.substr(0, Slash))) == 1, "parent key missing");
    Check(Key.HasDefault || Key.Default.empty(), "value without HasDefault");
  }
}

bool SameData(const TRegistryData& A, const TRegistryData& B) {
  if (A.size() != B.size()) return false;
  for (auto I = A.begin(), J = B.begin(); I != A.end(); ++I, ++J) {
    if (I->first != J->first || I->second.Path != J->second.Path || I->second.HasDefault != J->second.HasDefault ||
        I->second.Default != J->second.Default)
      return false;
  }
  return true;
}

std::string ScratchFile() {
  static std::string Name;
  if (Name.empty()) {
    const char* Dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    Name = std::string(Dir) + "/fuzz_registry_" + std::to_string(getpid()) + ".reg";
    std::atexit([] { unlink(Name.c_str()); });
  }
  return Name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  const TRegistryData First = ParseRegistry(Text);
  CheckShape(First);
  const std::string Written = FormatRegistry(First);
  const TRegistryData Second = ParseRegistry(Written);
  Check(SameData(First, Second), "written file reads back differently");
  Check(FormatRegistry(Second) == Written, "second write differs");

  // A registry object over the written file: opening the first line as a key
  // finds exactly the keys the data holds.
  const std::string File = ScratchFile();
  if (FILE* F = std::fopen(File.c_str(), "wb")) {
    std::fwrite(Written.data(), 1, Written.size(), F);
    std::fclose(F);
    TRegistry Reg(File);
    Check(Reg.Usable(), "written file not usable");
    const std::string_view Line = Text.substr(0, Text.find('\n'));
    const bool Opened = Reg.OpenKey(Line, false);
    Check(Opened == (FindRegKey(First, Line) != nullptr), "OpenKey disagrees with the data");
    if (Opened) {
      const TRegKey* K = FindRegKey(First, Line);
      Check(Reg.ReadDefault() == K->Default, "ReadDefault disagrees with the data");
    }
  }
  return 0;
}
