// versetag set --id3v2-lyrics --lrc-file: the lyrics frames and the .lrc file
// beside the track, what show reports of them, and the saves refused whole.
#include <unistd.h>

#include "common/synthmp3.h"
#include "tags/id3v2lyrics.h"
#include "tags/id3v2fixture.h"
#include "versetagfixture.h"

namespace {

using namespace versetagtest;

// Lyrics in two scripts the code page 1252 cannot hold, with stamps.
const std::string kUnicode = "[00:01.00]Привет мир\n[00:02.50][00:04]夜 é\nplain\n";
// The .lrc file the test expects from kUnicode with the title Song on a 5-second track: CRLF line
// ends, a [ti:] line, a [length: 0:05] line, one stamp per line in hundredths, so the line with
// two stamps becomes two lines, and the unstamped "plain" takes the stamp before it, 00:04.00.
const std::string kSidecar =
    "[ti:Song]\r\n[length: 0:05]\r\n[00:01.00]Привет мир\r\n[00:02.50]夜 é\r\n[00:04.00]夜 é\r\n[00:04.00]plain\r\n";

// Every helper works inside Dir, and SetRun puts code page 1252 first, so Cyrillic and CJK letters
// in the tests cannot go into the Lyrics3 tag as they are.
class ID3v2Test : public VersetagTest {
 protected:
  // A 5-second track (its length in a Xing header) named Name, with Front before the audio.
  std::string Mp3(const std::string& Name = "song.mp3", const std::string& Front = "") {
    // Front lets a test put its own ID3v2 tag, or any bytes, before the audio.
    return Track(Front + SyntheticMp3(5.0), Name);
  }
  // Each call overwrites the same lyrics.txt, so a later call in a test replaces the text an
  // earlier one gave.
  std::string Lyrics(const std::string& Text = kUnicode) {
    WriteFile(Dir / "lyrics.txt", Text);
    return (Dir / "lyrics.txt").string();
  }
  Result SetRun(std::vector<std::string> Args) {
    // The code page is a global option, so it goes before the subcommand; Args is taken by value,
    // so the caller's vector is left as it was.
    Args.insert(Args.begin(), {"--codepage", "1252", "set"});
    return Run(Args);
  }
};

TEST_F(ID3v2Test, UnicodeLyricsGoWholeIntoTheFramesAndTheLrcFile) {
  const std::string File = Mp3();
  const Result R = SetRun({File, "--title", "Song", "--lyrics-file", Lyrics(), "--id3v2-lyrics", "--lrc-file"});
  // The count of 10 in the warning is the nine Cyrillic letters plus 夜; é is in code page 1252 and
  // is not counted.
  EXPECT_EQ(R.Status, 0) << R.Err;
  // Said once, instead of refusing.
  EXPECT_EQ(R.Err,
            "versetag: warning: lyrics: 10 character(s) not in code page 1252 are kept whole in the ID3v2 lyrics "
            "and the .lrc file; the Lyrics3 tag has '?' in their place\n");
  const json J = Show(File);
  // "Привет мир" becomes six and three '?', while é stays, since code page 1252 has it.
  EXPECT_EQ(J["lyrics"], json({"[00:01.00]?????? ???", "[00:02.50][00:04]? é", "plain"}));
  EXPECT_EQ(J["id3v2_lyrics"], json({"[00:01.00]Привет мир", "[00:02.50][00:04]夜 é", "plain"}));
  EXPECT_EQ(J["lrc_file"], (Dir / "song.lrc").string());
  EXPECT_EQ(ReadFile(Dir / "song.lrc"), kSidecar);
  // The track starts with the new tag, the audio after it unchanged.
  const std::string Bytes = ReadFile(File);
  // An ID3v2.3 header: "ID3" and then major version byte 3.
  EXPECT_EQ(Bytes.substr(0, 4), "ID3\x03");
  EXPECT_NE(Bytes.find(SyntheticMp3(5.0)), std::string::npos);
}

TEST_F(ID3v2Test, TheTailIsWhatASaveWithoutTheOptionsWrites) {
  const std::string Plain = Mp3("plain.mp3"), Both = Mp3("both.mp3");
  const std::vector<std::string> Common{"--title", "Song", "--artist", "Band", "--lyrics-file", Lyrics()};
  std::vector<std::string> A{Plain}, B{Both, "--id3v2-lyrics", "--lrc-file"};
  A.insert(A.end(), Common.begin(), Common.end());
  B.insert(B.end(), Common.begin(), Common.end());
  ASSERT_EQ(SetRun(A).Status, 0);
  ASSERT_EQ(SetRun(B).Status, 0);
  const std::string P = ReadFile(Plain), W = ReadFile(Both);
  // The tail length is the file size minus the tag_start offset that show reports.
  const std::size_t TailP = P.size() - Show(Plain)["tag_start"].get<std::size_t>();
  const std::size_t TailW = W.size() - Show(Both)["tag_start"].get<std::size_t>();
  EXPECT_EQ(TailP, TailW);
  EXPECT_EQ(P.substr(P.size() - TailP), W.substr(W.size() - TailW));
}

TEST_F(ID3v2Test, ASecondSaveReplacesItsOwnFrames) {
  const std::string File = Mp3();
  ASSERT_EQ(SetRun({File, "--lyrics-file", Lyrics(), "--id3v2-lyrics"}).Status, 0);
  // The offset of the audio stands for the size of the front tag.
  const std::size_t AudioAt = ReadFile(File).find(SyntheticMp3(5.0));
  // No new lyrics given: the Unicode ones stay (their code-page form is the Lyrics3 text).
  const Result R = SetRun({File, "--artist", "Other", "--id3v2-lyrics"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  // No warning this time, although the kept lyrics still hold characters outside the code page.
  EXPECT_EQ(R.Err, "");
  const json J = Show(File);
  EXPECT_EQ(J["id3v2_lyrics"], json({"[00:01.00]Привет мир", "[00:02.50][00:04]夜 é", "plain"}));
  EXPECT_EQ(ReadFile(File).find(SyntheticMp3(5.0)), AudioAt);  // the tag fits its old place
  // New lyrics replace them.
  ASSERT_EQ(SetRun({File, "--lyrics-file", Lyrics("[00:03]new\n"), "--id3v2-lyrics"}).Status, 0);
  EXPECT_EQ(Show(File)["id3v2_lyrics"], json({"[00:03]new"}));
}

TEST_F(ID3v2Test, AnLrcFileIsReplacedOnlyWhenItIsOurs) {
  // Ours is the exact text versetag wrote earlier for this track's old lyrics; Foreign is Hand,
  // text the track never held.
  enum { None, Ours, Foreign };
  struct Row {
    const char* Name;
    const char* Existing;  // file name
    int What;
    bool Force;
    int Status;
    const char* WantName;  // the sidecar afterwards
    bool Replaced;
  } Rows[] = {
      {"none: written", nullptr, None, false, 0, "song.lrc", true},
      {"ours: replaced", "song.lrc", Ours, false, 0, "song.lrc", true},
      {"foreign: refused", "song.lrc", Foreign, false, 1, "song.lrc", false},
      {"foreign, forced", "song.lrc", Foreign, true, 0, "song.lrc", true},
      {"upper-case extension, ours", "song.LRC", Ours, false, 0, "song.LRC", true},
      {"upper-case extension, foreign", "song.LRC", Foreign, false, 1, "song.LRC", false},
  };
  const std::string Hand = "[00:01]someone's own\n";
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Each row starts from an empty folder, so no sidecar or track from an earlier row is seen.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    const std::string File = Mp3();
    // Lyrics saved before: an .lrc of ours renders them.
    ASSERT_EQ(SetRun({File, "--title", "Song", "--lyrics-file", Lyrics("[00:01]old\n"), "--lrc-file"}).Status, 0);
    const std::string OursText = ReadFile(Dir / "song.lrc");
    fs::remove(Dir / "song.lrc");
    if (R.What != None) WriteFile(Dir / R.Existing, R.What == Ours ? OursText : Hand);
    const std::string Before = ReadFile(File);
    std::vector<std::string> Args{File, "--lyrics-file", Lyrics(), "--lrc-file", "--id3v2-lyrics"};
    if (R.Force) Args.push_back("--force");
    const Result Res = SetRun(Args);
    EXPECT_EQ(Res.Status, R.Status) << Res.Err;
    // A refusal is the last line on standard error and leaves the track unchanged as well, so the
    // save is refused whole.
    if (R.Status) {
      EXPECT_TRUE(Res.Err.ends_with("versetag: cannot write '" + (Dir / R.WantName).string() +
                                    "': it holds lyrics other than the track's; nothing written (--force "
                                    "replaces it)\n"))
          << Res.Err;
      EXPECT_EQ(ReadFile(File), Before);  // the track untouched too
    }
    // Replaced rows get kSidecar because Lyrics() wrote kUnicode; refused rows keep Hand.
    EXPECT_EQ(ReadFile(Dir / R.WantName), R.Replaced ? kSidecar : Hand);
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir))
      if (E.path().filename() != ".stdout" && E.path().filename() != ".stderr")
        Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    // The sidecar keeps the case of its existing name, and no second .lrc file or leftover file
    // appears beside it.
    EXPECT_EQ(Names, (std::vector<std::string>{"lyrics.txt", R.WantName, "song.mp3"}));
  }
}

