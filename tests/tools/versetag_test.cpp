// Runs the built versetag binary on tag areas built byte by byte and checks
// what it reports, what it writes, its warnings and its exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "versetagfixture.h"

namespace {

using namespace versetagtest;
using nlohmann::json;

// What show --json prints for File, with the given keys changed.
json Expected(const std::string& File, const json& Changes) {
  // The output of show --json for a file with no tags. Genre is 255, tag_start is -1, the lists
  // are empty, and id3v2_lyrics and lrc_file are null.
  json E = {{"file", File},
            {"id3_tag", false},
            {"title", ""},
            {"artist", ""},
            {"album", ""},
            {"year", ""},
            {"comment", ""},
            {"genre", 255},
            {"genre_name", ""},
            {"author", ""},
            {"ext_title", ""},
            {"ext_artist", ""},
            {"ext_album", ""},
            {"lyrics3_version", 0},
            {"tag_start", -1},
            {"lyrics", json::array()},
            {"info", json::array()},
            {"images", json::array()},
            {"id3v2_lyrics", nullptr},
            {"lrc_file", nullptr}};
  // A key that is not in the baseline fails the test instead of being added, so a misspelt key in
  // a table row cannot pass unnoticed.
  for (const auto& [K, V] : Changes.items()) {
    EXPECT_TRUE(E.contains(K)) << K;
    E[K] = V;
  }
  return E;
}

// ---- Reading tag areas built by hand.

struct ReadCase {
  const char* Name;
  // The whole file content: audio followed by the tag area under test.
  std::string Bytes;
  json Changes;  // tag_start may be negative to count from the file's end
};

// Test names and failure output show the row's name, not the object's bytes.
void PrintTo(const ReadCase& C, std::ostream* Os) { *Os << C.Name; }

// Longer than the 30-byte ID3 title field, so only the Lyrics3 ETT field can hold all of it.
const std::string T40 = "Forty characters of title, far too long!";  // 40 bytes
// Genre 17, which the JSON form below names Rock.
const std::string Id3Plain = Id3("Title", "Artist", "Album", "1999", "Comment", 17);
const json Id3PlainJson = {{"id3_tag", true}, {"title", "Title"},     {"artist", "Artist"}, {"album", "Album"},
                           {"year", "1999"},  {"comment", "Comment"}, {"genre", 17},        {"genre_name", "Rock"}};

// update replaces top-level keys only, so a row's values win over the ID3 defaults.
json With(json Base, const json& More) {
  Base.update(More);
  return Base;
}

// Audio is 1000 bytes, so a tag found right after it reads tag_start 1000. A negative tag_start
// points into the file from its end, for rows where no Lyrics3 tag is accepted and only the
// 128-byte ID3 tag counts.
std::vector<ReadCase> ReadCases() {
  // A LYR field made from an ID, a 5-digit size and the text. One line has a stamp and the other
  // doesn't.
  const std::string Lyr = Field("LYR", "[00:01]Hi\r\nthere\r\n");
  return {
      {"EmptyFile", "", json::object()},
      {"ShorterThanTag", Id3("Title").substr(0, 100), json::object()},
      {"Id3Only", Audio + Id3Plain, With(Id3PlainJson, {{"tag_start", 1000}})},
      {"LowerCaseId3Marker", Audio + "tag" + Id3("Title").substr(3), json::object()},
      {"TitleTrimmed",
       Audio + Id3(std::string("  Word   \0junk", 14)),
       {{"id3_tag", true}, {"title", "Word"}, {"genre", 0}, {"genre_name", "Blues"}, {"tag_start", 1000}}},
      {"FullFieldsNoTerminator",
       Audio +
           Id3(std::string(30, 'T'), std::string(30, 'A'), std::string(30, 'L'), "20245", std::string(30, 'C'), 141),
       {{"id3_tag", true},
        {"title", std::string(30, 'T')},
        {"artist", std::string(30, 'A')},
        {"album", std::string(30, 'L')},
        {"year", "2024"},
        {"comment", std::string(30, 'C')},
        {"genre", 141},
        {"genre_name", "Christian Rock"},
        {"tag_start", 1000}}},
      {"GenreWithoutName",
       Audio + Id3("", "", "", "", "", 142),
       {{"id3_tag", true}, {"genre", 142}, {"tag_start", 1000}}},
      {"CompleteV2",
       Audio +
           V2(Field("IND", "11") + Field("AUT", "Someone") + Field("ETT", T40) + Field("EAR", std::string(25, 'A')) +
              Lyr + Field("INF", "info1\r\ninfo2") + Field("XYZ", "kept, not shown") +
              Field("IMG", "a.jpg||Cover||[00:10]\r\nb.jpg||||[00:20]\r\nc.jpg||Back\r\nd.jpg")) +
           Id3(T40.substr(0, 30), std::string(25, 'A')),
       {{"id3_tag", true},
        {"title", T40},
        {"ext_title", T40},
        {"artist", std::string(25, 'A')},
        {"genre", 0},
        {"genre_name", "Blues"},
        {"author", "Someone"},
        {"lyrics3_version", 2},
        {"tag_start", 1000},
        {"lyrics", {"[00:01]Hi", "there"}},
        {"info", {"info1", "info2"}},
        {"images", {"a.jpg\tCover\t[00:10]", "b.jpg\t \t[00:20]", "c.jpg\tBack", "d.jpg"}}}},
      {"LongTitleDisagreesWithId3",
       Audio + V2(Field("ETT", T40)) + Id3("Changed by another tool"),
       {{"id3_tag", true},
        {"title", "Changed by another tool"},
        {"genre", 0},
        {"genre_name", "Blues"},
        {"lyrics3_version", 2},
        {"tag_start", 1000}}},
      {"LowerCaseIdsAndStartMarker", Audio + V2("lyr00002ab", "lyricsbegin") + Id3Plain,
       With(Id3PlainJson, {{"lyrics3_version", 2}, {"tag_start", 1000}, {"lyrics", {"ab"}}})},
      {"LowerCaseEndMarker",
       [&] {
         // Replaces the trailing 9 bytes, "LYRICS200", with lower case. Lower-case IDs and start
         // markers are accepted elsewhere, but this end marker is not, so only the ID3 tag is
         // found, 128 bytes from the end.
         std::string Tag = V2(Lyr);
         Tag.replace(Tag.size() - 9, 9, "lyrics200");
         return Audio + Tag + Id3Plain;
       }(),
       With(Id3PlainJson, {{"tag_start", -128}})},
      {"SizeBelowNine", Audio + "LYRICSBEGIN" + "000008LYRICS200" + Id3Plain,
       With(Id3PlainJson, {{"lyrics3_version", 2}, {"tag_start", -143}})},
      {"SizeLargerThanFile", Audio + "LYRICSBEGIN" + Lyr + "999999LYRICS200" + Id3Plain,
       With(Id3PlainJson, {{"lyrics3_version", 2}, {"tag_start", -143}})},
      {"SizeNoNumber", Audio + "LYRICSBEGIN" + Lyr + "12x456LYRICS200" + Id3Plain,
       With(Id3PlainJson, {{"lyrics3_version", 2}, {"tag_start", -143}})},
      {"StartMarkerMissing", Audio + V2(Lyr, "LYRICSBEGUN") + Id3Plain,
       With(Id3PlainJson, {{"lyrics3_version", 2}, {"tag_start", -143}})},
      {"FieldClaimsMoreThanTheFile",
       Audio + V2(Field("AUT", "Me") + "LYR99999ab") + Id3Plain,  // not whole: starts at the size field
       With(Id3PlainJson, {{"lyrics3_version", 2}, {"tag_start", 1031}, {"author", "Me"}})},
      {"ZeroSizeAndNoNumberFields",
       Audio + V2("LYR00000" + Field("INF", "abc") + "AUT0000x" + Field("LYR", "ab")) + Id3Plain,
       // A size that is no number ends the tag's proof: read so far, starts at the size field.
       With(Id3PlainJson, {{"lyrics3_version", 2}, {"tag_start", 1048}, {"info", {"abc"}}})},
      {"LineSplitting", Audio + V2(Field("LYR", "a\r\n\r\nb") + Field("INF", "  \t\r\nx\ny\rz")) + Id3Plain,
       With(Id3PlainJson,
            {{"lyrics3_version", 2}, {"tag_start", 1000}, {"lyrics", {"a", "", "b"}}, {"info", {" ", "x y", "z"}}})},
      {"LongLyricsLineCut", Audio + V2(Field("LYR", std::string(600, 'x') + "\r\n")) + Id3Plain,
       With(Id3PlainJson, {{"lyrics3_version", 2}, {"tag_start", 1000}, {"lyrics", {std::string(501, 'x')}}})},
      {"Version1", Audio + "LYRICSBEGINline1\r\nline2LYRICSEND" + Id3Plain,
       With(Id3PlainJson, {{"lyrics3_version", 1}, {"tag_start", 1000}, {"lyrics", {"line1", "line2"}}})},
      {"Version1BeyondWindow", Audio + "LYRICSBEGIN" + std::string(5100, 'x') + "LYRICSEND" + Id3Plain,
       With(Id3PlainJson, {{"tag_start", -137}})},
  };
}

// Takes its fixture from VersetagTest and its rows from ReadCases.
class ReadTable : public VersetagTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTable, ShowJsonFollowsTheReadingRules) {
  const ReadCase& C = GetParam();
  const std::string File = Track(C.Bytes);
  json Changes = C.Changes;
  // Example: -143 on SizeBelowNine lands on the start of its 15-byte "000008LYRICS200" before the
  // 128-byte ID3 tag. A value of -1 is kept, since it means no tag at all.
  if (Changes.contains("tag_start") && Changes["tag_start"].get<long>() < -1)
    Changes["tag_start"] = static_cast<long>(C.Bytes.size()) + Changes["tag_start"].get<long>();
  EXPECT_EQ(Show(File), Expected(File, Changes));
  // Reading must never change the file.
  EXPECT_EQ(ReadFile(File), C.Bytes) << "show changed the file";
}

