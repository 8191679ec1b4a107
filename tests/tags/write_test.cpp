// Writing: WriteLyrics3 and WriteID3V1Tag.
#include <sys/stat.h>

#include <functional>

#include "common/faults.h"
#include "platform/posixfile.h"
#include "platform/tailjournal.h"
#include "tagfixture.h"
#include "tags/tracktags.h"

namespace {

using namespace tagtest;

// An ID3v1 tag with every field empty: "TAG" plus 125 zero bytes makes the full 128. Saves that
// write a Lyrics3 tag but set no ID3v1 field end with exactly these bytes.
const std::string kZeroId3 = "TAG" + std::string(125, '\0');

// Everything a load gives back: the track's tags, and whether the Lyrics3
// tag was read whole (also when there is no ID3v1 tag).
struct TLoaded : TTrackTags {
  // True only when ReadLyrics3 returned true.
  bool L3 = false;
  // The defaulted comparison covers the TTrackTags base and L3 together. This lets a failed save
  // be checked against a whole earlier load in one comparison.
  bool operator==(const TLoaded&) const = default;
};

// A file that OpenFile(false) cannot open gives back a default TLoaded with L3 false. No tag is
// read in that case.
TLoaded LoadAll(const std::string& Path) {
  TMP3TagFile T;
  TLoaded L;
  T.SetFileName(Path);
  if (!T.OpenFile(false)) return L;
  // Fills the TTrackTags part of L. L3 is set separately just below.
  ReadTrackTags(T, L);
  // Null pointers throw the lyrics, information and image lists away. Only whether the tag read
  // whole is kept.
  L.L3 = T.ReadLyrics3(nullptr, nullptr, nullptr);
  T.CloseFile();
  return L;
}

// The editor's save: name the file, store every field, write.
bool SaveAll(const std::string& Path, const TLoaded& L, uint8_t Version = 2) {
  TMP3TagWriteFile T;
  T.SetFileName(Path);
  // Copies only the TTrackTags part, so L3 is not passed to the save. Version then picks the
  // Lyrics3 version to write.
  TTrackTags Tags = L;
  Tags.Lyrics3Ver = Version;
  bool Ok = SaveTrackTags(T, Tags);
  // SaveTrackTags opens the file itself here, because T was never opened by the caller. It must
  // leave it closed again, unlike a save on a file the caller holds open.
  EXPECT_FALSE(T.IsOpen());
  return Ok;
}

class WriteTest : public TempDirTest {};

TEST_F(WriteTest, HiGivesThe176ByteTagArea) {
  const std::string A = Audio(1000);
  std::string P = Make("t.mp3", A);
  TMP3TagWriteFile T;
  T.SetFileName(P);
  EXPECT_TRUE(T.WriteLyrics3({"Hi"}, {}, {}, 2));
  // Byte count: 11 (begin marker) + 8 + 2 (IND) + 8 + 4 (LYR) + 6 (size) + 9 (end marker) + 128 =
  // 176. The size field 000033 counts from LYRICSBEGIN through the last field, 11+10+12. IND "10"
  // means lyrics present and no time stamp.
  const std::string Expected =
      std::string("LYRICSBEGIN") + "IND00002" + "10" + "LYR00004" + "Hi\r\n" + "000033" + "LYRICS200" + kZeroId3;
  ASSERT_EQ(Expected.size(), 176u);
  EXPECT_TRUE(SameBytes(ReadBytes(P), A + Expected));
  // The write does not refresh what the object last read. With no old tag, the tag start stays at
  // the end of the 1000 bytes of audio.
  EXPECT_EQ(T.Lyrics3Ver(), 0);  // still the old tag's version and start
  EXPECT_EQ(T.TagStart(), 1000);
}

TEST_F(WriteTest, SecondSaveOfUnchangedDataGivesTheSameBytes) {
  const std::string A = Audio(500);
  // The old area holds an unknown XYZ field. Saving replaces the LYR field and carries XYZ over.
  std::string P = Make("t.mp3", A + V2({Field("LYR", "old"), Field("XYZ", "kept")}) + Id3());
  TLoaded L;
  // Forty characters do not fit ID3v1's 30, so the title also goes into the Lyrics3 tag.
  L.Title = std::string(40, 't');
  L.Artist = "Artist";
  L.Year = "2001";
  L.Comment = "Comment";
  L.Genre = 17;
  L.Author = "Author";
  L.Lyrics = {"[00:01]one", "", "[00:02][00:03]two  x", "plain"};
  L.Info = {"info", ""};
  L.Images = {"a.jpg\tdesc\t[00:12]", "b.jpg\t \t[01:00]", "c.jpg\tonly", " \tno file"};
  ASSERT_TRUE(SaveAll(P, L));
  const std::string First = ReadBytes(P);
  TLoaded Back = LoadAll(P);
  EXPECT_EQ(Back.Title, L.Title);
  EXPECT_EQ(Back.Lyrics, L.Lyrics);
  // The item with a blank file name is not written, so it does not come back. Only three of the
  // four items return.
  EXPECT_EQ(Back.Images, (TStrings{"a.jpg\tdesc\t[00:12]", "b.jpg\t \t[01:00]", "c.jpg\tonly"}));
  ASSERT_TRUE(SaveAll(P, Back));
  EXPECT_TRUE(SameBytes(ReadBytes(P), First));
  // The same record saving twice gives the same bytes too.
  TMP3TagWriteFile T;
  T.SetFileName(P);
  T.SetID3Title("x");
  ASSERT_TRUE(T.WriteLyrics3({"a"}, {}, {}, 2));
  const std::string Once = ReadBytes(P);
  ASSERT_TRUE(T.WriteLyrics3({"a"}, {}, {}, 2));
  EXPECT_TRUE(SameBytes(ReadBytes(P), Once));
}

// What the editor can hold comes back whole: items of 255 characters whose tabs
// are stored as "||", and zero bytes, which would end a field's text on reading.
TEST_F(WriteTest, EditorTextReadsBackWhole) {
  const std::string Stamp = "[01:02]";
  // 200 + 1 + 46 + 1 + 7 = 255 characters, the longest item the editor holds.
  const std::string Full = std::string(200, 'f') + "\t" + std::string(255 - 209, 'd') + "\t" + Stamp;
  ASSERT_EQ(Full.size(), 255u);
  struct Row {
    const char* Name;
    TStrings Lyrics, Info, Images;
    uint8_t Version;
    TStrings WantLyrics, WantInfo, WantImages;
  };
  // Three bytes, a, zero, b. The rows below expect them back as "a b": a zero byte is read back as
  // a space.
  const std::string Z("a\0b", 3);
  const Row Rows[] = {
      {"255-character image item with stamp", {}, {}, {Full}, 2, {}, {}, {Full}},
      {"255-character item with a blank description",
       {},
       {},
       {std::string(245, 'f') + "\t \t" + Stamp},
       2,
       {},
       {},
       {std::string(245, 'f') + "\t \t" + Stamp}},
      {"zero bytes in version 2 fields", {Z, "after"}, {Z}, {Z + "\t" + Z}, 2, {"a b", "after"}, {"a b"}, {"a b\ta b"}},
      {"zero bytes in version 1 lyrics", {Z, "after"}, {}, {}, 1, {"a b", "after"}, {}, {}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Each row starts again from a fresh file holding only audio and an empty ID3v1 tag.
    const std::string P = Make("whole.mp3", Audio(300) + Id3());
    TMP3TagWriteFile T;
    T.SetFileName(P);
    ASSERT_TRUE(T.WriteLyrics3(R.Lyrics, R.Info, R.Images, R.Version));
    TLoaded Back = LoadAll(P);
    EXPECT_EQ(Back.Lyrics, R.WantLyrics);
    EXPECT_EQ(Back.Info, R.WantInfo);
    EXPECT_EQ(Back.Images, R.WantImages);
  }
}

// Rows: what the record holds before the save, and the expected tag area.
struct WriteRow {
  const char* Name;
  std::string OldArea;
  std::function<void(TMP3TagWriteFile&)> Set;
  TStrings Lyrics, Info, Images;
  uint8_t Version;
  // Compared with everything the save wrote after the audio, so trailing bytes left by a shorter
  // tag also fail the row.
  std::string NewArea;          // the expected bytes from the tag area's start to the end
  // Rows set 0 for files that are nothing but a tag and 127 for a file just short of one ID3v1
  // tag.
  std::size_t AudioSize = 700;  // bytes in front of OldArea
};

TEST_F(WriteTest, TagAreaTable) {
  const std::string A40(40, 'a');
  const std::string Id3Title10 = Id3("0123456789");
  // Sets no ID3v1 field, so only the lyrics, information and image lists decide what is written.
  auto None = [](TMP3TagWriteFile&) {};
  // Ten characters fit ID3v1, so on its own this title needs no Lyrics3 tag. The first row writes
  // just the ID3v1 tag.
  auto Title10 = [](TMP3TagWriteFile& T) { T.SetID3Title("0123456789"); };
  const WriteRow Rows[] = {
      {"title of 10 characters only: no Lyrics3 tag", "", Title10, {}, {}, {}, 2, Id3Title10},
      {"old Lyrics3 tag removed when nothing is left",
       V2({Field("LYR", "x")}) + Id3(),
       Title10,
       {},
       {},
       {},
       2,
       Id3Title10},
      {"artist of 40 characters",
       "",
       [&](TMP3TagWriteFile& T) { T.SetID3Artist(A40); },
       {},
       {},
       {},
       2,
       V2({Field("IND", "00"), Field("EAR", A40)}) + Id3("", A40.substr(0, 30))},
      {"artist of 40 with title and album",
       "",
       [&](TMP3TagWriteFile& T) {
         // The artist is too long for ID3v1, which gets its first 30 characters. The full artist
         // goes into EAR. Once a Lyrics3 tag is written, the short title and album go into it too,
         // after IND in the order EAL, EAR, ETT.
         T.SetID3Artist(A40);
         T.SetID3Title("T");
         T.SetID3Album("Al");
       },
       {},
       {},
       {},
       2,
       V2({Field("IND", "00"), Field("EAL", "Al"), Field("EAR", A40), Field("ETT", "T")}) +
           Id3("T", A40.substr(0, 30), "Al")},
      {"stamped line",
       "",
       None,
       {"[00:12]word"},
       {},
       {},
       2,
       V2({Field("IND", "11"), Field("LYR", "[00:12]word\r\n")}) + kZeroId3},
      {"stamp inside a line",
       "",
       None,
       {"a", "b [01:02] c"},
       {},
       {},
       2,
       V2({Field("IND", "11"), Field("LYR", "a\r\nb [01:02] c\r\n")}) + kZeroId3},
      {"stamp beyond 255 characters",
       "",
       None,
       {std::string(250, 'x') + "[00:12]"},
       {},
       {},
       2,
       V2({Field("IND", "10"), Field("LYR", std::string(250, 'x') + "[00:12]\r\n")}) + kZeroId3},
      {"fraction is no stamp",
       "",
       None,
       {"[00:12.50]x"},
       {},
       {},
       2,
       V2({Field("IND", "10"), Field("LYR", "[00:12.50]x\r\n")}) + kZeroId3},
      {"empty lyrics with an author",
       "",
       [](TMP3TagWriteFile& T) { T.SetLyricsAuthor("Me"); },
       {},
       {},
       {},
       2,
       V2({Field("IND", "00"), Field("AUT", "Me")}) + kZeroId3},
      {"one empty lyrics line", "", None, {""}, {}, {}, 2, V2({Field("IND", "10"), Field("LYR", "\r\n")}) + kZeroId3},
      {"information lines",
       "",
       None,
       {},
       {"i1", "", "i2"},
       {},
       2,
       V2({Field("IND", "00"), Field("INF", "i1\r\n\r\ni2\r\n")}) + kZeroId3},
      {"image items",
       "",
       None,
       {},
       {},
       {"a.jpg\t \t[00:12]", " \tblank file", "b.jpg\tdesc", "c.jpg", " d.jpg \t d \t [00:01] ", "e.jpg\t\t[00:02]"},
       2,
       V2({Field("IND", "00"), Field("IMG",
                                     "a.jpg||||[00:12]\r\nb.jpg||desc\r\nc.jpg\r\n"
                                     "d.jpg||d||[00:01]\r\ne.jpg||[00:02]\r\n")}) +
           kZeroId3},
      {"only image items with blank file names",
       "",
       None,
       {},
       {},
       {" \tdesc", "\t"},
       2,
       V2({Field("IND", "00")}) + kZeroId3},
      {"empty first column: the next word is the file",
       "",
       None,
       {},
       {},
       {"\tdesc"},
       2,
       V2({Field("IND", "00"), Field("IMG", "desc\r\n")}) + kZeroId3},
      {"unknown fields kept after the known ones",
       V2({Field("XYZ", "junk"), Field("LYR", "old"), Field("abc", "hi"), Field("NUL", "")}) + Id3(),
       None,
       {"new"},
       {},
       {},
       2,
       V2({Field("IND", "10"), Field("LYR", "new\r\n"), Field("XYZ", "junk"), Field("abc", "hi")}) + kZeroId3},
      {"unknown fields alone keep a tag",
       V2({Field("XYZ", "junk")}) + Id3(),
       None,
       {},
       {},
       {},
       2,
       V2({Field("IND", "00"), Field("XYZ", "junk")}) + kZeroId3},
      {"version 1 replaced by version 2",
       V1("old") + Id3(),
       None,
       {"new"},
       {},
       {},
       2,
       V2({Field("IND", "10"), Field("LYR", "new\r\n")}) + kZeroId3},
      {"version 0 keeps version 1", V1("old") + Id3(), None, {"new", "x"}, {}, {}, 0, V1("new\r\nx\r\n") + kZeroId3},
      {"version 0 keeps version 2",
       V2({Field("LYR", "old")}) + Id3(),
       None,
       {"new"},
       {},
       {},
       0,
       V2({Field("IND", "10"), Field("LYR", "new\r\n")}) + kZeroId3},
      {"version 0 without a tag writes 2.00",
       "",
       None,
       {"new"},
       {},
       {},
       0,
       V2({Field("IND", "10"), Field("LYR", "new\r\n")}) + kZeroId3},
      {"version 1 writes lyrics only",
       "",
       [](TMP3TagWriteFile& T) { T.SetLyricsAuthor("Me"); },
       {"a"},
       {"info"},
       {"x.jpg"},
       1,
       V1("a\r\n") + kZeroId3},
      {"version 1 with empty lyrics", V2({Field("LYR", "old")}) + Id3(), None, {}, {}, {}, 1, kZeroId3},
      {"ID3v1 tag only replaced", Id3("old"), Title10, {}, {}, {}, 2, Id3Title10},
      {"field claiming 99999 bytes at the file's end: replaced from the size field",
       "LYRICSBEGIN" + Field("AUT", "a") + "LYR99999abc" + Digits(31, 6) + "LYRICS200" + Id3(),
       None,
       {"new"},
       {},
       {},
       0,
       "LYRICSBEGIN" + Field("AUT", "a") + "LYR99999abc" + V2({Field("IND", "10"), Field("LYR", "new\r\n")}) +
           kZeroId3},
      {"unknown fields of a tag that is not whole stay in front only",
       "LYRICSBEGIN" + Field("XYZ", "kept") + "LYR0000x" + Digits(31, 6) + "LYRICS200" + Id3(),
       None,
       {"new"},
       {},
       {},
       0,
       "LYRICSBEGIN" + Field("XYZ", "kept") + "LYR0000x" + V2({Field("IND", "10"), Field("LYR", "new\r\n")}) +
           kZeroId3},
      {"size larger than the file: replaced from the size field",
       "LYRICSBEGIN999999LYRICS200" + Id3(),
       None,
       {"new"},
       {},
       {},
       0,
       "LYRICSBEGIN" + V2({Field("IND", "10"), Field("LYR", "new\r\n")}) + kZeroId3},
      {"size that is no number",
       "LYRICSBEGIN" + Field("LYR", "x") + "0x0020LYRICS200" + Id3(),
       None,
       {"new"},
       {},
       {},
       0,
       "LYRICSBEGIN" + Field("LYR", "x") + V2({Field("IND", "10"), Field("LYR", "new\r\n")}) + kZeroId3},
      {"nothing but an empty ID3v1 tag",
       Id3(),
       None,
       {"Hi"},
       {},
       {},
       2,
       V2({Field("IND", "10"), Field("LYR", "Hi\r\n")}) + kZeroId3,
       0},
      {"nothing but an empty ID3v1 tag, title only", Id3(), Title10, {}, {}, {}, 2, Id3Title10, 0},
      {"file shorter than 128 bytes holding TAG",
       "",
       None,
       {"Hi"},
       {},
       {},
       2,
       V2({Field("IND", "10"), Field("LYR", "Hi\r\n")}) + kZeroId3,
       127},
      {"file of 128 bytes that is an ID3v1 tag",
       Id3("old"),
       Title10,
       {"Hi"},
       {},
       {},
       2,
       V2({Field("IND", "10"), Field("ETT", "0123456789"), Field("LYR", "Hi\r\n")}) + Id3Title10,
       0},
      {"version 1 tag of 5110 bytes filling a small file",
       Id3(),
       None,
       {std::string(5088, 'x')},
       {},
       {},
       1,
       V1(std::string(5088, 'x') + "\r\n") + kZeroId3,
       0},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string A = Audio(R.AudioSize);
    // Puts "TAG" inside the audio, away from the start of the last 128 bytes. The reader must not
    // take it for an ID3v1 tag. Rows whose audio is under 7 bytes skip it.
    if (R.AudioSize >= 7) A.replace(4, 3, "TAG");  // no tag: not at the file's last 128 bytes
    std::string P = Make("t.mp3", A + R.OldArea);
    TMP3TagWriteFile T;
    T.SetFileName(P);
    // ID3v1 fields are set on the object before the save, as the editor does.
    R.Set(T);
    EXPECT_TRUE(T.WriteLyrics3(R.Lyrics, R.Info, R.Images, R.Version));
    // The save opened the file itself, so it must have closed it again.
    EXPECT_FALSE(T.IsOpen());
    EXPECT_TRUE(SameBytes(ReadBytes(P), A + R.NewArea));
  }
}

TEST_F(WriteTest, DamagedTagIsKeptInFrontAsAudio) {
  const std::string A = Audio(300);
  // The size field claims 8 bytes, but 8 bytes back from it lands inside the 11-byte begin marker,
  // so the tag is not whole. The save keeps everything in front of the size field as audio and
  // writes its new tag from there.
  const std::string Damaged = "LYRICSBEGIN" + std::string("000008LYRICS200") + Id3();
  std::string P = Make("t.mp3", A + Damaged);
  TMP3TagWriteFile T;
  T.SetFileName(P);
  ASSERT_TRUE(T.WriteLyrics3({"x"}, {}, {}, 2));
  EXPECT_TRUE(SameBytes(ReadBytes(P), A + "LYRICSBEGIN" + V2({Field("IND", "10"), Field("LYR", "x\r\n")}) + kZeroId3));
}

// A size field pointing at a start marker planted in the audio: the bytes
// between are no fields, so the save keeps every byte in front of the size field.
TEST_F(WriteTest, PlantedStartMarkerCostsNoAudio) {
  std::string A = Audio(1000);
  // The planted marker sits at offset 100 of the audio. The size field below counts back exactly
  // to it: 1000 - 100 = 900, written as six digits.
  A.replace(100, 11, "LYRICSBEGIN");
  A.replace(111, 8, "LYR00005");  // even a field header right after it
  const std::string Tail = Digits(A.size() - 100, 6) + "LYRICS200" + Id3("old");
  const std::string P = Make("t.mp3", A + Tail);
  TMP3TagWriteFile T;
  T.SetFileName(P);
  T.SetID3Title("X");
  // No lyrics and a title that fits, so only an ID3v1 tag follows the intact audio. Every planted
  // byte stays.
  ASSERT_TRUE(T.WriteLyrics3({}, {}, {}, 2));
  EXPECT_TRUE(SameBytes(ReadBytes(P), A + Id3("X")));
}

TEST_F(WriteTest, LongTitleLosesToAnotherToolsChange) {
  // 31 characters: 30 land in ID3v1 and the whole title in the Lyrics3 tag.
  const std::string T31 = std::string(30, 'a') + "b";
  std::string P = Make("t.mp3", Audio(100));
  TLoaded L;
  L.Title = T31;
  ASSERT_TRUE(SaveAll(P, L));
  EXPECT_EQ(LoadAll(P).Title, T31);
  std::string Bytes = ReadBytes(P);
  // The title field starts 125 bytes from the end, right after "TAG". Once ID3v1 shows a different
  // title, the load reports that title rather than the long one.
  Bytes.replace(Bytes.size() - 125, 30, Pad("Other", 30));  // another tool edits ID3v1 only
  WriteBytes(P, Bytes);
  EXPECT_EQ(LoadAll(P).Title, "Other");
}

TEST_F(WriteTest, RefusesDataItCannotStore) {
  std::string Unknown;
  // Ten unknown fields of 8 + 95000 bytes each, 950080 bytes, leave little room under the
  // six-digit size limit.
  for (int I = 0; I < 10; ++I) Unknown += Field(std::string("XY") + char('A' + I), std::string(95000, 'k'));
  const std::string BigOld = V2({Unknown}) + Id3();
  // Six size digits allow at most 999999 bytes. The 15 are the size field and end marker, and 128
  // the ID3v1 tag.
  ASSERT_LE(BigOld.size(), 999999u + 15 + 128);
  struct Row {
    const char* Name;
    std::string OldArea;
    TStrings Lyrics, Info, Images;
    bool Saved;
    uint8_t Version = 2;
  } Rows[] = {
      {"lyrics text of 99999 bytes", "", {std::string(99997, 'x')}, {}, {}, true},
      {"lyrics text of 100000 bytes", "", {std::string(99998, 'x')}, {}, {}, false},
      {"information text of 100000 bytes", "", {}, {std::string(50000, 'i'), std::string(49996, 'i')}, {}, false},
      {"image text of 100000 bytes", "", {}, {}, std::vector<std::string>(400, std::string(248, 'm')), false},
      {"tag size over 6 digits", BigOld, {std::string(60000, 'x')}, {}, {}, false},
      {"tag size within 6 digits", BigOld, {std::string(40000, 'x')}, {}, {}, true},
      // A version 1 tag is found only within the 5100 bytes before the ID3v1 tag.
      {"version 1 tag of 5100 bytes", "", {std::string(5078, 'x')}, {}, {}, true, 1},
      {"version 1 tag of 5101 bytes", "", {std::string(5079, 'x')}, {}, {}, false, 1},
      {"version 0 over a version 1 tag, 5101 bytes", V1("old") + Id3(), {std::string(5079, 'x')}, {}, {}, false, 0},
      {"version 1 tag of 5101 bytes over a larger version 2.00 tag",
       V2({Field("LYR", std::string(6000, 'o'))}) + Id3(),
       {std::string(5079, 'x')},
       {},
       {},
       false,
       1},
  };
  const std::string A = Audio(100);
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string P = Make("t.mp3", A + R.OldArea);
    const std::string Before = ReadBytes(P);
    ResetFileIoCounters();
    TMP3TagWriteFile T;
    T.SetFileName(P);
    EXPECT_EQ(T.WriteLyrics3(R.Lyrics, R.Info, R.Images, R.Version), R.Saved);
    if (!R.Saved) {
      EXPECT_TRUE(SameBytes(ReadBytes(P), Before));
      // A refused save is decided before any write call is made. Reset just above, the counter
      // stays at zero.
      EXPECT_EQ(FileIoCounters().WriteCalls, 0u);
    } else {
      // The load gives back at most the first 501 characters of the single lyrics line that was
      // saved.
      EXPECT_EQ(LoadAll(P).Lyrics, R.Lyrics.empty() ? TStrings{} : TStrings{R.Lyrics[0].substr(0, 501)});
    }
  }
}

// A write failure at any write or truncate call of a save leaves the file as it was.
TEST_F(WriteTest, FailedWriteLeavesTheFileAsItWas) {
  const std::string A = Audio(2000);
  struct Row {
    const char* Name;
    std::string OldArea;
  } Rows[] = {
      {"no tags", ""},
      {"ID3v1 tag only", Id3("old")},
      {"longer old tag", V2({Field("LYR", std::string(3000, 'o')), Field("XYZ", "kept")}) + Id3("old")},
      {"shorter old tag", V2({Field("LYR", "o")}) + Id3("old")},
      {"version 1 tag", V1("old") + Id3("old")},
      {"damaged tag", "LYRICSBEGIN000008LYRICS200" + Id3("old")},
  };
  for (const auto& R : Rows) {
    const std::string Path = Make("t.mp3", A + R.OldArea);
    const std::string Before = ReadBytes(Path);
    // The whole load before the save. Every failing row below must load back equal to it.
    const TLoaded Read = LoadAll(Path);
    // Count the save's own write and truncate calls.
    int Calls = 0;
    TLoaded L = Read;
    L.Lyrics = {"[00:01]new", "lines"};
    L.Author = "Someone";
    {
      // The comma expression adds one for each call with a nonzero WriteIndex, then lets the call
      // go on.
      TFaultGuard Count([&](const TFaultCall& C) { return Calls += C.WriteIndex != 0, kFaultGoOn; });
      ASSERT_TRUE(SaveAll(Path, L));
    }
    // Every row, including a file with no tags, makes exactly three such calls. Fail below then
    // names each one in turn.
    ASSERT_EQ(Calls, 3) << R.Name;  // the journal, the tag area, the cut

    for (bool Partial : {false, true}) {
      // Fail 0 makes every call fail; 1 to 3 fail only that call. With Partial, the failing call
      // first writes half its bytes.
      for (int Fail = 0; Fail <= Calls; ++Fail) {  // 0: every call fails
        if (Partial && Fail == 0) continue;        // half-written and never put back: no row
        SCOPED_TRACE(std::string(R.Name) + ", failing call " + std::to_string(Fail) +
                     (Partial ? " after writing half" : ""));
        // Each attempt starts from the original bytes again, so one row's damage cannot hide in
        // the next.
        WriteBytes(Path, Before);
        {
          // Whichever call fails, a whole or half write must leave the file's bytes and its loaded
          // tags as they were before.
          TFaultGuard Guard(faults::FailWrite(Fail, Partial));
          EXPECT_FALSE(SaveAll(Path, L));
        }
        EXPECT_TRUE(SameBytes(ReadBytes(Path), Before));
        EXPECT_EQ(LoadAll(Path), Read);
      }
    }

    // A read error in the save's re-read leaves the tag area unknown: the save
    // fails and writes nothing (it must not append a second tag area).
    int Reads = 0;
    WriteBytes(Path, Before);
    {
      // Counts the save's read calls, so each one can be made to fail in turn below.
      TFaultGuard Count([&](const TFaultCall& C) { return Reads += C.Op == TFileOp::Read, kFaultGoOn; });
      ASSERT_TRUE(SaveAll(Path, L));
    }
    ASSERT_GE(Reads, 1) << R.Name;
    for (int Fail = 1; Fail <= Reads; ++Fail) {
      SCOPED_TRACE(std::string(R.Name) + ", failing read " + std::to_string(Fail));
      WriteBytes(Path, Before);
      ResetFileIoCounters();
      {
        TFaultGuard Guard(faults::FailRead(Fail));
        EXPECT_FALSE(SaveAll(Path, L));
      }
      // Without a trusted read of the old tag area, the save makes no write call, not even to its
      // journal.
      EXPECT_EQ(FileIoCounters().WriteCalls, 0u);
      EXPECT_TRUE(SameBytes(ReadBytes(Path), Before));
    }
  }
}

TEST_F(WriteTest, WriteId3V1Table) {
  const std::string A = Audio(400);
  const std::string L2 = V2({Field("LYR", "x")});
  struct Row {
    const char* Name;
    std::string Old;
    std::string New;
  } Rows[] = {
      {"no tag: appended", A, A + Id3("new")},
      {"tag overwritten", A + Id3("old"), A + Id3("new")},
      {"lower-case tag is audio: appended", A + "tag" + Id3().substr(3), A + "tag" + Id3().substr(3) + Id3("new")},
      {"file shorter than 128 bytes",
       std::string("\xFF\xFB\x90\x00"
                   "abc",
                   7),
       std::string("\xFF\xFB\x90\x00"
                   "abc",
                   7) +
           Id3("new")},
      {"nothing but a frame header", std::string("\xFF\xFB\x90\x00", 4),
       std::string("\xFF\xFB\x90\x00", 4) + Id3("new")},
      {"Lyrics3 tag stays in front", A + L2 + Id3("old"), A + L2 + Id3("new")},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string P = Make("t.mp3", R.Old);
    TMP3TagWriteFile T;
    T.SetFileName(P);
    T.SetID3Title("new");
    EXPECT_TRUE(T.WriteID3V1Tag());
    EXPECT_FALSE(T.IsOpen());
    EXPECT_TRUE(SameBytes(ReadBytes(P), R.New));

    // T is closed again after each save, so the same object can retry against the restored old
    // bytes.
    WriteBytes(P, R.Old);  // a failed write puts the old bytes back
    // The two write calls, each failing whole or after half its bytes; every case must leave
    // R.Old.
    for (int Fail = 1; Fail <= 2; ++Fail) {
      for (bool Partial : {false, true}) {
        {
          TFaultGuard Guard(faults::FailWrite(Fail, Partial));
          EXPECT_FALSE(T.WriteID3V1Tag());
        }
        EXPECT_TRUE(SameBytes(ReadBytes(P), R.Old)) << Fail << (Partial ? " after writing half" : "");
      }
    }
    // A read error hides whether a tag is there: nothing is written.
    if (R.Old.size() >= 128) {
      {
        // Only files long enough to end in a 128-byte tag are checked here. A failing read leaves
        // unknown whether a tag is there, and nothing is written.
        TFaultGuard Guard(faults::FailRead(0));
        EXPECT_FALSE(T.WriteID3V1Tag());
      }
      EXPECT_TRUE(SameBytes(ReadBytes(P), R.Old));
    }
  }
}

TEST_F(WriteTest, FileHeldOpenByTheCaller) {
  const std::string A = Audio(300);
  std::string P = Make("t.mp3", A + V2({Field("LYR", std::string(500, 'o'))}) + Id3("old"));
  TMP3TagWriteFile T;
  T.SetFileName(P);
  ASSERT_TRUE(T.OpenFile(false));
  EXPECT_TRUE(T.ReadID3Tag());
  T.SetID3Title("new");
  // The save works through the handle the caller opened and leaves it open afterwards.
  EXPECT_TRUE(T.WriteLyrics3({"a"}, {}, {}, 2));
  EXPECT_TRUE(T.IsOpen());  // left open: the caller opened it
  TStrings Lyrics;
  // Reading on the same handle finds the new tag at offset 300, right after the audio.
  EXPECT_TRUE(T.ReadLyrics3(&Lyrics, nullptr, nullptr));  // sees the new tag
  EXPECT_EQ(Lyrics, TStrings{"a"});
  EXPECT_EQ(T.TagStart(), 300);
  EXPECT_TRUE(T.WriteID3V1Tag());
  T.CloseFile();
  // "new" fits ID3v1, yet ETT holds it too, because a Lyrics3 tag is written anyway. WriteID3V1Tag
  // then rewrites only the last 128 bytes and leaves the Lyrics3 tag in front.
  EXPECT_TRUE(
      SameBytes(ReadBytes(P), A + V2({Field("IND", "10"), Field("ETT", "new"), Field("LYR", "a\r\n")}) + Id3("new")));

  // Opened for reading only: the save fails and changes nothing.
  const std::string Before = ReadBytes(P);
  // Opened read-only; both saves must fail without touching a byte.
  ASSERT_TRUE(T.OpenFile(true));
  EXPECT_FALSE(T.WriteLyrics3({"b"}, {}, {}, 2));
  EXPECT_FALSE(T.WriteID3V1Tag());
  T.CloseFile();
  EXPECT_TRUE(SameBytes(ReadBytes(P), Before));
}

// Another program changes the file while the caller holds it open: a save
// works on the file as it is now, not as it was when it was read.
TEST_F(WriteTest, FileChangedWhileHeldOpen) {
  const std::string New = V2({Field("IND", "10"), Field("ETT", "new"), Field("LYR", "a\r\n")});
  struct Row {
    const char* Name;
    std::string Changed;  // the file's bytes after the other program's change
    std::string Saved;    // after WriteLyrics3
    std::string Id3Only;  // after WriteID3V1Tag instead
  } Rows[] = {
      {"longer audio", Audio(1000) + Id3("ext"), Audio(1000) + New + Id3("new"), Audio(1000) + Id3("new")},
      {"unknown field added", Audio(300) + V2({Field("XYZ", "kept")}) + Id3("ext"),
       Audio(300) + V2({Field("IND", "10"), Field("ETT", "new"), Field("LYR", "a\r\n"), Field("XYZ", "kept")}) +
           Id3("new"),
       Audio(300) + V2({Field("XYZ", "kept")}) + Id3("new")},
      {"tag removed, file shorter", Audio(100), Audio(100) + New + Id3("new"), Audio(100) + Id3("new")},
  };
  for (const auto& R : Rows) {
    for (bool Id3Only : {false, true}) {
      SCOPED_TRACE(std::string(R.Name) + (Id3Only ? ", WriteID3V1Tag" : ", WriteLyrics3"));
      std::string P = Make("t.mp3", Audio(300) + Id3("old"));
      TMP3TagWriteFile T;
      T.SetFileName(P);
      ASSERT_TRUE(T.OpenFile(false));
      ASSERT_TRUE(T.ReadID3Tag());
      // Reads the old Lyrics3 state; the result is not needed, only what the object remembers.
      T.ReadLyrics3(nullptr, nullptr, nullptr);
      // Rewrites the open file in place. Each row's expected bytes show the save following the new
      // contents, keeping XYZ or placing the tag after the longer or shorter audio.
      WriteBytes(P, R.Changed);  // same file, new contents
      T.SetID3Title("new");
      EXPECT_TRUE(Id3Only ? T.WriteID3V1Tag() : T.WriteLyrics3({"a"}, {}, {}, 2));
      T.CloseFile();
      EXPECT_TRUE(SameBytes(ReadBytes(P), Id3Only ? R.Id3Only : R.Saved));
    }
  }
}

TEST_F(WriteTest, FilesThatCannotBeWritten) {
  std::string Ro = Make("ro.mp3", Audio(300) + Id3("T"));
  ASSERT_EQ(::chmod(Ro.c_str(), 0444), 0);
  fs::create_directory(Dir / "folder.mp3");
  // A name over 255 characters whose first 255 name another file.
  const std::string Cut = Make(std::string(254 - Dir.string().size(), 'c'), Audio(300));
  ASSERT_EQ(Cut.size(), 255u);
  const std::string Paths[] = {Ro, PathOf("folder.mp3"), PathOf("missing.mp3"),
                               "", Cut + ".mp3",         Cut + std::string("\0.mp3", 5)};
  for (const auto& P : Paths) {
    SCOPED_TRACE(P);
    TMP3TagWriteFile T;
    T.SetFileName(P);
    T.SetID3Title("x");
    EXPECT_FALSE(T.WriteLyrics3({"a"}, {}, {}, 2));
    EXPECT_FALSE(T.WriteID3V1Tag());
  }
  EXPECT_TRUE(SameBytes(ReadBytes(Ro), Audio(300) + Id3("T")));
  // Neither the longer name nor the one with a zero byte reached the file whose path they start
  // with.
  EXPECT_TRUE(SameBytes(ReadBytes(Cut), Audio(300)));
  EXPECT_FALSE(fs::exists(PathOf("missing.mp3")));
}

TEST_F(WriteTest, TrackOver4GB) {
  // Four GiB plus 12345 bytes puts the tag start past what 32 bits can hold.
  const int64_t AudioSize = (int64_t(4) << 30) + 12345;
  std::string P = PathOf("big.mp3");
  {
    std::ofstream F(P, std::ios::binary);
    F.write("\xFF\xFB\x90\x00", 4);  // MPEG audio, then a hole
  }
  // Grows the file to AudioSize; everything after the four-byte frame header reads as zeros.
  fs::resize_file(P, AudioSize);
  TLoaded L;
  L.Title = std::string(35, 'b');
  L.Lyrics = {"[01:02]big"};
  ResetFileIoCounters();
  ASSERT_TRUE(SaveAll(P, L));
  TFileIoCounters C = FileIoCounters();
  // The file only grows here, so no third, cutting call follows.
  EXPECT_EQ(C.WriteCalls, 2u);  // the journal, then the tag area
  TLoaded Back = LoadAll(P);
  EXPECT_EQ(Back.TagStart, AudioSize);
  EXPECT_EQ(Back.Title, L.Title);
  EXPECT_EQ(Back.Lyrics, L.Lyrics);
  const uint64_t Area = fs::file_size(P) - AudioSize;
  // The tag area is written twice: once inside the journal with its header and the canonical track
  // path, once into the track.
  EXPECT_EQ(C.BytesWritten, 2 * Area + kJournalHeaderSize + fs::canonical(P).string().size());
  // A second save writes at the same place.
  L.Lyrics = {"other"};
  ASSERT_TRUE(SaveAll(P, L));
  EXPECT_EQ(LoadAll(P).TagStart, AudioSize);
  EXPECT_EQ(LoadAll(P).Lyrics, L.Lyrics);
  // Removes the large file right after the test.
  fs::remove(P);
}

}  // namespace
