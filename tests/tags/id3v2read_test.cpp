// Reading the lyrics frames of the ID3v2 tag at a track's start: good tags of
// every version, and every kind of bad input, bounded.
#include <chrono>

#include "id3v2fixture.h"
#include "platform/posixfile.h"
#include "tagfixture.h"
#include "tags/id3v2lyrics.h"

namespace {

using namespace tagtest;
using namespace id3test;

// One case of the table: the track's bytes and what ReadID3v2Lyrics must report for them. A
// Version of 0 skips the version check, and Why is looked for as a substring of the reader's
// reason only when Complete is false.
struct TRow {
  const char* Name;
  std::string File;
  bool Present;
  int Version;
  bool Complete;
  const char* Why;  // a part of the reason when not complete
  std::vector<TUsltFrame> Uslt;
  std::vector<TSyltFrame> Sylt;
};

// Audio that follows every tag in the rows, so each tag sits at the start of a track with audio
// behind it.
const std::string Audio = MpegAudio(20);
// USLT data shared by many rows, with text encoding 0, language "eng" and an empty description; it
// reads back as {"eng", "", "Hello\nWorld"}.
const std::string Lyr = UsltData(0, "eng", "", "Hello\nWorld");

std::vector<TRow> Rows() {
  // The three unsynchronised rows below expect the same text back. That holds whether the scheme
  // covers the whole tag (header flag 0x80) or, in 2.4, one frame (format flag 0x02).
  const std::string FF =
      "a\xFF\xE0"
      "b";  // bytes unsynchronisation changes
  // SyltData takes (text, time) pairs, and the reader returns (time, text) entries. So {"one",
  // 1000} comes back as {1000, "one"}, with format 2 and type 1 kept in the frame.
  const std::string Sylt2 = SyltData(2, 1, "eng", {{"one", 1000}, {"two", 65230}});
  // A 2.3 extended header of 10 bytes: a 4-byte size of 6 that does not count itself, two flag
  // bytes and a 4-byte padding size of 0. Rows using it set header flag 0x40.
  const std::string Ext3 = BigEndian(6, 4) + std::string(2, '\0') + BigEndian(0, 4);
  // A 2.4 extended header: a synchsafe size of 6 that counts the whole header (4 + 1 + 1 bytes),
  // one flag-byte count of 1 and one zero flag byte.
  const std::string Ext4 = SyncSafe(6) + "\x01" + std::string(1, '\0');
  // Incomplete rows may still list frames: those in front of the damage. In "frame size short of
  // its data", size 10 covers the encoding byte, three language bytes, the description's
  // terminator and "Hello" (1+3+1+5). The rest of the text is then taken as the next frame's
  // header and fails as an id. "header cut short" has only five bytes, so there is no version to
  // check.
  return {
      {"no tag", Audio, false, 0, true, "", {}, {}},
      {"2.3, Latin-1 USLT beside a title",
       Tag(3, Frame(3, "TIT2", TextData("T")) + Frame(3, "USLT", Lyr), 100) + Audio,
       true,
       3,
       true,
       "",
       {{"eng", "", "Hello\nWorld"}},
       {}},
      {"2.3, UTF-16 USLT with a description",
       Tag(3, Frame(3, "USLT", UsltData(1, "rus", "d", "Привет, мир"))) + Audio,
       true,
       3,
       true,
       "",
       {{"rus", "d", "Привет, мир"}},
       {}},
      {"2.4, USLT and SYLT in milliseconds",
       Tag(4, Frame(4, "USLT", Lyr) + Frame(4, "SYLT", Sylt2), 10) + Audio,
       true,
       4,
       true,
       "",
       {{"eng", "", "Hello\nWorld"}},
       {{"eng", "", 2, 1, {{1000, "one"}, {65230, "two"}}}}},
      {"2.4, SYLT in MPEG frames",
       Tag(4, Frame(4, "SYLT", SyltData(1, 1, "deu", {{"x", 38}}))) + Audio,
       true,
       4,
       true,
       "",
       {},
       {{"deu", "", 1, 1, {{38, "x"}}}}},
      {"2.2, ULT and SLT",
       Tag(2, Frame(2, "TT2", TextData("T")) + Frame(2, "ULT", UsltData(0, "eng", "", "v22")) +
                  Frame(2, "SLT", SyltData(2, 1, "eng", {{"s", 5}}))) +
           Audio,
       true,
       2,
       true,
       "",
       {{"eng", "", "v22"}},
       {{"eng", "", 2, 1, {{5, "s"}}}}},
      {"2.3, unsynchronised tag",
       Tag(3, Unsync(Frame(3, "USLT", UsltData(0, "eng", "", FF))), 0, 0x80) + Audio,
       true,
       3,
       true,
       "",
       {{"eng", "",
         "a\xC3\xBF\xC3\xA0"
         "b"}},
       {}},
      {"2.4, unsynchronised frame",
       Tag(4, Frame(4, "USLT", Unsync(UsltData(0, "eng", "", FF)), 0, 0x02)) + Audio,
       true,
       4,
       true,
       "",
       {{"eng", "",
         "a\xC3\xBF\xC3\xA0"
         "b"}},
       {}},
      {"2.4, unsynchronised tag",
       Tag(4, Frame(4, "USLT", Unsync(UsltData(0, "eng", "", FF))), 0, 0x80) + Audio,
       true,
       4,
       true,
       "",
       {{"eng", "",
         "a\xC3\xBF\xC3\xA0"
         "b"}},
       {}},
      {"2.3, extended header",
       Tag(3, Ext3 + Frame(3, "USLT", Lyr), 20, 0x40) + Audio,
       true,
       3,
       true,
       "",
       {{"eng", "", "Hello\nWorld"}},
       {}},
      {"2.4, extended header",
       Tag(4, Ext4 + Frame(4, "USLT", Lyr), 20, 0x40) + Audio,
       true,
       4,
       true,
       "",
       {{"eng", "", "Hello\nWorld"}},
       {}},
      {"extended header past the tag",
       Tag(3, BigEndian(9000, 4) + Frame(3, "USLT", Lyr), 0, 0x40) + Audio,
       true,
       3,
       false,
       "extended header",
       {},
       {}},
      {"compressed USLT",
       Tag(3, Frame(3, "USLT", BigEndian(50, 4) + "xx", 0, 0x80)) + Audio,
       true,
       3,
       false,
       "compressed",
       {},
       {}},
      {"encrypted USLT", Tag(4, Frame(4, "USLT", "\x01" + Lyr, 0, 0x04)) + Audio, true, 4, false, "encrypted", {}, {}},
      {"encrypted picture beside a USLT",
       Tag(4, Frame(4, "APIC", "\x01secret", 0, 0x04) + Frame(4, "USLT", Lyr)) + Audio,
       true,
       4,
       true,
       "",
       {{"eng", "", "Hello\nWorld"}},
       {}},
      {"grouped USLT", Tag(4, Frame(4, "USLT", "\x07" + Lyr, 0, 0x40)) + Audio, true, 4, false, "group", {}, {}},
      {"frame size past the tag",
       Tag(3, Frame(3, "USLT", Lyr, 0, 0, 5000)) + Audio,
       true,
       3,
       false,
       "runs past the tag",
       {},
       {}},
      // The frames in front of the damage are read.
      {"frame size short of its data",
       Tag(3, Frame(3, "USLT", Lyr, 0, 0, 10) + Frame(3, "TIT2", TextData("t"))) + Audio,
       true,
       3,
       false,
       "invalid id",
       {{"eng", "", "Hello"}},
       {}},
      {"2.4 frame size not synchsafe",
       Tag(4, std::string("USLT\x00\x00\x01\xFF\x00\x00", 10) + std::string(300, 'x')) + Audio,
       true,
       4,
       false,
       "synchsafe",
       {},
       {}},
      {"padding holding data",
       Tag(3, Frame(3, "USLT", Lyr) + std::string(5, '\0') + "X") + Audio,
       true,
       3,
       false,
       "after the padding",
       {{"eng", "", "Hello\nWorld"}},
       {}},
      {"bytes after the last frame",
       Tag(3, Frame(3, "USLT", Lyr) + "TI") + Audio,
       true,
       3,
       false,
       "after the last frame",
       {{"eng", "", "Hello\nWorld"}},
       {}},
      {"USLT without data", Tag(3, Frame(3, "USLT", "")) + Audio, true, 3, false, "cannot be read", {}, {}},
      {"language of other bytes",
       Tag(3, Frame(3, "USLT", UsltData(0, "\x01\xFFz", "", "t"))) + Audio,
       true,
       3,
       true,
       "",
       {{"??z", "", "t"}},
       {}},
      {"tag size past the file",
       Tag(3, Frame(3, "USLT", Lyr), 0, 0, 1000000) + Audio,
       true,
       3,
       false,
       "past the file's end",
       {},
       {}},
      {"size not synchsafe", "ID3\x03\x00\x00\x00\x80\x00\x00" + Audio, true, 3, false, "damaged", {}, {}},
      {"unknown version", Tag(5, Frame(4, "USLT", Lyr)) + Audio, true, 5, false, "unknown ID3v2 version", {}, {}},
      {"header cut short", "ID3\x03\x00", true, 0, false, "", {}, {}},
      {"unknown header flags", Tag(3, Frame(3, "USLT", Lyr), 0, 0x01) + Audio, true, 3, false, "unknown flags", {}, {}},
      {"compressed 2.2 tag", Tag(2, Frame(2, "ULT", Lyr), 0, 0x40) + Audio, true, 2, false, "compressed", {}, {}},
  };
}

// Writes each case to a file in a temporary folder and reads its lyrics through the file
// descriptor, as the tag store does.
class ID3v2Read : public TempDirTest {
 protected:
  // Counters are reset only after the open, so BytesRead counts the reader's own reads.
  // ReadID3v2Lyrics must return true even for damaged tags; damage shows in Complete and Why, not
  // in the return value.
  TID3v2Lyrics Read(const std::string& Bytes) {
    const std::string P = Make("t.mp3", Bytes);
    int64_t Size = 0;
    const int Fd = FileOpen(P, true, &Size);
    EXPECT_GE(Fd, 0);
    TID3v2Lyrics R;
    ResetFileIoCounters();
    EXPECT_TRUE(ReadID3v2Lyrics(Fd, Size, R));
    BytesRead = FileIoCounters().BytesRead;
    FileClose(Fd);
    return R;
  }
  // Bytes read by the most recent Read call.
  uint64_t BytesRead = 0;
};

TEST_F(ID3v2Read, Table) {
  for (const TRow& Row : Rows()) {
    SCOPED_TRACE(Row.Name);
    const TID3v2Lyrics R = Read(Row.File);
    EXPECT_EQ(R.Present, Row.Present);
    // The "no tag" and "header cut short" rows carry version 0 and are not checked here.
    if (Row.Version) {
      EXPECT_EQ(R.Version, Row.Version);
    }
    EXPECT_EQ(R.Complete, Row.Complete) << R.Why;
    if (!Row.Complete) {
      // A row gives only part of the reason, so a substring match is enough.
      EXPECT_NE(R.Why.find(Row.Why), std::string::npos) << R.Why;
    }
    EXPECT_EQ(R.Uslt, Row.Uslt);
    EXPECT_EQ(R.Sylt, Row.Sylt);
    // The same bytes parsed from memory give the same frames.
    if (R.Complete) {
      EXPECT_EQ(ParseID3v2Lyrics(Row.File).Uslt, R.Uslt);
    }
  }
}

TEST_F(ID3v2Read, ReadsTheTagAndNothingElse) {
  // 2000 bytes of padding make the tag large enough that reading past it would show in the count.
  const std::string T = Tag(3, Frame(3, "USLT", Lyr), 2000);
  Read(T + MpegAudio(3000));
  // The header, frames and padding are read, and not one byte of the audio behind them.
  EXPECT_EQ(BytesRead, T.size());
  Read(MpegAudio(3000));
  EXPECT_EQ(BytesRead, 10u);  // no tag: its header's place only
}

// Huge frames are refused by their size, before TagLib sees them; tags over
// the cap are not read at all.
TEST_F(ID3v2Read, LargeInputIsBounded) {
  // MaxRead caps the bytes the reader may read. A cap of 10 means the 50 MB frame (50 << 20 =
  // 52,428,800 bytes) must be refused from the tag's header alone. 6u << 20 is 6,291,456 bytes.
  struct Case {
    const char* Name;
    std::string File;
    const char* Why;
    uint64_t MaxRead;
  } Cases[] = {
      {"50 MB USLT", Tag(3, Frame(3, "USLT", UsltData(0, "eng", "", std::string(50u << 20, 'a')))), "larger than", 10},
      {"5 MB USLT", Tag(3, Frame(3, "USLT", UsltData(0, "eng", "", std::string(5u << 20, 'a')))), "too large",
       6u << 20},
      {"a million SYLT entries",
       [] {
         // Each entry is an empty text (its zero terminator) plus a 4-byte time, 5 bytes each, so
         // a million entries come to 5,000,000 bytes of frame data.
         std::string D = SyltData(2, 1, "eng", {});
         for (uint32_t I = 0; I < 1000000; ++I) D += std::string(1, '\0') + BigEndian(I, 4);
         return Tag(4, Frame(4, "SYLT", D));
       }(),
       "too large", 6u << 20},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto T0 = std::chrono::steady_clock::now();
    const TID3v2Lyrics R = Read(C.File + Audio);
    // Five seconds bounds the time spent on each refusal, so a slow walk over the data also fails.
    EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::seconds(5));
    EXPECT_FALSE(R.Complete);
    EXPECT_NE(R.Why.find(C.Why), std::string::npos) << R.Why;
    EXPECT_LE(BytesRead, C.MaxRead);
    // A refused frame yields nothing, not a part of its entries.
    EXPECT_TRUE(R.Uslt.empty() && R.Sylt.empty());
  }
  // Just under the frame cap: all entries read.
  std::string D = SyltData(2, 1, "eng", {});
  // Each entry is "x", its terminator and a 4-byte time, 6 bytes, so 150,000 entries make 900,000
  // bytes. The last time is 149999 * 10 = 1,499,990, checked below.
  for (uint32_t I = 0; I < 150000; ++I) D += "x" + std::string(1, '\0') + BigEndian(I * 10, 4);
  const TID3v2Lyrics R = Read(Tag(4, Frame(4, "SYLT", D)) + Audio);
  EXPECT_TRUE(R.Complete) << R.Why;
  ASSERT_EQ(R.Sylt.size(), 1u);
  EXPECT_EQ(R.Sylt[0].Entries.size(), 150000u);
  EXPECT_EQ(R.Sylt[0].Entries.back().Time, 1499990u);
}

