// The whole tag of one track: reading and saving it as one value.
#include "tags/tracktags.h"

namespace {

// Empties Tags, keeping the lists' storage.
void Clear(TTrackTags& Tags) {
  // Every field other than the three lists returns to its default; for example, TagStart becomes
  // -1 and Lyrics3Ver becomes 0.
  TStrings Lyrics = std::move(Tags.Lyrics), Info = std::move(Tags.Info), Images = std::move(Tags.Images);
  Lyrics.clear();
  Info.clear();
  Images.clear();
  Tags = TTrackTags{};
  Tags.Lyrics = std::move(Lyrics);
  Tags.Info = std::move(Info);
  Tags.Images = std::move(Images);
}

}  // namespace

bool ReadTrackTags(TMP3TagFile& Tag, TTrackTags& Tags) {
  // Without an ID3v1 tag nothing more is read and Tags is reset, so no field from an earlier read
  // survives.
  if (!Tag.ReadID3Tag()) {
    Clear(Tags);
    return false;
  }
  // The Lyrics3 read comes before the field getters, because Title, Artist and Album take their
  // long form from the Lyrics3 tag.
  Tag.ReadLyrics3(&Tags.Lyrics, &Tags.Info, &Tags.Images);
  Tags.Title = Tag.ID3Title();
  Tags.Artist = Tag.ID3Artist();
  Tags.Album = Tag.ID3Album();
  Tags.Year = Tag.ID3Year();
  Tags.Comment = Tag.ID3Comments();
  Tags.Genre = Tag.ID3Genre();
  Tags.Author = Tag.LyricsAuthor();
  Tags.Lyrics3Ver = Tag.Lyrics3Ver();
  Tags.HasID3 = true;
  Tags.ExtTitle = Tag.ExtTitle();
  Tags.ExtArtist = Tag.ExtArtist();
  Tags.ExtAlbum = Tag.ExtAlbum();
  Tags.TagStart = Tag.TagStart();
  return true;
}

bool SaveTrackTags(TMP3TagWriteFile& Tag, const TTrackTags& Tags) {
  // Keep is taken once, before any setter runs, so every comparison below tests against the record
  // as it was read.
  const bool Keep = Tag.ID3TagValid();
  auto Store = [&](std::string (TMP3TagFile::*Get)() const, void (TMP3TagFile::*Set)(std::string_view),
                   const std::string& Value) {
    // A setter runs only for a changed field, or for every field when the record holds no valid
    // ID3v1 tag. An unchanged title therefore keeps its existing bytes.
    if (!Keep || (Tag.*Get)() != Value) (Tag.*Set)(Value);
  };
  Store(&TMP3TagFile::ID3Title, &TMP3TagFile::SetID3Title, Tags.Title);
  Store(&TMP3TagFile::ID3Artist, &TMP3TagFile::SetID3Artist, Tags.Artist);
  Store(&TMP3TagFile::ID3Album, &TMP3TagFile::SetID3Album, Tags.Album);
  Store(&TMP3TagFile::ID3Year, &TMP3TagFile::SetID3Year, Tags.Year);
  Store(&TMP3TagFile::ID3Comments, &TMP3TagFile::SetID3Comments, Tags.Comment);
  // Genre and author are always stored, whatever the record holds.
  Tag.SetID3Genre(Tags.Genre);
  Tag.SetLyricsAuthor(Tags.Author);
  // Version 0 in Lyrics3Ver tells WriteLyrics3 to keep the track's own version.
  return Tag.WriteLyrics3(Tags.Lyrics, Tags.Info, Tags.Images, Tags.Lyrics3Ver);
}
