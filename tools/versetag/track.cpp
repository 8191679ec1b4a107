// Tracks: loading and saving one, and finding the tracks in folders.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <utility>

#include "support/strutil.h"
#include "tools/versetag/common.h"

namespace versetag {

namespace {

// The tag store keeps file names as 255-byte short strings; a longer name
// would silently name another file.
void CheckNameLength(const std::string& Name) {
  if (Name.size() > kShortStrCap)
    throw Failure{"cannot use " + Quoted(Name) + ": path longer than " + std::to_string(kShortStrCap) + " bytes"};
}

// Why a track cannot be opened, in the user's words.
[[noreturn]] void CannotOpen(const std::string& Name, bool ForWriting, int Err) {
  struct stat St {};
  if (::stat(Name.c_str(), &St) == 0 && !S_ISREG(St.st_mode))
    throw Failure{"cannot open " + Quoted(Name) + ": not a regular file"};
  throw Failure{"cannot open " + Quoted(Name) + (ForWriting ? " for writing: " : ": ") + SysError(Err)};
}

std::string Seconds(int Ms) {
  return std::to_string(Ms / 1000) + (Ms % 1000 ? "." + std::to_string(Ms % 1000 / 100) : "") + " s";
}

bool IsMp3Name(std::string_view Name) { return Name.size() > 4 && UpperStr(Name.substr(Name.size() - 4)) == ".MP3"; }

bool GFollowLinks = false;

using TFolderIds = std::set<std::pair<dev_t, ino_t>>;

// Adds the MP3 files under Folder, in name order, sub-folders included.
// Symbolic links are left out (a link named like a track may lead to any
// file); with GFollowLinks they are followed, each folder walked once so that
// no walk runs in circles.
void Walk(const std::string& Folder, std::vector<std::string>& Files, int& Failed, TFolderIds& Walked) {
  struct stat Self {};
  if (::stat(Folder.c_str(), &Self) == 0 && !Walked.emplace(Self.st_dev, Self.st_ino).second) return;
  DIR* D = ::opendir(Folder.c_str());
  if (!D) {
    Error("cannot read the folder " + Quoted(Folder) + ": " + SysError(errno));
    ++Failed;
    return;
  }
  enum TKind { IsTrack, IsFolder, LeftOut };  // LeftOut: a link named like a track, not followed
  std::vector<std::pair<std::string, TKind>> Entries;
  while (const dirent* E = ::readdir(D)) {
    const std::string_view N = E->d_name;
    if (N == "." || N == "..") continue;
    const std::string Path = (Folder.back() == '/' ? Folder : Folder + "/") + std::string(N);
    unsigned char Type = E->d_type;
    if (Type == DT_UNKNOWN) {
      struct stat St {};
      if (::lstat(Path.c_str(), &St) != 0) continue;  // gone meanwhile
      Type = S_ISDIR(St.st_mode) ? DT_DIR : S_ISLNK(St.st_mode) ? DT_LNK : DT_REG;
    }
    if (Type == DT_LNK) {
      struct stat St {};
      if (!GFollowLinks || ::stat(Path.c_str(), &St) != 0) {
        // Named: a link not followed, or one to nothing (which fails to open).
        if (IsMp3Name(N)) Entries.emplace_back(Path, GFollowLinks ? IsTrack : LeftOut);
        continue;
      }
      Type = S_ISDIR(St.st_mode) ? DT_DIR : DT_REG;
    }
    if (Type == DT_DIR)
      Entries.emplace_back(Path, IsFolder);
    else if (IsMp3Name(N))
      Entries.emplace_back(Path, IsTrack);
  }
  ::closedir(D);
  std::sort(Entries.begin(), Entries.end());
  for (const auto& [Path, Kind] : Entries) {
    if (Kind == IsFolder)
      Walk(Path, Files, Failed, Walked);
    else if (Kind == LeftOut)
      Warn("left out " + Quoted(Path) + ": a symbolic link (--follow follows links)");
    else
      Files.push_back(Path);  // odd files are named when they fail to open
  }
}

}  // namespace

void Track::Load(const std::string& Name, bool ForWriting) {
  CheckNameLength(Name);
  Tag.SetFileName(Name);
  errno = 0;
  if (!Tag.OpenFile(!ForWriting)) CannotOpen(Name, ForWriting, errno);
  // A save cut short that could not be completed (a read-only disk): the tag
  // may be half old, half new, so none is shown.
  if (!ForWriting && Tag.SavePending()) {
    Tag.CloseFile();
    throw Failure{"cannot read the tag of " + Quoted(Name) +
                  ": a save of it was cut short and cannot be completed now; its tag may be half written"};
  }
  if (ForWriting) {
    // Held from the read through the save: no other Versemark save comes between.
    if (!Tag.LockFile()) {
      const int Err = errno;
      Tag.CloseFile();
      if (Err == EWOULDBLOCK)
        throw Failure{"cannot lock " + Quoted(Name) + ": another program kept it locked for " +
                      Seconds(TMP3TagFile::LockTimeout()) + "; nothing written"};
      CannotOpen(Name, true, Err);
    }
    // The file held and locked: one moved onto the name since is caught by the save.
    if (!Tag.HeldIdentity(ReadAs)) CannotOpen(Name, true, errno);
  }
  ReadTrackTags(Tag, Tags);
  if (!ForWriting) Tag.CloseFile();
}

void Track::Save(uint8_t Version, bool Sync) {
  const std::string Name = Tag.FileName();
  const bool Version1 = (Version == 0 ? Tags.Lyrics3Ver : Version) == 1;
#ifdef VERSETAG_RACING
  // Only in the race tests' own build (never installed): another program
  // changes the track here, between the read and the save.
  if (const char* Hook = std::getenv("VERSETAG_TEST_BEFORE_SAVE"); Hook && *Hook)
    if (std::system(Hook) != 0) Warn("the test hook failed");
#endif
  Tag.SetExpectedIdentity(&ReadAs);
  Tag.SetSyncWrites(Sync);
  Tags.Lyrics3Ver = Version;
  errno = 0;
  const bool Saved = SaveTrackTags(Tag, Tags);
  Tag.CloseFile();
  using E = TMP3TagWriteFile::TSaveError;
  // A version 1 tag refused as too large is said alone.
  if (Version1 && (Saved || Tag.LastSaveError() != E::TooLarge)) WarnVersion1();
  if (Saved) return;
  const int Code = Tag.LastSaveErrno();
  const std::string Head = "cannot write the tag of " + Quoted(Name) + ": ";
  switch (Tag.LastSaveError()) {
    case E::Changed:
      throw Failure{Head + "it was changed by another program since it was read; nothing written"};
    case E::NotMp3:
      throw Failure{Head + "not an MP3 file; nothing written"};
    case E::Locked:
      throw Failure{Head + "another program kept it locked for " + Seconds(TMP3TagFile::LockTimeout()) +
                    "; nothing written"};
    case E::Read:
      throw Failure{Head + "cannot read its tag area: " + SysError(Code) + "; nothing written"};
    case E::Write:
      throw Failure{Head + (Tag.LastSaveDetail().empty() ? SysError(Code) : Tag.LastSaveDetail()) +
                    "; the old tag is kept"};
    case E::Pending:
      throw Failure{Head + SysError(Code) + "; the save is completed when the track is next opened"};
    case E::TooLarge: {
      using P = TMP3TagWriteFile::TTagPart;
      const auto& Big = Tag.LastTooLarge();
      const char* Field = Big.Part == P::Lyrics ? "lyrics" : Big.Part == P::Info ? "info" : nullptr;
      if (!Field)
        throw Failure{Head + "the tag would be larger than a Lyrics3 tag holds (" + std::to_string(kLyrics3MaxField) +
                      " bytes a field, " + std::to_string(kLyrics3MaxTag) + " in all)"};
      throw Failure{Head + Field + " take " + std::to_string(Big.Size) + " bytes, " +
                    (Version1 ? "a version 1 Lyrics3 tag" : "a Lyrics3 field") + " holds at most " +
                    std::to_string(Big.Limit)};
    }
    default:
      if (std::string Why = FrontFailure(Tag.LastSaveError(), Tag.LastSaveDetail(), Code); !Why.empty())
        throw Failure{Head + Why};
      throw Failure{Head + SysError(Code)};
  }
}

// A version 1 tag holds only the lyrics; say what will not be stored.
void Track::WarnVersion1() const {
  std::string Dropped;
  auto Add = [&](bool Has, const char* What) {
    if (Has) Dropped += (Dropped.empty() ? "" : ", ") + std::string(What);
  };
  auto Empty = [](const TStrings& L) {
    return std::all_of(L.begin(), L.end(), [](const std::string& S) { return S.empty(); });
  };
  Add(!Tags.Author.empty(), "author");
  Add(Tags.Title.size() > kIDStringCap, "title beyond 30 characters");
  Add(Tags.Artist.size() > kIDStringCap, "artist beyond 30 characters");
  Add(Tags.Album.size() > kIDStringCap, "album beyond 30 characters");
  Add(!Empty(Tags.Info), "info");
  Add(!Empty(Tags.Images), "images");
  if (!Dropped.empty()) Warn("a version 1 Lyrics3 tag holds only lyrics; not saved: " + Dropped);
}

void SetFollowLinks(bool Follow) { GFollowLinks = Follow; }

std::vector<std::string> CollectTracks(const std::vector<std::string>& Args, int& Failed, bool& Many) {
  std::vector<std::string> Files;
  Many = Args.size() > 1;
  for (const auto& Arg : Args) {
    struct stat St {};
    if (!Arg.empty() && ::stat(Arg.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
      Many = true;
      const std::size_t Before = Files.size();
      const int FailedBefore = Failed;
      TFolderIds Walked;
      Walk(Arg, Files, Failed, Walked);
      if (Files.size() == Before && Failed == FailedBefore) {
        Error("no MP3 tracks in the folder " + Quoted(Arg));
        ++Failed;
      }
    } else {
      Files.push_back(Arg);  // named when it fails to open
    }
  }
  return Files;
}

}  // namespace versetag
