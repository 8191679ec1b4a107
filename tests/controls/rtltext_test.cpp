// Right-to-left reordering and cell text drawing.
#include "support/codepage.h"
#include "support/rtltext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReverseRow {
  const char* Name;
  std::string In;
  std::string Out;
};

// Hebrew letters of code page 1255: alef, bet, gimel.
const std::string Heb = "\xE0\xE1\xE2";

void PrintTo(const ReverseRow& R, std::ostream* Os) { *Os << R.Name; }

class VisualReverseTable : public ::testing::TestWithParam<ReverseRow> {};

TEST_P(VisualReverseTable, Bytes) { EXPECT_EQ(VisualReverse(std::string_view(GetParam().In)), GetParam().Out); }

INSTANTIATE_TEST_SUITE_P(
    Rows, VisualReverseTable,
    ::testing::Values(ReverseRow{"Empty", "", ""}, ReverseRow{"LatinWithDigits", "abc 12", "abc 12"},
                      ReverseRow{"TrailingPunctuation", "abc!", "!abc"},
                      ReverseRow{"HebrewWithBracketedRun", Heb + " (x1)", "(x1) \xE2\xE1\xE0"},
                      ReverseRow{"HebrewOnly", Heb, "\xE2\xE1\xE0"},
                      ReverseRow{"BracketsMirror", "\xE0(\xE1)", "(\xE1)\xE0"},
                      ReverseRow{"ColourCodeBetweenHebrew", "\xE0~\x03\xE1", "\xE1~\x03\xE0"},
                      ReverseRow{"ColourCodeInLatinRun", "ab~\x03" "cd", "ab~\x03" "cd"},
                      ReverseRow{"RunStopsAtStopper", "ab<cd", "cd<ab"},
                      ReverseRow{"SingleLetterRuns", "a\xE0" "b", "b\xE0" "a"},
                      ReverseRow{"CutTo255", std::string(300, 'x'), std::string(255, 'x')}),
    [](const ::testing::TestParamInfo<ReverseRow>& I) { return std::string(I.param.Name); });

}  // namespace
