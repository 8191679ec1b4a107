// LRC import and export, and the names of a track's LRC and text files.
#include "tags/tags.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/strutil.h"
#include "tags/tagsimpl.h"

using namespace tagsimpl;

namespace {

// Cuts every leading "[mm:ss.f]" stamp (1 to 3 fraction digits) to "[mm:ss]".
void CutLeadingFractions(std::string& L) {
  std::size_t I = 0;
  for (;;) {
    if (IsStampAt(L, I + 1)) {
      I += 7;
      continue;
    }
    if (L.size() >= I + 9 && L[I] == '[' && IsDigit(L[I + 1]) && IsDigit(L[I + 2]) &&
        L[I + 3] == ':' && IsDigit(L[I + 4]) && IsDigit(L[I + 5]) && L[I + 6] == '.') {
      std::size_t K = I + 7;
      while (K < L.size() && K < I + 10 && IsDigit(L[K])) ++K;
      if (K > I + 7 && K < L.size() && L[K] == ']') {
        L.erase(I + 6, K - (I + 6));  // leaves "[mm:ss]"
        I += 7;
        continue;
      }
    }
    break;
  }
}

// extension is replaced by Ext in the case of From's extension: upper case when
// that is all upper case ("SONG.MP3" -> "SONG.LRC"), else lower case
// ("song.mp3" -> "song.lrc"). When no regular file has the derived name, a
// regular file in the same folder whose name matches it ignoring ASCII case
// takes its place (the first in byte order when there are several): file
// names on Linux are case-sensitive, while tracks and their LRC and text files
// often differ in case ("song.mp3" beside "song.LRC"). Without a match the
// derived name stays. Empty when the derived name would be longer than 255
// characters (cut, it would be another file).
std::string DerivedName(std::string_view From, std::string_view Ext = {}) {
  if (From.size() > kShortCap) return {};
  std::string Name(From);
  if (!Ext.empty()) {
    uint16_t DotPos = 0;
    const std::size_t Size = HasExtension(From, DotPos) ? DotPos + Ext.size()
                                                        : From.size() + 1 + Ext.size();
    if (Size > kShortCap) return {};
    const std::string Own = JustExtension(From);
    const bool Upper = UpperStr(Own) == Own && std::any_of(Own.begin(), Own.end(), [](char C) {
                         return C >= 'A' && C <= 'Z';
                       });
    Name = ForceExtension(From, Upper ? UpperStr(Ext) : std::string(Ext));
  }
  const std::string File = JustFilename(Name);
  if (File.empty() || Name.find('\0') != std::string::npos || ExistFile(Name)) return Name;
  const std::string Folder = Name.substr(0, Name.size() - File.size());
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return Name;
  const std::string Key = UpperStr(File);
  std::string Best;
  while (const dirent* Entry = ::readdir(D)) {
    const std::string_view Found = Entry->d_name;
    if (Found.size() == Key.size() && (Best.empty() || Found < Best) && UpperStr(Found) == Key &&
        ExistFile(Folder + std::string(Found)))
      Best = Found;
  }
  ::closedir(D);
  return Best.empty() ? Name : Folder + Best;
}

std::string ErrorText(const char* What, const std::string& Name, int Err) {
  return std::string(What) + " \"" + Name + "\": " + std::strerror(Err);
}

// Reads a file in 2048-byte blocks and hands out its lines.
class TLineReader {
public:
  TLineReader(int Fd, const std::string& Name) : FFd(Fd), FName(Name) {}

  // The next line without its end; false when there is none.
  bool Next(std::string& Line) {
    Line.clear();
    for (;;) {
      if (FIdx == FLen && !Fill()) return !Line.empty();
      if (FSkipLF) {
        FSkipLF = false;
        if (FBlock[FIdx] == '\n') {
          ++FIdx;
          continue;
        }
      }
      const char* Begin = FBlock + FIdx;
      const char* End = FBlock + FLen;
      const char* P = Begin;
      while (P < End && *P != '\r' && *P != '\n') ++P;
      Line.append(Begin, P);
      FIdx = static_cast<std::size_t>(P - FBlock);
      if (P == End) continue;
      FSkipLF = *P == '\r';
      ++FIdx;
      return true;
    }
  }

private:
  bool Fill() {
    if (FEof) return false;
    int64_t N = FileReadAt(FFd, FBlock, sizeof FBlock, FPos);
    if (N < 0) throw EInOutError(ErrorText("Cannot read", FName, errno), errno);
    FPos += N;
    FLen = static_cast<std::size_t>(N);
    FIdx = 0;
    if (N == 0) FEof = true;
    return N > 0;
  }

  int FFd;
  const std::string& FName;
  char FBlock[2048];
  std::size_t FLen = 0, FIdx = 0;
  int64_t FPos = 0;
  bool FEof = false;
  bool FSkipLF = false;
};

}  // namespace

// ---- LRC import and export.

std::string TMP3TagFile::DerivedLRCName() const {
  return FFileName.empty() || FNameCut ? std::string() : DerivedName(FFileName, "lrc");
}

