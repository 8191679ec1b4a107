// LRCLIB's addresses and answers, the lyrics text both ways, and the choice
// of the best record: pure functions, fed directly.
#include "lyricsclient/lrclibmatch.h"
#include "lyricsclient/lrclibparse.h"
#include "lyricsclient/lrclibtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lyrics::lrclib;

namespace {

// ---- Addresses.

TEST(LrclibServer, SettingsValues) {
  // Each row pairs a settings value with the base it should become, or nullopt when the value is
  // refused.
  struct {
    const char* Value;
    std::optional<std::string> Base;
  } const Rows[] = {
      {"", "https://lrclib.net"},
      {"  https://lrclib.net/  ", "https://lrclib.net"},
      {"lrclib.example", "https://lrclib.example"},
      {"HTTP://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://mirror.example/lrclib/", "https://mirror.example/lrclib"},
      {"ftp://lrclib.net", std::nullopt},
      {"https://", std::nullopt},
      {"https://user@evil.example", std::nullopt},
      {"https://lrclib.net/?x=1", std::nullopt},
      {"https://lrc lib.net", std::nullopt},
  };
  // As the rows show, an empty value gives the public default, blanks and a trailing slash are
  // trimmed, a bare host gets https, an upper-case scheme is lower-cased and a path is kept;
  // another scheme, an empty host, user info, a query or an inner blank is refused.
  for (const auto& R : Rows) {
    const auto S = ServerOf(R.Value);
    ASSERT_EQ(S.has_value(), R.Base.has_value()) << R.Value;
    if (S) {
      EXPECT_EQ(S->Base, *R.Base) << R.Value;
    }
  }
  // Host() is the base without scheme or path, keeping a port.
  EXPECT_EQ(TServer{}.Host(), "lrclib.net");
  EXPECT_EQ(TServer{"http://127.0.0.1:8080/x"}.Host(), "127.0.0.1:8080");
}

TEST(LrclibUrls, FieldsEncodedAndEmptyOnesLeftOut) {
  const TServer S{"http://h"};
  // Spaces become %20 in these addresses, not '+'.
  EXPECT_EQ(SearchUrl(S, {"Blue Sky", "Red River", ""}),
            "http://h/api/search?track_name=Blue%20Sky&artist_name=Red%20River");
  // Without a track name, artist and album are joined with blanks into one q field.
  EXPECT_EQ(SearchUrl(S, {"", "Red River", "First Light"}), "http://h/api/search?q=Red%20River%20First%20Light");
  // Blanks around a field are trimmed, and '&' and '=' are escaped so they stay inside the field.
  EXPECT_EQ(SearchUrl(S, {" a&b=c ", "", ""}), "http://h/api/search?track_name=a%26b%3Dc");
  // Non-ASCII text is sent as percent-escaped UTF-8 bytes: é is C3 A9.
  EXPECT_EQ(GetUrl(S, {"Café", "R", "", 187}), "http://h/api/get?track_name=Caf%C3%A9&artist_name=R&duration=187");
  // A length of 0 is left out, while a non-empty album is sent.
  EXPECT_EQ(GetUrl(S, {"T", "R", "A", 0}), "http://h/api/get?track_name=T&artist_name=R&album_name=A");
  // 3601 is just past 3600, so the length is dropped rather than sent.
  EXPECT_EQ(GetUrl(S, {"T", "R", "", 3601}), "http://h/api/get?track_name=T&artist_name=R")
      << "beyond the service's range";
  EXPECT_EQ(GetByIdUrl(S, 123), "http://h/api/get/123");
  // A long name is cut at a character's start.
  const std::string Long = std::string(kMaxQueryField - 1, 'x') + "é";
  EXPECT_EQ(EncodeField(Long), std::string(kMaxQueryField - 1, 'x'));
}

// ---- Answers.

const char* const kRecord =
    R"({"id":7,"trackName":"Blue Sky","artistName":"Red River","albumName":"First Light","duration":187.4,)"
    R"("instrumental":false,"plainLyrics":"Boats\nSail","syncedLyrics":"[00:04.70] Boats\n[00:09.50] Sail\n"})";

TEST(LrclibAnswers, RecordsOfEveryShape) {
  struct {
    const char* Name;
    std::string Json;
    bool Ok;
    bool Synced = false, Plain = false, Instrumental = false;
  } const Rows[] = {
      {"SyncedAndPlain", kRecord, true, true, true, false},
      {"PlainOnly", R"({"id":1,"plainLyrics":"a","syncedLyrics":null})", true, false, true, false},
      {"BothNull", R"({"id":1,"plainLyrics":null,"syncedLyrics":null})", true, false, false, true},
      {"MarkedInstrumental", R"({"id":1,"instrumental":true,"plainLyrics":null,"syncedLyrics":null})", true, false,
       false, true},
      {"EmptyStrings", R"({"id":1,"plainLyrics":"","syncedLyrics":"  \n"})", true, false, false, true},
      {"FieldsMissing", R"({"id":1})", true, false, false, true},
      {"NoId", R"({"plainLyrics":"a"})", false, false, false, false},
      {"NegativeId", R"({"id":-1})", false, false, false, false},
      {"IdAsText", R"({"id":"1"})", false, false, false, false},
      {"NameNotText", R"({"id":1,"trackName":5})", false, false, false, false},
      {"DurationNotNumber", R"({"id":1,"duration":"3:07"})", false, false, false, false},
      {"NegativeDuration", R"({"id":1,"duration":-3})", false, false, false, false},
      {"InstrumentalNotBool", R"({"id":1,"instrumental":"no"})", false, false, false, false},
      {"List", "[]", false, false, false, false},
      {"NotJson", "<html>Bad gateway</html>", false, false, false, false},
      {"Empty", "", false, false, false, false},
      {"InvalidUtf8", "{\"id\":1,\"trackName\":\"\xC3\x28\"}", false, false, false, false},
  };
  // A refused row must leave a reason in Why. For accepted rows, empty or blank-only lyrics count
  // as absent and a record with neither kind counts as instrumental. Refusals shown: no id, a
  // negative id or duration, a field of the wrong type, a non-object, non-JSON, empty input and
  // invalid UTF-8.
  for (const auto& R : Rows) {
    TRecord Rec;
    std::string Why;
    ASSERT_EQ(ParseRecord(R.Json, Rec, Why), R.Ok) << R.Name << ": " << Why;
    if (!R.Ok) {
      EXPECT_FALSE(Why.empty()) << R.Name;
      continue;
    }
    EXPECT_EQ(Rec.HasSynced(), R.Synced) << R.Name;
    EXPECT_EQ(Rec.HasPlain(), R.Plain) << R.Name;
    EXPECT_EQ(Rec.IsInstrumental(), R.Instrumental) << R.Name;
  }
  TRecord Rec;
  std::string Why;
  ASSERT_TRUE(ParseRecord(kRecord, Rec, Why));
  EXPECT_EQ(Rec.Id, 7);
  EXPECT_EQ(Rec.TrackName, "Blue Sky");
  EXPECT_EQ(Rec.AlbumName, "First Light");
  // The duration keeps its fraction; it is not rounded.
  EXPECT_DOUBLE_EQ(Rec.Duration, 187.4);
}

TEST(LrclibAnswers, ListsAreCutToTwentyAndOneBadRecordRefusesTheList) {
  std::string List = "[";
  // Builds a list of 25 minimal records with ids 1 to 25.
  for (int I = 1; I <= 25; ++I) List += (I > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(I) + "}";
  List += "]";
  std::vector<TRecord> Records;
  std::string Why;
  ASSERT_TRUE(ParseRecordList(List, Records, Why));
  // Only the first kMaxSearchRecords, 20, are kept in order, so the last id is 20.
  ASSERT_EQ(Records.size(), kMaxSearchRecords);
  EXPECT_EQ(Records.back().Id, 20);
  // One bad record refuses the whole list; the reason names its position counted from 1, and the
  // output is left empty.
  EXPECT_FALSE(ParseRecordList(R"([{"id":1},{"id":2,"trackName":[]}])", Records, Why));
  EXPECT_EQ(Why, "record 2: trackName is not a text");
  EXPECT_TRUE(Records.empty());
  // A single object is not accepted as a list.
  EXPECT_FALSE(ParseRecordList(kRecord, Records, Why));
  EXPECT_EQ(Why, "not a list of records");
}

TEST(LrclibAnswers, ServerMessagesAndChallenges) {
  const TServerMessage M =
      ParseServerMessage(R"({"code":400,"name":"ValidationError","message":"duration\nmust be 1..3600"})");
  EXPECT_EQ(M.Name, "ValidationError");
  // Line breaks in the message become blanks so it fits on one line.
  EXPECT_EQ(M.Message, "duration must be 1..3600") << "one line";
  // A body that is not JSON gives an empty message.
  EXPECT_TRUE(ParseServerMessage("Internal error").Message.empty());
  // Long messages are cut to 300 characters.
  EXPECT_EQ(ParseServerMessage(R"({"message":")" + std::string(1000, 'm') + R"("})").Message.size(), 300u);

  const std::string Target(64, 'f');
  TChallenge C;
  std::string Why;
  ASSERT_TRUE(ParseChallenge(R"({"prefix":"abc","target":")" + Target + "\"}", C, Why)) << Why;
  EXPECT_EQ(C.Prefix, "abc");
  // Refused in turn: a prefix with a blank, a prefix with a colon (the token's separator), an
  // empty prefix, a short target, a target of non-hex digits, fields that are not text, and a
  // list.
  for (const std::string& Bad :
       {R"({"prefix":"a b","target":")" + Target + "\"}", R"({"prefix":"a:b","target":")" + Target + "\"}",
        R"({"prefix":"","target":")" + Target + "\"}", std::string(R"({"prefix":"abc","target":"ffff"})"),
        R"({"prefix":"abc","target":")" + std::string(64, 'g') + "\"}", std::string(R"({"prefix":1,"target":2})"),
        std::string("[]")})
    EXPECT_FALSE(ParseChallenge(Bad, C, Why)) << Bad;
}

