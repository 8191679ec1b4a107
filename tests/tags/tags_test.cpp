// Reading: the record, the ID3v1 tag and the Lyrics3 tag.
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/posixfile.h"
#include "support/strutil.h"
#include "tagfixture.h"

namespace {

using namespace tagtest;

// The editor's load sequence; the result of ReadID3Tag.
bool Load(TMP3TagFile& T, const std::string& Path, TStrings* Lyrics = nullptr, TStrings* Info = nullptr,
          TStrings* Images = nullptr) {
  // Naming the file first resets the record, so a reused T keeps nothing of an earlier track.
  // OpenFile(false) asks for a writable open, and a track that cannot be opened that way returns
  // false before either read.
  T.SetFileName(Path);
  if (!T.OpenFile(false)) return false;
  // The ID3v1 tag is read before Lyrics3 because the long ETT, EAR and EAL fields are kept only
  // against a valid ID3v1 tag whose value they agree with (LongFieldsAgreeWithId3,
  // LongFieldWithoutId3TagIsDropped).
  bool Id3 = T.ReadID3Tag();
  // The Lyrics3 result is ignored here: a track without a Lyrics3 tag still loads, and the lists
  // given are cleared either way.
  T.ReadLyrics3(Lyrics, Info, Images);
  // While the file is open, both reads share one snapshot of its tail; closing it lets a later
  // read see new bytes.
  T.CloseFile();
  return Id3;
}

// ---- ID3v1

struct Id3Row {
  const char* Name;
  std::string Bytes;
  bool Valid;
  std::string Title, Artist, Album, Year, Comment;
  // 255 is what a record without a valid tag reports; GenreText is empty for 255 and for any
  // number past the last named genre, 141.
  int Genre;
  std::string GenreText;
};

class Id3Read : public TempDirTest {};

TEST_F(Id3Read, Table) {
  // Thirty bytes fill a field exactly, so no zero byte ends it and the read must stop at the
  // field's width.
  const std::string X30(30, 'x');
  std::string Lower = Id3("Title");
  // Lower-casing "TAG" must make the 128 bytes no tag at all, so the marker test is
  // case-sensitive.
  Lower[0] = 't', Lower[1] = 'a', Lower[2] = 'g';
  const Id3Row Rows[] = {
      {"plain tag", Audio(200) + Id3("Title", "Artist", "Album", "1999", "Comment", 17), true, "Title", "Artist",
       "Album", "1999", "Comment", 17, "Rock"},
      {"lower-case marker is no tag", Audio(200) + Lower, false, "", "", "", "", "", 255, ""},
      {"blanks around a word", Audio(10) + Id3("  word   "), true, "word", "", "", "", "", 0, "Blues"},
      {"control characters trimmed", Id3("\t\x01word\x1f"), true, "word", "", "", "", "", 0, "Blues"},
      {"full field without terminator", Id3(X30, "", "", "2024", X30), true, X30, "", "", "2024", X30, 0, "Blues"},
      {"bytes after the terminator ignored", Id3(std::string("ab\0cd", 5)), true, "ab", "", "", "", "", 0, "Blues"},
      {"genre 141", Id3("", "", "", "", "", 141), true, "", "", "", "", "", 141, "Christian Rock"},
      {"genre 142 has no name", Id3("", "", "", "", "", 142), true, "", "", "", "", "", 142, ""},
      {"genre 255 in a tag", Id3("", "", "", "", "", 255), true, "", "", "", "", "", 255, ""},
      {"file shorter than 128 bytes", "TAG" + Audio(100), false, "", "", "", "", "", 255, ""},
      {"empty file", "", false, "", "", "", "", "", 255, ""},
      {"127 bytes", Id3("T").substr(0, 127), false, "", "", "", "", "", 255, ""},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string P = Make("t.mp3", R.Bytes);
    // A fresh record for each row, so no row sees fields left by the one before.
    TMP3TagFile T;
    T.SetFileName(P);
    // No OpenFile here: ReadID3Tag opens the named file itself and closes it again, which the next
    // check confirms.
    EXPECT_EQ(T.ReadID3Tag(), R.Valid);
    EXPECT_FALSE(T.IsOpen());  // opened and closed by the read
    EXPECT_EQ(T.ID3TagValid(), R.Valid);
    EXPECT_EQ(T.ID3Title(), R.Title);
    EXPECT_EQ(T.ID3Artist(), R.Artist);
    EXPECT_EQ(T.ID3Album(), R.Album);
    EXPECT_EQ(T.ID3Year(), R.Year);
    EXPECT_EQ(T.ID3Comments(), R.Comment);
    EXPECT_EQ(T.ID3Genre(), R.Genre);
    EXPECT_EQ(T.ID3GenreText(), R.GenreText);
    if (!R.Valid) {
      // A failed read leaves the 128-byte block all zeros, so nothing of a lower-case tag or a
      // short file survives in it.
      for (uint8_t B : T.ID3Block()) ASSERT_EQ(B, 0);
    }
  }
}

TEST(Id3Properties, LongTitleKeepsAllAndStoresThirty) {
  TMP3TagFile T;
  // 31 characters, one more than the 30-byte title field holds.
  const std::string V31 = std::string(30, 'a') + "b";
  T.SetID3Title(V31);
  // Block bytes 3 to 33 are the title field, right after the 3-byte marker; only the first 30
  // characters are stored there.
  EXPECT_EQ(std::string(T.ID3Block().begin() + 3, T.ID3Block().begin() + 33), std::string(30, 'a'));
  // A value longer than 30 is kept whole in ExtTitle, and ID3Title returns that long value rather
  // than the stored 30.
  EXPECT_EQ(T.ExtTitle(), V31);
  EXPECT_EQ(T.ID3Title(), V31);
  T.SetID3Title(std::string(30, 'c'));  // exactly 30 empties the long field
  EXPECT_EQ(T.ExtTitle(), "");
  EXPECT_EQ(T.ID3Title(), std::string(30, 'c'));
  T.SetID3Title(std::string(300, 'd'));  // cut to 250
  EXPECT_EQ(T.ID3Title(), std::string(250, 'd'));
}

TEST(Id3Properties, ShorterValuesAreZeroFilled) {
  TMP3TagFile T;
  // Returns the block's bytes in [From, To). The fields used below are title 3–33, artist 33–63,
  // album 63–93, year 93–97 and comment 97–127, with the genre at byte 127.
  auto Bytes = [&T](std::size_t From, std::size_t To) {
    return std::string(T.ID3Block().begin() + From, T.ID3Block().begin() + To);
  };
  // The year field holds 4 bytes, so "1234567" keeps "1234".
  T.SetID3Year("1234567");
  EXPECT_EQ(T.ID3Year(), "1234");
  EXPECT_EQ(Bytes(93, 97), "1234");
  T.SetID3Year("12");
  // A shorter value zero-fills the rest of its field, so the old "34" does not remain.
  EXPECT_EQ(Bytes(93, 97), std::string("12\0\0", 4));
  T.SetID3Artist("Artist Artist");
  T.SetID3Artist("Artist");  // not "Artist\0tist"
  EXPECT_EQ(Bytes(33, 63), Pad("Artist", 30));
  T.SetID3Title(std::string(40, 't'));
  T.SetID3Title("T");
  EXPECT_EQ(Bytes(3, 33), Pad("T", 30));
  T.SetID3Album("c st comment");
  T.SetID3Album("");
  EXPECT_EQ(Bytes(63, 93), std::string(30, '\0'));
  T.SetID3Comments(std::string(30, 'c'));
  T.SetID3Comments("xy");
  EXPECT_EQ(T.ID3Comments(), "xy");
  EXPECT_EQ(Bytes(97, 127), Pad("xy", 30));
  T.SetID3Comments(std::string(40, 'z'));  // cut to 30, no terminator
  EXPECT_EQ(T.ID3Comments(), std::string(30, 'z'));
  EXPECT_EQ(T.ID3Block()[127], 0);  // genre byte untouched
}

// The ID3v1.1 track number (comment byte 30, after a zero byte 29) survives a
// comment that leaves room for it, and only in a tag that had one.
class TrackNumber : public TempDirTest {};

TEST_F(TrackNumber, KeptOnlyWhereTheTagHadOne) {
  // A version 1.1 comment: 28 characters, then a zero at comment byte 29 (block byte 125) and
  // track number 7 at comment byte 30 (block byte 126).
  const std::string V11 = Pad("old", 28) + std::string("\0\x07", 2);
  // Byte 29 is not zero here, so the trailing 7 is comment text, not a track number.
  const std::string V10 = std::string(29, 'o') + "\x07";
  struct Row {
    const char* Name;
    std::string OldComment;  // 30 bytes; empty: no tag in the file
    std::string New;
    // The expected block bytes 125 and 126, the comment field's last two bytes.
    uint8_t Want125, Want126;
  } Rows[] = {
      {"v1.1, comment of 28 characters", V11, std::string(28, 'n'), 0, 7},
      {"v1.1, short comment", V11, "x", 0, 7},
      {"v1.1, empty comment", V11, "", 0, 7},
      {"v1.1, comment of 29 characters", V11, std::string(29, 'n'), 'n', 0},
      {"v1.1, comment of 30 characters", V11, std::string(30, 'n'), 'n', 'n'},
      {"v1.0, full comment, then a short one", V10, "x", 0, 0},
      {"v1.0, full comment, then 28 characters", V10, std::string(28, 'n'), 0, 0},
      {"zero track number is no track", Pad("old", 30), "x", 0, 0},
      {"no tag in the file", "", "x", 0, 0},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // An empty OldComment writes no ID3v1 tag, so the file ends in audio alone.
    const std::string P = Make("t.mp3", Audio(200) + (R.OldComment.empty() ? "" : Id3("T", "", "", "", R.OldComment)));
    TMP3TagWriteFile T;
    T.SetFileName(P);
    // The result is not checked, because the no-tag row reads false and must still accept the
    // comment.
    T.ReadID3Tag();
    T.SetID3Comments(R.New);
    EXPECT_EQ(T.ID3Block()[125], R.Want125);
    EXPECT_EQ(T.ID3Block()[126], R.Want126);
    // The read trims the value, so the expectation is the trimmed input.
    EXPECT_EQ(T.ID3Comments(), TrimStr(R.New));
    // The saved tag holds the same bytes.
    ASSERT_TRUE(T.WriteID3V1Tag());
    // The tag is the file's last 128 bytes and its comment begins at offset 97, so the comment
    // starts 128 − 97 = 31 bytes from the end.
    const std::string Saved = ReadBytes(P);
    EXPECT_EQ(Saved.substr(Saved.size() - 31, 30), std::string(T.ID3Block().begin() + 97, T.ID3Block().begin() + 127));
  }
}

// A fresh record reports no tag and genre 255. The first setter starts a valid, zeroed tag, so the
// genre byte reads 0, which names Blues.
TEST(Id3Properties, FirstWriteBeginsAZeroTag) {
  TMP3TagFile T;
  EXPECT_FALSE(T.ID3TagValid());
  EXPECT_EQ(T.ID3Genre(), 255);
  EXPECT_EQ(T.ID3GenreText(), "");
  T.SetID3Year("1999");
  EXPECT_TRUE(T.ID3TagValid());
  EXPECT_EQ(T.ID3Title(), "");
  EXPECT_EQ(T.ID3Genre(), 0);
  EXPECT_EQ(T.ID3GenreText(), "Blues");
  T.SetID3Genre(141);
  EXPECT_EQ(T.ID3GenreText(), "Christian Rock");
}

TEST(Id3Properties, CapacitiesAndReset) {
  TMP3TagFile T;
  // Limits: 250 characters for the author, 255 for the LRC search path and 255 for the file name.
  T.SetLyricsAuthor(std::string(300, 'a'));
  EXPECT_EQ(T.LyricsAuthor().size(), 250u);
  T.SetLRCSearchPath(std::string(300, 'p'));
  EXPECT_EQ(T.LRCSearchPath().size(), 255u);
  T.SetFileName(std::string(300, 'f'));
  EXPECT_EQ(T.FileName().size(), 255u);
  T.SetID3Title("x");
  T.SetFileName("other");  // naming a file resets the record
  EXPECT_FALSE(T.ID3TagValid());
  EXPECT_EQ(T.TagStart(), -1);
  EXPECT_EQ(T.LyricsAuthor().size(), 250u);  // not part of the reset
}

TEST(Genres, NumbersAndSpelling) {
  TMP3TagFile T;
  const auto& G = T.Genres();
  // 142 names numbered 0 to 141, which is why genre 142 has no text.
  ASSERT_EQ(G.size(), 142u);
  std::set<std::string> Names;
  for (std::size_t I = 0; I < G.size(); ++I) {
    // Each entry's Number equals its index, so G[N] is genre N.
    EXPECT_EQ(G[I].Number, I);
    Names.insert(G[I].Name);
  }
  EXPECT_EQ(Names.size(), 142u);
  // Pins the exact spellings the table holds, "Psychadelic" at 67 included.
  const std::pair<int, const char*> Anchors[] = {
      {0, "Blues"},        {14, "R&B"},       {60, "Top 40"},       {67, "Psychadelic"},
      {78, "Rock & Roll"}, {79, "Hard Rock"}, {80, "Folk"},         {93, "Psychedelic Rock"},
      {113, "Tango"},      {131, "Indie"},    {137, "Heavy Metal"}, {141, "Christian Rock"},
  };
  for (auto [N, Name] : Anchors) EXPECT_EQ(G[N].Name, Name) << N;
}

// ---- Opening

class OpenFileTest : public TempDirTest {};

TEST_F(OpenFileTest, Table) {
  std::string Plain = Make("plain.mp3", Audio(10));
  std::string ReadOnly = Make("ro.mp3", Audio(200) + Id3("T"));
  // Mode 0444 leaves the file readable but not writable.
  ASSERT_EQ(::chmod(ReadOnly.c_str(), 0444), 0);
  fs::create_directory(Dir / "folder.mp3");
  // A name over 255 characters is held cut; the cut name is another file.
  const std::string Cut = Make(std::string(254 - Dir.string().size(), 'c'), Audio(10));
  ASSERT_EQ(Cut.size(), 255u);
  const std::string Fifo = PathOf("pipe.mp3");  // no writer: an open for reading could block
  // A FIFO with no writer, refused in both modes according to the rows below.
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  struct Row {
    const char* Name;
    std::string Path;
    bool ReadOnlyOpen;
    bool Opens;
  } Rows[] = {
      {"no name", "", false, false},
      {"missing file", PathOf("missing.mp3"), false, false},
      {"folder for writing", PathOf("folder.mp3"), false, false},
      {"folder for reading", PathOf("folder.mp3"), true, false},
      {"read-only file for writing", ReadOnly, false, false},
      {"read-only file for reading", ReadOnly, true, true},
      {"plain file", Plain, false, true},
      {"name of 255 characters", Cut, false, true},
      {"longer name whose first 255 characters name a file", Cut + ".mp3", false, false},
      {"longer name for reading", Cut + ".mp3", true, false},
      {"name holding a zero byte", Plain + std::string("\0.x", 3), false, false},
      {"FIFO for writing", Fifo, false, false},
      {"FIFO for reading", Fifo, true, false},
      {"device", "/dev/null", false, false},
      {"device for reading", "/dev/zero", true, false},
  };
  // The rows expect a name longer than 255 characters, or one holding a zero byte, to fail even
  // when its leading part names an existing file. Folders, FIFOs and devices fail in both modes.
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    TMP3TagFile T;
    T.SetFileName(R.Path);
    // OpenFile's result and IsOpen agree in every row, and CloseFile always leaves the record
    // closed.
    EXPECT_EQ(T.OpenFile(R.ReadOnlyOpen), R.Opens);
    EXPECT_EQ(T.IsOpen(), R.Opens);
    T.CloseFile();
    EXPECT_FALSE(T.IsOpen());
    if (!R.ReadOnlyOpen) {  // a track that cannot be opened for writing cannot be read
      TStrings Lyrics{"old"};
      // Every row reaching here either cannot be opened or holds only 10 bytes of audio, so the
      // ID3v1 read fails.
      EXPECT_FALSE(T.ReadID3Tag());
      // The Lyrics3 read empties the given list even when it fails, which the check after the
      // inner block confirms.
      EXPECT_FALSE(T.ReadLyrics3(&Lyrics, nullptr, nullptr));
      if (!R.Opens) {
        // TagStart stays −1 only when no file could be opened.
        EXPECT_EQ(T.TagStart(), -1);
      }
      EXPECT_TRUE(Lyrics.empty());
    }
  }
}