TEST_F(ID3v2Test, ATrackWithoutLyricsGetsNoNewLrcFile) {
  const std::string File = Mp3();
  const Result R = SetRun({File, "--title", "Song", "--lrc-file"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  // --lrc-file with no lyrics in the track creates no file, and show reports lrc_file as null.
  EXPECT_FALSE(fs::exists(Dir / "song.lrc"));
  EXPECT_EQ(Show(File)["lrc_file"], nullptr);
}

TEST_F(ID3v2Test, FrontRefusalsWriteNothingAndSayHowToSaveTheTail) {
  using namespace id3test;
  // Every refusal ends with this hint on how the Lyrics3 tag can be saved alone.
  const std::string Hint = "; nothing written (without --id3v2-lyrics the Lyrics3 tag can be saved alone)\n";
  struct Row {
    const char* Name;
    std::string Front;
    bool HardLink;
    std::string Says;
  } Rows[] = {
      {"tag runs past the file", Tag(3, "", 0, 0, 50'000'000), false,
       "its ID3v2 tag cannot be rewritten: its ID3v2 tag cannot be read completely"},
      {"version 2.2", Tag(2, Frame(2, "TT2", TextData("x")), 64), false,
       "its ID3v2 tag cannot be rewritten: an ID3v2.2 tag is not rewritten"},
      {"hard-linked track", "", true, "the track has 2 names (hard links)"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string File = Mp3("song.mp3", R.Front);
    // other.mp3 is removed first, so a hard link from an earlier row does not count for this one.
    fs::remove(Dir / "other.mp3");
    if (R.HardLink) fs::create_hard_link(File, Dir / "other.mp3");
    const std::string Before = ReadFile(File);
    const Result Res = SetRun({File, "--lyrics-file", Lyrics("[00:01]x\n"), "--id3v2-lyrics", "--lrc-file"});
    EXPECT_EQ(Res.Status, 1);
    EXPECT_NE(Res.Err.find("versetag: cannot write the tag of '" + File + "': " + R.Says), std::string::npos)
        << Res.Err;
    EXPECT_TRUE(Res.Err.ends_with(Hint)) << Res.Err;
    EXPECT_EQ(ReadFile(File), Before);
    // The .lrc file is not written either, so a refused save leaves nothing half done.
    EXPECT_FALSE(fs::exists(Dir / "song.lrc"));  // nor the .lrc file
    // The tail alone can be saved.
    const Result Alone = SetRun({File, "--lyrics-file", Lyrics("[00:01]x\n")});
    EXPECT_EQ(Alone.Status, 0) << Alone.Err;
    const Result Shown = Run({"show", File, "--json"});  // warns of a tag it cannot read
    EXPECT_EQ(json::parse(Shown.Out, nullptr, false)["lyrics"], json({"[00:01]x"}));
    // The front tag that could not be rewritten is still in place, byte for byte.
    EXPECT_EQ(ReadFile(File).substr(0, R.Front.size()), R.Front);
  }
}

TEST_F(ID3v2Test, ShowTellsTheFramesAndTheLrcFile) {
  using namespace id3test;
  // SYLT alone shows as LRC lines; a USLT comes first.
  const std::string Sylt = Frame(3, "SYLT", SyltData(2, 1, "eng", {{"a", 1500}, {"b", 62'010}}));
  const std::string Uslt = Frame(3, "USLT", UsltData(0, "eng", "", "one\ntwo"));
  // Lines is the expected id3v2_lyrics value (null for none), LrcFile the expected lrc_file, and
  // Plain the expected end of the plain show output, with DIR standing for the folder.
  struct Row {
    const char* Name;
    std::string Front;
    const char* Lrc;  // a sidecar's name, or null
    json Lines, LrcFile;
    std::string Plain;
  } Rows[] = {
      {"nothing", "", nullptr, nullptr, nullptr, "ID3v2 lyrics: none\nLRC file:     none\n"},
      {"SYLT",
       Tag(3, Sylt, 16),
       nullptr,
       {"[00:01.50]a", "[01:02.01]b"},
       nullptr,
       "ID3v2 lyrics: 2 lines\n  [00:01.50]a\n  [01:02.01]b\nLRC file:     none\n"},
      {"USLT before SYLT",
       Tag(3, Sylt + Uslt, 16),
       "song.Lrc",
       {"one", "two"},
       "song.Lrc",
       "ID3v2 lyrics: 2 lines\n  one\n  two\nLRC file:     DIR/song.Lrc\n"},
  };
  // In the SYLT row, 1500 ms reads as [00:01.50] and 62010 ms as [01:02.01]; in the third row the
  // USLT text is shown instead of the SYLT.
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    const std::string File = Mp3("song.mp3", R.Front);
    // Where a sidecar exists, its full path is expected, and the mixed-case name "song.Lrc" is
    // still found.
    json Want = R.LrcFile;
    if (R.Lrc) {
      WriteFile(Dir / R.Lrc, "[00:01]x\n");
      Want = (Dir / R.Lrc).string();
    }
    const json J = Show(File);
    EXPECT_EQ(J["id3v2_lyrics"], R.Lines);
    EXPECT_EQ(J["lrc_file"], Want);
    const Result Text = Run({"show", File});
    std::string Plain = R.Plain;
    if (const auto At = Plain.find("DIR"); At != std::string::npos) Plain.replace(At, 3, Dir.string());
    // The ID3v2 and LRC lines are expected right after the Images line, at the very end.
    EXPECT_TRUE(Text.Out.ends_with("Images:       0 items\n" + Plain)) << Text.Out;
  }
}

TEST_F(ID3v2Test, ShiftMovesTheStampsEverywhere) {
  const std::string File = Mp3();
  // Lyrics set without a title, so the .lrc file gets no [ti:] line.
  ASSERT_EQ(SetRun({File, "--lyrics-file", Lyrics("[00:05]один\nplain\n"), "--id3v2-lyrics", "--lrc-file"}).Status, 0);
  const Result R = Run({"--codepage", "1252", "shift", File, "--by", "2", "--id3v2-lyrics", "--lrc-file"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  const json J = Show(File);
  // Shifting by 2 turns [00:05] into [00:07] in the Lyrics3 tag, the frames and the .lrc file; in
  // the sidecar "plain" takes the stamp before it.
  EXPECT_EQ(J["lyrics"], json({"[00:07]????", "plain"}));
  EXPECT_EQ(J["id3v2_lyrics"], json({"[00:07]один", "plain"}));
  EXPECT_EQ(ReadFile(Dir / "song.lrc"), "[length: 0:05]\r\n[00:07.00]один\r\n[00:07.00]plain\r\n");
}

TEST_F(ID3v2Test, ImportLrcKeepsEveryScriptWhereAsked) {
  const std::string File = Mp3();
  // The leading bytes are the UTF-8 byte-order mark, so the file is read as UTF-8.
  WriteFile(Dir / "found.lrc", "\xEF\xBB\xBF[ti:Песня]\n[00:01.20]Привет\n[00:03]plain é\n");
  Result R =
      Run({"--codepage", "1252", "import-lrc", File, (Dir / "found.lrc").string(), "--id3v2-lyrics", "--lrc-file"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  // 11 is the five letters of "Песня" plus the six of "Привет".
  EXPECT_EQ(R.Err,
            "versetag: warning: LRC file: 11 character(s) not in code page 1252 are kept whole in the ID3v2 lyrics "
            "and the .lrc file; the Lyrics3 tag has '?' in their place\n");
  json J = Show(File);
  EXPECT_EQ(J["lyrics"], json({"[00:01]??????", "[00:03]plain é"}));
  EXPECT_EQ(J["id3v2_lyrics"], json({"[00:01]Привет", "[00:03]plain é"}));
  // The .lrc file gets [00:01.00] for the imported [00:01.20], and its [ti:] line has '?' for the
  // title's letters.
  EXPECT_EQ(ReadFile(Dir / "song.lrc"), "[ti:?????]\r\n[length: 0:05]\r\n[00:01.00]Привет\r\n[00:03.00]plain é\r\n");
  // A code-page file keeps its characters as they read in the code page.
  WriteFile(Dir / "cp.lrc", "[00:02]caf\xE9\n");
  // A file without a byte-order mark is read in code page 1252, so byte 0xE9 is é and there is
  // nothing to warn about.
  R = Run({"--codepage", "1252", "import-lrc", File, (Dir / "cp.lrc").string(), "--id3v2-lyrics"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  J = Show(File);
  EXPECT_EQ(J["lyrics"], json({"[00:02]caf\xC3\xA9"}));
  EXPECT_EQ(J["id3v2_lyrics"], json({"[00:02]café"}));
}

TEST_F(ID3v2Test, NoSyncedFrameWritesUsltAlone) {
  const std::string File = Mp3();
  // Frames counts the USLT and SYLT frames that ParseID3v2Lyrics finds in the track as it is now.
  auto Frames = [&] {
    const std::string Bytes = ReadFile(File);
    const TID3v2Lyrics L = ParseID3v2Lyrics(Bytes);
    return std::make_pair(L.Uslt.size(), L.Sylt.size());
  };
  const std::string Stamped = Lyrics("[00:01]one\n[00:02]two\n");
  ASSERT_EQ(SetRun({File, "--lyrics-file", Stamped, "--id3v2-lyrics", "--no-synced-frame"}).Status, 0);
  EXPECT_EQ(Frames(), std::make_pair(std::size_t(1), std::size_t(0)));
  // A save without the option writes the SYLT frame again beside the USLT.
  ASSERT_EQ(SetRun({File, "--id3v2-lyrics"}).Status, 0);
  EXPECT_EQ(Frames(), std::make_pair(std::size_t(1), std::size_t(1)));
  // Our SYLT goes again; the lyrics stay in USLT.
  ASSERT_EQ(Run({"shift", File, "--by", "1", "--id3v2-lyrics", "--no-synced-frame"}).Status, 0);
  EXPECT_EQ(Frames(), std::make_pair(std::size_t(1), std::size_t(0)));
  // The stamps moved by 1 second inside the USLT text, with no SYLT left.
  EXPECT_EQ(Show(File)["id3v2_lyrics"], json({"[00:02]one", "[00:03]two"}));
  // Without the frames it makes no sense.
  EXPECT_NE(SetRun({File, "--no-synced-frame"}).Status, 0);
}

}  // namespace