TEST(LrclibAnswers, PublishBodyAndMinutes) {
  // The body has its keys in alphabetical order, with quotes and line breaks escaped.
  EXPECT_EQ(PublishBody({"T \"q\"", "A", "B", 187, "x\ny", "[00:01.00] x"}),
            R"({"albumName":"B","artistName":"A","duration":187,"plainLyrics":"x\ny",)"
            R"("syncedLyrics":"[00:01.00] x","trackName":"T \"q\""})");
  // MinutesText rounds to whole seconds: 187.4 gives 3:07, 59.5 rounds up to 60 and shows 1:00,
  // and zero shows "?".
  EXPECT_EQ(MinutesText(187.4), "3:07");
  EXPECT_EQ(MinutesText(59.5), "1:00");
  EXPECT_EQ(MinutesText(0), "?");
}

// ---- Lyrics text.

TEST(LrclibText, SyncedLinesRoundToWholeSeconds) {
  // Each row gives raw synced text and the page lines expected from it, with stamps shown as
  // [mm:ss].
  struct {
    const char* Name;
    std::string Synced;
    TLines Lines;
  } const Rows[] = {
      {"BlankAfterStampDropped", "[00:04.70] Boats", {"[00:05]Boats"}},
      {"HalfRoundsUp", "[00:04.50] a\n[00:04.49] b", {"[00:05]a", "[00:04]b"}},
      {"OneAndThreeDigitFractions", "[00:04.5] a\n[00:04.499] b\n[01:02] c", {"[00:05]a", "[00:04]b", "[01:02]c"}},
      {"IntoTheNextMinute", "[00:59.50] a", {"[01:00]a"}},
      {"OnlyOneBlankDropped", "[00:01.00]   indented", {"[00:01]  indented"}},
      {"NoBlankAfterStamp", "[00:01.00]tight", {"[00:01]tight"}},
      {"SeveralStamps", "[00:12.00][00:45.60] Chorus", {"[00:12][00:46]Chorus"}},
      {"StampOnlyLineStays", "[00:01.00] a\n[00:02.00] \n[00:03.00] b", {"[00:01]a", "[00:02]", "[00:03]b"}},
      {"TrailingEmptyStampedLineDropped", "[00:01.00] a\n[00:09.99] \n", {"[00:01]a"}},
      {"OnlyTheLastOneDropped", "[00:01.00] a\n[00:02.00]\n[00:03.00] ", {"[00:01]a", "[00:02]"}},
      {"TagsAndEmptyLinesLeftOut", "[ar:Red River]\r\n[length: 03:07]\r\n\r\n[00:01.00] a\r\n", {"[00:01]a"}},
      {"PositiveOffsetShowsSooner", "[offset:+500]\n[00:05.00] a\n[00:00.20] b", {"[00:05]a", "[00:00]b"}},
      {"NegativeOffsetLater", "[offset:-1500]\n[00:05.00] a", {"[00:07]a"}},
      {"LastMinuteIsCapped", "[99:59.70] end", {"[99:59]end"}},
      {"ThreeDigitMinutes", "[100:00.00] late", {"[99:59]late"}},
      {"SecondsBeyondFiftyNine", "[00:75.00] odd", {"[01:15]odd"}},
      {"UnstampedLineKept", "plain words\n[00:01.00] a", {"plain words", "[00:01]a"}},
      {"ControlCharacters", std::string("[00:01.00] a\tb\0c", 16), {"[00:01]a b c"}},
      {"NotAStamp", "[0a:01.00] x", {"[0a:01.00] x"}},
      {"BracketAfterTheBlank", "[00:01.00] [00:99] x", {"[00:01] [00:99] x"}},
      {"WordStampsRemoved", "[00:01.00] <00:01.00> Some <00:01.40> words<00:02.00>", {"[00:01]Some words"}},
      {"WordStampsOnlyIsStampOnly", "[00:01.00] <00:01.00> \n[00:02.00] b", {"[00:01]", "[00:02]b"}},
  };
  // Times round half up to whole seconds. One blank after the stamps is dropped, tag and empty
  // lines are left out, and only a final empty stamped line goes. A +500 offset moves times 0.5 s
  // earlier, clamped at zero; -1500 moves them 1.5 s later (5.00 becomes 6.5, rounding to 7).
  // Seconds past 59 carry into minutes, anything beyond 99:59 is capped there, control characters
  // become blanks and <mm:ss.xx> word stamps are removed.
  for (const auto& R : Rows) EXPECT_EQ(SyncedToLines(R.Synced), R.Lines) << R.Name;
}