bool TMP3TagFile::ImportLRC(std::string_view FileName, TStrings* Lyrics, TStrings* Info,
                            const TLinesDecoder& Decode) {
  if (Lyrics) Lyrics->clear();
  if (Info) Info->clear();
  // A name the caller gives is used as it is; derived names match ignoring case.
  // A name is never cut: the cut name would be another file.
  if (FileName.size() > kShortCap) return false;
  std::string Name(FileName);
  if (Name.empty()) Name = DerivedLRCName();
  if (Name.empty()) return false;  // nothing to look for, also not in the search path
  std::string Alt = DerivedName(Name, "txt");

  bool PlainText = false;
  std::string Found;
  if (ExistFile(Name)) {
    Found = Name;
  } else if (ExistFile(Alt)) {
    Found = Alt;
    PlainText = true;
  } else {
    std::string Rest = FLRCSearchPath;
    while (!Rest.empty()) {
      std::string Folder;
      std::size_t Semi = Rest.find(';');
      if (Semi == std::string::npos) {
        if (FSearchPathCut) break;  // a cut folder name would be another folder
        Folder = Rest;
        Rest.clear();
      } else {
        Folder = Rest.substr(0, Semi);
        Rest = ShortStr(std::string_view(Rest).substr(Semi + 1), kShortCap);
      }
      std::size_t Slash = Name.rfind('/');
      std::string Part = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
      std::string Joined = AddBackSlash(Folder) + Part;
      if (Joined.size() > kShortCap) continue;
      std::string Candidate = DerivedName(Joined);
      Name = Candidate;
      if (ExistFile(Candidate)) {
        Found = Candidate;
        break;
      }
      std::string Txt = DerivedName(Candidate, "txt");
      if (ExistFile(Txt)) {
        Found = Txt;
        PlainText = true;
        break;
      }
    }
    if (Found.empty()) return false;
  }

  int Fd = ::FileOpen(Found, true);
  if (Fd < 0) throw EInOutError(ErrorText("Cannot open", Found, errno), errno);
  std::vector<std::string> Lines;
  try {
    TLineReader Reader(Fd, Found);
    std::string Line;
    while (Reader.Next(Line)) Lines.push_back(Line);
  } catch (...) {
    ::FileClose(Fd);
    throw;
  }
  ::FileClose(Fd);
  if (Decode) Decode(Lines);

  if (PlainText) {
    if (Lyrics)
      for (auto& L : Lines) Lyrics->push_back(std::move(L));
    return true;
  }
  for (auto& L : Lines) {
    if (L.empty()) continue;
    if (L[0] != '[') {
      if (Info) Info->push_back(std::move(L));
      continue;
    }
    CutLeadingFractions(L);
    if (IsStampAt(L, 1)) {
      if (Lyrics) Lyrics->push_back(std::move(L));
      continue;
    }
    std::string Tag = UpperStr(std::string_view(L).substr(0, 4));
    std::size_t P = L.find(']');
    if (P == std::string::npos) continue;
    std::string Value = P > 4 ? L.substr(4, P - 4) : std::string();
    if (Tag == "[AR:" && ID3Artist().empty())
      SetID3Artist(Value);
    else if (Tag == "[TI:" && ID3Title().empty())
      SetID3Title(Value);
  }
  return true;
}

bool TMP3TagFile::ExportLRC(std::string_view FileName, const TStrings& Lyrics,
                            const TStrings& Info) {
  if (FileName.size() > kShortCap)
    throw EInOutError(ErrorText("Cannot create", std::string(FileName), ENAMETOOLONG),
                      ENAMETOOLONG);
  std::string Name(FileName);
  if (Name.empty()) Name = DerivedLRCName();
  if (Name.empty()) return false;

  std::string Out;
  auto Put = [&Out](std::string_view Line) {
    Out += Line;
    Out += "\r\n";
  };
  std::string Artist = ID3Artist(), Title = ID3Title();
  if (!Artist.empty()) Put("[ar:" + Artist + "]");
  if (!Title.empty()) Put("[ti:" + Title + "]");
  for (const auto& Line : Info) {
    std::size_t I = Line.find_first_not_of('[');
    Put(I == std::string::npos ? std::string_view() : std::string_view(Line).substr(I));
  }
  for (std::string Line : Lyrics) {
    // 1-based positions, as the stamp test counts.
    std::size_t I = 1;
    while (I < Line.size() && IsStampAt(Line, I)) I += 7;
    std::size_t J = I + 1;
    while (J < Line.size()) {
      if (IsStampAt(Line, J)) {
        std::string Stamp = Line.substr(J - 1, 7);
        Line.erase(J - 1, 7);
        Line.insert(I - 1, Stamp);
        J += 7;
      } else {
        ++J;
      }
    }
    Line = TrimStr(std::string_view(Line).substr(0, kShortCap));
    if (Line.empty()) continue;
    if (!IsStampAt(Line, 1)) Line = "[00:00]" + Line;
    Put(Line);
  }

  // Creating the file empties it first: never let that be the track.
  if (::FileSameAs(Name, FFileName))
    throw EInOutError("Cannot create \"" + Name + "\": it is the track itself", EEXIST);
  int Fd = ::FileCreate(Name);
  if (Fd < 0) throw EInOutError(ErrorText("Cannot create", Name, errno), errno);
  bool Ok = Out.empty() || FileWriteAt(Fd, Out.data(), Out.size(), 0);
  int Err = errno;
  ::FileClose(Fd);
  if (!Ok) throw EInOutError(ErrorText("Cannot write", Name, Err), Err);
  return true;
}
