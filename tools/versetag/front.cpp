// The lyrics where other players look: the ID3v2 tag's USLT and SYLT frames
// at the track's start, and the .lrc file beside the track.
#include <algorithm>
#include <cerrno>

#include "support/codepage.h"
#include "tags/id3v2lyrics.h"
#include "tags/lrcsidecar.h"
#include "tags/stamptime.h"
#include "tags/tracklength.h"
#include "tools/versetag/common.h"

namespace versetag {

namespace {

// The USLT frame a save replaces: the last with an empty description, else the first.
const TUsltFrame* OwnUslt(const TID3v2Lyrics& L) {
  for (auto It = L.Uslt.rbegin(); It != L.Uslt.rend(); ++It)
    if (It->Description.empty()) return &*It;
  return L.Uslt.empty() ? nullptr : &L.Uslt.front();
}

TStrings SyltLines(const TSyltFrame& F) {
  TStrings Lines;
  for (const auto& E : F.Entries)
    Lines.push_back(
        StampText(static_cast<int32_t>(std::min<uint32_t>(E.Time / 10, 599'999)), TStampPrecision::Hundredths) +
        E.Text);
  return Lines;
}

std::string Utf8(std::string_view Ansi) { return AnsiToUtf8(Ansi); }

TStrings Utf8Lines(const TStrings& Ansi) {
  TStrings R;
  R.reserve(Ansi.size());
  for (const auto& L : Ansi) R.push_back(Utf8(L));
  return R;
}

std::string SidecarText(const TTrackTags& Tags, const TStrings& Lines, int64_t LengthMs) {
  return RenderLrcSidecar({Utf8(Tags.Title), Utf8(Tags.Artist), Utf8(Tags.Album), LengthMs, Lines});
}

const char* const kAloneHint = "; nothing written (without --id3v2-lyrics the Lyrics3 tag can be saved alone)";

}  // namespace

std::string Track::ReadFront() {
  const std::string Name = Tag.FileName();
  Utf8Lyrics = Utf8Lines(Tags.Lyrics);
  HasID3v2Lyrics = false;
  ID3v2Lyrics.clear();
  LrcFile = FindLrcSidecar(Name);
  int64_t Size = 0;
  const int Fd = FileOpen(Name, true, &Size);
  if (Fd < 0) return SysError(errno);
  TID3v2Lyrics L;
  const bool Read = ReadID3v2Lyrics(Fd, Size, L);
  const int Err = errno;
  FileClose(Fd);
  if (!Read) return SysError(Err);
  if (const TUsltFrame* U = OwnUslt(L)) {
    HasID3v2Lyrics = true;
    ID3v2Lyrics = SplitTextLines(U->Text);
  } else {
    const auto S = std::find_if(L.Sylt.begin(), L.Sylt.end(), [](const TSyltFrame& F) { return F.Usable(); });
    if (S != L.Sylt.end()) {
      HasID3v2Lyrics = true;
      ID3v2Lyrics = SyltLines(*S);
    }
  }
  // USLT's text is the Lyrics3 text when its code-page form is: the Unicode
  // one is what the editor shows (and the one to write back).
  if (HasID3v2Lyrics && !ID3v2Lyrics.empty() && ID3v2Lyrics.size() == Tags.Lyrics.size()) {
    bool Same = true;
    for (std::size_t I = 0; Same && I < ID3v2Lyrics.size(); ++I) Same = Utf8ToAnsi(ID3v2Lyrics[I]) == Tags.Lyrics[I];
    if (Same) Utf8Lyrics = ID3v2Lyrics;
  }
  return L.Present && !L.Complete ? L.Why : std::string();
}

const char* Extras::KeptBy() const {
  return ID3v2 && LrcFile ? "the ID3v2 lyrics and the .lrc file" : ID3v2 ? "the ID3v2 lyrics" : "the .lrc file";
}

void SaveWithExtras(Track& T, uint8_t Version, bool Sync, const Extras& X, const TTrackTags& Before,
                    const TStrings& BeforeUtf8) {
  if (!X.Any()) return T.Save(Version, Sync);
  const std::string Name = T.Tag.FileName();

  // The .lrc file is judged before the track is touched: a refusal writes nothing.
  std::string LrcText, LrcName, Why;
  std::vector<std::string> Ours;
  bool WriteLrc = false;
  if (X.LrcFile) {
    TTrackLength Length;
    const int64_t Ms = MP3TrackLength(Name, Length) ? Length.Ms : -1;
    LrcText = SidecarText(T.Tags, T.Utf8Lyrics, Ms);
    Ours = {SidecarText(Before, BeforeUtf8, Ms), SidecarText(Before, Utf8Lines(Before.Lyrics), Ms)};
    switch (JudgeLrcSidecar(Name, LrcText, Ours, X.Force, LrcName, Why)) {
      case TLrcWriteResult::Foreign:
        throw Failure{"cannot write " + Quoted(LrcName) +
                      ": it holds lyrics other than the track's; nothing written (--force replaces it)"};
      case TLrcWriteResult::Failed:
        throw Failure{"cannot write " + Quoted(LrcName) + ": " + Why + "; nothing written"};
      case TLrcWriteResult::Unchanged:
        break;
      case TLrcWriteResult::Written:
        // A track without lyrics gets no new .lrc file; one there is kept in step.
        WriteLrc = !T.Utf8Lyrics.empty() || FindLrcSidecar(Name) == LrcName;
        break;
    }
  }

  TID3v2LyricsWriter Writer({T.Utf8Lyrics, !X.NoSylt});
  if (X.ID3v2) T.Tag.SetFrontBuilder(&Writer);
  try {
    T.Save(Version, Sync);
  } catch (...) {
    T.Tag.SetFrontBuilder(nullptr);
    throw;
  }
  T.Tag.SetFrontBuilder(nullptr);

  if (!WriteLrc) return;
  switch (WriteLrcSidecar(Name, LrcText, Ours, X.Force, LrcName, Why)) {
    case TLrcWriteResult::Written:
    case TLrcWriteResult::Unchanged:
      return;
    case TLrcWriteResult::Foreign:
      throw Failure{"the tag of " + Quoted(Name) + " is saved, but " + Quoted(LrcName) +
                    " was changed meanwhile and is kept (--force replaces it)"};
    case TLrcWriteResult::Failed:
      throw Failure{"the tag of " + Quoted(Name) + " is saved, but " + Quoted(LrcName) + " cannot be written: " + Why};
  }
}

// The failures only a save with the lyrics frames meets; empty for the others.
std::string FrontFailure(TMP3TagWriteFile::TSaveError E, const std::string& Detail, int Code) {
  using S = TMP3TagWriteFile::TSaveError;
  switch (E) {
    case S::Front:
      return "its ID3v2 tag cannot be rewritten: " + (Detail.empty() ? SysError(Code) : Detail) + kAloneHint;
    case S::HardLinked:
      return Detail + kAloneHint;
    case S::NoSpace:
      // The room counted beforehand, or a write that found the disk full.
      if (Detail.starts_with("saving writes")) return Detail + kAloneHint;
      return (Detail.empty() ? "" : Detail + ": ") + SysError(Code) + kAloneHint;
    default:
      return {};
  }
}

}  // namespace versetag
