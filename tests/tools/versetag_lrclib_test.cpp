// versetag lyrics-fetch and lyrics-publish against the fake LRCLIB service:
// every kind of track in a folder, dry runs that change nothing, writes only
// where allowed, parallel requests, a busy service, a track changed during
// the fetch, and publishing with its refusals.
#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "common/fakelrclib.h"
#include "common/synthmp3.h"
#include "versetagfixture.h"

namespace {

using namespace versetagtest;
using namespace std::chrono_literals;
using TScript = TFakeLrclib::TScript;

// Splits on '\n' only, so a '\r' stays in the line. A trailing newline adds no empty last element,
// and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> L;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) L.push_back(Line);
  return L;
}

const char* const kSynced = "[00:04.70] Boats\n[00:09.50] Sail\n[00:12.00] ";

class LyricsFetch : public VersetagTest {
 protected:
  void SetUp() override {
    VersetagTest::SetUp();
    // Four service records. Record 2 has plain text but no synced lyrics. Record 3 is reported as
    // instrumental. Record 4 has both kinds and is only reached with --overwrite, because track E
    // already has lyrics.
    Service.Add({1, "Blue Sky", "Red River", "First Light", 187.3, false, "Boats\nSail", kSynced});
    Service.Add({2, "Green Field", "Red River", "", 203, false, "Grass\nWind", std::nullopt});
    Service.Add({3, "Quiet", "Red River", "", 100, true, std::nullopt, std::nullopt});
    Service.Add({4, "Kept", "Red River", "", 150, false, "New words", "[00:01.00] New words"});
    fs::create_directories(Dir / "music");
    // One track for each outcome. A matches exactly. B has the artist in lower case and a length
    // of 204.5 s. C has no record. D is instrumental. E already carries a LYR field. F has an
    // empty title. G has no artist.
    A = Make("a blue.mp3", 187, Id3("Blue Sky", "Red River", "First Light"));
    B = Make("b green.mp3", 204.5, Id3("Green Field", "red river"));
    C = Make("c unknown.mp3", 120, Id3("Unknown Song", "Red River"));
    D = Make("d quiet.mp3", 100, Id3("Quiet", "Red River"));
    E = Make("e kept.mp3", 150, V2(Field("LYR", "Old words\r\n")) + Id3("Kept", "Red River"));
    F = Make("f no title.mp3", 150, Id3("", "Red River"));
    G = Make("g no artist.mp3", 150, Id3("Blue Sky"));
  }
  // Appends the tag bytes after a synthetic MP3 of the given length and stores the result under
  // music/, so lyrics-fetch on the folder sees every track.
  std::string Make(const std::string& Name, double Seconds, const std::string& Tags) {
    return Track(SyntheticMp3(Seconds) + Tags, "music/" + Name);
  }
  // The caller's options go after the fixed prefix: code page, subcommand, folder, server. The
  // whole Result is kept in Last so the test can check Status and Err; only the standard-output
  // lines are returned.
  std::vector<std::string> Fetch(std::vector<std::string> Args) {
    Args.insert(Args.begin(),
                {"--codepage", "1252", "lyrics-fetch", (Dir / "music").string(), "--server", Service.Base()});
    Last = Run(Args);
    return Lines(Last.Out);
  }
  // Each output line must be a single JSON object. A line that isn't makes json::parse throw and
  // fails the test.
  std::vector<json> FetchJson(std::vector<std::string> Args) {
    Args.push_back("--json");
    std::vector<json> Out;
    for (const std::string& L : Fetch(Args)) Out.push_back(json::parse(L));
    return Out;
  }
  // Snapshots the bytes of all seven tracks, keyed by path, so a whole run can be compared with
  // one EXPECT_EQ.
  std::map<std::string, std::string> Bytes() {
    std::map<std::string, std::string> M;
    for (const std::string& P : {A, B, C, D, E, F, G}) M[P] = ReadFile(P);
    return M;
  }

  TFakeLrclib Service;
  std::string A, B, C, D, E, F, G;
  // Set by every Fetch and FetchJson call, so it always describes the latest run.
  Result Last;
};

