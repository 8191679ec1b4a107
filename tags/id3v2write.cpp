// Writing the lyrics frames: the new frames are rendered by TagLib, the other
// frames are kept as they are, and the tag is put together here.
#include <taglib/id3v2tag.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include "tags/id3v2layout.h"
#include "tags/id3v2lyrics.h"

namespace {

using namespace id3v2;

bool IsLanguage(const std::string& L) {
  if (L.size() != 3) return false;
  for (const char C : L)
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))) return false;
  return true;
}

// The new lyrics frames (Text and Entries) as TagLib renders them for
// version Major. An empty USLT stands for no lyrics where the tag had some
// (so that a second save finds it again, and no other frame in its place).
std::string NewFrames(const std::string& Text, const std::vector<TSyltEntry>& Entries, int Major,
                      const std::string& Language, bool EmptyUslt) {
  if (Text.empty() && Entries.empty() && !EmptyUslt) return {};
  using namespace TagLib;
  ID3v2::Tag Tag;  // owns the frames
  const ByteVector Lang(Language.data(), 3);
  if (!Text.empty() || EmptyUslt) {
    auto* U = new ID3v2::UnsynchronizedLyricsFrame(String::UTF16);
    U->setLanguage(Lang);
    U->setText(String(Text, String::UTF8));
    Tag.addFrame(U);
  }
  if (!Entries.empty()) {
    auto* S = new ID3v2::SynchronizedLyricsFrame(String::UTF16);
    S->setLanguage(Lang);
    S->setTimestampFormat(ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
    S->setType(ID3v2::SynchronizedLyricsFrame::Lyrics);
    ID3v2::SynchronizedLyricsFrame::SynchedTextList List;
    for (const auto& E : Entries) List.append({E.Time, String(E.Text, String::UTF8)});
    S->setSynchedText(List);
    Tag.addFrame(S);
  }
  const ByteVector B = Tag.render(Major == 4 ? ID3v2::v4 : ID3v2::v3);
  const TLayout L = Walk(std::string_view(B.data(), B.size()));
  std::string Frames;
  for (const TFrame& F : L.Frames) Frames += F.Bytes(L.Body);
  return Frames;
}

}  // namespace