// Entries come out sorted by time, and equal times keep their input order. A fraction is read as
// decimal seconds: ".5" is 500 ms, ".25" is 250 and ".125" is 125. "[100:00]" gives 100 * 60,000 =
// 6,000,000 ms. A seconds value of 61 and an empty fraction are not stamps.
TEST(LrcToSylt, StampsAndText) {
  struct {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<TSyltEntry> Want;
  } Rows[] = {
      {"whole seconds", {"[00:01]one", "[01:02]two"}, {{1000, "one"}, {62000, "two"}}},
      {"fractions of one, two and three digits",
       {"[00:01.5]a", "[00:01.25]b", "[00:01.125]c"},
       {{1125, "c"}, {1250, "b"}, {1500, "a"}}},
      {"several stamps on a line", {"[00:10][00:02]twice"}, {{2000, "twice"}, {10000, "twice"}}},
      {"lines without a stamp have no entry", {"plain", "", "[00:03]x"}, {{3000, "x"}}},
      {"a stamp only at the start", {"text [00:05] more"}, {}},
      {"stamp-only line", {"[00:04]"}, {{4000, ""}}},
      {"equal times keep their order", {"[00:01]a", "[00:01]b"}, {{1000, "a"}, {1000, "b"}}},
      {"three-digit minutes", {"[100:00]late"}, {{6000000, "late"}}},
      {"not stamps", {"[0a:01]x", "[00:61]y", "[00:01.]z", "[00:01"}, {}},
      {"UTF-8 text", {"[00:02]Привет"}, {{2000, "Привет"}}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(LrcToSyltEntries(R.Lines), R.Want);
  }
  // Lines are joined with "\n" and keep their stamps, so the final empty line leaves a trailing
  // newline.
  EXPECT_EQ(LrcToUsltText({"[00:01]a", "b", ""}), "[00:01]a\nb\n");
}

}  // namespace