TEST_F(LyricsFetch, DryRunReportsEveryTrackAndChangesNothing) {
  const auto Before = Bytes();
  const std::vector<json> R = FetchJson({});
  EXPECT_EQ(Last.Status, 0) << Last.Err;
  EXPECT_EQ(Last.Err, "");
  // Rows come in file-name order, a to g. "synced" is null and "message" carries the reason
  // whenever no lyrics were fetched.
  const std::vector<json> Expected = {
      {{"file", A}, {"status", "found"}, {"synced", true}, {"id", 1}, {"message", ""}},
      {{"file", B}, {"status", "found"}, {"synced", false}, {"id", 2}, {"message", ""}},
      {{"file", C}, {"status", "not-found"}, {"synced", nullptr}, {"id", nullptr}, {"message", ""}},
      {{"file", D}, {"status", "instrumental"}, {"synced", nullptr}, {"id", 3}, {"message", ""}},
      {{"file", E}, {"status", "skipped"}, {"synced", nullptr}, {"id", nullptr}, {"message", "has lyrics"}},
      {{"file", F}, {"status", "skipped"}, {"synced", nullptr}, {"id", nullptr}, {"message", "no title"}},
      {{"file", G}, {"status", "skipped"}, {"synced", nullptr}, {"id", nullptr}, {"message", "no artist"}},
  };
  ASSERT_EQ(R.size(), Expected.size()) << Last.Out;
  for (std::size_t I = 0; I < R.size(); ++I) EXPECT_EQ(R[I], Expected[I]) << I;
  // A run without --write must leave every track byte for byte as it was.
  EXPECT_EQ(Bytes(), Before);

  // Only the four tracks with title and artist and without lyrics were asked for.
  const auto Log = Service.Requests();
  // E, F and G are skipped before any request is made. That leaves A to D.
  ASSERT_EQ(Log.size(), 4u);
  std::vector<std::string> Asked;
  for (const auto& Q : Log) Asked.push_back(Q.Query.at("track_name") + "/" + Q.Query.at("duration"));
  std::sort(Asked.begin(), Asked.end());
  // The duration sent is the track's length rounded, so B's 204.5 s is asked as 205. Sorting makes
  // the check independent of the order the requests were made in.
  EXPECT_EQ(Asked, (std::vector<std::string>{"Blue Sky/187", "Green Field/205", "Quiet/100", "Unknown Song/120"}));
  EXPECT_EQ(Log[0].Header("User-Agent"), "Versemark/1.12");

  // The text form.
  const auto Text = Fetch({});
  // Only the first five lines are checked. The last two are the same skip form with other reasons.
  ASSERT_EQ(Text.size(), 7u);
  EXPECT_EQ(Text[0], A + ": found synced (id 1)");
  EXPECT_EQ(Text[1], B + ": found plain (id 2)");
  EXPECT_EQ(Text[2], C + ": not found");
  EXPECT_EQ(Text[3], D + ": instrumental (id 3)");
  EXPECT_EQ(Text[4], E + ": skipped (has lyrics)");
}

TEST_F(LyricsFetch, WriteFillsOnlyTracksWithoutLyrics) {
  const auto Before = Bytes();
  const auto Text = Fetch({"--write"});
  EXPECT_EQ(Last.Status, 0) << Last.Err;
  ASSERT_EQ(Text.size(), 7u);
  EXPECT_EQ(Text[0], A + ": found synced (id 1), written");
  EXPECT_EQ(Text[1], B + ": found plain (id 2), written");
  // The fetched synced text is stored with whole-second stamps and without its empty last line.
  EXPECT_EQ(Show(A)["lyrics"], json({"[00:05]Boats", "[00:10]Sail"}));
  EXPECT_EQ(Show(A)["title"], "Blue Sky") << "the other fields stay";
  EXPECT_EQ(Show(B)["lyrics"], json({"Grass", "Wind"}));
  // These tracks were not found, instrumental, already had lyrics or lacked a field, so none of
  // them may be touched.
  for (const std::string& P : {C, D, E, F, G}) EXPECT_EQ(ReadFile(P), Before.at(P)) << P;
  const std::string Audio = SyntheticMp3(187);
  // The tag is written after the audio, so the leading MP3 bytes must stay identical.
  EXPECT_EQ(ReadFile(A).substr(0, Audio.size()), Audio) << "the audio is untouched";

  // Written tracks are skipped the next time; --overwrite replaces lyrics.
  Service.ClearLog();
  const auto Again = FetchJson({"--write"});
  // A now has the lyrics written above, so it is skipped like E.
  EXPECT_EQ(Again[0]["status"], "skipped");
  EXPECT_EQ(Again[4]["status"], "skipped");
  const auto Over = FetchJson({"--write", "--overwrite"});
  EXPECT_EQ(Last.Status, 0) << Last.Err;
  EXPECT_EQ(Over[4]["status"], "written");
  // With both kinds available, record 4's synced text is written rather than its plain "New
  // words", with the stamp cut to whole seconds.
  EXPECT_EQ(Show(E)["lyrics"], json({"[00:01]New words"}));
}