TEST(LrclibText, PlainLinesAndLength) {
  // Empty lines at both ends go, and trailing blanks and CRs are trimmed, while an empty line
  // between texts stays.
  EXPECT_EQ(PlainToLines("\n\nBoats  \r\n\r\nSail\n\n"), (TLines{"Boats", "", "Sail"}));
  EXPECT_EQ(PlainToLines(""), TLines{});
  // "ab" plus CR LF is 4 and "é" plus CR LF is 3, so 7: length counts characters, not bytes.
  EXPECT_EQ(PageLength({"ab", "é"}), 7u) << "characters and a CR LF each";
}

TEST(LrclibText, PublishTextsFromThePage) {
  const TPublishTexts T =
      PublishTexts({"", "[00:05]Boats  ", "", "[00:12][00:45]Chorus", "[00:09] Sail", "[00:30]", "no stamp", ""});
  // Plain drops stamps, one leading blank and trailing blanks; a stamp-only line becomes an empty
  // line, and empty lines at both ends are dropped.
  EXPECT_EQ(T.Plain, "Boats\n\nChorus\nSail\n\nno stamp");
  // Synced puts each stamp on its own line, sorted by time, with ".00" hundredths and a blank
  // before the text, so a line with two stamps appears twice and the unstamped line is left out.
  EXPECT_EQ(T.Synced, "[00:05.00] Boats\n[00:09.00] Sail\n[00:12.00] Chorus\n[00:30.00] \n[00:45.00] Chorus");
  EXPECT_TRUE(T.AnyStamp);
  // With no stamp anywhere there is no synced text to publish.
  EXPECT_FALSE(PublishTexts({"no", "stamps"}).AnyStamp);
  EXPECT_EQ(PublishTexts({"no", "stamps"}).Synced, "");
}

