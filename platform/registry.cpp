/*
 * Keeps a small text registry of keys and their default values, by default in a file under the
 * user's data folder. ParseRegistry turns the text into a map from upper-cased lookup names to
 * TRegKey, adding every parent of each key it meets. FormatRegistry writes each key back with its
 * value escaped onto one line. TRegistry loads the file once when constructed and resolves key
 * paths against the key it has open. After each change it saves the whole map through a temporary
 * file renamed over the old one, and puts its in-memory state back when that save fails.
 */
#include "platform/registry.h"

#include "platform/posixfile.h"
#include "platform/xdgdirs.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Covers ASCII controls and DEL; bytes 128 and up pass, so UTF-8 text is kept.
bool IsControl(unsigned char C) { return C < 32 || C == 127; }

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// False for a raw control byte, a trailing backslash, an unknown escape, a \x without two hex
// digits, or \x00; the caller then ignores the whole line.
bool UnescapeValue(std::string_view In, std::string& Out) {
  Out.clear();
  for (std::size_t I = 0; I < In.size(); ++I) {
    const char C = In[I];
    if (IsControl(static_cast<unsigned char>(C))) return false;
    if (C != '\\') {
      Out += C;
      continue;
    }
    if (++I >= In.size()) return false;
    switch (In[I]) {
      case '\\':
        Out += '\\';
        break;
      case 'n':
        Out += '\n';
        break;
      case 'r':
        Out += '\r';
        break;
      case 't':
        Out += '\t';
        break;
      case 'x': {
        // The two digits must be In[I+1] and In[I+2], so a value ending in "\x4" fails.
        if (I + 2 >= In.size()) return false;
        const int Hi = HexDigit(In[I + 1]), Lo = HexDigit(In[I + 2]);
        if (Hi < 0 || Lo < 0 || (Hi == 0 && Lo == 0)) return false;  // no zero bytes
        Out += static_cast<char>(Hi * 16 + Lo);
        I += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Adds Path (canonical) and its missing parents to Data.
void AddKeyWithParents(TRegistryData& Data, const std::string& Path) {
  // For "A\B\C" it visits "A", "A\B" and "A\B\C", and adds each one only when its lookup name is
  // absent, so existing keys keep their stored spelling.
  std::size_t End = 0;
  while (true) {
    End = Path.find('\\', End);
    const std::string Prefix = Path.substr(0, End);
    const std::string Lookup = KeyLookupName(Prefix);
    if (Data.find(Lookup) == Data.end()) Data[Lookup].Path = Prefix;
    if (End == std::string::npos) break;
    ++End;
  }
}

bool MakeFolders(const std::string& Dir) {
  if (Dir.empty()) return true;
  struct stat St;
  // A path that exists but is not a folder fails.
  if (stat(Dir.c_str(), &St) == 0) return S_ISDIR(St.st_mode);
  const std::size_t Slash = Dir.find_last_of('/');
  // Parents are created first; Slash > 0 stops the recursion at the root of an absolute path.
  if (Slash != std::string::npos && Slash > 0 && !MakeFolders(Dir.substr(0, Slash))) return false;
  // EEXIST is accepted, so a folder that appears meanwhile still counts.
  return mkdir(Dir.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

bool NormalizeKeyPath(std::string_view Path, std::string& Out) {
  Out.clear();
  // One leading backslash is dropped, so "\A\B" and "A\B" give the same path.
  if (!Path.empty() && Path.front() == '\\') Path.remove_prefix(1);
  if (Path.empty()) return false;
  std::size_t Start = 0;
  // The <= lets an empty last part be seen and rejected, so "A\" fails, as does "A\\B".
  while (Start <= Path.size()) {
    std::size_t End = Path.find('\\', Start);
    if (End == std::string_view::npos) End = Path.size();
    const std::string_view Part = Path.substr(Start, End - Start);
    if (Part.empty() || Part.size() > kRegMaxKeyName) return false;
    for (const char C : Part)
      if (IsControl(static_cast<unsigned char>(C))) return false;
    if (!Out.empty()) Out += '\\';
    Out += Part;
    Start = End + 1;
  }
  return true;
}

std::string KeyLookupName(std::string_view Path) {
  std::string R(Path);
  for (char& C : R)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return R;
}

std::string EscapeRegValue(std::string_view Value) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string R;
  R.reserve(Value.size());
  for (const char C : Value) {
    const auto U = static_cast<unsigned char>(C);
    // Backslash, LF, CR and tab get short escapes and other controls become \xHH, so the output
    // holds no control byte and each value stays on one line.
    if (C == '\\')
      R += "\\\\";
    else if (C == '\n')
      R += "\\n";
    else if (C == '\r')
      R += "\\r";
    else if (C == '\t')
      R += "\\t";
    else if (IsControl(U)) {
      R += "\\x";
      R += Hex[U >> 4];
      R += Hex[U & 15];
    } else
      R += C;
  }
  return R;
}

TRegistryData ParseRegistry(std::string_view Text) {
  TRegistryData Data;
  std::string Current;  // lookup name of the key the values belong to
  // After a malformed header InKey is false, so its value lines are dropped instead of going to
  // the previous key.
  bool InKey = false;
  std::size_t Pos = 0;
  while (Pos < Text.size()) {
    std::size_t End = Text.find('\n', Pos);
    if (End == std::string_view::npos) End = Text.size();
    std::string_view Line = Text.substr(Pos, End - Pos);
    Pos = End + 1;
    // Accepts CR LF line ends.
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (Line.empty() || Line.front() == ';') continue;
    if (Line.front() == '[') {
      std::string Path;
      // The header must end in "]" and hold a valid path, so "[]" and "[A" are rejected.
      InKey = Line.size() >= 2 && Line.back() == ']' && NormalizeKeyPath(Line.substr(1, Line.size() - 2), Path);
      if (InKey) {
        AddKeyWithParents(Data, Path);
        Current = KeyLookupName(Path);
      }
      continue;
    }
    // A later "@=" line replaces an earlier one for the same key; any other line is ignored.
    if (Line.substr(0, 2) == "@=" && InKey) {
      std::string Value;
      if (UnescapeValue(Line.substr(2), Value)) {
        // The key exists here, because AddKeyWithParents added it for the header.
        TRegKey& K = Data[Current];
        K.HasDefault = true;
        K.Default = std::move(Value);
      }
    }
  }
  return Data;
}

std::string FormatRegistry(const TRegistryData& Data) {
  // The heading starts with ";", so ParseRegistry skips it on reload.
  std::string Out = "; Versemark registry. Keys in [], their default values after @=.\n";
  for (const auto& [Lookup, Key] : Data) {
    Out += '\n';
    Out += '[';
    Out += Key.Path;
    Out += "]\n";
    // A key without a default is written as a bare header and reloads with HasDefault false.
    if (Key.HasDefault) {
      Out += "@=";
      Out += EscapeRegValue(Key.Default);
      Out += '\n';
    }
  }
  return Out;
}

const TRegKey* FindRegKey(const TRegistryData& Data, std::string_view Path) {
  std::string Canonical;
  // Uses the same normalization as parsing, so a lookup ignores letter case and one leading
  // backslash.
  if (!NormalizeKeyPath(Path, Canonical)) return nullptr;
  const auto It = Data.find(KeyLookupName(Canonical));
  return It == Data.end() ? nullptr : &It->second;
}

bool WriteFileReplacing(const std::string& FileName, std::string_view Text) {
  const std::size_t Slash = FileName.find_last_of('/');
  // Missing parent folders are created with mode 0700.
  if (Slash != std::string::npos && Slash > 0 && !MakeFolders(FileName.substr(0, Slash))) return false;
  std::string Temp = FileName + ".XXXXXX";
  const int Fd = mkstemp(Temp.data());
  if (Fd < 0) return false;
  // mkstemp makes the file private; the file it replaces is the user's own.
  bool Ok = fchmod(Fd, 0644) == 0 && FileWriteAt(Fd, Text.data(), Text.size(), 0) && fsync(Fd) == 0;
  Ok = close(Fd) == 0 && Ok;
  // The rename happens only after the write, fsync and close all succeeded, so the old file stays
  // until the new one is complete.
  Ok = Ok && rename(Temp.c_str(), FileName.c_str()) == 0;
  if (!Ok) unlink(Temp.c_str());
  return Ok;
}

std::string UserDataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string RegistryFileName(TRootKey) {
  const std::string Data = UserDataHome();
  // Empty when no data folder is known; Load then fails, and the registry stays unusable.
  return Data.empty() ? std::string() : Data + "/versemark/classes.reg";
}

// ---- TRegistry.

TRegistry::TRegistry(TRootKey Root) : TRegistry(RegistryFileName(Root)) {}

// FUsable keeps the load result; while it is false, OpenKey and KeyExists refuse everything.
TRegistry::TRegistry(std::string FileName) : FFileName(std::move(FileName)) { FUsable = Load(); }

bool TRegistry::Load() {
  if (FFileName.empty()) return false;
  int64_t Size = 0;
  const int Fd = FileOpen(FFileName, true, &Size);
  // A missing file counts as an empty, usable registry, and any other open failure as unusable.
  if (Fd < 0) return errno == ENOENT;  // no file yet: an empty registry
  // Files above kRegMaxFileSize are refused instead of read.
  bool Ok = Size >= 0 && static_cast<uint64_t>(Size) <= kRegMaxFileSize;
  std::string Text;
  if (Ok) {
    Text.resize(static_cast<std::size_t>(Size));
    // A read shorter than the size seen at open, as when the file shrank meanwhile, counts as
    // failure.
    Ok = FileReadAt(Fd, Text.data(), Text.size(), 0) == Size;
  }
  FileClose(Fd);
  // FData is replaced only after a complete read.
  if (Ok) FData = ParseRegistry(Text);
  return Ok;
}

bool TRegistry::Save() const { return WriteFileReplacing(FFileName, FormatRegistry(FData)); }

bool TRegistry::Resolve(std::string_view Key, std::string& Out) const {
  const bool Absolute = !Key.empty() && Key.front() == '\\';
  // A leading backslash makes the path absolute; otherwise it is taken relative to the open key,
  // so "Sub" under open "Software\App" becomes "Software\App\Sub".
  if (Absolute || FCurrent.empty()) return NormalizeKeyPath(Key, Out);
  std::string Relative;
  if (!NormalizeKeyPath(Key, Relative)) return false;
  // FCurrent is only ever set to a lookup name present in FData, so at() finds it.
  Out = FData.at(FCurrent).Path + '\\' + Relative;
  return true;
}

bool TRegistry::OpenKey(std::string_view Key, bool CanCreate) {
  std::string Path;
  const bool Valid = FUsable && Resolve(Key, Path);
  // Resolve already ran against the previous key; the open key is then dropped, so a failed open
  // leaves none open.
  FCurrent.clear();
  if (!Valid) return false;
  const std::string Lookup = KeyLookupName(Path);
  if (FData.count(Lookup) == 0) {
    if (!CanCreate) return false;
    // The copy lets a failed save restore the map, keeping memory and file in step.
    const TRegistryData Before = FData;
    AddKeyWithParents(FData, Path);
    if (!Save()) {
      FData = Before;
      return false;
    }
  }
  FCurrent = Lookup;
  return true;
}

void TRegistry::CloseKey() { FCurrent.clear(); }

// Returns the stored spelling of the open key, not its lookup name.
std::string TRegistry::CurrentPath() const { return FCurrent.empty() ? std::string() : FData.at(FCurrent).Path; }

bool TRegistry::KeyExists(std::string_view Key) const {
  std::string Path;
  return FUsable && Resolve(Key, Path) && FData.count(KeyLookupName(Path)) != 0;
}

std::string TRegistry::ReadDefault() const {
  // Empty both when no key is open and when the key has no default.
  if (FCurrent.empty()) return {};
  return FData.at(FCurrent).Default;
}

void TRegistry::WriteDefault(std::string_view Value) {
  // Unlike the other methods, this one reports failure by throwing ERegistryError.
  if (FCurrent.empty()) throw ERegistryError("Failed to set data: no registry key is open !");
  TRegKey& K = FData.at(FCurrent);
  // The copy restores the key when saving fails, and the message then names its path.
  const TRegKey Before = K;
  K.HasDefault = true;
  K.Default.assign(Value);
  if (!Save()) {
    K = Before;
    throw ERegistryError("Failed to set data for '" + K.Path + "' !");
  }
}