TEST_F(LyricsFetch, SyncedOnlyAndFailures) {
  const auto R = FetchJson({"--synced-only"});
  EXPECT_EQ(R[1]["status"], "not-found");
  EXPECT_EQ(R[1]["message"], "no synced lyrics");
  // In the text form, the "not found" line for a record without synced lyrics still names the
  // record's id.
  EXPECT_EQ(Lines(Run({"lyrics-fetch", B, "--server", Service.Base(), "--synced-only"}).Out)[0],
            B + ": not found (no synced lyrics, id 2)");

  // Only the first /api/get request gets the 500 reply.
  Service.Script("/api/get", TScript::Reply(500, R"({"message":"database locked"})").Only(1));
  const Result Failed = Run({"lyrics-fetch", A, "--server", Service.Base()});
  EXPECT_EQ(Failed.Status, 1);
  const std::string Host = Service.Base().substr(7);
  // A per-track error goes to standard output on the track's own line and makes the exit status 1.
  EXPECT_EQ(Failed.Out, A + ": error: " + Host + " answered 500 Internal Server Error: database locked\n");

  // A --jobs value of 9 is out of range and gives usage status 2 before anything is fetched.
  const Result Usage = Run({"lyrics-fetch", A, "--jobs", "9"});
  EXPECT_EQ(Usage.Status, 2);
  const Result NoServer = Run({"lyrics-fetch", A, "--server", "ftp://x"});
  EXPECT_EQ(NoServer.Status, 2);
  EXPECT_EQ(NoServer.Err, "versetag: --server: 'ftp://x' is no http or https address\n");
}

TEST_F(LyricsFetch, ParallelJobsAndABusyService) {
  // Adds eight tracks to the folder, for 15 in all. Twelve of them have a title and artist and no
  // lyrics, so twelve are requested.
  for (int I = 0; I < 8; ++I) Make("p" + std::to_string(I) + ".mp3", 100, Id3("Slow " + std::to_string(I), "X"));
  // Each of the twelve requests gets a 404 after 300 ms. The requests therefore overlap long
  // enough for the job limit to be reached.
  Service.Script("/api/get", TScript::Reply(404, "{}").After(300ms).Only(12));
  const auto R = FetchJson({"--jobs", "4"});
  EXPECT_EQ(Last.Status, 0) << Last.Err;
  EXPECT_EQ(R.size(), 15u);
  EXPECT_EQ(Service.MostAtOnce(), 4) << "four requests at a time, never more";

  // A 429 with Retry-After: the track is asked again after the wait.
  Service.ClearLog();
  // Answers the first request with 429 and Retry-After of 1 second. The retry then gets record 1
  // normally.
  Service.Script("/api/get", TScript::Reply(429, "{}", "Retry-After: 1\r\n").Only(1));
  const Result Busy = Run({"lyrics-fetch", A, "--server", Service.Base(), "--json"});
  EXPECT_EQ(Busy.Status, 0) << Busy.Err;
  EXPECT_EQ(json::parse(Busy.Out)["status"], "found");
  const auto Log = Service.Requests();
  ASSERT_EQ(Log.size(), 2u);
  // The retry must wait at least the Retry-After time measured by the fake.
  EXPECT_GE(Log[1].At - Log[0].At, 1s);
}

TEST_F(LyricsFetch, ATrackChangedDuringTheFetchIsNotWritten) {
  // While its request is answered, another program saves the track.
  const std::string Changed = SyntheticMp3(187) + Id3("Blue Sky", "Red River", "Another Album");
  // Runs in the fake while it serves a request. Only the request for A rewrites A's file, with
  // another album.
  Service.OnRequest([&](const TFakeLrclib::TRequest& Q) {
    if (Q.Query.count("track_name") && Q.Query.at("track_name") == "Blue Sky") {
      // The pause makes the new modification time differ from the one versetag read.
      std::this_thread::sleep_for(20ms);  // a later modification time
      WriteFile(A, Changed);
    }
  });
  // B is listed too, to show that one failed track does not stop the others.
  const Result R = Run({"--codepage", "1252", "lyrics-fetch", A, B, "--server", Service.Base(), "--write"});
  // Status 1 comes from A's error, while B is still written.
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(Lines(R.Out),
            (std::vector<std::string>{A + ": error: cannot write the tag of '" + A +
                                          "': it was changed by another program since it was read; nothing written",
                                      B + ": found plain (id 2), written"}));
  EXPECT_EQ(ReadFile(A), Changed) << "the other program's save stays";
}

