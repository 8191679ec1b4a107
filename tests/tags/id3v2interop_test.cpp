// The lyrics frames we write, read back by independent readers: mutagen,
// eyeD3, ffprobe and kid3-cli (each skipped when it is not installed); and
// frames mutagen writes, read by us.
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "id3v2fixture.h"
#include "tagfixture.h"
#include "tags/id3v2lyrics.h"

namespace {

using namespace tagtest;
using namespace id3test;
using nlohmann::json;

// Lines mixes timestamped, plain, multi-stamp and text-less lines; USLT keeps all of them
// verbatim, while SYLT keeps only the timed ones.
const std::vector<std::string> Lines = {"[00:01.20]Привет, мир", "plain 日本語 line", "[00:02.40][00:05.00]two é",
                                        "[01:00.07]"};
// The writer's input lines joined with "\n" and no trailing newline: the text every reader must
// return for the USLT frame.
const std::string UsltText = "[00:01.20]Привет, мир\nplain 日本語 line\n[00:02.40][00:05.00]two é\n[01:00.07]";
// One entry per timestamp, in milliseconds: "[00:02.40][00:05.00]two é" gives 2400 and 5000,
// "[01:00.07]" gives 60 s + 70 ms = 60070 with empty text, and the plain line gives none.
const json SyltEntries = json::array({json::array({"Привет, мир", 1200}), json::array({"two é", 2400}),
                                      json::array({"two é", 5000}), json::array({"", 60070})});

// Runs a command line; its standard output, or nullopt when it failed.
std::optional<std::string> RunCommand(const std::string& Command) {
  // Stderr goes to /dev/null, so only the program's own output is compared or parsed.
  FILE* P = ::popen((Command + " 2>/dev/null").c_str(), "r");
  if (!P) return std::nullopt;
  std::string Out;
  char Buf[4096];
  while (const std::size_t N = std::fread(Buf, 1, sizeof Buf, P)) Out.append(Buf, N);
  const int St = ::pclose(P);
  // An abnormal end or a nonzero exit counts as failure, so a missing module or program reads as
  // absent rather than as output.
  if (!WIFEXITED(St) || WEXITSTATUS(St) != 0) return std::nullopt;
  return Out;
}

// Single quotes with no escaping; this holds only for scripts and paths that contain no single
// quote.
std::string Quote(const std::string& S) { return "'" + S + "'"; }

// Debian's Python, which has the packages (another one may come first in PATH).
std::string Python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool HasPython(const char* Module) {
  return RunCommand(Python() + " -c 'import " + std::string(Module) + "'").has_value();
}
// The shell's "command -v" exits nonzero when the name is not found.
bool HasProgram(const char* Name) { return RunCommand(std::string("command -v ") + Name).has_value(); }

// Prints one JSON object: the version triple, USLT as [lang, desc, text], SYLT with its (text,
// time) pairs, the TIT2 text and the APIC count.
const char* kMutagen = R"(
import json, sys, mutagen.id3 as m
t = m.ID3(sys.argv[1])
print(json.dumps({"version": list(t.version),
  "uslt": [[f.lang, f.desc, f.text] for f in t.getall("USLT")],
  "sylt": [[f.lang, f.desc, f.format, f.type, [[x, y] for x, y in f.text]] for f in t.getall("SYLT")],
  "title": str(t.get("TIT2", "")), "pictures": len(t.getall("APIC"))}))
)";

// eyeD3 may report the language as bytes, so the lambda turns it into str before it goes into the
// JSON.
const char* kEyed3 = R"(
import json, sys, eyed3
eyed3.log.setLevel("ERROR")
t = eyed3.load(sys.argv[1]).tag
lang = lambda l: l.decode() if isinstance(l, bytes) else l
print(json.dumps({"version": list(t.version), "uslt": [[lang(f.lang), f.description, f.text] for f in t.lyrics]}))
)";

std::optional<json> PythonReader(const char* Script, const std::string& Path) {
  const auto Out = RunCommand(Python() + " -c " + Quote(Script) + " " + Quote(Path));
  if (!Out) return std::nullopt;
  // json::parse throws on output that is not JSON, which fails the test rather than skipping it.
  return json::parse(*Out);
}

class ID3v2Interop : public TempDirTest {
 protected:
  // A sox-like MPEG stream with a Lyrics3 tag, saved with the ID3v2 lyrics;
  // Front is the tag it has before.
  std::string Track(const std::string& Front) {
    // The track is Front, 400 MPEG frames, a Lyrics3 tag with one LYR field, then an ID3v1 tag.
    const std::string P = Make("t.mp3", Front + MpegAudio(400) + V2({Field("LYR", "x")}) + Id3("Lyrics3 title"));
    TMP3TagWriteFile F;
    F.SetFileName(P);
    TID3v2LyricsWriter W({Lines, true});
    F.SetFrontBuilder(&W);
    // The Lyrics3 tag gets a different line; these tests check only the ID3v2 frames built from
    // Lines.
    EXPECT_TRUE(F.WriteLyrics3({"[00:01]Privet"}, {}, {}, 2)) << F.LastSaveDetail();
    return P;
  }
  std::string Existing24() {
    return Tag(
        4, Frame(4, "TIT2", TextData("Kept title")) + Frame(4, "APIC", std::string("\0image/png\0\x03\0PNGDATA", 19)),
        6000);
  }
};