// The row names become test names, so they must stay made only of letters and digits as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(HandBuilt, ReadTable, ::testing::ValuesIn(ReadCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(VersetagTest, JsonHasExactlyTheKeysInOrder) {
  const Result R = Run({"show", Track(Audio + Id3Plain), "--json"});
  ASSERT_EQ(R.Status, 0) << R.Err;
  std::vector<std::string> Keys;
  // ordered_json keeps the keys in printed order. Plain nlohmann::json would sort them
  // alphabetically and hide the order being checked.
  const auto J = nlohmann::ordered_json::parse(R.Out);
  for (const auto& [K, V] : J.items()) Keys.push_back(K);
  EXPECT_EQ(Keys, (std::vector<std::string>{"file",      "id3_tag",    "title",     "artist",          "album",
                                            "year",      "comment",    "genre",     "genre_name",      "author",
                                            "ext_title", "ext_artist", "ext_album", "lyrics3_version", "tag_start",
                                            "lyrics",    "info",       "images",    "id3v2_lyrics",    "lrc_file"}));
}

TEST_F(VersetagTest, PlainShowListsTheFields) {
  // The title carries an escape sequence, which the plain form must print with '?' in place of the
  // control byte.
  const std::string File = Track(Audio + V2(Field("IND", "10") + Field("LYR", "Hi") + Field("IMG", "a.jpg||Cover")) +
                                 Id3("Title\x1b[2J", "", "", "", "", 17));
  const Result R = Run({"show", File});
  ASSERT_EQ(R.Status, 0) << R.Err;
  // Each expected piece is searched for on its own, so other lines of the plain form may change
  // freely.
  for (const char* Line :
       {"Title:        Title?[2J\n", "Genre:        17 (Rock)\n", "Lyrics3:      version 2\n", "Tag start:    1000\n",
        "Lyrics:       1 line\n  Hi\n", "Images:       1 item\n  a.jpg\tCover\n"})
    EXPECT_NE(R.Out.find(Line), std::string::npos) << Line << "\n" << R.Out;
}

