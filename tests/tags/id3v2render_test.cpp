// Rendering the lyrics frames into a new or an existing ID3v2 tag: the
// frames read back, every other frame stays byte for byte, the version stays,
// and the size follows the padding rules.
#include <gtest/gtest.h>

#include "id3v2fixture.h"
#include "tags/id3v2layout.h"
#include "tags/id3v2lyrics.h"

namespace {

using namespace id3test;

// The lyrics given to every save. The stamped lines become SYLT entries, one per stamp, and the
// unstamped and empty lines give none.
const std::vector<std::string> Lines = {"[00:01.50]Первая строка", "no stamp", "[00:03][00:07]twice", ""};
// "[00:01.50]" gives 1500 ms. The line with two stamps gives two entries with the same text, at
// 3000 and 7000 ms.
const std::vector<TSyltEntry> Entries = {{1500, "Первая строка"}, {3000, "twice"}, {7000, "twice"}};
// The USLT text is the lines joined by "\n", stamps included. The empty last line leaves the
// trailing newline.
const std::string Text = "[00:01.50]Первая строка\nno stamp\n[00:03][00:07]twice\n";

// The frames of a tag other than the lyrics frames, as stored.
std::vector<std::string> OtherFrames(const std::string& Tag) {
  // Compares the stored bytes of each frame, headers and flags included, so a change to any other
  // frame shows.
  const id3v2::TLayout L = id3v2::Walk(Tag);
  std::vector<std::string> R;
  for (const auto& F : L.Frames)
    if (F.Id != "USLT" && F.Id != "SYLT") R.emplace_back(F.Bytes(L.Body));
  return R;
}

// Passes the old tag's own length as the size. A caller that asks for Why may see the render fail;
// any other caller expects success.
std::string Render(std::string_view Old, const TID3v2LyricsUpdate& U, std::string* Why = nullptr) {
  std::string Out, W;
  const bool Ok = RenderID3v2Lyrics(Old, static_cast<int64_t>(Old.size()), U, Out, W);
  if (Why) *Why = W;
  EXPECT_TRUE(Ok || Why) << W;
  return Out;
}

// With no old tag, the output is a new 2.3 tag with flags 0. Its total size is a multiple of 4096,
// and at least 4096 bytes of padding follow the last frame.
TEST(ID3v2Render, NewTagIsVersion23WithPadding) {
  const std::string T = Render("", {Lines, true});
  ASSERT_GE(T.size(), 10u);
  EXPECT_EQ(T.substr(0, 6), std::string("ID3\x03\x00\x00", 6));
  EXPECT_EQ(T.size() % 4096, 0u);
  const id3v2::TLayout L = id3v2::Walk(T);
  ASSERT_TRUE(L.Whole) << L.Why;
  // The end of the last frame within the tag body; what lies beyond it is padding.
  std::size_t FramesEnd = L.Frames.back().At + L.Frames.back().Size;
  EXPECT_GE(L.Body.size() - FramesEnd, 4096u);
  const TID3v2Lyrics R = ParseID3v2Lyrics(T);
  ASSERT_TRUE(R.Complete);
  EXPECT_EQ(R.Uslt, (std::vector<TUsltFrame>{{"eng", "", Text}}));
  EXPECT_EQ(R.Sylt, (std::vector<TSyltFrame>{{"eng", "", 2, 1, Entries}}));
  // UTF-16 text (encoding byte 1) in both frames.
  for (const auto& F : L.Frames) EXPECT_EQ(F.Bytes(L.Body)[10], '\x01') << F.Id;
}

// Update holds the lyric lines and whether a SYLT is wanted. A SYLT is written only when it is
// wanted and some line carries a stamp, and no lines at all produce no tag.
TEST(ID3v2Render, WhatIsWritten) {
  struct {
    const char* Name;
    TID3v2LyricsUpdate Update;
    std::size_t Uslt, Sylt;
  } Rows[] = {
      {"stamps and SYLT wanted", {Lines, true}, 1, 1},
      {"no SYLT wanted", {Lines, false}, 1, 0},
      {"no stamps: no SYLT", {{"plain", "text"}, true}, 1, 0},
      {"no lyrics: no tag", {{}, true}, 0, 0},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string T = Render("", R.Update);
    const TID3v2Lyrics Back = ParseID3v2Lyrics(T);
    EXPECT_EQ(Back.Uslt.size(), R.Uslt);
    EXPECT_EQ(Back.Sylt.size(), R.Sylt);
    if (R.Uslt == 0) {
      EXPECT_EQ(T, "");
    }
  }
}

// An existing tag of each version with other frames, lyrics frames to replace
// and lyrics frames to keep.
TEST(ID3v2Render, ExistingTagKeepsItsFramesAndVersion) {
  // Every non-lyrics frame must stay byte for byte, including the TXXX frame with status flag 0x40
  // and the unknown XQZ1 frame.
  for (const int Major : {3, 4}) {
    SCOPED_TRACE(Major);
    const std::string Frames =
        Frame(Major, "TIT2", TextData("Title")) + Frame(Major, "APIC", std::string("\0image/png\0\x03\0PNG", 16)) +
        Frame(Major, "USLT", UsltData(0, "fra", "other", "kept, it has a description")) +
        Frame(Major, "USLT", UsltData(1, "deu", "", "alt")) + Frame(Major, "XQZ1", "unknown frame") +
        Frame(Major, "SYLT", SyltData(2, 5, "deu", {{"event", 9}})) +  // events: kept
        Frame(Major, "SYLT", SyltData(2, 1, "eng", {{"other", 3}})) +  // another language: kept
        Frame(Major, "SYLT", SyltData(2, 1, "deu", {{"old", 1}})) +    // lyrics: replaced
        Frame(Major, "TXXX", TextData("REPLAYGAIN_TRACK_GAIN\0-6.5 dB"), 0x40, 0x00);
    const std::string Old = Tag(Major, Frames, 2000);
    const std::string T = Render(Old, {Lines, true});
    // The new frames fit in the 2000 bytes of padding, so the tag keeps its size and the audio
    // does not move.
    EXPECT_EQ(T.size(), Old.size());  // fits: the old space
    // Byte 3 of the header is the major version, kept as 3 or 4.
    EXPECT_EQ(T[3], static_cast<char>(Major));
    EXPECT_EQ(OtherFrames(T), OtherFrames(Old));
    const TID3v2Lyrics R = ParseID3v2Lyrics(T);
    ASSERT_TRUE(R.Complete) << R.Why;
    EXPECT_EQ(R.Uslt, (std::vector<TUsltFrame>{{"fra", "other", "kept, it has a description"}, {"deu", "", Text}}));
    EXPECT_EQ(R.Sylt,
              (std::vector<TSyltFrame>{
                  {"deu", "", 2, 5, {{9, "event"}}}, {"eng", "", 2, 1, {{3, "other"}}}, {"deu", "", 2, 1, Entries}}));
    // A second save with the same lyrics writes the same bytes.
    EXPECT_EQ(Render(T, {Lines, true}), T);
  }
}

// Of several lyrics frames that could be replaced, a second save replaces
// the ones the first wrote.
TEST(ID3v2Render, SecondSaveReplacesTheFirstSavesFrames) {
  // Two USLT and two SYLT frames, one pair in "eng" and one in "deu". The first save replaces only
  // the "deu" pair, and later saves keep replacing that same pair.
  const std::string Old =
      Tag(3,
          Frame(3, "USLT", UsltData(0, "eng", "", "a")) + Frame(3, "USLT", UsltData(0, "deu", "", "b")) +
              Frame(3, "SYLT", SyltData(2, 1, "eng", {{"x", 1}})) + Frame(3, "SYLT", SyltData(2, 1, "deu", {{"y", 2}})),
          3000);
  const std::string First = Render(Old, {Lines, true});
  const TID3v2Lyrics R = ParseID3v2Lyrics(First);
  EXPECT_EQ(R.Uslt, (std::vector<TUsltFrame>{{"eng", "", "a"}, {"deu", "", Text}}));
  // The "eng" SYLT keeps its single entry, untouched.
  EXPECT_EQ(R.Sylt.at(0).Entries, (std::vector<TSyltEntry>{{1, "x"}}));
  EXPECT_EQ(Render(First, {Lines, true}), First);
  const std::string Changed = Render(First, {{"[00:09]new"}, true});
  EXPECT_EQ(ParseID3v2Lyrics(Changed).Uslt, (std::vector<TUsltFrame>{{"eng", "", "a"}, {"deu", "", "[00:09]new"}}));
  // No lyrics: an empty USLT, and no SYLT of ours; again the same.
  const std::string Cleared = Render(Changed, {{}, true});
  const TID3v2Lyrics C = ParseID3v2Lyrics(Cleared);
  EXPECT_EQ(C.Uslt, (std::vector<TUsltFrame>{{"eng", "", "a"}, {"deu", "", ""}}));
  EXPECT_EQ(C.Sylt.size(), 1u);
  EXPECT_EQ(Render(Cleared, {{}, true}), Cleared);
  // The same lyrics in a Latin-1 frame of ours: the tag is left as it is.
  const std::string Latin =
      Tag(4, Frame(4, "TIT2", TextData("t")) + Frame(4, "USLT", UsltData(0, "eng", "", "plain")), 100);
  // The stored Latin-1 text equals the new lyrics and no SYLT is wanted from unstamped text, so
  // the tag is returned as it was.
  EXPECT_EQ(Render(Latin, {{"plain"}, true}), Latin);
  EXPECT_NE(Render(Latin, {{"plain"}, false}), "");
  // Different text rewrites the tag.
  EXPECT_NE(Render(Latin, {{"other"}, true}), Latin);
}

// The 300 lines of 67 bytes each (about 20 KB) outgrow every old tag, whether its padding is 0,
// 100 or 5000 bytes.
TEST(ID3v2Render, GrowingTagKeepsTheAudioAligned) {
  for (const std::size_t Padding : {0u, 100u, 5000u}) {
    SCOPED_TRACE(Padding);
    const std::string Old = Tag(3, Frame(3, "TIT2", TextData("t")), Padding);
    std::vector<std::string> Long(300, "[00:01]" + std::string(60, 'w'));
    const std::string T = Render(Old, {Long, true});
    ASSERT_GT(T.size(), Old.size());
    // The tag grows by whole 4096-byte steps, and at least 4096 bytes of padding stay after the
    // last frame.
    EXPECT_EQ((T.size() - Old.size()) % 4096, 0u);
    const id3v2::TLayout L = id3v2::Walk(T);
    EXPECT_GE(L.Body.size() - (L.Frames.back().At + L.Frames.back().Size), 4096u);
    EXPECT_EQ(ParseID3v2Lyrics(T).Sylt.at(0).Entries.size(), 300u);
  }
}

// Old tags using unsynchronisation, an extended header or a 2.4 footer are rewritten without them,
// and the title's data reads the same.
TEST(ID3v2Render, TagFlagsNotWrittenAgain) {
  const std::string FF = "\xFF\xE0";
  struct {
    const char* Name;
    std::string Old;
  } Rows[] = {
      {"2.3 unsynchronised",
       Tag(3, Unsync(Frame(3, "TIT2", TextData(FF)) + Frame(3, "USLT", UsltData(0, "eng", "", FF))), 0, 0x80)},
      {"2.4 unsynchronised",
       Tag(4, Frame(4, "TIT2", Unsync(TextData(FF))) + Frame(4, "USLT", Unsync(UsltData(0, "eng", "", FF))), 0, 0x80)},
      {"2.3 extended header",
       Tag(3, BigEndian(6, 4) + std::string(6, '\0') + Frame(3, "TIT2", TextData("t")), 0, 0x40)},
      {"2.4 footer", Tag(4, Frame(4, "TIT2", TextData("t")), 0, 0x10) + "3DI\x04" + std::string(6, '\0')},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Why;
    std::string Out;
    // The size passed is the one the header declares, not the string's length.
    ASSERT_TRUE(RenderID3v2Lyrics(R.Old, id3v2::DeclaredSize(R.Old), {{"new"}, true}, Out, Why)) << Why;
    // Mask 0xD0 covers header flags 0x80 (unsynchronisation), 0x40 (extended header) and 0x10
    // (footer).
    EXPECT_EQ(Out[5] & 0xD0, 0);  // no unsynchronisation, extended header or footer
    const TID3v2Lyrics Back = ParseID3v2Lyrics(Out);
    ASSERT_TRUE(Back.Complete) << Back.Why;
    EXPECT_EQ(Back.Uslt.back().Text, "new");
    // The title reads the same as before.
    const id3v2::TLayout Before = id3v2::Walk(R.Old), After = id3v2::Walk(Out);
    ASSERT_EQ(After.Frames.at(0).Id, "TIT2");
    // Takes the frame data after its 10-byte header. It undoes unsynchronisation when the frame
    // has format flag 0x02, or when the tag is 2.4 with header flag 0x80.
    const auto Data = [](const id3v2::TLayout& L) {
      const std::string D(L.Frames[0].Bytes(L.Body).substr(10));
      return (L.Frames[0].Format & 0x02) || (L.Major == 4 && (L.Flags & 0x80)) ? Resync(D) : D;
    };
    EXPECT_EQ(Data(After), Data(Before));
  }
}

// Each refusal returns false and names its reason. A 9 MiB line (9u << 20 bytes) is over the cap,
// and three kinds of invalid UTF-8 are refused.
TEST(ID3v2Render, Refusals) {
  struct {
    const char* Name;
    std::string Old;
    TID3v2LyricsUpdate Update;
    const char* Why;
  } Rows[] = {
      {"a frame past the tag", Tag(3, Frame(3, "TIT2", "x", 0, 0, 99)), {{"a"}, true}, "cannot be read completely"},
      {"an encrypted USLT",
       Tag(4, Frame(4, "USLT",
                    "\x01"
                    "abc",
                    0, 0x04)),
       {{"a"}, true},
       "encrypted"},
      {"version 2.2", Tag(2, Frame(2, "TT2", TextData("t"))), {{"a"}, true}, "2.2"},
      {"not a tag", "RIFF....", {{"a"}, true}, "does not start"},
      {"lyrics over the cap", "", {{std::string(9u << 20, 'a')}, true}, "larger than"},
      {"lyrics not UTF-8: a code point past U+10FFFF", "", {{"ok", "\xF6\xAA\xAA\xAB"}, true}, "not UTF-8"},
      {"lyrics not UTF-8: an overlong form", "", {{"\xC0\x80"}, true}, "not UTF-8"},
      {"lyrics not UTF-8: a surrogate", "", {{"\xED\xA0\x80"}, true}, "not UTF-8"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Out = "stale", Why;
    EXPECT_FALSE(RenderID3v2Lyrics(R.Old, static_cast<int64_t>(R.Old.size()), R.Update, Out, Why));
    EXPECT_NE(Why.find(R.Why), std::string::npos) << Why;
  }
}

}  // namespace
