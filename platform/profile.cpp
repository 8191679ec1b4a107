/*
 * Reads and edits INI-style settings text and keeps each line it does not touch as it was.
 * TProfileText holds the text as a vector of lines. Lookups take the first header whose name
 * matches regardless of case, then the first key line inside that section's range, and each edit
 * replaces, inserts or erases single lines. TProfileFile loads the whole file again for every call
 * and applies one edit. It saves by writing a temporary sibling file and renaming it over the
 * target, and rewrites the file in place when no sibling can be made. Two free functions choose
 * the settings path and find the running program's folder.
 */
#include "platform/profile.h"

#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Blanks are only space and tab, so other whitespace stays part of names and values.
bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

// Lowers ASCII letters only, so bytes outside A-Z, UTF-8 included, must match exactly.
char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (Lower(A[I]) != Lower(B[I])) return false;
  return true;
}

// The section name of a header line ("[Name]"), or nothing.
std::optional<std::string_view> HeaderName(std::string_view Line) {
  Line = Trim(Line);
  if (Line.empty() || Line.front() != '[') return std::nullopt;
  Line.remove_prefix(1);
  std::size_t Close = Line.find(']');
  // Without a closing "]" the rest of the line is the name, so "[ Main" reads as "Main".
  if (Close != std::string_view::npos) Line = Line.substr(0, Close);
  return Trim(Line);
}

// The key of a "Key=Value" line, or nothing (comments, headers, other lines).
std::optional<std::string_view> KeyName(std::string_view Line) {
  std::string_view T = Trim(Line);
  if (T.empty() || T.front() == ';' || T.front() == '[') return std::nullopt;
  // The "=" is found in the untrimmed line, and the key is the trimmed text before the first one:
  // "  Color = red" gives "Color".
  std::size_t Eq = Line.find('=');
  if (Eq == std::string_view::npos) return std::nullopt;
  return Trim(Line.substr(0, Eq));
}

std::string ValueOfLine(std::string_view Line) {
  // Only reached for lines KeyName accepted, so the "=" is always found here. For example, Name =
  // "  a b " first trims to the quoted text and then drops the quotes, which gives "  a b " with
  // its inner blanks kept.
  std::string_view V = Trim(Line.substr(Line.find('=') + 1));
  // Only one pair is removed, and only when both ends hold the same quote, so 'x" stays as
  // written.
  if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front()) V = V.substr(1, V.size() - 2);
  return std::string(V);
}

