// LRC import and export, and the names of a track's LRC and text files.
#include "tags/tags.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/strutil.h"
#include "tags/lrctext.h"
#include "tags/tagsimpl.h"

using namespace tagsimpl;

namespace {

// A name derived from another one. With Ext (given in lower case), From's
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
    const std::size_t Size = HasExtension(From, DotPos) ? DotPos + Ext.size() : From.size() + 1 + Ext.size();
    if (Size > kShortCap) return {};
    const std::string Own = JustExtension(From);
    const bool Upper =
        UpperStr(Own) == Own && std::any_of(Own.begin(), Own.end(), [](char C) { return C >= 'A' && C <= 'Z'; });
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

// The whole file, read in 2048-byte blocks.
std::string ReadWholeText(const std::string& Name) {
  const int Fd = ::FileOpen(Name, true);
  if (Fd < 0) throw EInOutError(ErrorText("Cannot open", Name, errno), errno);
  std::string Text;
  char Block[2048];
  for (;;) {
    const int64_t N = FileReadAt(Fd, Block, sizeof Block, static_cast<int64_t>(Text.size()));
    if (N < 0) {
      const int Err = errno;
      ::FileClose(Fd);
      throw EInOutError(ErrorText("Cannot read", Name, Err), Err);
    }
    if (N == 0) break;
    Text.append(Block, static_cast<std::size_t>(N));
  }
  ::FileClose(Fd);
  return Text;
}

}  // namespace

// ---- LRC import and export.

std::string TMP3TagFile::DerivedLRCName() const {
  return FFileName.empty() || FNameCut ? std::string() : DerivedName(FFileName, "lrc");
}

std::string TMP3TagFile::LRCFileFor(std::string_view FileName, bool& PlainText) const {
  // A name the caller gives is used as it is; derived names match ignoring case.
  // A name is never cut: the cut name would be another file.
  if (FileName.size() > kShortCap) return {};
  std::string Name(FileName);
  if (Name.empty()) Name = DerivedLRCName();
  if (Name.empty()) return {};  // nothing to look for, also not in the search path
  std::string Alt = DerivedName(Name, "txt");

  PlainText = false;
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
  }
  return Found;
}

void TMP3TagFile::TakeLRCNames(const TLRCText& Text) {
  if (!Text.Artist.empty() && ID3Artist().empty()) SetID3Artist(Text.Artist);
  if (!Text.Title.empty() && ID3Title().empty()) SetID3Title(Text.Title);
}

bool TMP3TagFile::ImportLRC(std::string_view FileName, TStrings* Lyrics, TStrings* Info) {
  if (Lyrics) Lyrics->clear();
  if (Info) Info->clear();
  bool PlainText = false;
  const std::string Found = LRCFileFor(FileName, PlainText);
  if (Found.empty()) return false;
  const std::string Text = ReadWholeText(Found);
  if (PlainText) {
    if (Lyrics) *Lyrics = SplitTextLines(Text);
    return true;
  }
  TLRCText Lrc = ParseLRC(Text);
  if (Lyrics) *Lyrics = std::move(Lrc.Lyrics);
  if (Info) *Info = std::move(Lrc.Info);
  TakeLRCNames(Lrc);
  return true;
}

bool TMP3TagFile::ExportLRC(std::string_view FileName, const TStrings& Lyrics, const TStrings& Info) {
  if (FileName.size() > kShortCap)
    throw EInOutError(ErrorText("Cannot create", std::string(FileName), ENAMETOOLONG), ENAMETOOLONG);
  std::string Name(FileName);
  if (Name.empty()) Name = DerivedLRCName();
  if (Name.empty()) return false;

  const std::string Out = RenderLRC({ID3Artist(), ID3Title(), Info, Lyrics});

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