// ---- Lyrics3 reading

struct L3Row {
  const char* Name;
  std::string Bytes;
  bool Result;
  int Ver;
  int64_t StartFromEnd;  // the tag area's start, counted from the file's end
  // Defaulted, so rows that find nothing can leave these out.
  TStrings Lyrics = {}, Info = {}, Images = {};
  std::string Author = "";
};

// Body, then a 6-character size text, then the "LYRICS200" end marker. The size is given, not
// computed, so rows can supply wrong or malformed sizes.
std::string SizedTag(std::string_view Body, std::string_view SizeText) {
  return std::string(Body) + std::string(SizeText) + "LYRICS200";
}

class Lyrics3Read : public TempDirTest {};

TEST_F(Lyrics3Read, TagStartAndContents) {
  const std::string A = Audio(300);
  // Expected results: LYR's empty line is kept, an INF of blanks and a tab becomes one blank,
  // IMG's "||" separators become tabs, and an empty IMG part becomes a blank.
  const std::string Full =
      V2({Field("IND", "10"), Field("LYR", "a\r\n\r\nb"), Field("INF", "  \t\r\n"), Field("AUT", "Me"),
          Field("IMG", "a.jpg||desc||[00:12]\r\nb.jpg||||[01:02]\r\nc.jpg||only\r\nplain\r\n||d")});
  const std::string LowerBody = "lyricsbegin" + Field("lyr", "hi") + Field("aut", "Me");
  std::string BadBegin = V2({Field("LYR", "x")});
  // Index 10 is the last letter of the 11-character "LYRICSBEGIN".
  BadBegin[10] = 'X';
  // LYR claims 99999 bytes, but only "abc" follows before the size field.
  const std::string Truncated = "LYRICSBEGIN" + Field("AUT", "Me") + "LYR99999" + "abc";
  // LYR claims 20 bytes with only 5 given. The size text 000024 is 11 + 8 + 5, so the claimed
  // field would run into the size field and end marker.
  const std::string Overrun = "LYRICSBEGIN" + std::string("LYR00020") + "hello";
  // V1 adds 11 bytes for LYRICSBEGIN and 9 for LYRICSEND, so 5080 characters make 5100 bytes,
  // filling the search window exactly; 5081 make 5101.
  const std::string Text5080(5080, 'w');
  const std::string Text5081(5081, 'w');
  const std::string Empty2 = V2({});

  // StartFromEnd encodes where TagStart lands. A version 2.00 failure after LYRICS200 is found
  // reports version 2 and places the start at the size field, 128 + 6 + 9 = 143 bytes from the
  // end. A version 1 failure after LYRICSEND places it 128 + 9 = 137 from the end with version 0.
  // With no end marker it stays at the ID3v1 tag, 128, or at the file's end, 0.
  const L3Row Rows[] = {
      {"no tags", A, false, 0, 0},
      {"ID3v1 tag only", A + Id3(), false, 0, 128},
      {"complete version 2.00 tag",
       A + Full + Id3(),
       true,
       2,
       int64_t(Full.size() + 128),
       {"a", "", "b"},
       {" "},
       {"a.jpg\tdesc\t[00:12]", "b.jpg\t \t[01:02]", "c.jpg\tonly", "plain", " \td"},
       "Me"},
      {"lower-case start marker and ids",
       A + SizedTag(LowerBody, Digits(LowerBody.size(), 6)) + Id3(),
       true,
       2,
       int64_t(LowerBody.size() + 15 + 128),
       {"hi"},
       {},
       {},
       "Me"},
      {"lower-case end marker", A + "LYRICSBEGIN000011lyrics200" + Id3(), false, 0, 128},
      {"size 8", A + SizedTag("LYRICSBEGIN", "000008") + Id3(), false, 2, 143},
      {"size 9 without start marker", A + SizedTag("LYRICSBEGIN", "000009") + Id3(), false, 2, 143},
      {"size that is no number", A + SizedTag("LYRICSBEGIN", "00x011") + Id3(), false, 2, 143},
      {"negative size", A + SizedTag("LYRICSBEGIN", "-00011") + Id3(), false, 2, 143},
      {"size larger than the file", Audio(10) + SizedTag("LYRICSBEGIN", "999999") + Id3(), false, 2, 143},
      {"size one past the file's start", "x" + Empty2.substr(0, 10) + SizedTag("", "000012") + Id3(), false, 2, 143},
      {"tag starting at the file's start", Empty2 + Id3(), true, 2, int64_t(Empty2.size() + 128)},
      {"start marker missing", A + BadBegin + Id3(), false, 2, 143},
      // Fields that are not whole: what was read stays, the size field is the start.
      {"field claiming 99999 bytes at the file's end",
       A + SizedTag(Truncated, Digits(Truncated.size(), 6)) + Id3(),
       false,
       2,
       143,
       {},
       {},
       {},
       "Me"},
      {"field running over the end marker", A + SizedTag(Overrun, "000024") + Id3(), false, 2, 143},
      {"fields ending before the size field",
       A + SizedTag("LYRICSBEGINLYR00002hiXY", "000023") + Id3(),
       false,
       2,
       143,
       {"hi"}},
      {"header running over the size field",
       A + SizedTag("LYRICSBEGINLYR00002hiAUT", "000024") + Id3(),
       false,
       2,
       143,
       {"hi"}},
      {"zero-size field",
       A + V2({Field("AUT", ""), Field("LYR", "x")}) + Id3(),
       true,
       2,
       int64_t(V2({Field("AUT", ""), Field("LYR", "x")}).size() + 128),
       {"x"}},
      {"field size that is no number", A + SizedTag("LYRICSBEGININF0000xLYR00002hi", "000029") + Id3(), false, 2, 143},
      {"negative field size", A + SizedTag("LYRICSBEGININF-0001LYR00002hi", "000029") + Id3(), false, 2, 143},
      {"field id that is no letters",
       A + SizedTag("LYRICSBEGINLYR00002hiA1B00000", "000029") + Id3(),
       false,
       2,
       143,
       {"hi"}},
      {"unknown field id",
       A + V2({Field("XYZ", "junk"), Field("LYR", "x")}) + Id3(),
       true,
       2,
       int64_t(V2({Field("XYZ", "junk"), Field("LYR", "x")}).size() + 128),
       {"x"}},
      {"zero byte ends the text",
       A + V2({Field("LYR", std::string("a\r\nb\0c", 6))}) + Id3(),
       true,
       2,
       int64_t(V2({Field("LYR", std::string("a\r\nb\0c", 6))}).size() + 128),
       {"a", "b"}},
      {"version 1 tag", A + V1("one\r\ntwo") + Id3(), true, 1, int64_t(V1("one\r\ntwo").size() + 128), {"one", "two"}},
      {"version 1 at the 5100-byte window's start",
       Audio(1000) + V1(Text5080) + Id3(),
       true,
       1,
       5100 + 128,
       {Text5080}},
      {"version 1 beyond the 5100-byte window", Audio(1000) + V1(Text5081) + Id3(), false, 0, 137},
      {"version 1 in a 3000-byte file", V1(std::string(2852, 'w')) + Id3(), true, 1, 3000, {std::string(2852, 'w')}},
      {"version 1, 5110 bytes searched whole",
       V1(std::string(5090, 'w')) + Id3(),
       true,
       1,
       5110 + 128,
       {std::string(5090, 'w')}},
      {"version 1, 5111 bytes searched in 5100", V1(std::string(5091, 'w')) + Id3(), false, 0, 137},
      {"end marker without start marker", A + "LYRICSEND" + Id3(), false, 0, 137},
      {"version 1 with a lower-case start marker", A + "lyricsbeginx" + "LYRICSEND" + Id3(), false, 0, 137},
      {"version 1 with a lower-case end marker", A + "LYRICSBEGINx" + "lyricsend" + Id3(), false, 0, 128},
      {"version 1: the first start marker counts",
       A + V1("a" + V1("b")) + Id3(),
       true,
       1,
       int64_t(V1("a" + V1("b")).size() + 128),
       {"a" + V1("b")}},
      {"end marker filling a 137-byte file", "LYRICSEND" + Id3(), false, 0, 137},
      {"file shorter than 128 bytes", "abc", false, 0, 0},
      {"empty file", "", false, 0, 0},
      {"LYRICS200 in a 140-byte file", "abcLYRICS200" + Id3(), false, 2, 128},
  };
  // By the rows: an area of up to 5110 bytes before the ID3v1 tag is searched whole for version 1,
  // and a longer one only in 5100 bytes. A 3000-byte file puts the tag start at 0.
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string P = Make("t.mp3", R.Bytes);
    TMP3TagFile T;
    // Stale lists and a stale author show that each read replaces or clears them, even on failure.
    TStrings Lyrics{"stale"}, Info{"stale"}, Images{"stale"};
    T.SetLyricsAuthor("stale");
    T.SetFileName(P);
    // The ID3v1 read comes first, as in Load.
    T.ReadID3Tag();
    EXPECT_EQ(T.ReadLyrics3(&Lyrics, &Info, &Images), R.Result);
    EXPECT_FALSE(T.IsOpen());
    EXPECT_EQ(T.Lyrics3Ver(), R.Ver);
    // Compared as the file's size minus StartFromEnd. For the empty file that is 0 − 0 = 0.
    EXPECT_EQ(T.TagStart(), int64_t(R.Bytes.size()) - R.StartFromEnd);
    EXPECT_EQ(Lyrics, R.Lyrics);
    EXPECT_EQ(Info, R.Info);
    EXPECT_EQ(Images, R.Images);
    EXPECT_EQ(T.LyricsAuthor(), R.Author);
  }
}