TEST_F(ID3v2Interop, Mutagen) {
  if (!HasPython("mutagen")) GTEST_SKIP() << "mutagen is not installed";
  for (const bool Existing : {false, true}) {
    SCOPED_TRACE(Existing ? "existing 2.4 tag" : "new tag");
    const auto R = PythonReader(kMutagen, Track(Existing ? Existing24() : ""));
    ASSERT_TRUE(R);
    // A new tag comes out as 2.3; an existing 2.4 tag keeps its version, and its title and picture
    // survive.
    EXPECT_EQ((*R)["version"], json::array({2, Existing ? 4 : 3, 0}));
    EXPECT_EQ((*R)["uslt"], json::array({json::array({"eng", "", UsltText})}));
    // In ID3v2, SYLT format 2 means millisecond timestamps and content type 1 means lyrics.
    EXPECT_EQ((*R)["sylt"], json::array({json::array({"eng", "", 2, 1, SyltEntries})}));
    EXPECT_EQ((*R)["title"], Existing ? "Kept title" : "");
    EXPECT_EQ((*R)["pictures"], Existing ? 1 : 0);
  }
}

TEST_F(ID3v2Interop, EyeD3) {
  if (!HasPython("eyed3")) GTEST_SKIP() << "eyeD3 is not installed";
  for (const bool Existing : {false, true}) {
    SCOPED_TRACE(Existing ? "existing 2.4 tag" : "new tag");
    const auto R = PythonReader(kEyed3, Track(Existing ? Existing24() : ""));
    ASSERT_TRUE(R);
    EXPECT_EQ((*R)["version"], json::array({2, Existing ? 4 : 3, 0}));
    EXPECT_EQ((*R)["uslt"], json::array({json::array({"eng", "", UsltText})}));
  }
}

TEST_F(ID3v2Interop, Ffprobe) {
  if (!HasProgram("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  for (const bool Existing : {false, true}) {
    SCOPED_TRACE(Existing ? "existing 2.4 tag" : "new tag");
    const auto Out =
        RunCommand("ffprobe -v quiet -print_format json -show_format " + Quote(Track(Existing ? Existing24() : "")));
    ASSERT_TRUE(Out);
    const json Tags = json::parse(*Out)["format"]["tags"];
    // ffprobe exposes USLT under "lyrics-" plus the frame's language code.
    EXPECT_EQ(Tags["lyrics-eng"], UsltText);
    if (Existing) {
      EXPECT_EQ(Tags["title"], "Kept title");
    }
  }
}

TEST_F(ID3v2Interop, Kid3Cli) {
  if (!HasProgram("kid3-cli")) GTEST_SKIP() << "kid3-cli is not installed";
  const std::string P = Track("");
  // Tag 2 selects the ID3v2 tag; kid3-cli ends its output with a newline.
  const auto Lyrics = RunCommand("kid3-cli -c 'get lyrics 2' " + Quote(P));
  ASSERT_TRUE(Lyrics);
  EXPECT_EQ(*Lyrics, UsltText + "\n");
  const auto All = RunCommand("kid3-cli -c 'get all 2' " + Quote(P));
  ASSERT_TRUE(All);
  EXPECT_NE(All->find("ID3v2.3.0"), std::string::npos) << *All;
  EXPECT_NE(All->find("Synchronized Lyrics"), std::string::npos) << *All;
}

// The other way: frames mutagen writes (version 2.4, UTF-8) read by us.
TEST_F(ID3v2Interop, MutagenWrittenFramesReadByUs) {
  if (!HasPython("mutagen")) GTEST_SKIP() << "mutagen is not installed";
  const std::string P = Make("m.mp3", MpegAudio(50));
  // Mutagen writes USLT as UTF-8 (encoding 3), SYLT as UTF-16 (encoding 1), and saves as version
  // 2.4.
  const char* Script = R"(
import sys, mutagen.id3 as m
t = m.ID3()
t.add(m.USLT(encoding=3, lang="jpn", desc="d", text="歌詞\nline"))
t.add(m.SYLT(encoding=1, lang="eng", format=2, type=1, desc="", text=[("один", 500), ("two", 61000)]))
t.save(sys.argv[1])
)";
  ASSERT_TRUE(RunCommand(Python() + " -c " + Quote(Script) + " " + Quote(P)));
  const TID3v2Lyrics R = ParseID3v2Lyrics(ReadBytes(P));
  ASSERT_TRUE(R.Complete) << R.Why;
  EXPECT_EQ(R.Version, 4);
  // Both encodings must come back as UTF-8 text, with the SYLT pairs stored as {time, text}.
  EXPECT_EQ(R.Uslt, (std::vector<TUsltFrame>{{"jpn", "d", "歌詞\nline"}}));
  EXPECT_EQ(R.Sylt, (std::vector<TSyltFrame>{{"eng", "", 2, 1, {{500, "один"}, {61000, "two"}}}}));
}

}  // namespace