// ---- Writing and reading back.

TEST_F(VersetagTest, SetWritesEveryFieldAndKeepsWhatIsNotGiven) {
  const std::string File = Track(Audio);
  WriteFile(Dir / "lyrics.txt", "[00:01]Hi\r\n\r\nthere\n");
  WriteFile(Dir / "info.txt", "Recorded live");
  // A31 is one byte too long for ID3 and also goes to ext_artist. L30 fits exactly, so ext_album
  // stays empty.
  const std::string A31(31, 'A'), L30(30, 'L');
  Set({File,
       "--title",
       T40,
       "--artist",
       A31,
       "--album",
       L30,
       "--year",
       "2024",
       "--comment",
       "Nice",
       "--genre",
       "rock",
       "--author",
       "Someone",
       "--lyrics-file",
       (Dir / "lyrics.txt").string(),
       "--info-file",
       (Dir / "info.txt").string(),
       "--image",
       "front.jpg\tFront cover\t[00:10]",
       "--image",
       "back.jpg\t\t[01:00]",
       "--image",
       "x.png"});
  // An image entry with an empty description reads back with a single blank in that place.
  const json All = Expected(File, {{"id3_tag", true},
                                   {"title", T40},
                                   {"artist", A31},
                                   {"album", L30},
                                   {"year", "2024"},
                                   {"comment", "Nice"},
                                   {"genre", 17},
                                   {"genre_name", "Rock"},
                                   {"author", "Someone"},
                                   {"ext_title", T40},
                                   {"ext_artist", A31},
                                   {"lyrics3_version", 2},
                                   {"tag_start", 1000},
                                   {"lyrics", {"[00:01]Hi", "", "there"}},
                                   {"info", {"Recorded live"}},
                                   {"images", {"front.jpg\tFront cover\t[00:10]", "back.jpg\t \t[01:00]", "x.png"}}});
  EXPECT_EQ(Show(File), All);
  const std::string Saved = ReadFile(File);
  EXPECT_EQ(Saved.substr(0, 1000), Audio);

  // A set with no options must rewrite the same bytes, which shows that reading and writing agree
  // on every field.
  Set({File});  // nothing given: the same bytes again
  EXPECT_EQ(ReadFile(File), Saved);

  Set({File, "--artist", "Other"});
  json Changed = All;
  Changed["artist"] = "Other";
  // The new artist fits in ID3, so the extended field is cleared instead of keeping the old 31
  // bytes.
  Changed["ext_artist"] = "";
  EXPECT_EQ(Show(File), Changed);
}