// Null lists are allowed, and the author is still read.
TEST_F(Lyrics3Read, AbsentListsAreLeftAlone) {
  std::string P = Make("t.mp3", Audio(50) + V2({Field("LYR", "x"), Field("AUT", "Me")}) + Id3());
  TMP3TagFile T;
  T.SetFileName(P);
  EXPECT_TRUE(T.ReadLyrics3(nullptr, nullptr, nullptr));
  EXPECT_EQ(T.LyricsAuthor(), "Me");
}

// Each read empties every list it is given before filling it, so a list the tag lacks ends empty.
TEST_F(Lyrics3Read, ListsHoldOnlyWhatTheLastReadFound) {
  std::string Two = Make("two.mp3", Audio(50) + V2({Field("LYR", "a\r\nb"), Field("IMG", "x.jpg")}) + Id3());
  std::string NoLyrics = Make("none.mp3", Audio(50) + V2({Field("INF", "i")}) + Id3());
  std::string Broken = Make("broken.mp3", Audio(50) + SizedTag("LYRICSBEGINLYR99999", "000019") + Id3());
  TMP3TagFile T;
  TStrings Lyrics{"1", "2", "3", "4", "5"}, Info{"old"}, Images{"old", "old"};
  T.SetFileName(Two);
  EXPECT_TRUE(T.ReadLyrics3(&Lyrics, &Info, &Images));
  EXPECT_EQ(Lyrics, (TStrings{"a", "b"}));
  EXPECT_EQ(Info, TStrings{});
  EXPECT_EQ(Images, TStrings{"x.jpg"});
  T.SetFileName(NoLyrics);
  EXPECT_TRUE(T.ReadLyrics3(&Lyrics, &Info, &Images));
  EXPECT_EQ(Lyrics, TStrings{});
  EXPECT_EQ(Info, TStrings{"i"});
  EXPECT_EQ(Images, TStrings{});
  T.SetFileName(Broken);
  EXPECT_FALSE(T.ReadLyrics3(&Lyrics, &Info, &Images));
  // The broken tag's read fails yet still empties Info.
  EXPECT_EQ(Info, TStrings{});
  // One list given for two fields: the last field read wins, as with separate clears.
  T.SetFileName(Two);
  TStrings Same{"old"};
  // The tag has no INF, so Same ends holding only what LYR put in it.
  EXPECT_TRUE(T.ReadLyrics3(&Same, &Same, nullptr));
  EXPECT_EQ(Same, (TStrings{"a", "b"}));
}

