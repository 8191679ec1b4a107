// Time stamps as times: reading both forms, writing them, and moving every
// stamp of a line with the clamps at 00:00 and 99:59.
#include "tags/stamptime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using P = TStampPrecision;

// StampAt reads one [mm:ss] or [mm:ss.xx] stamp at a position into hundredths of a second, and
// StampText writes such a count back. ShiftLineStamps and ShiftStamps move stamps by a delta and
// count those moved, floored and capped. ShiftStamps works on a byte range and returns its changes
// as edits instead of changing the text.
TEST(StampTimeTest, StampAtReadsTheFormsAllowed) {
  // Length 0 means no stamp was read, and then Centis and Form are not checked. Minutes and
  // seconds take exactly two digits each with no range check, so [99:99] is 99*6000 + 99*100 =
  // 603900. A fraction needs exactly two digits and is read only when Finest allows Hundredths.
  const struct {
    const char* Name;
    std::string S;
    std::size_t Pos;
    P Finest;
    std::size_t Length;
    std::int32_t Centis;
    P Form;
  } Rows[] = {
      {"seconds", "[01:02]x", 0, P::Seconds, 7, 6'200, P::Seconds},
      {"no range check", "[00:75]", 0, P::Seconds, 7, 7'500, P::Seconds},
      {"largest", "[99:99]", 0, P::Seconds, 7, 603'900, P::Seconds},
      {"later in the line", "la [00:10]", 3, P::Seconds, 7, 1'000, P::Seconds},
      {"hundredths not allowed", "[01:02.50]", 0, P::Seconds, 0, 0, P::Seconds},
      {"hundredths allowed", "[01:02.50]", 0, P::Hundredths, 10, 6'250, P::Hundredths},
      {"seconds where hundredths are allowed", "[01:02]", 0, P::Hundredths, 7, 6'200, P::Seconds},
      {"one fraction digit", "[01:02.5]", 0, P::Hundredths, 0, 0, P::Seconds},
      {"three fraction digits", "[01:02.500]", 0, P::Hundredths, 0, 0, P::Seconds},
      {"letter in the fraction", "[01:02.5x]", 0, P::Hundredths, 0, 0, P::Seconds},
      {"cut short", "[01:02", 0, P::Seconds, 0, 0, P::Seconds},
      {"hundredths cut short", "[01:02.50", 0, P::Hundredths, 0, 0, P::Seconds},
      {"three-digit minutes", "[100:00]", 0, P::Hundredths, 0, 0, P::Seconds},
      {"a word in brackets", "[Chorus]", 0, P::Hundredths, 0, 0, P::Seconds},
      {"short group", "[x] text", 0, P::Seconds, 0, 0, P::Seconds},
      {"past the end", "[01:02]", 7, P::Seconds, 0, 0, P::Seconds},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const TStampTime T = StampAt(std::string_view(R.S), R.Pos, R.Finest);
    EXPECT_EQ(T.Length, R.Length);
    if (T.Length) {
      EXPECT_EQ(T.Centis, R.Centis);
      EXPECT_EQ(T.Precision, R.Form);
    }
  }
  // UTF-16 text reads the same.
  EXPECT_EQ(StampAt(std::u16string_view(u"é[00:10.25]"), 1, P::Hundredths).Centis, 1'025);
}

// The Seconds form drops the hundredths, so 6299 is [01:02]. Minutes grow to three digits at
// 600000, and a negative count writes [00:00].
TEST(StampTimeTest, StampTextWritesTheForm) {
  const struct {
    std::int32_t Centis;
    P Form;
    const char* Text;
  } Rows[] = {
      {0, P::Seconds, "[00:00]"},        {6'299, P::Seconds, "[01:02]"},       {599'900, P::Seconds, "[99:59]"},
      {600'000, P::Seconds, "[100:00]"}, {6'205, P::Hundredths, "[01:02.05]"}, {-5, P::Seconds, "[00:00]"},
  };
  for (const auto& R : Rows) EXPECT_EQ(StampText(R.Centis, R.Form), R.Text) << R.Centis;
}

// Delta is in hundredths, and the result is rounded to the stamp's form, half up. So [00:05] plus
// 50 is 5.50 s, [00:06], while plus 49 stays [00:05] and counts as not moved. Seconds carry, so
// [00:75] plus 100 is 76 s, [01:16]. A stamp already at [00:00] pushed lower counts as floored
// though unchanged, and [99:00] plus 6000 stops at [99:59], capped.
TEST(StampTimeTest, ShiftLineStampsMovesEveryStampOfTheLine) {
  const struct {
    const char* Name;
    std::string Line;
    std::int32_t Delta;
    P Finest;
    std::string Result;
    int Moved, Floored, Capped;
  } Rows[] = {
      {"later", "[00:05]Hello", 250, P::Seconds, "[00:08]Hello", 1, 0, 0},
      {"earlier", "[01:05]Hello", -1'000, P::Seconds, "[00:55]Hello", 1, 0, 0},
      {"half a second rounds up", "[00:05]x", 50, P::Seconds, "[00:06]x", 1, 0, 0},
      {"less than half stays", "[00:05]x", 49, P::Seconds, "[00:05]x", 0, 0, 0},
      {"past zero", "[00:02][00:10]x", -500, P::Seconds, "[00:00][00:05]x", 2, 1, 0},
      {"at zero already", "[00:00]x", -100, P::Seconds, "[00:00]x", 0, 1, 0},
      {"past 99:59", "[99:00][00:01]x", 6'000, P::Seconds, "[99:59][01:01]x", 2, 0, 1},
      {"every stamp of a chorus", "[00:10][01:10][02:10]Chorus", 100, P::Seconds, "[00:11][01:11][02:11]Chorus", 3, 0,
       0},
      {"stamps inside the words", "one [00:10] two [00:20]", 100, P::Seconds, "one [00:11] two [00:21]", 2, 0, 0},
      {"seconds past 59 come out whole", "[00:75]x", 100, P::Seconds, "[01:16]x", 1, 0, 0},
      {"what is no stamp stays", "[Chorus][x] [100:00][01:02.50]", 100, P::Seconds, "[Chorus][x] [100:00][01:02.50]", 0,
       0, 0},
      {"hundredths keep their form", "[00:10.25][00:05]x", -30, P::Hundredths, "[00:09.95][00:05]x", 1, 0, 0},
      {"hundredths past zero", "[00:00.20]x", -30, P::Hundredths, "[00:00.00]x", 1, 1, 0},
      {"no stamp", "just words", 100, P::Seconds, "just words", 0, 0, 0},
      {"moved by nothing", "[00:75][99:99][00:00]x", 0, P::Seconds, "[00:75][99:99][00:00]x", 0, 0, 0},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Line = R.Line;
    const TShiftCount C = ShiftLineStamps(Line, R.Delta, R.Finest);
    EXPECT_EQ(Line, R.Result);
    EXPECT_EQ(C.Moved, R.Moved);
    EXPECT_EQ(C.Floored, R.Floored);
    EXPECT_EQ(C.Capped, R.Capped);
  }
}

// The second line starts at byte 9, and its 7-byte stamp ends at 16. The edit names that position
// and length with the new text, while S itself stays as it is. A range ending at 15 cuts the
// stamp, so nothing moves, and a null edits pointer is accepted.
TEST(StampTimeTest, ShiftStampsKeepsToItsRange) {
  const std::string S = "[00:01]a\n[00:02]b\n[00:03]c";
  std::vector<TStampEdit> Edits;
  // From the second line's start to the end of its stamp; the third stamp is out.
  const TShiftCount C = ShiftStamps(std::string_view(S), 9, 16, 100, P::Seconds, &Edits);
  EXPECT_EQ(C.Moved, 1);
  ASSERT_EQ(Edits.size(), 1u);
  EXPECT_EQ(Edits[0].Pos, 9u);
  EXPECT_EQ(Edits[0].Length, 7u);
  EXPECT_EQ(Edits[0].Text, "[00:03]");
  // A stamp that would end past the range is not one of it.
  EXPECT_EQ(ShiftStamps(std::string_view(S), 9, 15, 100, P::Seconds, nullptr).Moved, 0);
}

}  // namespace
