// LRC text without files: splitting, parsing and rendering.
#include <gtest/gtest.h>

#include <string>

#include "tags/lrctext.h"

namespace {

// Checks SplitTextLines, ParseLRC and RenderLRC. ParseLRC sorts lines into artist, title,
// information and stamped lyrics under TLRCParseOptions. RenderLRC writes a TLRCText back as CRLF
// text. Every case is a table row whose name goes to SCOPED_TRACE, so a failure names its row. The
// parse tables share ExpectParsed, and the last tests send a downloaded file and a rendered text
// back through ParseLRC.
TEST(LrcText, SplitTextLines) {
  const std::string Long(5000, 'l');
  // CR, LF and CRLF each end a line, but LF followed by CR counts as two ends. A final line end
  // adds no empty last line, so "a\r\n\r\n\r\n" gives "a", "", "", "\n" gives one empty line and
  // "" gives none.
  struct Row {
    const char* Name;
    std::string Text;
    TStrings Lines;
  } Rows[] = {
      {"empty text", "", {}},
      {"CR LF, LF and CR", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR at the end", "a\r", {"a"}},
      {"empty lines kept, but no empty last one", "a\r\n\r\n\r\n", {"a", "", ""}},
      {"a line end alone", "\n", {""}},
      {"long line whole", Long + "\r\nz", {Long, "z"}},
      {"other bytes as they are", std::string("\t\0\xC3\xA9[", 5), {std::string("\t\0\xC3\xA9[", 5)}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(SplitTextLines(R.Text), R.Lines);
  }
}

// Fraction defaults to Cut, so rows without a fourth member test the default, and the rounding
// rows name F::Round.
struct ParseRow {
  const char* Name;
  std::string Text;
  TLRCText Want;
  TStampFraction Fraction = TStampFraction::Cut;
};

// Taking the array by reference keeps N, so tables of any length pass in. Every row gets fresh
// options with only Fraction set, and WordStamps is not compared here.
template <std::size_t N>
void ExpectParsed(const ParseRow (&Rows)[N]) {
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    TLRCParseOptions Options;
    Options.Fraction = R.Fraction;
    const TLRCText Got = ParseLRC(R.Text, Options);
    EXPECT_EQ(Got.Artist, R.Want.Artist);
    EXPECT_EQ(Got.Title, R.Want.Title);
    EXPECT_EQ(Got.Info, R.Want.Info);
    EXPECT_EQ(Got.Lyrics, R.Want.Lyrics);
  }
}

TEST(LrcText, ParseLRC) {
  const std::string Long(300, 'n');
  using F = TStampFraction;
  // A line is lyrics only if it starts with a stamp. Each leading stamp loses its fraction of one
  // to three digits, either cut ([00:13.45] to [00:13]) or rounded ([00:04.5] to [00:05],
  // [00:59.50] to [01:00]). Four digits, a bare dot, a comma or one-digit minutes drop the line.
  // Where rounding would pass [99:59] or the seconds exceed 59, the stamp is cut instead, and
  // stamps after the words keep their fractions.
  const ParseRow Rows[] = {
      {"tags, information, stamped and fractional lines",
       "[ti:Song]\r\n[ar:Band]\r\nSome info\r\n[00:12]Line one\r\n[00:13.45]Line two\r\n",
       {"Band", "Song", {"Some info"}, {"[00:12]Line one", "[00:13]Line two"}}},
      {"fractions of 1 to 3 digits are cut",
       "[00:01.5]a\n[00:02.50]b\n[00:03.500]c\n[00:04.5000]d\n[00:05.]e\n[00:06,50]f\n[0:07.50]g",
       {"", "", {}, {"[00:01]a", "[00:02]b", "[00:03]c"}}},
      {"every leading stamp is cut, later ones stay",
       "[00:01.10][00:02.20]x\r\n[00:01][00:02.2]y\r\n[00:01]a[00:02.5]b\r\n[00:03.3]\r\n",
       {"", "", {}, {"[00:01][00:02]x", "[00:01][00:02]y", "[00:01]a[00:02.5]b", "[00:03]"}}},
      {"rounded: below a half down, from a half up",
       "[00:04.49]a\n[00:04.5]b\n[00:04.70] Boats\n[00:01.999][00:02.001]c",
       {"", "", {}, {"[00:04]a", "[00:05]b", "[00:05] Boats", "[00:02][00:02]c"}},
       F::Round},
      {"rounded into the next minute",
       "[00:59.50]a\n[09:59.9]b\n[59:59.5]c",
       {"", "", {}, {"[01:00]a", "[10:00]b", "[60:00]c"}},
       F::Round},
      {"rounded where no stamp can hold it: cut",
       "[99:59.5]a\n[00:75.5]b",
       {"", "", {}, {"[99:59]a", "[00:75]b"}},
       F::Round},
      {"rounding leaves whole stamps and words",
       "[00:01][00:02.6]x [00:03.9]",
       {"", "", {}, {"[00:01][00:03]x [00:03.9]"}},
       F::Round},
      {"tag names in any case, words after the bracket dropped",
       "[AR:Big]\r\n[Ti:Small]tail\r\n",
       {"Big", "Small", {}, {}}},
      {"the first artist and title count", "[ar:One]\n[ar:Two]\n[ti:A]\n[ti:B]", {"One", "A", {}, {}}},
      {"a blank artist does not count",
       "[ar:   ]\n[ar:\t]\n[ar:Real]\n[ti:]\n[ti: Spaced ]",
       {"Real", " Spaced ", {}, {}}},
      {"only blank artists: none", "[ar: ]", {"", "", {}, {}}},
      {"value up to the first bracket", "[ar:a]b]", {"a", "", {}, {}}},
      {"tag without closing bracket is dropped", "[ar:New\r\n[ti:x]\r\n", {"", "x", {}, {}}},
      {"long values whole", "[ar:" + Long + "]", {Long, "", {}, {}}},
      {"other tags and empty lines skipped", "[offset:100]\r\n\r\n[length:3:00]\r\n[]\r\n[\r\n", {"", "", {}, {}}},
      {"information lines as they are", "a\nb\rc\r\n d\n\re\t", {"", "", {"a", "b", "c", " d", "e\t"}, {}}},
      {"stamp without range check", "[99:99]x", {"", "", {}, {"[99:99]x"}}},
      {"a byte-order mark makes information",
       "\xEF\xBB\xBF[ar:x]\n[00:01]y",
       {"", "", {"\xEF\xBB\xBF[ar:x]"}, {"[00:01]y"}}},
      {"UTF-8 as it is",
       "[ar:Caf\xC3\xA9]\n[00:01]\xC3\xA9t\xC3\xA9",
       {"Caf\xC3\xA9", "", {}, {"[00:01]\xC3\xA9t\xC3\xA9"}}},
      {"empty text", "", {}},
  };
  // The first artist that is not blank and the first title that is not empty win, and ar and ti
  // match in any case. A value ends at the first ']', and a tag without ']' is dropped. Other tags
  // and empty lines are skipped, other lines go to Info unchanged, and a leading byte-order mark
  // makes even a tag line information.
  ExpectParsed(Rows);
}

// "[offset:]" moves every stamp of every lyrics line (a positive one earlier),
// from the stamp's exact time, at least 00:00 and at most 99:59.
TEST(LrcText, OffsetMovesEveryStamp) {
  using F = TStampFraction;
  // The offset, in milliseconds, comes off each stamp's exact time before cutting or rounding. For
  // example, +1500 on [00:02.70] leaves 1.20 s, [00:01], and -250 on [00:10.80] gives 11.05 s,
  // [00:11]. Rounded, +200 turns 4.70 into 4.50, [00:05], and 4.60 into 4.40, [00:04]. Fraction
  // digits count as tenths, hundredths or thousandths, so +100 on [00:01.05] gives 0.95 s,
  // [00:00]. An inner [00:07.5] is left as it is.
  const ParseRow Rows[] = {
      {"positive: earlier", "[offset:+1500]\n[00:10]a\n[00:02.70]b", {"", "", {}, {"[00:08]a", "[00:01]b"}}},
      {"negative: later", "[offset:-250]\n[00:10.80]a", {"", "", {}, {"[00:11]a"}}},
      {"no sign is positive", "[offset:2000]\n[00:03]a", {"", "", {}, {"[00:01]a"}}},
      {"after the lyrics still counts", "[00:03]a\n[OFFSET: +1000 ]", {"", "", {}, {"[00:02]a"}}},
      {"the first readable one counts",
       "[offset:x]\n[offset:+1000]\n[offset:+5000]\n[00:03]a",
       {"", "", {}, {"[00:02]a"}}},
      {"clamped at zero", "[offset:+5000]\n[00:03.10][00:06]a", {"", "", {}, {"[00:00][00:01]a"}}},
      {"clamped at 99:59", "[offset:-90000]\n[99:00]a", {"", "", {}, {"[99:59]a"}}},
      {"fraction digits .x .xx .xxx",
       "[offset:+100]\n[00:01.5]a\n[00:01.05]b\n[00:01.105]c",
       {"", "", {}, {"[00:01]a", "[00:00]b", "[00:01]c"}}},
      {"rounded from the exact time",
       "[offset:+200]\n[00:04.70]a\n[00:04.60]b",
       {"", "", {}, {"[00:05]a", "[00:04]b"}},
       F::Round},
      {"stamps behind the words move too",
       "[offset:1000]\n[00:05]a[00:07]b[00:07.5]c",
       {"", "", {}, {"[00:04]a[00:06]b[00:07.5]c"}}},
      {"information and tags stay", "[offset:+1000]\n[ar:[00:05]]\ninfo [00:05]", {"[00:05", "", {"info [00:05]"}, {}}},
      {"unreadable offsets do nothing",
       "[offset:]\n[offset:+1e3]\n[offset:1234567890]\n[00:05]a",
       {"", "", {}, {"[00:05]a"}}},
  };
  ExpectParsed(Rows);
}

// Enhanced-LRC word stamps go with the blanks they leave over, counted.
TEST(LrcText, WordStampsAreRemoved) {
  // Word stamps like <m:ss> or <mm:ss>, with an optional digit fraction, are removed and counted
  // in WordStamps. The blanks around them shrink to one between words and to none at the line's
  // end, so "a <00:01.5> b" gives "a b" and "a<00:01.50>b" gives "ab". A dot without digits,
  // longer minutes or a missing part leave the text alone.
  struct Row {
    const char* Name;
    std::string Line;
    std::string Want;
    std::size_t Count;
  } const Rows[] = {
      {"after the line's blank", "[00:01] <00:02.50> Line 1", "[00:01] Line 1", 1},
      {"in front of every word", "[00:01]<00:01.00>Some <00:01.50>words <00:02.00>here", "[00:01]Some words here", 3},
      {"blanks on both sides", "[00:01]a <00:01.5> b", "[00:01]a b", 1},
      {"between two words", "[00:01]a<00:01.50>b", "[00:01]ab", 1},
      {"blank after only", "[00:01]a<00:01.50> b", "[00:01]a b", 1},
      {"at the end with its blanks", "[00:01]end <00:04.00> ", "[00:01]end", 1},
      {"stamps in a row", "[00:01]a <1:02.123><01:03> b", "[00:01]a b", 2},
      {"only word stamps", "[00:01]<00:01.00> <00:02.00>", "[00:01]", 2},
      {"not word stamps", "[00:01]<00:01.> <0001:02> <:00> <a:bc> x<y", "[00:01]<00:01.> <0001:02> <:00> <a:bc> x<y",
       0},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const TLRCText Got = ParseLRC(R.Line);
    EXPECT_EQ(Got.Lyrics, TStrings{R.Want});
    EXPECT_EQ(Got.WordStamps, R.Count);
  }
  // Information lines keep theirs.
  const TLRCText Info = ParseLRC("<00:01.00> about\r\n");
  EXPECT_EQ(Info.Info, TStrings{"<00:01.00> about"});
  EXPECT_EQ(Info.WordStamps, 0u);
}

// A file as lyrics sites hand it out: a header with an offset, several stamps
// per line, word stamps and fractions of one to three digits.
TEST(LrcText, DownloadedFileImports) {
  // The +500 ms offset takes [00:12.34] to 11.84 s, [00:11], [01:02.250] to 61.75 s, [01:01], and
  // [00:21.078] to [00:20]; [00:00.30] stops at [00:00]. The al, by and length tags and the empty
  // line are skipped, leaving Info empty. Three word stamps go from the first lyric line and one
  // from the second.
  const std::string File =
      "[ti:Night Drive]\r\n"
      "[ar:The Examples]\r\n"
      "[al:Demo]\r\n"
      "[by:someone]\r\n"
      "[offset:+500]\r\n"
      "[length: 03:12]\r\n"
      "\r\n"
      "[00:12.34]<00:12.34> Headlights <00:13.10> on <00:13.60> the road\r\n"
      "[00:17.5][01:02.250] Chorus line <00:17.90> again\r\n"
      "[00:00.30] (intro)\r\n"
      "[00:21.078]Last line\r\n"
      "[03:10.00]\r\n";
  const TLRCText Got = ParseLRC(File);
  EXPECT_EQ(Got.Lyrics, (TStrings{"[00:11]Headlights on the road", "[00:17][01:01] Chorus line again",
                                  "[00:00] (intro)", "[00:20]Last line", "[03:09]"}));
  EXPECT_EQ(Got.WordStamps, 4u);
  EXPECT_EQ(Got.Title, "Night Drive");
  EXPECT_TRUE(Got.Info.empty());
  EXPECT_EQ(Got.Artist, "The Examples");
  // Rendered, it carries no offset: the stamps hold it.
  const std::string Out = RenderLRC(Got);
  EXPECT_EQ(Out.find("offset"), std::string::npos);
  EXPECT_EQ(ParseLRC(Out).Lyrics, Got.Lyrics);
}

TEST(LrcText, ParseOptionsDefaultToCutting) {
  EXPECT_EQ(ParseLRC("[00:04.70]x"), ParseLRC("[00:04.70]x", TLRCParseOptions{TStampFraction::Cut}));
  EXPECT_EQ(ParseLRC("[00:04.70]x").Lyrics, TStrings{"[00:04]x"});
}

// RenderLRC writes the ar and ti tags, then information, then lyrics, each line ending in CRLF. It
// removes every '[' from information lines but still writes an empty one. Inner stamps move to the
// front, after any leading ones, in reverse order, and blank lyric lines are skipped. A line is
// cut to 255 bytes before an unstamped one gets [00:00], so 300 x's keep 255 while "[00:01]" plus
// 300 x's keeps 248. A fraction stamp does not count as a stamp.
TEST(LrcText, RenderLRC) {
  const std::string X300(300, 'x');
  struct Row {
    const char* Name;
    TLRCText In;
    std::string Text;
  } Rows[] = {
      {"artist, title and information first",
       {"A", "T", {"[[x", "", "y"}, {"[00:01]a"}},
       "[ar:A]\r\n[ti:T]\r\nx\r\n\r\ny\r\n[00:01]a\r\n"},
      {"nothing", {}, ""},
      {"stamp moves in front of the words", {"", "", {}, {"x [00:01] y"}}, "[00:01]x  y\r\n"},
      {"later stamps follow the leading ones in reverse",
       {"", "", {}, {"[00:01]a[00:02]b[00:03]"}},
       "[00:01][00:03][00:02]ab\r\n"},
      {"line without stamp gets [00:00]", {"", "", {}, {"plain"}}, "[00:00]plain\r\n"},
      {"empty and blank lines are not written", {"", "", {}, {"", "   ", "\t"}}, ""},
      {"300 characters cut to 255", {"", "", {}, {X300}}, "[00:00]" + X300.substr(0, 255) + "\r\n"},
      {"stamped line cut to 255", {"", "", {}, {"[00:01]" + X300}}, "[00:01]" + X300.substr(0, 248) + "\r\n"},
      {"information of brackets only", {"", "", {"[[["}, {}}, "\r\n"},
      {"stamps only", {"", "", {}, {"[00:01][00:02]"}}, "[00:01][00:02]\r\n"},
      {"blank before the first stamp", {"", "", {}, {" [00:01]x"}}, "[00:01] x\r\n"},
      {"fraction is no stamp", {"", "", {}, {"[00:01.50]x"}}, "[00:00][00:01.50]x\r\n"},
      {"UTF-8 bytes as they are", {"\xC3\xA9", "", {}, {"[00:01]\xC3\xA9"}}, "[ar:\xC3\xA9]\r\n[00:01]\xC3\xA9\r\n"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(RenderLRC(R.In), R.Text);
  }
}

// What a rendering writes, a parse reads back: lyrics in their rendered form.
TEST(LrcText, RenderedTextParsesBack) {
  const TLRCText In{"Band", "Song", {"info", "", "[more"}, {"[00:01]one", "two [00:02]", "[00:03][00:04]x"}};
  const TLRCText Back = ParseLRC(RenderLRC(In));
  EXPECT_EQ(Back.Artist, "Band");
  EXPECT_EQ(Back.Title, "Song");
  EXPECT_EQ(Back.Info, (TStrings{"info", "more"}));  // empty lines are skipped on reading
  // "two [00:02]" comes back with its stamp in front, as the rendering wrote it.
  EXPECT_EQ(Back.Lyrics, (TStrings{"[00:01]one", "[00:02]two", "[00:03][00:04]x"}));
}

}  // namespace