TEST(LrclibText, PublishedLinesComeBackAsTheyWere) {
  const TLines Page = {"[00:05]Boats", "[00:09]Sail on", "[00:30]", "[01:15]Home"};
  // Publishing and reading back gives the same page lines, including a stamp-only line.
  EXPECT_EQ(SyncedToLines(PublishTexts(Page).Synced), Page);
}

// ---- Best match.

TEST(LrclibMatch, NamesNormalised) {
  // Names are lower-cased, accents removed, ß and Œ spelled out, and punctuation and dashes turned
  // into single blanks with the ends trimmed; Cyrillic is only lower-cased.
  EXPECT_EQ(NormalizeName("Beyoncé – Déjà Vu (Live!)"), "beyonce deja vu live");
  EXPECT_EQ(NormalizeName("  AC/DC  "), "ac dc");
  EXPECT_EQ(NormalizeName("Straße Œuvre"), "strasse oeuvre");
  EXPECT_EQ(NormalizeName("ŁÓDŹ"), "lodz");
  EXPECT_EQ(NormalizeName("ПРИВЕТ"), "привет");
  EXPECT_EQ(NormalizeName("\xC3"), "") << "a broken sequence is a separator";
  // NameFit gives 3 for equal normalised names, 2 here where one name holds all the other's words,
  // 1 for a partial word overlap and 0 when no whole word is shared or a name is empty.
  EXPECT_EQ(NameFit("Blue Sky", "blue  sky!"), 3);
  EXPECT_EQ(NameFit("Blue Sky (Remastered)", "Blue Sky"), 2);
  EXPECT_EQ(NameFit("Blue Skies Above", "Blue Sky Above"), 1);
  EXPECT_EQ(NameFit("Bluesky", "Blue"), 0) << "whole words only";
  EXPECT_EQ(NameFit("", "Blue"), 0);
}