// While the file stays open, repeated reads answer from the same bytes.
TEST_F(Lyrics3Read, OpenFileKeepsOneSnapshotUntilClosed) {
  std::string P = Make("t.mp3", Audio(50) + V2({Field("LYR", "x")}) + Id3("T"));
  TMP3TagFile T;
  T.SetFileName(P);
  ASSERT_TRUE(T.OpenFile(false));
  EXPECT_TRUE(T.ReadID3Tag());
  TStrings Lyrics;
  EXPECT_TRUE(T.ReadLyrics3(&Lyrics, nullptr, nullptr));
  EXPECT_TRUE(T.ReadLyrics3(&Lyrics, nullptr, nullptr));  // again, same answer
  EXPECT_EQ(Lyrics, TStrings{"x"});
  T.CloseFile();
  // Rewritten only after CloseFile, with the Lyrics3 tag gone and a new title.
  WriteBytes(P, Audio(50) + Id3("U"));
  EXPECT_TRUE(T.ReadID3Tag());  // a new open sees the new bytes
  EXPECT_EQ(T.ID3Title(), "U");
  EXPECT_FALSE(T.ReadLyrics3(&Lyrics, nullptr, nullptr));
  // With no Lyrics3 tag, the tag area starts at the ID3v1 tag, right after the 50 audio bytes.
  EXPECT_EQ(T.TagStart(), 50);
}

