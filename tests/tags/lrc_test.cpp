// Time stamps, LRC import and export.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/faults.h"
#include "platform/posixfile.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/lrctext.h"
#include "tagfixture.h"

namespace {

using namespace tagtest;

// IsStampAt takes a 1-based position: "ab[00:00]" holds its stamp at 3, and position 0 is never a
// stamp. A stamp is exactly "[", two digits, ":", two digits, "]". All seven characters must fit
// in the text from that position, so "[01:02" fails. There is no range check ("[99:99]" passes),
// and a fraction, a letter, one-digit minutes or a "." separator each reject it.
TEST(IsStampAtTest, Table) {
  struct Row {
    const char* Name;
    std::string S;
    std::size_t P;
    bool Stamp;
  } Rows[] = {
      {"stamp at 1", "[01:02]x", 1, true},           {"stamp filling the text", "[01:02]", 1, true},
      {"99 minutes 99 seconds", "[99:99]", 1, true}, {"stamp later", "ab[00:00]", 3, true},
      {"six characters left", "[01:02", 1, false},   {"position past the end", "[01:02]", 8, false},
      {"position 0", "[01:02]", 0, false},           {"fraction", "[01:02.5]", 1, false},
      {"letter for digit", "[0a:02]", 1, false},     {"one-digit minutes", "[1:02]x", 1, false},
      {"wrong separator", "[01.02]", 1, false},      {"empty text", "", 1, false},
  };
  // The row's name goes into the failure message, so a failing row can be told apart from the
  // others.
  for (const auto& R : Rows) EXPECT_EQ(IsStampAt(R.S, R.P), R.Stamp) << R.Name;
}

// One import case: Artist0 and Title0 are set on the record before the import, and Lyrics, Info,
// Artist and Title are the expected results.
struct ImportRow {
  const char* Name;
  std::string Content;
  std::string Artist0, Title0;  // already set before the import
  TStrings Lyrics, Info;
  std::string Artist, Title;
};

class LrcImport : public TempDirTest {};

// In an LRC file, a line whose leading stamps are well formed goes to Lyrics, and the fraction of
// each leading stamp is cut ("[00:13.45]" becomes "[00:13]"). Other bracketed lines are dropped,
// including stamps with a four-digit, empty or comma fraction, or with a one-digit minute.
// Unbracketed lines go to Info. Stamps after the words keep their fraction. "ar" and "ti" are
// matched in any case and fill only empty fields. Text after a tag's "]" is ignored. An artist of
// 300 characters is cut to 250.
TEST_F(LrcImport, LrcLines) {
  const std::string Long(300, 'n');
  const ImportRow Rows[] = {
      {"tags, information, stamped and fractional lines",
       "[ti:Song]\r\n[ar:Band]\r\nSome info\r\n[00:12]Line one\r\n[00:13.45]Line two\r\n",
       "",
       "",
       {"[00:12]Line one", "[00:13]Line two"},
       {"Some info"},
       "Band",
       "Song"},
      {"fractions of 1 to 3 digits are cut",
       "[00:01.5]a\n[00:02.50]b\n[00:03.500]c\n[00:04.5000]d\n[00:05.]e\n[00:06,50]f\n[0:07.50]g",
       "",
       "",
       {"[00:01]a", "[00:02]b", "[00:03]c"},
       {},
       "",
       ""},
      {"every leading stamp is cut",
       "[00:01.10][00:02.20]x\r\n[00:01][00:02.2]y\r\n[00:01]a[00:02.5]b\r\n[00:03.3]\r\n",
       "",
       "",
       {"[00:01][00:02]x", "[00:01][00:02]y", "[00:01]a[00:02.5]b", "[00:03]"},
       {},
       "",
       ""},
      {"artist and title already set are kept", "[ar:New]\r\n[ti:New]\r\n", "Old", "Old", {}, {}, "Old", "Old"},
      {"tag without closing bracket is dropped", "[ar:New\r\n[ti:x]\r\n", "", "", {}, {}, "", "x"},
      {"tag names in any case", "[AR:Big]\r\n[Ti:Small]tail\r\n", "", "", {}, {}, "Big", "Small"},
      {"long artist cut to 250", "[ar:" + Long + "]", "", "", {}, {}, Long.substr(0, 250), ""},
      {"other tags and empty lines skipped",
       "[offset:100]\r\n\r\n[length:3:00]\r\n[]\r\n[\r\n",
       "",
       "",
       {},
       {},
       "",
       ""},
      {"line ends of every kind", "a\nb\rc\r\nd\n\re", "", "", {}, {"a", "b", "c", "d", "e"}, "", ""},
      {"last line without line end", "[00:01]x\r\n[00:02]y", "", "", {"[00:01]x", "[00:02]y"}, {}, "", ""},
      {"stamp without range check", "[99:99]x", "", "", {"[99:99]x"}, {}, "", ""},
      {"empty file", "", "", "", {}, {}, "", ""},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The content is written as song.lrc under the test folder, and its path is what ImportLRC
    // reads.
    std::string P = Make("song.lrc", R.Content);
    TMP3TagFile T;
    if (!R.Artist0.empty()) T.SetID3Artist(R.Artist0);
    if (!R.Title0.empty()) T.SetID3Title(R.Title0);
    // Both lists start non-empty, so the expectations prove that the import replaces their
    // contents instead of appending.
    TStrings Lyrics{"stale"}, Info{"stale"};
    EXPECT_TRUE(T.ImportLRC(P, &Lyrics, &Info));
    EXPECT_EQ(Lyrics, R.Lyrics);
    EXPECT_EQ(Info, R.Info);
    EXPECT_EQ(T.ID3Artist(), R.Artist);
    EXPECT_EQ(T.ID3Title(), R.Title);
  }
}

// No song.lrc exists, so the import falls back to song.TXT and returns every line untouched.
// Bracketed and empty lines stay, and Info stays empty. With 2047 "a"s, the CR is byte 2048 and
// its LF starts the next 2048-byte block, yet the pair still counts as one line end. LF followed
// by CR is two line ends, giving an empty line between them. A final line end, CR alone included,
// adds no empty line.
TEST_F(LrcImport, PlainTextFallbackAndBlockBoundaries) {
  const std::string A2047(2047, 'a');
  const std::string L5000(5000, 'l');
  struct Row {
    const char* Name;
    std::string Content;
    TStrings Lyrics;
  } Rows[] = {
      {"every line as it is", "a\r\n\r\n[b]\r\n[00:01]c\n\rd\r\n", {"a", "", "[b]", "[00:01]c", "", "d"}},
      {"CR LF split across the 2048-byte boundary", A2047 + "\r\nb", {A2047, "b"}},
      {"LF CR across the boundary is two line ends", A2047 + "\n\rb", {A2047, "", "b"}},
      {"CR at the end of the file", A2047 + "\r", {A2047}},
      {"line of exactly 2048 bytes", A2047 + "x", {A2047 + "x"}},
      {"line longer than 2048 bytes", L5000 + "\r\nz", {L5000, "z"}},
      {"empty lines at the end", "a\r\n\r\n\r\n", {"a", "", ""}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Txt = Make("song.TXT", R.Content);
    TMP3TagFile T;
    TStrings Lyrics{"stale"}, Info{"stale"};
    // The name passed ends in ".lrc", but the only file is the upper-case ".TXT" one beside it.
    EXPECT_TRUE(T.ImportLRC(PathOf("song.lrc"), &Lyrics, &Info));  // no LRC file: the TXT one
    EXPECT_EQ(Lyrics, R.Lyrics);
    EXPECT_TRUE(Info.empty());
  }
}

// ImportLRC looks for a given name, then a name derived from the track, then the file name in each
// ";"-separated search folder. It never cuts a name over 255 characters down to an existing file.
// With a given name, a folder named there uses that name's file part, and a text file beside it is
// read when no LRC file exists. A folder named like an LRC file does not count. Without any name,
// nothing is searched.
TEST_F(LrcImport, NamesAndSearchPath) {
  fs::create_directories(Dir / "one");
  fs::create_directories(Dir / "two");
  fs::create_directories(Dir / "three");
  WriteBytes(Dir / "two" / "track.LRC", "[00:01]from two\r\n");
  WriteBytes(Dir / "three" / "other.TXT", "plain from three\r\n");
  WriteBytes(Dir / "beside.LRC", "[00:01]beside\r\n");
  fs::create_directory(Dir / "folder.lrc");
  const std::string D = Dir.string();
  // Files named by an extension alone: a search for no name must not find them.
  fs::create_directories(Dir / "dot");
  WriteBytes(Dir / "dot" / ".txt", "dot text\r\n");
  WriteBytes(Dir / "dot" / ".lrc", "[00:01]dot\r\n");
  // Names over 255 characters whose first 255 name a file: never read.
  const std::string Cut255 = Make(std::string(254 - D.size(), 'c'), "[00:01]cut\r\n");
  ASSERT_EQ(Cut255.size(), 255u);
  // The name's length is 251 - D.size(), so after D + "/two/" the full name is 256 characters. The
  // file written under "two" is that name minus its last character, which is exactly the first 255
  // of them.
  const std::string LongPart = std::string(247 - D.size(), 'p') + ".lrc";  // in "/x/": 254
  WriteBytes(Dir / "two" / (LongPart.substr(0, LongPart.size() - 1)), "[00:01]cut\r\n");
  ASSERT_EQ((D + "/two/" + LongPart).size(), 256u);
  // 252 characters. Adding ".lrc" makes 256, and the ".lr" file written next holds the first 255.
  const std::string Track252 = D + "/" + std::string(251 - D.size(), 't');  // no extension
  WriteBytes(Track252 + ".lr", "[00:01]cut\r\n");                           // the first 255 characters of its LRC name
  // A search path over 255 characters whose cut last folder ("two" cut to
  // "tw") is another folder.
  fs::create_directories(Dir / "tw");
  WriteBytes(Dir / "tw" / "track.lrc", "[00:01]from tw\r\n");
  // Semicolons are added until Filler.size() + D.size() + 3 reaches 255. Appending D + "/two" then
  // gives 256 characters, and cutting to 255 would leave a path ending in "/tw", which holds
  // track.lrc.
  std::string Filler = D + "/one;";
  while (Filler.size() + D.size() + 3 < 255) Filler += ";";
  const std::string CutPath = Filler + D + "/two";
  ASSERT_EQ(CutPath.size(), 256u);
  // Dropping Filler's first character makes the search path exactly 255 characters, which is still
  // used whole.
  std::string WholePath = Filler.substr(1) + D + "/two";  // 255: not cut
  struct Row {
    const char* Name;
    std::string Track;     // the record's file name
    std::string FileName;  // the name passed
    std::string SearchPath;
    bool Found;
    TStrings Lyrics;
  } Rows[] = {
      {"derived from the track's name", D + "/beside.mp3", "", "", true, {"[00:01]beside"}},
      {"second folder of the search path", D + "/track.mp3", "", D + "/one;" + D + "/two", true, {"[00:01]from two"}},
      {"search path folder with a trailing slash", D + "/track.mp3", "", D + "/two/", true, {"[00:01]from two"}},
      {"text file in a search path folder",
       "",
       D + "/x/other.lrc",
       D + "/one;" + D + "/three",
       true,
       {"plain from three"}},
      {"nothing found", D + "/none.mp3", "", D + "/one;" + D + "/two", false, {}},
      {"no name at all", "", "", D + "/two", false, {}},
      {"a folder is no file", "", D + "/folder.lrc", "", false, {}},
      {"no name: nothing searched", "", "", D + "/dot", false, {}},
      {"given name over 255 characters", "", Cut255 + "x", "", false, {}},
      {"track name over 255 characters", Cut255 + ".mp3", "", "", false, {}},
      {"search path name over 255 characters", "", D + "/x/" + LongPart, D + "/two", false, {}},
      {"derived name over 255 characters", Track252, "", "", false, {}},
      {"search path cut in its last folder", D + "/track.mp3", "", CutPath, false, {}},
      {"search path of 255 characters", D + "/track.mp3", "", WholePath, true, {"[00:01]from two"}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    TMP3TagFile T;
    T.SetFileName(R.Track);
    T.SetLRCSearchPath(R.SearchPath);
    TStrings Lyrics{"stale"}, Info{"stale"};
    // The return value tells whether a file was found. Lyrics is emptied even when none was, since
    // every row expects no "stale" entry.
    EXPECT_EQ(T.ImportLRC(R.FileName, &Lyrics, &Info), R.Found);
    EXPECT_EQ(Lyrics, R.Lyrics);
    EXPECT_TRUE(Info.empty());
  }
}

// Names derived from the track match existing files ignoring case: the folder
// of each row holds Files (a name ending in "/" is a folder), each file
// holding its own name as its only line.
struct CaseRow {
  const char* Name;
  std::string Track;  // in the row's folder
  std::vector<std::string> Files;
  std::string Given;  // the name passed, in the row's folder; empty: derived
  std::string Want;   // the file read or written; empty: none
};

// Every row gets its own numbered subfolder, so the files of one row never affect another row.
class LrcNameCase : public TempDirTest {
 protected:
  // A fresh folder for one row, with its files.
  fs::path RowDir(const CaseRow& R) {
    // This is the member counter, not the Rows array that the tests declare locally and that
    // shadows it there.
    fs::path D = Dir / std::to_string(++Rows);
    fs::create_directories(D);
    for (const auto& F : R.Files) {
      // A name ending in "/" stands for a folder to create, not a file.
      if (F.back() == '/') {
        fs::create_directories(D / F);
      } else {
        // The parent is made first so that names such as "lyrics/SONG.LRC" can be created.
        fs::create_directories((D / F).parent_path());
        // Each file holds its own relative name, so the line that is read back shows which file
        // was chosen.
        WriteBytes(D / F, F);
      }
    }
    return D;
  }
  int Rows = 0;
};

// An exact name wins first. Otherwise the first case-insensitive match in byte order wins:
// "SONG.LRC" sorts before "Song.lrc" and "song.Lrc" because upper-case letters have lower codes.
// An LRC file in any case beats a text file, and folders are skipped. A given LRC name must match
// exactly, while the text file beside it, and names in the search folder, match in any case.
TEST_F(LrcNameCase, ImportFindsTheFileInAnyCase) {
  const CaseRow Rows[] = {
      {"exact name", "song.mp3", {"song.lrc"}, "", "song.lrc"},
      {"upper-case extension", "song.mp3", {"song.LRC"}, "", "song.LRC"},
      {"mixed-case extension", "song.mp3", {"song.Lrc"}, "", "song.Lrc"},
      {"name part in another case", "Song.mp3", {"SONG.lrc"}, "", "SONG.lrc"},
      {"upper-case track, exact name", "SONG.MP3", {"SONG.LRC", "song.lrc"}, "", "SONG.LRC"},
      {"exact name before other cases", "song.mp3", {"song.LRC", "song.lrc", "SONG.LRC"}, "", "song.lrc"},
      {"several matches: first in byte order", "song.mp3", {"song.Lrc", "Song.lrc", "SONG.LRC"}, "", "SONG.LRC"},
      {"only a text file", "song.mp3", {"song.txt"}, "", "song.txt"},
      {"only an upper-case text file", "song.mp3", {"song.TXT"}, "", "song.TXT"},
      {"LRC file in any case before the text file", "song.mp3", {"song.txt", "song.Lrc"}, "", "song.Lrc"},
      {"a matching folder is no file", "song.mp3", {"song.LRC/", "song.Txt"}, "", "song.Txt"},
      {"no file", "song.mp3", {"other.lrc", "song.mp3.lrc", "songs.lrc"}, "", ""},
      {"given name used exactly", "song.mp3", {"song.LRC"}, "song.lrc", ""},
      {"text file beside a given name in any case", "song.mp3", {"Lyrics.TXT"}, "Lyrics.lrc", "Lyrics.TXT"},
      {"search path folder, upper-case name", "song.mp3", {"lyrics/SONG.LRC"}, "", "lyrics/SONG.LRC"},
      {"search path folder, text file in mixed case", "song.mp3", {"lyrics/Song.Txt"}, "", "lyrics/Song.Txt"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path D = RowDir(R);
    TMP3TagFile T;
    T.SetFileName((D / R.Track).string());
    // Every row searches the row's "lyrics" subfolder, whether it exists or not.
    T.SetLRCSearchPath((D / "lyrics").string());
    TStrings Lyrics, Info;
    const std::string Given = R.Given.empty() ? "" : (D / R.Given).string();
    EXPECT_EQ(T.ImportLRC(Given, &Lyrics, &Info), !R.Want.empty());
    // A file's only line is its name, which has no stamp. So an LRC file yields it as Info, while
    // a text file yields it as a lyric.
    const bool Plain = UpperStr(fs::path(R.Want).extension().string()) == ".TXT";
    const TStrings Read = R.Want.empty() ? TStrings{} : TStrings{R.Want};
    EXPECT_EQ(Plain ? Lyrics : Info, Read);
    EXPECT_TRUE((Plain ? Info : Lyrics).empty());
  }
}

// DerivedLRCName reuses an existing file whose name matches in any case. The exact name comes
// first, then the first match in byte order, and folders never count. Failing that, ".lrc"
// replaces the track's extension, and it is upper-case only when the extension was all upper-case:
// "SONG.MP3" gives "SONG.LRC", while "Song.Mp3" gives "Song.lrc". A given name is written exactly,
// even beside another case.
TEST_F(LrcNameCase, ExportReusesAMatchOrTakesTheTracksCase) {
  const CaseRow Rows[] = {
      {"new file, lower-case track", "song.mp3", {}, "", "song.lrc"},
      {"new file, upper-case track", "SONG.MP3", {}, "", "SONG.LRC"},
      {"new file, mixed-case extension", "Song.Mp3", {}, "", "Song.lrc"},
      {"new file, track without extension", "song", {}, "", "song.lrc"},
      {"existing upper-case file reused", "song.mp3", {"song.LRC"}, "", "song.LRC"},
      {"existing mixed-case file reused", "song.mp3", {"Song.Lrc"}, "", "Song.Lrc"},
      {"exact name before other cases", "song.mp3", {"song.LRC", "song.lrc"}, "", "song.lrc"},
      {"several matches: first in byte order", "song.mp3", {"song.Lrc", "song.LRC"}, "", "song.LRC"},
      {"a matching folder is not reused", "song.mp3", {"song.LRC/"}, "", "song.lrc"},
      {"given name used exactly", "song.mp3", {"song.LRC"}, "song.lrc", "song.lrc"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path D = RowDir(R);
    TMP3TagFile T;
    T.SetFileName((D / R.Track).string());
    // The derived name only matters when no name is given.
    if (R.Given.empty()) {
      EXPECT_EQ(T.DerivedLRCName(), (D / R.Want).string());
    }
    const std::string Given = R.Given.empty() ? "" : (D / R.Given).string();
    EXPECT_TRUE(T.ExportLRC(Given, {"[00:01]new"}, {}));
    // The stamped line is written as it is, followed by CR LF.
    EXPECT_EQ(ReadBytes(D / R.Want), "[00:01]new\r\n");
    for (const auto& F : R.Files) {  // every other file stays as it was
      if (F != R.Want && F.back() != '/') {
        EXPECT_EQ(ReadBytes(D / F), F) << F;
      }
    }
    // The folder holds exactly the row's entries, plus one more when Want was a new file, so no
    // temporary or extra file is left behind.
    std::size_t Entries = std::distance(fs::directory_iterator(D), fs::directory_iterator());
    EXPECT_EQ(Entries, R.Files.size() + (std::find(R.Files.begin(), R.Files.end(), R.Want) == R.Files.end()));
  }
  TMP3TagFile NoTrack;
  // A record without a track name has no derived name.
  EXPECT_EQ(NoTrack.DerivedLRCName(), "");
}

// A read error is no end of the file: it throws, carrying the system's code.
TEST_F(LrcImport, ReadErrorThrows) {
  // Each run writes 5012 bytes, enough for three 2048-byte blocks. It makes the first, the second
  // and then the third read fail, in turn for the LRC path and the text fallback.
  for (const char* Name : {"song.lrc", "song.txt"}) {
    SCOPED_TRACE(Name);
    // The LRC file from the previous name is removed, so the "song.txt" run really reads the text
    // file.
    fs::remove(PathOf("song.lrc"));
    Make(Name, std::string(5000, 'x') + "\r\n[00:01]y\r\n");
    for (int Fail = 1; Fail <= 3; ++Fail) {  // the first, second and last block
      TMP3TagFile T;
      TStrings Lyrics, Info;
      TFaultGuard Guard(faults::FailRead(Fail));
      try {
        // The call must throw. Returning normally means the failed read was taken for the end of
        // the file.
        T.ImportLRC(PathOf("song.lrc"), &Lyrics, &Info);
        ADD_FAILURE() << "read " << Fail << " failed unnoticed";
      } catch (const EInOutError& E) {
        EXPECT_EQ(E.ErrorCode(), EIO);
      }
    }
  }
}

// ImportLRC parses raw bytes. The three bytes of the byte-order mark come before "[", so the tag
// line is not recognised: it lands in Info, and the artist stays empty. The UTF-8 text passes
// through unchanged.
TEST_F(LrcImport, TheFileBytesAreParsedUndecoded) {
  // UTF-8 with a byte-order mark: the import converts nothing, so the mark
  // makes the first line information and the text stays UTF-8.
  const std::string Content = "\xEF\xBB\xBF[ar:Caf\xC3\xA9]\r\n[00:01]\xC3\xA9t\xC3\xA9\r\nInfo \xC3\xBC";
  const TStrings Raw{"\xEF\xBB\xBF[ar:Caf\xC3\xA9]", "[00:01]\xC3\xA9t\xC3\xA9", "Info \xC3\xBC"};
  for (const char* Name : {"song.lrc", "song.TXT"}) {
    SCOPED_TRACE(Name);
    fs::remove(PathOf("song.lrc"));
    std::string P = Make(Name, Content);
    TMP3TagFile T;
    TStrings Lyrics, Info;
    EXPECT_TRUE(T.ImportLRC(PathOf("song.lrc"), &Lyrics, &Info));
    if (std::string(Name) == "song.lrc") {
      EXPECT_EQ(T.ID3Artist(), "");
      EXPECT_EQ(Lyrics, TStrings{Raw[1]});
      EXPECT_EQ(Info, (TStrings{Raw[0], Raw[2]}));
    } else {
      EXPECT_EQ(Lyrics, Raw);
    }
    // The file is removed so the next name is not found alongside it.
    fs::remove(P);
  }
  // Decoded before it is parsed, as the editor and versetag do, it is
  // code-page text: the mark removed, the characters converted.
  SetAnsiCodePage(1252);
  std::string Text = Content;
  // DecodeText returns 0 here. It drops the mark and converts the UTF-8 text to the code page set
  // above, after which ParseLRC and SplitTextLines see a normal tag line.
  EXPECT_EQ(DecodeText(Text), 0u);
  const TLRCText Lrc = ParseLRC(Text);
  EXPECT_EQ(Lrc.Artist, "Caf\xE9");
  EXPECT_EQ(Lrc.Lyrics, TStrings{"[00:01]\xE9t\xE9"});
  EXPECT_EQ(Lrc.Info, TStrings{"Info \xFC"});
  EXPECT_EQ(SplitTextLines(Text), (TStrings{"[ar:Caf\xE9]", "[00:01]\xE9t\xE9", "Info \xFC"}));
  // Code page 0 is restored so later tests do not run under 1252.
  SetAnsiCodePage(0);
}

// ---- Export

class LrcExport : public TempDirTest {};

// The file is written as ar, ti, the Info lines with leading "[" removed, then the Lyrics, each
// ending in CR LF. Every stamp in a lyric is moved to the front: the leading ones in order, the
// later ones in reverse. The surrounding blanks stay, so "x [00:01] y" gives "x  y". A lyric
// without a stamp gets "[00:00]". Blank lyrics are dropped, but blank Info lines are kept.
TEST_F(LrcExport, Table) {
  const std::string X300(300, 'x');
  struct Row {
    const char* Name;
    std::string Artist, Title;
    TStrings Lyrics, Info;
    std::string File;
  } Rows[] = {
      {"artist, title and information first",
       "A",
       "T",
       {"[00:01]a"},
       {"[[x", "", "y"},
       "[ar:A]\r\n[ti:T]\r\nx\r\n\r\ny\r\n[00:01]a\r\n"},
      {"stamp moves in front of the words", "", "", {"x [00:01] y"}, {}, "[00:01]x  y\r\n"},
      {"later stamps follow the leading ones in reverse",
       "",
       "",
       {"[00:01]a[00:02]b[00:03]"},
       {},
       "[00:01][00:03][00:02]ab\r\n"},
      {"line without stamp gets [00:00]", "", "", {"plain"}, {}, "[00:00]plain\r\n"},
      {"empty and blank lines are not written", "", "", {"", "   ", "\t"}, {}, ""},
      {"300 characters cut to 255", "", "", {X300}, {}, "[00:00]" + X300.substr(0, 255) + "\r\n"},
      {"stamped line cut to 255", "", "", {"[00:01]" + X300}, {}, "[00:01]" + X300.substr(0, 248) + "\r\n"},
      {"information of brackets only", "", "", {}, {"[[["}, "\r\n"},
      {"stamps only", "", "", {"[00:01][00:02]"}, {}, "[00:01][00:02]\r\n"},
      {"blank before the first stamp", "", "", {" [00:01]x"}, {}, "[00:01] x\r\n"},
      {"fraction is no stamp", "", "", {"[00:01.50]x"}, {}, "[00:00][00:01.50]x\r\n"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The old contents are longer than any expected output, so an exact match proves the file was
    // truncated.
    std::string P = Make("out.lrc", "old contents that are longer than the new ones");
    TMP3TagFile T;
    if (!R.Artist.empty()) T.SetID3Artist(R.Artist);
    if (!R.Title.empty()) T.SetID3Title(R.Title);
    EXPECT_TRUE(T.ExportLRC(P, R.Lyrics, R.Info));
    EXPECT_EQ(ReadBytes(P), R.File);
  }
}

// Without a given name or a track name, ExportLRC returns false and does not throw. Opening or
// creating errors throw EInOutError, carrying the system's code.
TEST_F(LrcExport, NamesAndErrors) {
  TMP3TagFile T;
  EXPECT_FALSE(T.ExportLRC("", {"a"}, {}));  // no name
  T.SetFileName(PathOf("track.mp3"));
  EXPECT_TRUE(T.ExportLRC("", {"a"}, {}));
  EXPECT_EQ(ReadBytes(Dir / "track.lrc"), "[00:00]a\r\n");
  fs::create_directory(Dir / "folder.lrc");
  EXPECT_THROW(T.ExportLRC(PathOf("folder.lrc"), {"a"}, {}), EInOutError);
  EXPECT_THROW(T.ExportLRC(PathOf("missing/x.lrc"), {"a"}, {}), EInOutError);
  try {
    T.ExportLRC(PathOf("missing/x.lrc"), {"a"}, {});
  } catch (const EInOutError& E) {
    EXPECT_EQ(E.ErrorCode(), ENOENT);
  }

  // Names that would reach another file are refused, that file unchanged.
  const std::string Cut255 = Make(std::string(254 - Dir.string().size(), 'c'), "keep");
  ASSERT_EQ(Cut255.size(), 255u);
  struct Row {
    const char* Name;
    std::string Target;
    int Error;
  } Rows[] = {
      {"name over 255 characters", Cut255 + ".lrc", ENAMETOOLONG},
      {"name holding a zero byte", Cut255 + std::string("\0.lrc", 5), ENAMETOOLONG},
      {"short name holding a zero byte", PathOf("track.lrc") + std::string("\0x", 2), EINVAL},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    try {
      T.ExportLRC(R.Target, {"a"}, {});
      ADD_FAILURE() << "exported";
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.ErrorCode(), R.Error);
    }
  }
  EXPECT_EQ(ReadBytes(Cut255), "keep");
  EXPECT_EQ(ReadBytes(Dir / "track.lrc"), "[00:00]a\r\n");

  // A derived name over 255 characters is no name.
  const std::string Track252 = Dir.string() + "/" + std::string(251 - Dir.string().size(), 't');
  const std::string Cut = Make(fs::path(Track252 + ".lr").filename().string(), "keep");
  T.SetFileName(Track252);
  EXPECT_EQ(T.DerivedLRCName(), "");
  EXPECT_FALSE(T.ExportLRC("", {"a"}, {}));
  EXPECT_EQ(ReadBytes(Cut), "keep");
}

// A FIFO or device is no LRC file: the export neither blocks nor writes into it.
TEST_F(LrcExport, RefusesFifosAndDevices) {
  const std::string Fifo = PathOf("pipe.lrc");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  // Without a reader an open for writing would block: run it in a child that
  // an alarm ends.
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    ::alarm(10);
    TMP3TagFile T;
    try {
      // The child exits 0 only when EInOutError is thrown, and 1 if the export returned. _exit
      // skips the test framework's exit handlers in the child.
      T.ExportLRC(Fifo, {"a"}, {});
    } catch (const EInOutError&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
  ::unlink(Fifo.c_str());

  TMP3TagFile T;
  // /dev/null is a device, not a regular file, so it is refused as well.
  EXPECT_THROW(T.ExportLRC("/dev/null", {"a"}, {}), EInOutError);
}

// Lyrics whose stamps are already leading and whole, plus Info, artist and title, come back
// unchanged after an export followed by an import.
TEST_F(LrcExport, RoundTripThroughImport) {
  TMP3TagFile T;
  T.SetID3Artist("Band");
  T.SetID3Title("Song");
  const TStrings Lyrics{"[00:01]one", "[00:02][00:03]two"};
  const TStrings Info{"info"};
  std::string P = PathOf("rt.lrc");
  ASSERT_TRUE(T.ExportLRC(P, Lyrics, Info));
  TMP3TagFile U;
  TStrings L2, I2;
  ASSERT_TRUE(U.ImportLRC(P, &L2, &I2));
  EXPECT_EQ(L2, Lyrics);
  EXPECT_EQ(I2, Info);
  EXPECT_EQ(U.ID3Artist(), "Band");
  EXPECT_EQ(U.ID3Title(), "Song");
}

}  // namespace
