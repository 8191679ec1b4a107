// The ANSI code page: selection by locale and conversion to and from UTF-8.
#include "support/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

class CodePage : public ::testing::Test {
 protected:
  // Clearing the override after each test keeps a page set by one test from reaching the next.
  void TearDown() override { SetAnsiCodePage(0); }
};

TEST(CodePageSelection, ForLocale) {
  struct Row {
    const char* Locale;
    int CodePage;
  } Rows[] = {
      {"", 1252},
      {"C", 1252},
      {"POSIX", 1252},
      {"C.UTF-8", 1252},
      {"en_US.UTF-8", 1252},
      {"de_DE@euro", 1252},
      {"ja_JP.UTF-8", 1252},  // no single-byte page
      {"cs_CZ.UTF-8", 1250},
      {"pl", 1250},
      {"hu_HU", 1250},
      {"sr_RS@latin", 1250},
      {"bs_BA", 1250},
      {"ru_RU.KOI8-R", 1251},
      {"uk_UA.UTF-8", 1251},
      {"sr_RS", 1251},
      {"kk_KZ", 1251},
      {"el_GR.UTF-8", 1253},
      {"tr_TR", 1254},
      {"az_AZ", 1254},
      {"he_IL.UTF-8", 1255},
      {"HE_il", 1255},
      {"ar_EG", 1256},
      {"fa_IR", 1256},
      {"ur_PK", 1256},
      {"et_EE", 1257},
      {"lv_LV", 1257},
      {"lt_LT", 1257},
      {"vi_VN", 1258},
      {"th_TH.UTF-8", 874},
  };
  // The page follows the language part of the locale, matched without regard to case (HE_il), and
  // the charset does not matter (KOI8-R still gives 1251). @latin moves Serbian from 1251 to 1250,
  // and empty, C, POSIX and languages without a single-byte page give 1252.
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Locale);
    EXPECT_EQ(CodePageForLocale(R.Locale), R.CodePage);
  }
}

// Sets or clears an environment variable for one test and restores it after.
class EnvVar {
 public:
  EnvVar(const char* Name, const char* Value) : Name_(Name) {
    // The old value is copied into a string at once, because setenv may replace the storage that
    // getenv pointed to.
    if (const char* Old = std::getenv(Name)) Old_ = Old;
    // A null Value unsets the variable, while an empty string leaves it set and empty; the test
    // below tells these two apart.
    if (Value)
      setenv(Name, Value, 1);
    else
      unsetenv(Name);
  }
  ~EnvVar() {
    if (Old_)
      setenv(Name_, Old_->c_str(), 1);
    else
      unsetenv(Name_);
  }

 private:
  const char* Name_;
  std::optional<std::string> Old_;
};