bool RenderID3v2Lyrics(std::string_view Old, int64_t OldSpace, const TID3v2LyricsUpdate& Update, std::string& Out,
                       std::string& Why) {
  Out.clear();
  for (const auto& Line : Update.Lines)
    if (!IsUtf8(Line)) return Why = "the lyrics are not UTF-8 text", false;
  const std::string Text = LrcToUsltText(Update.Lines);
  const std::vector<TSyltEntry> Entries = Update.Synced ? LrcToSyltEntries(Update.Lines) : std::vector<TSyltEntry>{};
  int Major = 3;
  uint8_t Flags = 0;
  std::string Language = "eng", Kept;
  bool HadUslt = false;
  if (!Old.empty()) {
    const TLayout L = Walk(Old);
    const TID3v2Lyrics R = ParseLayout(L);
    if (!R.Present) return Why = "the track does not start with an ID3v2 tag", false;
    if (!R.Complete) return Why = "its ID3v2 tag cannot be read completely: " + R.Why, false;
    if (L.Major == 2) return Why = "an ID3v2.2 tag is not rewritten", false;
    Major = L.Major;
    Flags = L.Flags & kExperimental;  // unsynchronisation, extended header and footer are not written
    // The frames replaced: every lyrics frame was read, so R's lists are the
    // tag's lyrics frames in their order.
    // The USLT replaced: the last with an empty description (after one save,
    // the one written then), else the first. Ours are the frames of its
    // language with an empty description, and every lyrics SYLT of that kind
    // is ours to replace.
    std::size_t UsltGoes = R.Uslt.size();
    for (std::size_t I = 0; I < R.Uslt.size(); ++I)
      if (R.Uslt[I].Description.empty()) UsltGoes = I;
    if (UsltGoes == R.Uslt.size() && !R.Uslt.empty()) UsltGoes = 0;
    if (UsltGoes < R.Uslt.size() && IsLanguage(R.Uslt[UsltGoes].Language)) Language = R.Uslt[UsltGoes].Language;
    HadUslt = UsltGoes < R.Uslt.size();
    std::vector<bool> SyltGoes;
    for (const auto& S : R.Sylt)
      SyltGoes.push_back(S.ContentType == 1 && S.Description.empty() && S.Language == Language);
    // A tag that holds these lyrics already, in frames of ours, stays as it is.
    std::vector<const TSyltFrame*> Ours;
    for (std::size_t I = 0; I < R.Sylt.size(); ++I)
      if (SyltGoes[I]) Ours.push_back(&R.Sylt[I]);
    const bool SameSylt =
        Entries.empty() ? Ours.empty() : Ours.size() == 1 && Ours[0]->Format == 2 && Ours[0]->Entries == Entries;
    if (HadUslt && SameSylt && R.Uslt[UsltGoes].Description.empty() && R.Uslt[UsltGoes].Text == Text &&
        static_cast<int64_t>(Old.size()) == OldSpace) {
      Out.assign(Old);
      return true;
    }
    std::size_t Uslt = 0, Sylt = 0;
    const bool FramesUnsynced = L.Major == 4 && (L.Flags & kUnsync);
    for (const TFrame& F : L.Frames) {
      if (F.Id == "USLT" && Uslt++ == UsltGoes) continue;
      if (F.Id == "SYLT" && SyltGoes[Sylt++]) continue;
      const std::size_t At = Kept.size();
      Kept += F.Bytes(L.Body);
      // The tag's unsynchronisation flag goes: each frame keeps it as its own.
      if (FramesUnsynced) Kept[At + 9] = static_cast<char>(Kept[At + 9] | 0x02);
    }
  }
  const std::string New = NewFrames(Text, Entries, Major, Language, HadUslt);
  if (Kept.empty() && New.empty() && Old.empty()) return true;  // nothing to write and no tag: none
  const int64_t Used = static_cast<int64_t>(kHeaderSize + Kept.size() + New.size());
  int64_t Size = OldSpace;
  if (OldSpace <= 0 || Used > OldSpace) {
    Size = Used + kID3v2MinPadding;
    const int64_t Off = (Size - std::max<int64_t>(OldSpace, 0)) % 4096;
    if (Off) Size += 4096 - Off;
  }
  if (Size > kID3v2MaxTag)
    return Why = "the new ID3v2 tag would be larger than " + std::to_string(kID3v2MaxTag >> 20) + " MiB", false;
  Out.reserve(static_cast<std::size_t>(Size));
  Out = "ID3";
  Out += static_cast<char>(Major);
  Out += '\0';
  Out += static_cast<char>(Flags);
  Out += SyncSafeBytes(static_cast<uint32_t>(Size - static_cast<int64_t>(kHeaderSize)));
  Out += Kept;
  Out += New;
  Out.resize(static_cast<std::size_t>(Size), '\0');
  return true;
}

void TID3v2LyricsWriter::Plan(int Fd, int64_t FileSize, int64_t TailStart, TFrontPlan& Plan) {
  int64_t Size = 0;
  std::string Region, Why;
  if (!ReadRegion(Fd, FileSize, Size, Region, Why)) {
    Plan.Refusal = "its ID3v2 tag cannot be read";
    return;
  }
  if (Size < 0 || (Size > 0 && static_cast<int64_t>(Region.size()) != Size)) {
    Plan.Refusal = "its ID3v2 tag cannot be read completely: " + Why;
    return;
  }
  if (Size > TailStart) {
    Plan.Refusal = "its ID3v2 tag reaches into the tag area at the end";
    return;
  }
  std::string New;
  if (!RenderID3v2Lyrics(Region, Size, FUpdate, New, Why)) {
    Plan.Refusal = Why;
    return;
  }
  Plan.OldSize = Size;
  Plan.OldBytes = std::move(Region);
  Plan.NewBytes = std::move(New);
}