TEST_F(Lyrics3Read, LongFieldsAgreeWithId3) {
  // Exactly 30 characters, a full ID3v1 field.
  const std::string T30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  // 40 characters whose first 30 equal T30.
  const std::string L40 = T30 + "4567890123";
  // Ext is the long value the record keeps and Read is what the ID3 getter returns. A value of 30
  // characters or fewer, or one disagreeing with the ID3v1 field, leaves Ext empty.
  struct Row {
    const char* Name;
    const char* Id;
    std::string Id3Value;
    std::string Long;
    std::string Ext;
    std::string Read;
  } Rows[] = {
      {"40 characters agreeing", "ETT", T30, L40, L40, L40},
      {"31 characters agreeing", "ETT", T30, T30 + "4", T30 + "4", T30 + "4"},
      {"25 characters", "ETT", T30.substr(0, 25), T30.substr(0, 25), "", T30.substr(0, 25)},
      {"40 characters disagreeing", "ETT", "Other", L40, "", "Other"},
      {"lower-case id", "ett", T30, L40, L40, L40},
      {"artist", "EAR", T30, L40, L40, L40},
      {"album", "EAL", T30, L40, L40, L40},
      {"300 characters cut to 250", "ETT", T30, L40 + std::string(260, 'z'),
       (L40 + std::string(260, 'z')).substr(0, 250), (L40 + std::string(260, 'z')).substr(0, 250)},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Ids are compared upper-cased, so the lower-case row picks the title field like "ETT".
    std::string Up = UpperStr(R.Id);
    // The ID3 value goes in the field the long one extends: title, artist, or otherwise album.
    std::string Tag = Up == "ETT" ? Id3(R.Id3Value) : Up == "EAR" ? Id3("", R.Id3Value) : Id3("", "", R.Id3Value);
    std::string P = Make("t.mp3", Audio(20) + V2({Field(R.Id, R.Long)}) + Tag);
    TMP3TagFile T;
    EXPECT_TRUE(Load(T, P));
    const std::string& Ext = Up == "ETT" ? T.ExtTitle() : Up == "EAR" ? T.ExtArtist() : T.ExtAlbum();
    std::string Read = Up == "ETT" ? T.ID3Title() : Up == "EAR" ? T.ID3Artist() : T.ID3Album();
    EXPECT_EQ(Ext, R.Ext);
    EXPECT_EQ(Read, R.Read);
  }
}