TEST(LrclibMatch, BestRecord) {
  // Builds a record with plain lyrics always and synced lyrics unless Synced is false.
  auto Rec = [](std::int64_t Id, const char* Track, const char* Artist, double Duration, bool Synced = true,
                const char* Album = "") {
    TRecord R;
    R.Id = Id;
    R.TrackName = Track;
    R.ArtistName = Artist;
    R.AlbumName = Album;
    R.Duration = Duration;
    if (Synced) R.SyncedLyrics = "[00:01.00] x";
    R.PlainLyrics = "x";
    return R;
  };
  // The wanted track is 187 s long; the rows rank candidates against it.
  const TMatchTrack Track{"Blue Sky", "Red River", "First Light", 187};
  struct {
    const char* Name;
    std::vector<TRecord> Records;
    std::int64_t Best;
  } const Rows[] = {
      {"None", {}, -1},
      {"LengthFirst", {Rec(1, "Blue Sky", "Red River", 240), Rec(2, "Blue Sky (Live)", "Red River", 188)}, 2},
      {"TwoSecondsIsWithin", {Rec(1, "Blue Sky", "Red River", 184.9), Rec(2, "Blue Sky", "Red River", 189)}, 2},
      {"UnknownLengthBeforeWrongLength", {Rec(1, "Blue Sky", "Red River", 300), Rec(2, "Blue Sky", "Red River", 0)}, 2},
      {"TitleBeforeArtist", {Rec(1, "Other", "Red River", 187), Rec(2, "Blue Sky", "Someone", 187)}, 2},
      {"ArtistBreaksTie", {Rec(1, "Blue Sky", "Someone", 187), Rec(2, "Blue Sky", "Red River", 187)}, 2},
      {"AlbumBreaksTie",
       {Rec(1, "Blue Sky", "Red River", 187, true, "Hits"), Rec(2, "Blue Sky", "Red River", 187, true, "First Light")},
       2},
      {"SyncedBeforePlain", {Rec(1, "Blue Sky", "Red River", 187, false), Rec(2, "Blue Sky", "Red River", 187)}, 2},
      {"ClosestLength", {Rec(1, "Blue Sky", "Red River", 188.5), Rec(2, "Blue Sky", "Red River", 187.2)}, 2},
      {"TieKeepsOrder", {Rec(1, "Blue Sky", "Red River", 187), Rec(2, "Blue Sky", "Red River", 187)}, 1},
  };
  // The rows fix the order of criteria: a length within 2 s comes first (184.9 is 2.1 s off and
  // loses), an unknown length of 0 beats a wrong one, then title fit, artist, album, synced lyrics
  // over plain, then the closer length; a full tie keeps the earlier record.
  for (const auto& R : Rows) {
    const int I = BestRecord(R.Records, Track);
    // BestRecord returns an index or a negative value; the row stores the expected record's id, or
    // -1 for none.
    EXPECT_EQ(I < 0 ? -1 : R.Records[static_cast<std::size_t>(I)].Id, R.Best) << R.Name;
  }
  // Without the track's length the names decide.
  EXPECT_EQ(BestRecord({Rec(1, "Blue", "Red River", 187), Rec(2, "Blue Sky", "Red River", 300)},
                       {"Blue Sky", "Red River", "", 0}),
            1);
}

}  // namespace