TEST_F(VersetagTest, GenreByNameOrNumber) {
  struct Row {
    const char* Name;
    std::vector<std::string> Args;
    int Genre;
    const char* GenreName;
  };
  const Row Rows[] = {
      {"number", {"--genre", "17"}, 17, "Rock"},
      {"zero", {"--genre", "0"}, 0, "Blues"},
      {"name any case", {"--genre", "christian rock"}, 141, "Christian Rock"},
      {"name with signs", {"--genre", "R&B"}, 14, "R&B"},
      {"number without name", {"--genre", "200"}, 200, ""},
      {"none on an untagged file", {"--title", "T"}, 255, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string File = Track(Audio);
    std::vector<std::string> Args{File};
    Args.insert(Args.end(), R.Args.begin(), R.Args.end());
    Set(Args);
    const json J = Show(File);
    EXPECT_EQ(J["genre"], R.Genre);
    EXPECT_EQ(J["genre_name"], R.GenreName);
    // The genre number is the last byte of the ID3 tag at the end of the file. It is 255 when none
    // was set.
    EXPECT_EQ(static_cast<unsigned char>(ReadFile(File).back()), R.Genre);
  }
}

TEST_F(VersetagTest, Version1KeepsOnlyLyricsAndWarns) {
  const std::string File = Track(Audio);
  WriteFile(Dir / "lyrics.txt", "one\ntwo\n");
  WriteFile(Dir / "info.txt", "info\n");
  // Version 1 can hold only lyrics, so the title goes to ID3, and author and info are dropped with
  // a warning.
  const Result R = Run({"set", File, "--title", "T", "--author", "Me", "--lyrics-file", (Dir / "lyrics.txt").string(),
                        "--info-file", (Dir / "info.txt").string(), "--lyrics3-version", "1"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_NE(R.Err.find("warning"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("author, info"), std::string::npos) << R.Err;
  const std::string Bytes = ReadFile(File);
  // 1000 bytes of audio, then the version 1 block, then the 128-byte ID3 tag.
  EXPECT_EQ(Bytes.size(), 1000u + 30 + 128);
  // 11 bytes of start marker, 10 bytes of text with line feeds turned into CR LF, and 9 bytes of
  // end marker: 30 in all.
  EXPECT_EQ(Bytes.substr(1000, 30), "LYRICSBEGINone\r\ntwo\r\nLYRICSEND");
  json J = Show(File);
  EXPECT_EQ(J, Expected(File, {{"id3_tag", true},
                               {"title", "T"},
                               {"genre", 255},
                               {"lyrics3_version", 1},
                               {"tag_start", 1000},
                               {"lyrics", {"one", "two"}}}));

  // Version 0 leaves the existing version 1 block as it is.
  Set({File, "--title", "U", "--lyrics3-version", "0"});  // keeps version 1
  J = Show(File);
  EXPECT_EQ(J["lyrics3_version"], 1);
  EXPECT_EQ(J["lyrics"], json({"one", "two"}));
  Set({File});  // default version 2 replaces it
  EXPECT_EQ(Show(File)["lyrics3_version"], 2);
}

TEST_F(VersetagTest, TextIsUtf8OutsideAndCodePageInside) {
  struct Row {
    const char* CodePage;
    std::string Utf8;
    std::string Ansi;
  };
  const Row Rows[] = {
      {"1251", "Привет мир", "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0"},
      {"1255", "שלום", "\xF9\xEC\xE5\xED"},
      {"1252", "Café – déjà", "Caf\xE9 \x96 d\xE9j\xE0"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.CodePage);
    const std::string File = Track(Audio);
    // The UTF-8 file starts with a byte order mark. The code-page file has none, yet both must
    // store the same code-page bytes.
    WriteFile(Dir / "utf8.txt", "\xEF\xBB\xBF" + R.Utf8 + "\r\n");
    WriteFile(Dir / "ansi.txt", R.Ansi + "\r\n");
    Set({File, "--title", R.Utf8, "--author", R.Utf8, "--lyrics-file", (Dir / "utf8.txt").string(), "--info-file",
         (Dir / "ansi.txt").string()},
        R.CodePage);
    const std::string Bytes = ReadFile(File);
    // The ID3 title starts 125 bytes from the end, after the 3-byte "TAG" of the 128-byte tag.
    EXPECT_EQ(Bytes.substr(Bytes.size() - 125, R.Ansi.size()), R.Ansi);
    EXPECT_NE(Bytes.find(Field("LYR", R.Ansi + "\r\n")), std::string::npos);
    EXPECT_NE(Bytes.find(Field("INF", R.Ansi + "\r\n")), std::string::npos);
    const json J = Show(File, R.CodePage);
    EXPECT_EQ(J["title"], R.Utf8);
    EXPECT_EQ(J["author"], R.Utf8);
    EXPECT_EQ(J["lyrics"], json({R.Utf8}));
    EXPECT_EQ(J["info"], json({R.Utf8}));
  }
}

TEST_F(VersetagTest, UnmappableCharactersAreReportedByField) {
  const std::string File = Track(Audio);
  WriteFile(Dir / "lyrics.txt", "Привет\n");
  const Result R = Run({"--codepage", "1252", "set", File, "--title", "Привет", "--artist", "Plain", "--lyrics-file",
                        (Dir / "lyrics.txt").string()});
  EXPECT_EQ(R.Status, 0) << R.Err;
  // Each field with characters the code page lacks gets its own count. Artist is pure ASCII and
  // must not be mentioned.
  EXPECT_NE(R.Err.find("warning: title: 6 character"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("warning: lyrics: 6 character"), std::string::npos) << R.Err;
  EXPECT_EQ(R.Err.find("artist"), std::string::npos) << R.Err;
  const json J = Show(File);
  // Each unmappable character is stored as one '?'.
  EXPECT_EQ(J["title"], "??????");
  EXPECT_EQ(J["lyrics"], json({"??????"}));
}

TEST_F(VersetagTest, ValuesCutToTheirFieldsAreReported) {
  const std::string File = Track(Audio);
  // Lines longer than 501 characters read back cut; image items to 255.
  WriteFile(Dir / "lyrics.txt", std::string(501, 'a') + "\n" + std::string(502, 'b') + "\nc\n");
  WriteFile(Dir / "info.txt", std::string(700, 'i') + "\n");
  const Result R = Run({"set", File, "--year", "2024-05-01", "--title", std::string(260, 't'), "--lyrics-file",
                        (Dir / "lyrics.txt").string(), "--info-file", (Dir / "info.txt").string(), "--image",
                        std::string(255, 'm'), "--image", "x.jpg\t" + std::string(300, 'd')});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_NE(R.Err.find("year: cut to 4"), std::string::npos) << R.Err;
  // The title is cut to 250 characters, which the extended title field holds.
  EXPECT_NE(R.Err.find("title: cut to 250"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("lyrics: 1 line(s) cut to 501"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("info: 1 line(s) cut to 501"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("image: 1 item(s) cut to fit 255"), std::string::npos) << R.Err;
  const json J = Show(File);
  EXPECT_EQ(J["year"], "2024");
  EXPECT_EQ(J["title"], std::string(250, 't'));
  EXPECT_EQ(J["lyrics"], json({std::string(501, 'a'), std::string(501, 'b'), "c"}));
  EXPECT_EQ(J["info"], json({std::string(501, 'i')}));
  // "x.jpg\t" is 6 bytes, so the description is cut to 249 to keep the item at 255.
  EXPECT_EQ(J["images"], json({std::string(255, 'm'), "x.jpg\t" + std::string(249, 'd')}));
  // What was stored is what reads back: a second save keeps the same bytes.
  const std::string Saved = ReadFile(File);
  // A second save must keep the same bytes, since the cut values are what was stored.
  Set({File});
  EXPECT_EQ(ReadFile(File), Saved);
}

TEST_F(VersetagTest, ZeroBytesInTextFilesBecomeBlanks) {
  // Stored as they are, they would end the field when it is read.
  const std::string File = Track(Audio);
  // The length argument is needed because a zero byte would end a string built from a C literal.
  WriteFile(Dir / "lyrics.txt", std::string("a\0b\nc\n", 6));
  // Two zero bytes in a row become two blanks.
  WriteFile(Dir / "info.txt", std::string("i\0\0j", 4));
  Result R =
      Run({"set", File, "--lyrics-file", (Dir / "lyrics.txt").string(), "--info-file", (Dir / "info.txt").string()});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_NE(R.Err.find("lyrics: 1 zero byte(s) replaced by blanks"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("info: 2 zero byte(s) replaced by blanks"), std::string::npos) << R.Err;
  json J = Show(File);
  EXPECT_EQ(J["lyrics"], json({"a b", "c"}));
  EXPECT_EQ(J["info"], json({"i  j"}));

  // 12 bytes for the first line with its zero byte, plus 10 for the second, makes 22.
  WriteFile(Dir / "song.lrc", std::string("[00:01]x\0y\r\n[00:02]z\r\n", 22));
  R = Run({"import-lrc", File, (Dir / "song.lrc").string()});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_NE(R.Err.find("LRC file: 1 zero byte(s) replaced by blanks"), std::string::npos) << R.Err;
  J = Show(File);
  EXPECT_EQ(J["lyrics"], json({"[00:01]x y", "[00:02]z"}));
}

TEST_F(VersetagTest, BytesUndefinedInTheCodePage) {
  // 0xAA has no character in 1253; 0x81 is kept as a control (and prints as '?').
  const std::string File = Track(Audio + Id3("A\xAA", "B\x81"));
  // Code page 1253 is chosen for the byte in the title and the byte in the artist.
  Result R = Run({"--codepage", "1253", "show", File, "--json"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Err,
            "versetag: warning: title: 1 byte(s) not defined in code page 1253, shown as "
            "U+FFFD\n");
  const json J = json::parse(R.Out);
  // The undefined byte becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(J["title"], "A\xEF\xBF\xBD");
  // The control is kept as U+0081, which is C2 81 in UTF-8.
  EXPECT_EQ(J["artist"], "B\xC2\x81");
  R = Run({"--codepage", "1253", "show", File});
  // The plain form prints that control as '?', as with any control character.
  EXPECT_NE(R.Out.find("Artist:       B?\n"), std::string::npos) << R.Out;
}

// ---- LRC files.

TEST_F(VersetagTest, ImportAndExportLrc) {
  const std::string File = Track(Audio + Id3("", "Known artist"));
  // Covers title and artist header lines, an untimed info line, two stamp forms, a malformed
  // stamp, a blank line and a line with two stamps.
  WriteFile(Dir / "song.lrc",
            "[ti:Song]\r\n[ar:Singer]\r\nSome info\r\n[00:12]Line one\r\n"
            "[00:15.50]Line two\r\n[xx:yy]dropped\r\n\r\n[01:00][01:30]Chorus");
  Result R = Run({"import-lrc", File, (Dir / "song.lrc").string()});
  ASSERT_EQ(R.Status, 0) << R.Err;
  const json J = Show(File);
  // The LRC title fills the empty title. Below, the track's existing artist wins over [ar:Singer].
  EXPECT_EQ(J["title"], "Song");
  EXPECT_EQ(J["artist"], "Known artist");
  EXPECT_EQ(J["info"], json({"Some info"}));
  // [00:15.50] is stored as [00:15]. The [xx:yy] line and the blank line are dropped.
  EXPECT_EQ(J["lyrics"], json({"[00:12]Line one", "[00:15]Line two", "[01:00][01:30]Chorus"}));

  R = Run({"export-lrc", File, (Dir / "out.lrc").string()});
  ASSERT_EQ(R.Status, 0) << R.Err;
  // Export writes the artist header before the title header and ends every line with CR LF.
  EXPECT_EQ(ReadFile(Dir / "out.lrc"),
            "[ar:Known artist]\r\n[ti:Song]\r\nSome info\r\n[00:12]Line one\r\n"
            "[00:15]Line two\r\n[01:00][01:30]Chorus\r\n");
  // Without a target, the LRC file is named after the track, here track.lrc next to it.
  R = Run({"export-lrc", File});  // name derived from the track
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(ReadFile(Dir / "track.lrc"), ReadFile(Dir / "out.lrc"));

  // An existing file of the derived name in another case is the one written.
  const std::string Upper = Track(Audio + Id3("Title \xE9"), "UPPER.MP3");
  WriteFile(Dir / "Upper.Lrc", "old");
  R = Run({"--codepage", "1252", "export-lrc", Upper});
  ASSERT_EQ(R.Status, 0) << R.Err;
  // The 1252 byte for é is written as UTF-8 C3 A9.
  EXPECT_EQ(ReadFile(Dir / "Upper.Lrc"), "[ti:Title \xC3\xA9]\r\n");
  EXPECT_FALSE(fs::exists(Dir / "UPPER.LRC"));
}

TEST_F(VersetagTest, LrcTextIsUtf8BothWays) {
  const std::string File = Track(Audio);
  WriteFile(Dir / "in.lrc", "[ti:Песня]\n[00:01]Слова\n");
  ASSERT_EQ(Run({"--codepage", "1251", "import-lrc", File, (Dir / "in.lrc").string()}).Status, 0);
  const std::string Bytes = ReadFile(File);
  // The ID3 title holds the five code-page bytes of the LRC title, followed by a zero pad byte.
  EXPECT_EQ(Bytes.substr(Bytes.size() - 125, 6), std::string("\xCF\xE5\xF1\xED\xFF\0", 6));
  ASSERT_EQ(Run({"--codepage", "1251", "export-lrc", File, (Dir / "out.lrc").string()}).Status, 0);
  EXPECT_EQ(ReadFile(Dir / "out.lrc"), "[ti:Песня]\r\n[00:01]Слова\r\n");
}

// A downloaded LRC file: its offset is taken off the stamps, its word stamps
// go with a warning, and the export carries neither.
TEST_F(VersetagTest, ImportLrcAppliesOffsetAndDropsWordStamps) {
  const std::string File = Track(Audio);
  // The offset of +1500 ms is taken off every stamp: 10.20 becomes 8.70 and is exported as
  // [00:08], and 1.5 becomes [00:00]. The two <..> word stamps are removed.
  WriteFile(Dir / "in.lrc", "[offset:+1500]\r\n[00:10.20]<00:10.20> One <00:11.00> two\r\n[00:01.5][00:20]Three\r\n");
  const Result R = Run({"import-lrc", File, (Dir / "in.lrc").string()});
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "versetag: warning: LRC file: 2 word time stamp(s) removed\n");
  ASSERT_EQ(Run({"export-lrc", File, (Dir / "out.lrc").string()}).Status, 0);
  EXPECT_EQ(ReadFile(Dir / "out.lrc"), "[00:08]One two\r\n[00:00][00:18]Three\r\n");
}

// ---- Failures and usage errors.

TEST_F(VersetagTest, FileErrorsExitOneWithOneLineNamingTheFile) {
  const std::string Good = Track(Audio + Id3Plain);
  fs::create_directory(Dir / "empty");
  const std::string Missing = (Dir / "missing.mp3").string();
  const std::string LongName = (Dir / std::string(250, 'n')).string();
  // A track name of 253 bytes whose LRC name would take 257.
  const std::string NoRoom = Track(Audio, std::string(253 - Dir.string().size() - 1, 'r'));
  std::string Huge;  // 1000 lines that take 101000 bytes in the tag
  for (int I = 0; I < 1000; ++I) Huge += std::string(99, 'x') + "\n";
  WriteFile(Dir / "huge.txt", Huge);
  // 1 MiB plus one byte is refused for its own size, so the error names the text file rather than
  // the track.
  WriteFile(Dir / "enormous.txt", std::string((1 << 20) + 1, 'x'));
  // 99 lines of 51 bytes plus 30 make 5079. The final CR LF added on writing gives 5081.
  std::string V1Text;  // 5081 bytes with the line ends: one more than version 1 is found with
  for (int I = 0; I < 99; ++I) V1Text += std::string(49, 'v') + "\r\n";
  V1Text += std::string(30, 'v');
  WriteFile(Dir / "v1.txt", V1Text);
  WriteFile(Dir / "utf16.txt", std::string("\xFF\xFEH\0i\0\n\0", 8));
  WriteFile(Dir / "utf16be.lrc", std::string("\xFE\xFF\0[\0a", 6));
  // A newline and an escape byte in the name must be printed escaped, so the error stays on one
  // line.
  const std::string Odd = (Dir / "line\nbreak\x1b.mp3").string();
  const std::string OddShown = (Dir / "line\\nbreak\\x1B.mp3").string();
  // 420 items of 248 bytes plus line ends come to about 105000 bytes. That is more than the
  // 5-digit field size can state.
  std::vector<std::string> ManyImages{"set", Good};  // more than 99999 bytes of image lines
  for (int I = 0; I < 420; ++I) ManyImages.insert(ManyImages.end(), {"--image", std::string(248, 'm')});
  struct Row {
    const char* Name;
    std::vector<std::string> Args;
    std::string Named;
  };
  const Row Rows[] = {
      {"show missing", {"show", Missing}, Missing},
      {"show folder without tracks", {"show", (Dir / "empty").string(), "--json"}, (Dir / "empty").string()},
      {"set missing", {"set", Missing, "--title", "x"}, Missing},
      {"path too long", {"show", LongName}, LongName},
      {"lyrics file missing", {"set", Good, "--lyrics-file", Missing}, Missing},
      {"info file is a folder", {"set", Good, "--info-file", Dir.string()}, Dir.string()},
      {"lyrics too long", {"set", Good, "--lyrics-file", (Dir / "huge.txt").string()}, Good},
      {"lyrics file far too long",
       {"set", Good, "--lyrics-file", (Dir / "enormous.txt").string()},
       (Dir / "enormous.txt").string()},
      {"lyrics file never ends", {"set", Good, "--info-file", "/dev/zero"}, "/dev/zero"},
      {"UTF-16 lyrics file",
       {"set", Good, "--lyrics-file", (Dir / "utf16.txt").string()},
       (Dir / "utf16.txt").string()},
      {"UTF-16 LRC file", {"import-lrc", Good, (Dir / "utf16be.lrc").string()}, (Dir / "utf16be.lrc").string()},
      {"version 1 tag would not be found again",
       {"set", Good, "--lyrics-file", (Dir / "v1.txt").string(), "--lyrics3-version", "1"},
       Good},
      {"control characters in a name are escaped", {"show", Odd}, OddShown},
      {"images too long", ManyImages, Good},
      {"export onto the track itself", {"export-lrc", Good, Good}, Good},
      {"derived LRC name too long", {"export-lrc", NoRoom}, NoRoom},
      {"export into missing folder", {"export-lrc", Good, Missing + "/x.lrc"}, Missing + "/x.lrc"},
      {"import missing", {"import-lrc", Good, Missing}, Missing},
      {"import from a folder", {"import-lrc", Good, Dir.string()}, Dir.string()},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const Result Res = Run(R.Args);
    EXPECT_EQ(Res.Status, 1);
    // rfind with position 0 can only match at the start, so this checks that Err begins with the
    // prefix.
    EXPECT_EQ(Res.Err.rfind("versetag: ", 0), 0u) << Res.Err;
    EXPECT_NE(Res.Err.find("'" + R.Named + "'"), std::string::npos) << Res.Err;
    // The only newline is the last character. An empty Err would also pass this check, which is
    // why the name check above matters.
    EXPECT_EQ(Res.Err.find('\n'), Res.Err.size() - 1) << Res.Err;
    EXPECT_EQ(Res.Err.find("unknown error"), std::string::npos) << Res.Err;
    EXPECT_EQ(Res.Out, "");
    // No failing command may touch the good track, even ones that name it as their own target.
    EXPECT_EQ(ReadFile(Good), Audio + Id3Plain) << "the track changed";
  }
}

TEST_F(VersetagTest, Version1AtItsLimitReadsBack) {
  const std::string File = Track(Audio);
  // 99 lines of 51 bytes plus 29, plus the final CR LF, make 5080, one byte under the failing case
  // above.
  std::string Text;  // 5080 bytes with the line ends
  for (int I = 0; I < 99; ++I) Text += std::string(49, 'v') + "\r\n";
  Text += std::string(29, 'v');
  WriteFile(Dir / "v1.txt", Text);
  Set({File, "--lyrics-file", (Dir / "v1.txt").string(), "--lyrics3-version", "1"});
  const json J = Show(File);
  EXPECT_EQ(J["lyrics3_version"], 1);
  EXPECT_EQ(J["tag_start"], 1000);
  // 99 full lines and the shorter last one.
  EXPECT_EQ(J["lyrics"].size(), 100u);
}

TEST_F(VersetagTest, OutputThatCannotBeWrittenIsAFailure) {
  // /dev/full refuses every write with "no space". The output failure must still name the file and
  // end the run with status 1.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string File = Track(Audio + Id3Plain);
  for (const auto& Args : std::vector<std::vector<std::string>>{{"show", File}, {"show", File, "--json"}}) {
    SCOPED_TRACE(Args.size());
    const Result R = Run(Args, "/dev/full");
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("'" + File + "'"), std::string::npos) << R.Err;
    EXPECT_EQ(R.Err.find('\n'), R.Err.size() - 1) << R.Err;
  }
  const Result R = Run({"export-lrc", File, "/dev/full"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("'/dev/full'"), std::string::npos) << R.Err;
}

TEST_F(VersetagTest, ExportLrcIntoAPipe) {
  const std::string File = Track(Audio + Id3("Caf\xE9"));
  const std::string Fifo = (Dir / "pipe").string();
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  std::string Got;
  // Opening a FIFO for reading blocks until a writer opens it. The reader must therefore run on
  // its own thread while versetag writes, and reading ends when versetag closes its end.
  std::thread Reader([&] {
    const int Fd = ::open(Fifo.c_str(), O_RDONLY);
    char Buf[256];
    for (ssize_t N; Fd >= 0 && (N = ::read(Fd, Buf, sizeof Buf)) > 0;) Got.append(Buf, N);
    if (Fd >= 0) ::close(Fd);
  });
  const Result R = Run({"--codepage", "1252", "export-lrc", File, Fifo});
  // Joining before checking means Got is complete and no longer written by the thread.
  Reader.join();
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(Got, "[ti:Caf\xC3\xA9]\r\n");
}

TEST_F(VersetagTest, ReadOnlyTrackIsShownButNotChanged) {
  // The tag store takes a file without write permission as read-only, for root too.
  const std::string File = Track(Audio + Id3Plain);
  // The owner can only read the file. show must still work, but set must fail and leave it
  // unchanged.
  fs::permissions(File, fs::perms::owner_read);
  EXPECT_EQ(Show(File)["title"], "Title");
  const Result R = Run({"set", File, "--title", "x"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("'" + File + "'"), std::string::npos) << R.Err;
  EXPECT_EQ(ReadFile(File), Audio + Id3Plain);
}

TEST_F(VersetagTest, UsageErrorsExitTwo) {
  const std::string File = Track(Audio + Id3Plain);
  // Each row must exit 2 with a message and no write. Code page 437 and genre 256 are outside the
  // accepted values, and import-lrc lacks its LRC path.
  const std::vector<std::vector<std::string>> Rows = {
      {},
      {"frobnicate", File},
      {"show"},
      {"show", File, "--bogus"},
      {"set", File, "--genre", "Polka Dots"},
      {"set", File, "--genre", "256"},
      {"set", File, "--lyrics3-version", "3"},
      {"--codepage", "437", "show", File},
      {"import-lrc", File},
  };
  for (const auto& Args : Rows) {
    std::string Line;
    for (const auto& A : Args) Line += A + " ";
    SCOPED_TRACE(Line);
    const Result R = Run(Args);
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err, "");
    EXPECT_EQ(ReadFile(File), Audio + Id3Plain);
  }
  // Help is not an error: status 0, with the subcommands listed on standard output.
  const Result Help = Run({"--help"});
  EXPECT_EQ(Help.Status, 0);
  EXPECT_NE(Help.Out.find("export-lrc"), std::string::npos);
}

}  // namespace