// The explicit length 3 puts the zero byte into the set, because a plain literal would end at it.
bool HasBreak(std::string_view S) { return S.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool UsableName(std::string_view Name, bool IsSection) {
  std::string_view T = Trim(Name);
  if (T.empty() || HasBreak(Name) || T.front() == '[' || T.front() == ';') return false;
  // A section name may not hold "]" because it would end the header, and a key may not hold "="
  // because it would split the line.
  return Name.find(IsSection ? ']' : '=') == std::string_view::npos;
}

// The value as it must stand in the file to read back as Value.
std::string StoredValue(std::string_view Value) {
  // Quotes are added where reading back would trim or strip: " x" is stored as "" x"" with its
  // outer quotes, and "a" in quotes gains a second pair, so it reads back with one.
  bool Wrap = !Value.empty() && (IsBlank(Value.front()) || IsBlank(Value.back()));
  if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
    Wrap = true;
  return Wrap ? "\"" + std::string(Value) + "\"" : std::string(Value);
}

bool WriteAll(int Fd, const std::string& Data) {
  std::size_t Done = 0;
  while (Done < Data.size()) {
    // Retries on EINTR, and after a short write it continues from Done.
    ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

}  // namespace

// ---- TProfileText.

void TProfileText::Parse(std::string_view Bytes) {
  FLines.clear();
  std::string Line;
  for (std::size_t I = 0; I < Bytes.size(); ++I) {
    char C = Bytes[I];
    // CR, LF and CR LF each end one line, and CR LF is taken as a single break.
    if (C == '\r' || C == '\n') {
      FLines.push_back(std::move(Line));
      Line.clear();
      if (C == '\r' && I + 1 < Bytes.size() && Bytes[I + 1] == '\n') ++I;
    } else {
      Line += C;
    }
  }
  // A last line without a break is kept, but nothing follows the final break: "a\n" gives one
  // line, and "a\n\n" gives "a" and "".
  if (!Line.empty()) FLines.push_back(std::move(Line));
}

std::string TProfileText::Text() const {
  std::string Out;
  for (const auto& L : FLines) {
    Out += L;
    // Every line is ended with LF, so files with CR or CR LF endings are saved with LF, and a
    // missing final break is added.
    Out += '\n';
  }
  return Out;
}

std::optional<TProfileText::TRange> TProfileText::FindSection(std::string_view Section) const {
  Section = Trim(Section);
  for (std::size_t I = 0; I < FLines.size(); ++I) {
    auto Name = HeaderName(FLines[I]);
    if (!Name || !SameName(*Name, Section)) continue;
    std::size_t End = I + 1;
    while (End < FLines.size() && !HeaderName(FLines[End])) ++End;
    return TRange{I, End};
  }
  return std::nullopt;
}

std::optional<std::size_t> TProfileText::FindKey(const TRange& R, std::string_view Key) const {
  Key = Trim(Key);
  // Starts after the header, so the header line is never taken as a key.
  for (std::size_t I = R.Header + 1; I < R.End; ++I) {
    auto Name = KeyName(FLines[I]);
    if (Name && SameName(*Name, Key)) return I;
  }
  return std::nullopt;
}

std::optional<std::string> TProfileText::Find(std::string_view Section, std::string_view Key) const {
  auto R = FindSection(Section);
  if (!R) return std::nullopt;
  auto I = FindKey(*R, Key);
  if (!I) return std::nullopt;
  return ValueOfLine(FLines[*I]);
}

bool TProfileText::Write(std::string_view Section, std::string_view Key, std::string_view Value) {
  // All checks run before any change, so a false result leaves the lines as they were.
  if (!UsableName(Section, true) || !UsableName(Key, false) || HasBreak(Value)) return false;
  std::string Line = std::string(Trim(Key)) + "=" + StoredValue(Value);
  auto R = FindSection(Section);
  if (!R) {
    // A missing section is appended with its key at the end of the file.
    FLines.push_back("[" + std::string(Trim(Section)) + "]");
    FLines.push_back(std::move(Line));
    return true;
  }
  if (auto I = FindKey(*R, Key)) {
    // The key keeps its position, but the line is rewritten as the trimmed Key given, then "=",
    // with no spaces, so the old spelling and spacing are lost.
    FLines[*I] = std::move(Line);
    return true;
  }
  // After the section's last non-empty line, so blank lines between
  // sections stay where they are.
  std::size_t At = R->End;
  while (At > R->Header + 1 && Trim(FLines[At - 1]).empty()) --At;
  // Example: header at 0, "a=1" at 1, blank lines at 2 and 3, next header at 4. End is 4, At steps
  // back to 2, and the new line goes in at 2, ahead of the blanks.
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(At), std::move(Line));
  return true;
}

bool TProfileText::Delete(std::string_view Section, std::string_view Key) {
  auto R = FindSection(Section);
  if (!R) return false;
  auto I = FindKey(*R, Key);
  if (!I) return false;
  // Only the first matching line goes, so a later duplicate becomes the one Find returns.
  FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(*I));
  return true;
}

std::vector<std::string> TProfileText::Keys(std::string_view Section) const {
  std::vector<std::string> Out;
  auto R = FindSection(Section);
  if (!R) return Out;
  for (std::size_t I = R->Header + 1; I < R->End; ++I)
    if (auto Name = KeyName(FLines[I])) Out.emplace_back(*Name);
  return Out;
}

std::vector<std::string> TProfileText::Sections() const {
  std::vector<std::string> Out;
  for (const auto& L : FLines)
    if (auto Name = HeaderName(L)) Out.emplace_back(*Name);
  return Out;
}

// ---- TProfileFile.

