// The whole tag of a track as one value: ReadTrackTags and SaveTrackTags, and
// what a save refused as too large names.
#include "tagfixture.h"
#include "tags/tracktags.h"

namespace {

using namespace tagtest;

class TrackTags : public TempDirTest {};

// A value holding every field a save writes.
TTrackTags Full() {
  TTrackTags T;
  T.Title = std::string(40, 't');
  T.Artist = "Artist";
  T.Album = std::string(31, 'a');
  T.Year = "1999";
  T.Comment = "Comment";
  T.Genre = 17;
  T.Author = "Author";
  T.Lyrics = {"[00:01]one", "", "two"};
  T.Info = {"info"};
  T.Images = {"a.jpg\tCover\t[00:10]", "b.jpg"};
  T.Lyrics3Ver = 2;
  return T;
}

TTrackTags Read(const std::string& Path) {
  TMP3TagFile T;
  T.SetFileName(Path);
  TTrackTags Tags;
  ReadTrackTags(T, Tags);
  return Tags;
}

bool Save(const std::string& Path, const TTrackTags& Tags) {
  TMP3TagWriteFile T;
  T.SetFileName(Path);
  return SaveTrackTags(T, Tags);
}

TEST_F(TrackTags, WhatIsSavedReadsBack) {
  const std::string P = Make("t.mp3", Audio(1000));
  const TTrackTags In = Full();
  ASSERT_TRUE(Save(P, In));
  TTrackTags Want = In;
  Want.HasID3 = true;
  Want.ExtTitle = In.Title;  // the long fields: only what ID3v1 cannot hold
  Want.ExtAlbum = In.Album;
  Want.TagStart = 1000;
  EXPECT_EQ(Read(P), Want);
  // Saving what was read writes the same bytes again.
  const std::string Once = ReadBytes(P);
  ASSERT_TRUE(Save(P, Read(P)));
  EXPECT_TRUE(SameBytes(ReadBytes(P), Once));
}

TEST_F(TrackTags, ATrackWithoutID3v1TagReadsEmpty) {
  // A record that read a tagged track before keeps nothing of it.
  const std::string Tagged = Make("tagged.mp3", Audio(100));
  ASSERT_TRUE(Save(Tagged, Full()));
  const std::string Bare = Make("bare.mp3", Audio(100) + V2({Field("AUT", "hidden")}));
  TMP3TagFile T;
  TTrackTags Tags;
  T.SetFileName(Tagged);
  ASSERT_TRUE(ReadTrackTags(T, Tags));
  T.SetFileName(Bare);
  EXPECT_FALSE(ReadTrackTags(T, Tags));
  EXPECT_EQ(Tags, TTrackTags{});
  T.SetFileName(PathOf("missing.mp3"));
  EXPECT_FALSE(ReadTrackTags(T, Tags));
  EXPECT_EQ(Tags, TTrackTags{});
}

TEST_F(TrackTags, AnOpenTrackStaysOpen) {
  const std::string P = Make("t.mp3", Audio(100));
  ASSERT_TRUE(Save(P, Full()));
  TMP3TagFile T;
  T.SetFileName(P);
  ASSERT_TRUE(T.OpenFile(true));
  TTrackTags Tags;
  EXPECT_TRUE(ReadTrackTags(T, Tags));
  EXPECT_TRUE(T.IsOpen());
  EXPECT_EQ(Tags.Lyrics, Full().Lyrics);
  TMP3TagFile Closed;
  Closed.SetFileName(P);
  TTrackTags Again;
  EXPECT_TRUE(ReadTrackTags(Closed, Again));
  EXPECT_FALSE(Closed.IsOpen());
  EXPECT_EQ(Again, Tags);
}

// Fields the record read keep their ID3v1 bytes unless their value changes;
// a record named afresh stores every field as the value gives it.
TEST_F(TrackTags, UnchangedFieldsKeepTheirBytes) {
  // Blanks and bytes after the terminator, which a read trims and drops; the
  // comment's last byte is a track number.
  std::string Tag = Id3(std::string("  Title  \0junk", 14), "Artist", "", "99", "", 3);
  Tag[126] = 7;
  const std::string A = Audio(500);
  struct Row {
    const char* Name;
    bool Rename;  // SetFileName between the read and the save
    void (*Change)(TTrackTags&);
    std::string Id3After;
  } Rows[] = {
      {"nothing changed", false, [](TTrackTags&) {}, Tag},
      {"artist changed", false, [](TTrackTags& T) { T.Artist = "Other"; },
       [&] {
         std::string B = Tag;
         B.replace(33, 6, std::string("Other\0", 6));
         return B;
       }()},
      // The track number in the comment's last byte goes with the rest.
      {"named afresh: every field stored", true, [](TTrackTags&) {}, Id3("Title", "Artist", "", "99", "", 3)},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string P = Make("t.mp3", A + Tag);
    TMP3TagWriteFile T;
    T.SetFileName(P);
    TTrackTags Tags;
    ASSERT_TRUE(ReadTrackTags(T, Tags));
    EXPECT_EQ(Tags.Title, "Title");
    EXPECT_EQ(Tags.Comment, "");
    R.Change(Tags);
    if (R.Rename) T.SetFileName(P);
    ASSERT_TRUE(SaveTrackTags(T, Tags));
    EXPECT_TRUE(SameBytes(ReadBytes(P), A + R.Id3After));
  }
}

TEST_F(TrackTags, EveryTrackGetsAGenre) {
  const std::string P = Make("t.mp3", Audio(300));
  TTrackTags Tags = Read(P);
  EXPECT_EQ(Tags.Genre, kNoGenre);
  ASSERT_TRUE(Save(P, Tags));
  const std::string Bytes = ReadBytes(P);
  EXPECT_TRUE(SameBytes(Bytes.substr(300), "TAG" + std::string(124, '\0') + "\xFF"));
}

TEST_F(TrackTags, VersionZeroKeepsTheTracksVersion) {
  struct Row {
    const char* Name;
    std::string Area;
    uint8_t Want;
  } Rows[] = {
      {"no tag: 2.00", "", 2},
      {"version 1 kept", V1("old") + Id3("T"), 1},
      {"version 2.00 kept", V2({Field("LYR", "old")}) + Id3("T"), 2},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string P = Make("t.mp3", Audio(300) + R.Area);
    TTrackTags Tags = Read(P);
    Tags.Lyrics = {"new"};
    Tags.Lyrics3Ver = 0;
    ASSERT_TRUE(Save(P, Tags));
    EXPECT_EQ(Read(P).Lyrics3Ver, R.Want);
    EXPECT_EQ(Read(P).Lyrics, TStrings{"new"});
  }
}

// A save refused as too large names the part, its size and the limit.
TEST_F(TrackTags, TooLargeNamesWhatDoesNotFit) {
  using P = TMP3TagWriteFile::TTagPart;
  std::string Unknown;  // kept fields of 950,080 bytes
  for (int I = 0; I < 10; ++I) Unknown += Field(std::string("XY") + char('A' + I), std::string(95000, 'k'));
  struct Row {
    const char* Name;
    std::string OldArea;
    TStrings Lyrics, Info, Images;
    uint8_t Version;
    P Part;
    std::size_t Size, Limit;
  } Rows[] = {
      {"lyrics", "", {std::string(99998, 'x')}, {}, {}, 2, P::Lyrics, 100000, kLyrics3MaxField},
      {"lyrics and information: the lyrics",
       "",
       {std::string(99998, 'x')},
       {std::string(50000, 'i'), std::string(49996, 'i')},
       {},
       2,
       P::Lyrics,
       100000,
       kLyrics3MaxField},
      {"information alone",
       "",
       {},
       {std::string(50000, 'i'), std::string(49996, 'i')},
       {},
       2,
       P::Info,
       100000,
       kLyrics3MaxField},
      {"images", "", {}, {}, TStrings(400, std::string(248, 'm')), 2, P::Images, 400 * 250, kLyrics3MaxField},
      {"whole tag",
       V2({Unknown}) + Id3(),
       {std::string(60000, 'x')},
       {},
       {},
       2,
       P::WholeTag,
       11 + 8 + 2 + 8 + 60002 + Unknown.size(),
       kLyrics3MaxTag},
      {"version 1 lyrics", "", {std::string(5079, 'x')}, {}, {}, 1, P::Lyrics, 5081, kLyrics3V1MaxText},
      {"fits", "", {"a"}, {}, {}, 2, P::None, 0, 0},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string Path = Make("t.mp3", Audio(100) + R.OldArea);
    TMP3TagWriteFile T;
    T.SetFileName(Path);
    TTrackTags Tags;
    Tags.Lyrics = R.Lyrics;
    Tags.Info = R.Info;
    Tags.Images = R.Images;
    Tags.Lyrics3Ver = R.Version;
    EXPECT_EQ(SaveTrackTags(T, Tags), R.Part == P::None);
    EXPECT_EQ(T.LastSaveError(),
              R.Part == P::None ? TMP3TagWriteFile::TSaveError::None : TMP3TagWriteFile::TSaveError::TooLarge);
    EXPECT_EQ(T.LastTooLarge().Part, R.Part);
    EXPECT_EQ(T.LastTooLarge().Size, R.Size);
    EXPECT_EQ(T.LastTooLarge().Limit, R.Limit);
  }
}

}  // namespace