TEST_F(CodePage, FromEnvironmentAndOverride) {
  {
    // With LC_ALL, LC_CTYPE and LANG all unset, the page is 1252.
    EnvVar All("LC_ALL", nullptr), Ctype("LC_CTYPE", nullptr), Lang("LANG", nullptr);
    EXPECT_EQ(AnsiCodePage(), 1252);
  }
  {
    EnvVar All("LC_ALL", ""), Ctype("LC_CTYPE", "el_GR.UTF-8"), Lang("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(AnsiCodePage(), 1253) << "LC_CTYPE comes before LANG; an empty LC_ALL is unset";
  }
  {
    // A set LC_ALL wins over both others. SetAnsiCodePage then overrides the environment, and 0
    // drops the override so the locale's page comes back.
    EnvVar All("LC_ALL", "he_IL.UTF-8"), Ctype("LC_CTYPE", "el_GR.UTF-8"), Lang("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(AnsiCodePage(), 1255);
    SetAnsiCodePage(1251);
    EXPECT_EQ(AnsiCodePage(), 1251);
    SetAnsiCodePage(437);
    EXPECT_EQ(AnsiCodePage(), 1252) << "unsupported pages are taken as 1252";
    SetAnsiCodePage(0);
    EXPECT_EQ(AnsiCodePage(), 1255);
  }
}

TEST_F(CodePage, KnownTexts) {
  struct Row {
    const char* Name;
    int CodePage;
    std::string Ansi;
    std::string Utf8;
  } Rows[] = {
      {"1252 accents and euro", 1252, "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"1252 undefined byte is its C1 control", 1252, "\x81", "\xC2\x81"},
      {"1251 Russian", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"1253 Greek", 1253, "\xC3\xE5\xE9\xDC", "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC"},
      {"1255 Hebrew, last letter kept", 1255, "\xF9\xEC\xE5\xED", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
      {"1255 single letter", 1255, "\xF9", "\xD7\xA9"},
      {"1255 letter and point", 1255, "\xF9\xD1", "\xD7\xA9\xD7\x81"},
      {"1258 letter and tone mark", 1258, "\xEA\xEC", "\xC3\xAA\xCC\x81"},
      {"874 Thai", 874, "\xCA\xC7\xD1\xCA\xB4\xD5",
       "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"},
      {"ASCII and zero byte", 1255, std::string("a\0z", 3), std::string("a\0z", 3)},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    SetAnsiCodePage(R.CodePage);
    // The counters start at 99, so a 0 proves each call wrote them. Each row must convert both
    // ways with nothing undefined and nothing lost, including a zero byte inside the text.
    std::size_t Undefined = 99;
    EXPECT_EQ(AnsiToUtf8(R.Ansi, &Undefined), R.Utf8);
    EXPECT_EQ(Undefined, 0u);
    std::size_t Lost = 99;
    EXPECT_EQ(Utf8ToAnsi(R.Utf8, &Lost), R.Ansi);
    EXPECT_EQ(Lost, 0u);
  }
}

TEST_F(CodePage, EveryByteComesBackOrIsReported) {
  std::string All;
  for (int B = 0; B < 256; ++B) All += static_cast<char>(B);
  for (int Page : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    SCOPED_TRACE(Page);
    SetAnsiCodePage(Page);
    std::size_t Replaced = 0;
    // Bytes the page leaves undefined come out as the replacement character, EF BF BD in UTF-8,
    // and Replaced counts them.
    for (int B = 0; B < 256; ++B)
      if (AnsiToUtf8(std::string(1, static_cast<char>(B))) == "\xEF\xBF\xBD") ++Replaced;
    std::size_t Lost = 0, Undefined = 99;
    // The round trip must keep all 256 bytes in place. Each replaced byte is counted once on
    // decoding and once on encoding, and every byte that changes must have become '?'.
    const std::string Back = Utf8ToAnsi(AnsiToUtf8(All, &Undefined), &Lost);
    ASSERT_EQ(Back.size(), 256u);
    EXPECT_EQ(Lost, Replaced);
    EXPECT_EQ(Undefined, Replaced) << "undefined bytes are counted on the way out";
    for (int B = 0; B < 256; ++B) {
      if (Back[B] != All[B]) {
        EXPECT_EQ(Back[B], '?') << "byte " << B;
      }
    }
  }
}

// Precomposed characters with no byte of their own are written as base letter plus combining mark,
// the same pairs as in KnownTexts, with nothing counted as lost.
TEST_F(CodePage, ComposedLettersAreWrittenAsLetterAndMark) {
  SetAnsiCodePage(1258);
  std::size_t Lost = 99;
  EXPECT_EQ(Utf8ToAnsi("\xE1\xBA\xBF", &Lost), "\xEA\xEC");  // U+1EBF
  EXPECT_EQ(Lost, 0u);
  SetAnsiCodePage(1255);
  EXPECT_EQ(Utf8ToAnsi("\xEF\xAC\xAA", &Lost), "\xF9\xD1");  // U+FB2A
  EXPECT_EQ(Lost, 0u);
}

TEST_F(CodePage, LostCharactersAreCounted) {
  struct Row {
    const char* Name;
    int CodePage;
    std::string Utf8;
    std::string Ansi;
    std::size_t Lost;
  } Rows[] = {
      {"Hebrew in 1252", 1252,
       "a\xD7\xA9"
       "b",
       "a?b", 1},
      {"Japanese in 1255", 1255, "\xE6\x97\xA5\xE6\x9C\xAC", "??", 2},
      {"Cyrillic in 1253", 1253, "\xD0\x9F", "?", 1},
      {"replacement character", 1252, "\xEF\xBF\xBD", "?", 1},
      {"C1 control of a defined byte", 1251, "\xC2\x81", "?", 1},
      {"invalid byte", 1252,
       "a\xFF"
       "b",
       "a?b", 1},
      {"Latin-1 byte alone", 1252, "Caf\xE9", "Caf?", 1},
      {"overlong slash", 1252, "\xC0\xAF", "??", 2},
      {"cut sequence", 1252, "\xE2\x82", "??", 2},
      {"surrogate", 1252, "\xED\xA0\x80", "???", 3},
      {"beyond U+10FFFF", 1252, "\xF4\x90\x80\x80", "????", 4},
      {"nothing lost", 1252, "plain", "plain", 0},
  };
  // Each character the page lacks, and each byte of malformed UTF-8 (overlong, cut, surrogate or
  // beyond U+10FFFF), becomes one '?' and counts once, so a three-byte surrogate gives three. The
  // same text must come out when no counter is passed.
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    SetAnsiCodePage(R.CodePage);
    std::size_t Lost = 99;
    EXPECT_EQ(Utf8ToAnsi(R.Utf8, &Lost), R.Ansi);
    EXPECT_EQ(Lost, R.Lost);
    EXPECT_EQ(Utf8ToAnsi(R.Utf8), R.Ansi);
  }
}

// IsValidUtf8 accepts the empty text. It rejects overlong forms, surrogates, values above
// U+10FFFF, a sequence cut at the end and a continuation byte with no lead.
TEST(Utf8, Validity) {
  struct Row {
    const char* Name;
    std::string Text;
    bool Valid;
  } Rows[] = {
      {"empty", "", true},
      {"ASCII", "abc", true},
      {"two bytes", "\xC3\xA9", true},
      {"four bytes", "\xF0\x9F\x8E\xB5", true},
      {"largest", "\xF4\x8F\xBF\xBF", true},
      {"Latin-1", "\xE9", false},
      {"overlong", "\xC1\xBF", false},
      {"overlong three", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xB0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at end", "a\xC3", false},
      {"stray continuation", "\x80", false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(IsValidUtf8(R.Text), R.Valid);
  }
}

// A BOM at the start of the first line marks UTF-8; it is removed and the text is converted with
// losses counted. Without one, the text is converted only if every line is valid UTF-8, else all
// lines stay as they are. A BOM on a later line is an ordinary character and is lost.
TEST_F(CodePage, DecodeTextLines) {
  using V = std::vector<std::string>;
  struct Row {
    const char* Name;
    int CodePage;
    V In;
    V Out;
    std::size_t Lost;
  } Rows[] = {
      {"BOM: converted and removed", 1252,
       V{"\xEF\xBB\xBF"
         "Caf\xC3\xA9",
         "x"},
       V{"Caf\xE9", "x"}, 0},
      {"BOM with ASCII only", 1252,
       V{"\xEF\xBB\xBF"
         "abc"},
       V{"abc"}, 0},
      {"BOM alone", 1252, V{"\xEF\xBB\xBF"}, V{""}, 0},
      {"valid UTF-8 with high bytes", 1252, V{"a", "Caf\xC3\xA9"}, V{"a", "Caf\xE9"}, 0},
      {"Hebrew UTF-8 into 1255", 1255, V{"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}, V{"\xF9\xEC\xE5\xED"}, 0},
      {"Hebrew UTF-8 into 1252 is counted", 1252, V{"\xD7\xA9\xD7\x9C", "ok"}, V{"??", "ok"}, 2},
      {"BOM and invalid bytes counted", 1252,
       V{"\xEF\xBB\xBF"
         "a\xFF"},
       V{"a?"}, 1},
      {"Latin-1 bytes stay", 1252, V{"Caf\xE9", "ok"}, V{"Caf\xE9", "ok"}, 0},
      {"one invalid line keeps the file as it is", 1252, V{"Caf\xC3\xA9", "\xE9"}, V{"Caf\xC3\xA9", "\xE9"}, 0},
      {"ASCII stays", 1252, V{"abc", ""}, V{"abc", ""}, 0},
      {"BOM on a later line is a character", 1252,
       V{"a",
         "\xEF\xBB\xBF"
         "b"},
       V{"a", "?b"}, 1},
      {"no lines", 1252, V{}, V{}, 0},
      {"BOM and a sequence cut at a line end", 1252,
       V{"\xEF\xBB\xBF"
         "a\xE2\x82",
         "b"},
       V{"a??", "b"}, 2},
  };
  // DecodeText makes of the whole file what DecodeTextLines makes of its lines.
  auto Joined = [](const V& Lines) {
    std::string Text;
    // Each line ends in \r\n, so DecodeText must give the same lines from a whole file with those
    // line ends.
    for (const auto& L : Lines) Text += L + "\r\n";
    return Text;
  };
  // Rows are taken by reference because DecodeTextLines rewrites R.In in place, just as DecodeText
  // rewrites Text.
  for (Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    SetAnsiCodePage(R.CodePage);
    std::string Text = Joined(R.In);
    EXPECT_EQ(DecodeText(Text), R.Lost);
    EXPECT_EQ(Text, Joined(R.Out));
    EXPECT_EQ(DecodeTextLines(R.In), R.Lost);
    EXPECT_EQ(R.In, R.Out);
  }
}

}  // namespace