TEST_F(Lyrics3Read, LongFieldWithoutId3TagIsDropped) {
  const std::string L40(40, 'q');
  // 128 bytes of audio stand where an ID3v1 tag would be, so the ID3v1 read finds none.
  std::string P = Make("t.mp3", Audio(20) + V2({Field("ETT", L40)}) + Audio(128));
  TMP3TagFile T;
  T.SetFileName(P);
  EXPECT_FALSE(T.ReadID3Tag());
  EXPECT_TRUE(T.ReadLyrics3(nullptr, nullptr, nullptr));
  // Without a valid ID3v1 tag the long title is not kept, although the Lyrics3 read succeeds.
  EXPECT_EQ(T.ExtTitle(), "");
}

// ---- Splitting lines

TEST(SplitLinesTest, Table) {
  const std::string X600(600, 'x');
  // By the rows: a line ended by a carriage return is cut to 501 characters, its control
  // characters become blanks, and trailing blanks and tabs go, keeping one blank if nothing else
  // remains. An unended last line is kept as it is, and a zero byte ends the text.
  struct Row {
    const char* Name;
    std::string Text;
    TStrings Lines;
  } Rows[] = {
      {"empty text", "", {""}},
      {"one line without end", "abc", {"abc"}},
      {"empty line between", "a\r\n\r\nb", {"a", "", "b"}},
      {"trailing line end adds no line", "a\r\n", {"a"}},
      {"only a carriage return", "\r", {""}},
      {"carriage returns alone", "a\rb", {"a", "b"}},
      {"600 characters keep 501", X600 + "\r\n", {X600.substr(0, 501)}},
      {"501 characters kept whole", X600.substr(0, 501) + "\r\n", {X600.substr(0, 501)}},
      {"cut at a blank drops it", std::string(500, 'x') + " " + std::string(99, 'y') + "\r\n", {std::string(500, 'x')}},
      {"blanks and tab keep one blank", "  \t\r\n", {" "}},
      {"trailing blanks removed", "ab  \t\r\n", {"ab"}},
      {"control characters become blanks",
       "a\tb\x01"
       "c\r\n",
       {"a b c"}},
      {"control character in a long line", "abcdefgh\x01ijklmnop\r\n", {"abcdefgh ijklmnop"}},
      {"control character near a long line's end", "abcdefghij\x02k\r\n", {"abcdefghij k"}},
      {"code 32 and above unchanged", "a\x7F\xE9\xFF bcdefgh\x1F!\r\n", {"a\x7F\xE9\xFF bcdefgh !"}},
      {"line feeds alone make one line", "a\nb\nc", {"a\nb\nc"}},
      {"line feeds before the last carriage return", "a\nb\r\nc\nd", {"a b", "c\nd"}},
      {"zero byte ends the text", std::string("a\r\nb\0c\r\n", 8), {"a", "b"}},
      {"last line kept as it is", "a\r\n  x\t ", {"a", "  x\t "}},
      {"line feed then carriage return", "a\n\r\nb", {"a", "b"}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The stale entry shows SplitLines replaces the list; empty text still yields one empty line.
    TStrings L{"stale"};
    SplitLines(R.Text, L);
    EXPECT_EQ(L, R.Lines);
  }
}

// Exact, case-sensitive matches: only the eight upper-case ids give 1 to 8, and anything else,
// "lyr" or "LYRX" included, gives 0.
TEST(FieldIndexTest, Table) {
  const std::pair<const char*, int> Rows[] = {
      {"IND", 1}, {"LYR", 2}, {"INF", 3}, {"AUT", 4}, {"EAL", 5}, {"EAR", 6},
      {"ETT", 7}, {"IMG", 8}, {"lyr", 0}, {"XYZ", 0}, {"", 0},    {"LYRX", 0},
  };
  for (auto [Id, Index] : Rows) EXPECT_EQ(FieldIndex(Id), Index) << Id;
}

// ---- Bytes read when a track is opened

class ReadCost : public TempDirTest {};

TEST_F(ReadCost, OpeningReadsOnlyTheTagArea) {
  // 3000 lyric characters, which a read cuts to one 501-character line, and a 40-character ETT
  // that agrees with the 30-character ID3v1 title.
  const std::string Area = V2({Field("IND", "11"), Field("LYR", std::string(3000, 'l') + "\r\n"), Field("AUT", "Me"),
                               Field("ETT", std::string(40, 't'))}) +
                           Id3(std::string(30, 't'));
  struct Row {
    const char* Name;
    int64_t AudioSize;
  } Rows[] = {{"100 KB track", 100 * 1024}, {"3 GB sparse track", int64_t(3) << 30}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string P = PathOf("t.mp3");
    fs::remove(P);
    { std::ofstream F(P, std::ios::binary); }
    fs::resize_file(P, R.AudioSize);
    {
      // Opening with in and out together does not truncate, so the resized length stays.
      std::ofstream F(P, std::ios::binary | std::ios::in | std::ios::out);
      // The tag area is written after the last audio byte.
      F.seekp(R.AudioSize);
      F.write(Area.data(), static_cast<std::streamsize>(Area.size()));
    }
    // Counters are reset after the file is built, so only Load's reads are counted.
    ResetFileIoCounters();
    TMP3TagFile T;
    TStrings Lyrics;
    EXPECT_TRUE(Load(T, P, &Lyrics));
    TFileIoCounters C = FileIoCounters();
    EXPECT_EQ(T.TagStart(), R.AudioSize);
    EXPECT_EQ(T.ID3Title(), std::string(40, 't'));
    EXPECT_EQ(Lyrics, TStrings{std::string(501, 'l')});
    // The bytes read equal the tag area's size, so not one audio byte is read, even for the 3 GB
    // track.
    EXPECT_EQ(C.BytesRead, Area.size());
    EXPECT_EQ(C.ReadCalls, 2u);  // the last 143 bytes, then the Lyrics3 fields
    EXPECT_EQ(C.WriteCalls, 0u);
    fs::remove(P);
  }
}

}  // namespace