// ---- Publishing.

TEST_F(LyricsFetch, PublishSendsTheTrackOnce) {
  // Sets the challenge values the fake hands out for publishing.
  Service.SetChallenge("", "00ff" + std::string(60, 'f'));
  // The line [00:07][00:20]Wind has two stamps. The length of 203.4 s is published as 203.
  const std::string P =
      Make("publish.mp3", 203.4,
           V2(Field("LYR", "[00:03]Grass\r\n[00:07][00:20]Wind\r\n")) + Id3("Green Field", "Red River", "First Light"));
  const Result Sent = Run({"lyrics-publish", P, "--server", Service.Base(), "--yes"});
  EXPECT_EQ(Sent.Status, 0) << Sent.Err;
  EXPECT_EQ(Sent.Out, P + ": published to " + Service.Base().substr(7) + "\n");
  const auto Records = Service.Records();
  // The four records from SetUp plus the one just published.
  ASSERT_EQ(Records.size(), 5u);
  EXPECT_EQ(Records.back().TrackName, "Green Field");
  EXPECT_EQ(Records.back().Duration, 203);
  // Each stamp becomes its own line in time order, written with hundredths. The plain text drops
  // the stamps and keeps the two-stamp line once.
  EXPECT_EQ(Records.back().Synced, "[00:03.00] Grass\n[00:07.00] Wind\n[00:20.00] Wind");
  EXPECT_EQ(Records.back().Plain, "Grass\nWind");

  // Without --yes it shows what it would send and sends nothing unless told.
  RunOptions No;
  // With empty standard input the confirmation gets no answer. Nothing is sent and the status is
  // 1.
  No.InFrom = "/dev/null";
  const Result Asked = Run({"lyrics-publish", P, "--server", Service.Base()}, No);
  EXPECT_EQ(Asked.Status, 1);
  EXPECT_NE(Asked.Out.find("Synced lyrics:\n[00:03.00] Grass\n"), std::string::npos) << Asked.Out;
  // 203 s is shown as 3:23 along with the seconds.
  EXPECT_NE(Asked.Out.find("Length: 3:23 (203 s)"), std::string::npos) << Asked.Out;
  EXPECT_EQ(Asked.Err, "versetag: '" + P + "': nothing sent\n");
  EXPECT_EQ(Service.Records().size(), 5u);

  // One refusal per row. Tags is the track's tag area, Extra holds options added to the command,
  // and Why is the exact reason expected after the file name.
  struct {
    const char* Name;
    std::string Tags;
    std::vector<std::string> Extra;
    std::string Why;
  } const Refused[] = {
      {"NoAlbum",
       V2(Field("LYR", "[00:01]x\r\n")) + Id3("T", "A"),
       {},
       "LRCLIB needs title, artist, album and length; it has no album"},
      {"NoStamps",
       V2(Field("LYR", "words\r\n")) + Id3("T", "A", "B"),
       {},
       "no line has a time stamp; --plain-only sends the plain text alone"},
      {"NoLyrics", Id3("T", "A", "B"), {"--plain-only"}, "the lyrics are empty"},
  };
  for (const auto& Row : Refused) {
    const std::string T = Make(std::string(Row.Name) + ".mp3", 100, Row.Tags);
    std::vector<std::string> Args{"lyrics-publish", T, "--server", Service.Base(), "--yes"};
    Args.insert(Args.end(), Row.Extra.begin(), Row.Extra.end());
    const Result R = Run(Args);
    EXPECT_EQ(R.Status, 1) << Row.Name;
    EXPECT_EQ(R.Err, "versetag: cannot publish '" + T + "': " + Row.Why + "\n") << Row.Name;
  }
  // Only unstamped words, but --plain-only allows it. The published record then has an empty
  // synced text.
  const std::string Plain = Make("plain.mp3", 100, V2(Field("LYR", "words\r\n")) + Id3("T", "A", "B"));
  EXPECT_EQ(Run({"lyrics-publish", Plain, "--server", Service.Base(), "--yes", "--plain-only"}).Status, 0);
  EXPECT_EQ(Service.Records().back().Synced, "");
}

}  // namespace