TProfileText TProfileFile::Load() const {
  TProfileText T;
  // Only regular files: a FIFO or device would block or never end.
  const int Fd = OpenRegularFile(FFileName.c_str());
  // An open failure reads as empty text, with no error reported.
  if (Fd < 0) return T;
  std::string Data;
  char Buf[16384];
  for (;;) {
    // A read error ends the loop but keeps the bytes read so far.
    ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Data.append(Buf, static_cast<std::size_t>(N));
  }
  ::close(Fd);
  T.Parse(Data);
  return T;
}

bool TProfileFile::Save(const TProfileText& Text) const {
  const std::string Data = Text.Text();
  // mkstemp fills in the six X's and creates the file beside the target, so the rename stays
  // within one folder.
  std::string Temp = FFileName + ".XXXXXX";
  int Fd = ::mkstemp(Temp.data());
  if (Fd >= 0) {
    struct stat St {};
    mode_t Mode = 0644;
    // Copies the permission bits of an existing file, so the replacement keeps its mode; a new
    // file gets 0644.
    if (::stat(FFileName.c_str(), &St) == 0) Mode = St.st_mode & 07777;
    // fsync runs before the rename, so the name never points at a file whose data is not yet on
    // disk.
    bool Ok = ::fchmod(Fd, Mode) == 0 && WriteAll(Fd, Data) && ::fsync(Fd) == 0;
    // Close always runs, and a failed close also fails the save.
    Ok = ::close(Fd) == 0 && Ok;
    if (Ok && ::rename(Temp.c_str(), FFileName.c_str()) == 0) return true;
    ::unlink(Temp.c_str());
    return false;
  }
  // The folder takes no new file: rewrite the file itself.
  Fd = ::open(FFileName.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Fd < 0) return false;
  // Only a regular file is rewritten in place.
  if (struct stat Now{}; ::fstat(Fd, &Now) != 0 || !S_ISREG(Now.st_mode)) {
    ::close(Fd);
    return false;
  }
  // Truncates after writing, so a shorter text drops the old tail.
  bool Ok = WriteAll(Fd, Data) && ::ftruncate(Fd, static_cast<off_t>(Data.size())) == 0;
  return ::close(Fd) == 0 && Ok;
}

bool TProfileFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) const {
  TProfileText T = Load();
  // A rejected Write returns false before anything is saved.
  return T.Write(Section, Key, Value) && Save(T);
}

bool TProfileFile::DeleteKey(std::string_view Section, std::string_view Key) const {
  TProfileText T = Load();
  // A key or section that is not there counts as success, and nothing is written.
  if (!T.Delete(Section, Key)) return true;
  return Save(T);
}

std::string SettingsFilePath(const std::string& ProgDir, const std::string& Name) {
  std::string Beside = ProgDir + Name;
  // The program folder is used when it, or the file already in it, can be written.
  if (!ProgDir.empty() && (::access(ProgDir.c_str(), W_OK) == 0 || ::access(Beside.c_str(), W_OK) == 0)) return Beside;
  std::string Base;
  const char* Xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts; a relative one falls back to HOME.
  if (Xdg && Xdg[0] == '/') {
    Base = Xdg;
  } else {
    const char* Home = std::getenv("HOME");
    // With HOME unset, Base becomes "/.config".
    Base = std::string(Home ? Home : "") + "/.config";
  }
  std::string Dir = Base + "/versemark";
  ::mkdir(Base.c_str(), 0700);
  ::mkdir(Dir.c_str(), 0700);
  // The mkdir results are ignored, so existing folders do no harm, and a folder that cannot be
  // made shows up only when the file is written.
  return Dir + "/" + Name;
}

std::string ProgramFolder() {
  std::string Path(4096, '\0');
  // readlink adds no terminating zero, and a result that fills the whole buffer may be cut short,
  // so it is treated as failure.
  const ssize_t N = ::readlink("/proc/self/exe", Path.data(), Path.size());
  if (N <= 0 || static_cast<std::size_t>(N) >= Path.size()) return {};
  Path.resize(static_cast<std::size_t>(N));
  const std::size_t Slash = Path.rfind('/');
  // Keeps the final slash: "/opt/app/bin/prog" gives "/opt/app/bin/".
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}
