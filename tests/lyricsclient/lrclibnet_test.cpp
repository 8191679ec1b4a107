// LRCLIB's requests against the fake service on 127.0.0.1: every kind of
// answer and its message, what a request sends, redirects, and the publish
// handshake with its proof of work.
#include "fakelrclib.h"
#include "lyricsclient/lrclib.h"
#include "lyricsclient/powsolve.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using namespace lyrics::lrclib;
using namespace std::chrono_literals;
using TScript = TFakeLrclib::TScript;

namespace {

// Fixture shared by the network tests: each test gets a fresh fake service seeded with record 7
// and a client aimed at it, with short limits so a silent reply fails quickly instead of stalling
// the run.
class LrclibNet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seeded record is 187 s long, which is the length most requests ask for; its synced text
    // ends with an empty stamped line.
    Fake.Add({7, "Blue Sky", "Red River", "First Light", 187, false, "Boats\nSail",
              "[00:04.70] Boats\n[00:09.50] Sail\n[00:12.00] "});
    // Host() of this server is the fake's host and port, which each test puts in place of "HOST"
    // in the expected messages.
    Client.Server = TServer{Fake.Base()};
    Client.Limits.Connect = 2000ms;
    // The "SlowPastTheTimeOut" row expects "0.3 s" in its text, so changing this limit changes
    // that expected message too.
    Client.Limits.Idle = 300ms;
    Client.Limits.Total = 5000ms;
  }
  std::string Host() const { return Client.Server.Host(); }

  TFakeLrclib Fake;
  TClient Client;
};

// Each row either scripts one reply for /api/get or leaves the fake to answer from its stored
// record, then checks the failure kind, the exact user-facing text and, on success only, which
// kinds of lyrics the record holds.
TEST_F(LrclibNet, AnswersOfEveryKind) {
  const std::string Big(5 * 1024 * 1024, ' ');
  // Wraps a 200 reply in an optional so rows with a script and rows without one fit the same
  // field.
  auto Ok = [](const char* Body) { return std::optional(TScript::Reply(200, Body)); };
  struct {
    const char* Name;
    std::optional<TScript> Script;  // nothing: the service's own answer
    TFailure Failure;
    std::string Text;  // "HOST" stands for the server's name
    // Rows whose lyrics are both null or both empty expect IsInstrumental even without the
    // instrumental flag.
    bool Synced, Plain, Instrumental;
  } const Rows[] = {
      {"SyncedAndPlain", std::nullopt, TFailure::None, "", true, true, false},
      {"PlainOnly", Ok(R"({"id":2,"plainLyrics":"Boats","syncedLyrics":null})"), TFailure::None, "", false, true,
       false},
      {"BothNull", Ok(R"({"id":3,"plainLyrics":null,"syncedLyrics":null})"), TFailure::None, "", false, false, true},
      {"Instrumental", Ok(R"({"id":4,"instrumental":true,"plainLyrics":null,"syncedLyrics":null})"), TFailure::None, "",
       false, false, true},
      {"EmptyStrings", Ok(R"({"id":5,"plainLyrics":"","syncedLyrics":""})"), TFailure::None, "", false, false, true},
      {"NotFound",
       TScript::Reply(404, R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})"),
       TFailure::NotFound, "No lyrics on LRCLIB for \"Blue Sky\" by Red River", false, false, false},
      {"ValidationMessage",
       TScript::Reply(400, R"({"statusCode":400,"name":"ValidationError","message":"duration must be 1..3600"})"),
       TFailure::Rejected, "LRCLIB refused the request: duration must be 1..3600", false, false, false},
      {"BadRequestWithoutBody", TScript::Reply(400, ""), TFailure::Rejected,
       "LRCLIB refused the request (400 Bad Request)", false, false, false},
      {"ServerError", TScript::Reply(500, R"({"name":"InternalError","message":"database locked"})"), TFailure::Server,
       "HOST answered 500 Internal Server Error: database locked", false, false, false},
      {"NotJson", Ok("<html>gateway</html>"), TFailure::BadAnswer,
       "HOST sent an answer that is not the expected JSON (no JSON)", false, false, false},
      {"WrongShape", Ok(R"({"id":"x"})"), TFailure::BadAnswer,
       "HOST sent an answer that is not the expected JSON (a record has no id)", false, false, false},
      {"FiveMegabytes", TScript::Reply(200, Big), TFailure::Network, "HOST sent more than 4 MiB", false, false, false},
      {"SlowPastTheTimeOut", TScript::Silent(), TFailure::Network, "HOST sent nothing for 0.3 s", false, false, false},
      {"Busy", TScript::Reply(429, "{}", "Retry-After: 7\r\n"), TFailure::Busy,
       "HOST is busy (429 Too Many Requests): try again in 7 s", false, false, false},
      {"Unavailable", TScript::Reply(503, "{}"), TFailure::Busy, "HOST is busy (503 Service Unavailable)", false, false,
       false},
      {"Dropped", TScript::Drop(), TFailure::Network, "HOST closed the connection without an answer", false, false,
       false},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Only(1) is given so the script is meant for this row's single request and the next row
    // starts from the fake's normal answer.
    if (R.Script) Fake.Script("/api/get", R.Script->Only(1));
    TRecord Rec;
    // The length 187 matches the seeded record, so the unscripted row finds record 7.
    const TOutcome O = Get(Client, {"Blue Sky", "Red River", "", 187}, Rec);
    std::string Text = R.Text;
    // Only the first "HOST" is replaced; no expected text holds it twice.
    if (const auto P = Text.find("HOST"); P != std::string::npos) Text.replace(P, 4, Host());
    EXPECT_EQ(O.Failure, R.Failure);
    EXPECT_EQ(O.Text, Text);
    if (R.Failure == TFailure::None) {
      EXPECT_EQ(Rec.HasSynced(), R.Synced);
      EXPECT_EQ(Rec.HasPlain(), R.Plain);
      EXPECT_EQ(Rec.IsInstrumental(), R.Instrumental);
    }
    // Only the Busy row sends a Retry-After header ("7"), so every other row, the 503 included,
    // expects a zero wait.
    EXPECT_EQ(O.RetryAfter, std::string(R.Name) == "Busy" ? 7s : 0s);
  }
}

TEST_F(LrclibNet, RequestsNameTheProgramAndTheTrack) {
  TRecord Rec;
  // Differently cased names and a length of 188 against the stored 187 still reach record 7, per
  // the message.
  ASSERT_TRUE(Get(Client, {"blue sky", "RED RIVER", "", 188}, Rec)) << "names normalised, length within 2 s";
  EXPECT_EQ(Rec.Id, 7);
  const auto Log = Fake.Requests();
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].Path, "/api/get");
  EXPECT_EQ(Log[0].Query.at("track_name"), "blue sky");
  EXPECT_EQ(Log[0].Query.at("duration"), "188");
  // An empty album is left out of the query instead of being sent with an empty value.
  EXPECT_EQ(Log[0].Query.count("album_name"), 0u);
  EXPECT_EQ(Log[0].Header("User-Agent"), "Versemark/1.12");
  // rfind with position 0 is a prefix test: the Lrclib-Client header must begin with the program
  // name and version and may carry more after them.
  EXPECT_EQ(Log[0].Header("Lrclib-Client").rfind("Versemark v1.12", 0), 0u);

  // 191 is 4 s from the stored 187, beyond the tolerance, so the lookup by names finds nothing.
  const TOutcome Far = Get(Client, {"Blue Sky", "Red River", "", 191}, Rec);
  EXPECT_EQ(Far.Failure, TFailure::NotFound) << "3 s off";
  // Lookup by id needs neither names nor length.
  ASSERT_TRUE(GetById(Client, 7, Rec));
  EXPECT_EQ(Rec.TrackName, "Blue Sky");
  // A missing id gets a not-found text naming the id rather than a title and artist.
  EXPECT_EQ(GetById(Client, 99, Rec).Text, "No lyrics on LRCLIB for id 99");
}

// With the seeded record plus 24 more of the same title, 25 records match; the fake returns all 25
// and the client must keep only 20.
TEST_F(LrclibNet, SearchListsTwentyOfTwentyFive) {
  for (int I = 0; I < 24; ++I) Fake.Add({0, "Blue Sky", "Band " + std::to_string(I), "", 0, false, "x", {}});
  Fake.SetSearchLimit(25);
  std::vector<TRecord> Records;
  ASSERT_TRUE(Search(Client, {"Blue Sky", "", ""}, Records));
  EXPECT_EQ(Records.size(), 20u);
  ASSERT_TRUE(Search(Client, {"Nothing Like It", "", ""}, Records));
  // An empty JSON list counts as a successful search with no records.
  EXPECT_TRUE(Records.empty()) << "an empty list is an answer";
  // The second element, 7, is not an object, so the whole list is refused; the message counts
  // records from 1.
  Fake.Script("/api/search", TScript::Reply(200, "[{\"id\":1},7]").Only(1));
  const TOutcome O = Search(Client, {"Blue Sky", "", ""}, Records);
  EXPECT_EQ(O.Failure, TFailure::BadAnswer);
  EXPECT_EQ(O.Text, Host() + " sent an answer that is not the expected JSON (record 2: a record is not an object)");
}

TEST_F(LrclibNet, NoServerCancelAndRedirects) {
  // A copy, so the fixture's Client keeps pointing at the working fake.
  TClient Closed = Client;
  {
    // Gone is destroyed at the closing brace, leaving its address with nothing listening, hence
    // "connection refused".
    TFakeLrclib Gone;
    Closed.Server = TServer{Gone.Base()};
  }
  TRecord Rec;
  const TOutcome O = Get(Closed, {"Blue Sky", "Red River", "", 187}, Rec);
  EXPECT_EQ(O.Failure, TFailure::Network);
  EXPECT_EQ(O.Text, "Cannot reach " + Closed.Server.Host() + ": connection refused");

  // A token cancelled before the call makes Get report Cancelled even though the server is
  // reachable.
  lyrics::TCancel Token;
  Token.Cancel();
  TClient Cancelled = Client;
  Cancelled.Cancel = &Token;
  EXPECT_EQ(Get(Cancelled, {"Blue Sky", "Red River", "", 187}, Rec).Failure, TFailure::Cancelled);

  // Another http host is followed; other schemes and long chains are not.
  TFakeLrclib Mirror;
  Mirror.Add({70, "Blue Sky", "Red River", "", 187, false, "x", {}});
  // The Location is an absolute http address on a second fake holding record 70, so an id of 70
  // proves the redirect was followed.
  const std::string There = Mirror.Base() + "/api/get?track_name=Blue%20Sky&artist_name=Red%20River";
  Fake.Script("/api/get", TScript::Reply(302, "", "Location: " + There + "\r\n").Only(1));
  ASSERT_TRUE(Get(Client, {"Blue Sky", "Red River", "", 187}, Rec));
  EXPECT_EQ(Rec.Id, 70);
  // An ftp Location is not followed and ends as a network failure.
  Fake.Script("/api/get", TScript::Reply(301, "", "Location: ftp://" + Host() + "/x\r\n").Only(1));
  EXPECT_EQ(Get(Client, {"Blue Sky", "Red River", "", 187}, Rec).Failure, TFailure::Network);
  // Without Only(1) this reply keeps repeating, so /api/get redirects to itself until the client
  // stops after 5 redirects.
  Fake.Script("/api/get", TScript::Reply(302, "", "Location: /api/get\r\n"));
  const TOutcome Loop = Get(Client, {"Blue Sky", "Red River", "", 187}, Rec);
  EXPECT_EQ(Loop.Text, Host() + " redirected more than 5 times: refused");
}

// ---- Publishing.

TEST(LrclibPow, TargetsNoncesAndTheSmallestSolution) {
  TDigest T;
  // A target must be 64 hex digits: "ff" is too short, and 63 digits plus a 'g' has a non-hex
  // character.
  EXPECT_FALSE(ParseTarget("ff", T));
  EXPECT_FALSE(ParseTarget(std::string(63, 'f') + "g", T));
  // Upper-case hex is accepted. With a first byte of 0x00 followed by all 0xFF, a hash meets the
  // target only when its first byte is zero, 1 in 256, hence about 256 expected tries.
  ASSERT_TRUE(ParseTarget("00FF" + std::string(60, 'f'), T));
  EXPECT_EQ(T[0], 0x00);
  EXPECT_EQ(T[1], 0xFF);
  EXPECT_NEAR(ExpectedTries(T), 256.0, 1.0);
  // SHA-256("abc"), a published test vector.
  const TDigest Abc = Sha256("abc");
  EXPECT_EQ(Abc[0], 0xBA);
  EXPECT_EQ(Abc[31], 0xAD);
  // NonceSolves hashes the prefix followed by the nonce's decimal digits, here "ab" then "0";
  // using that very hash as the target shows that equality passes.
  EXPECT_TRUE(NonceSolves("ab", 0, Sha256("ab0"))) << "equal to the target is enough";

  // Counts progress callbacks from the single-control run; at least one is required even when the
  // solve is quick.
  std::uint64_t Reports = 0;
  TSolveControl Reporting;
  Reporting.Progress = [&](std::uint64_t) { ++Reports; };
  TSolveControl ThreeThreads;
  ThreeThreads.Threads = 3;
  const auto One = SolveChallenge("prefix", T, Reporting);
  const auto Three = SolveChallenge("prefix", T, ThreeThreads);
  ASSERT_TRUE(One && Three);
  // Three threads must return the same nonce as the other run, so the split of work must not
  // change which solution wins.
  EXPECT_EQ(*One, *Three) << "the smallest whatever the threads";
  EXPECT_TRUE(NonceSolves("prefix", *One, T));
  // Trying every smaller nonce proves the answer is the smallest; with about 256 expected tries
  // the loop stays short.
  for (std::uint64_t N = 0; N < *One; ++N) ASSERT_FALSE(NonceSolves("prefix", N, T)) << N;
  EXPECT_GE(Reports, 1u);
  // A publish token is the prefix, a colon and the nonce in decimal.
  EXPECT_EQ(PublishToken("prefix", 42), "prefix:42");

  // An impossible target runs until cancelled.
  TDigest Zero{};
  lyrics::TCancel Token;
  // Cancels the token after 100 ms while SolveChallenge is running on two threads.
  std::thread Canceller([&] {
    std::this_thread::sleep_for(100ms);
    Token.Cancel();
  });
  const auto Start = std::chrono::steady_clock::now();
  TSolveControl Cancelled;
  Cancelled.Cancel = &Token;
  Cancelled.Threads = 2;
  EXPECT_FALSE(SolveChallenge("prefix", Zero, Cancelled));
  // Solving must stop well within 2 s of the start, so cancellation reaches the workers; join
  // keeps the thread from outliving Token.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 2s);
  Canceller.join();
}

TEST_F(LrclibNet, PublishHandshakeAndATokenUsedTwice) {
  // A fixed prefix makes every challenge the same, and a target with a leading zero byte keeps
  // solving near 256 tries.
  Fake.SetChallenge("fixedprefix", "00ff" + std::string(60, 'f'));
  TChallenge C;
  ASSERT_TRUE(RequestChallenge(Client, C));
  EXPECT_EQ(C.Prefix, "fixedprefix");
  TDigest Target;
  ASSERT_TRUE(ParseTarget(C.Target, Target));
  const auto Nonce = SolveChallenge(C.Prefix, Target);
  ASSERT_TRUE(Nonce);
  const TPublish P{"Green Field", "Red River", "First Light", 203, "Grass\nWind", "[00:03.00] Grass\n[00:07.00] Wind"};
  const TOutcome Sent = Publish(Client, P, PublishToken(C.Prefix, *Nonce));
  ASSERT_TRUE(Sent) << Sent.Text;
  // A successful publish reports status 201.
  EXPECT_EQ(Sent.Status, 201);
  const auto Records = Fake.Records();
  // The seeded record stays first and the published one follows it.
  ASSERT_EQ(Records.size(), 2u);
  EXPECT_EQ(Records[1].TrackName, "Green Field");
  EXPECT_EQ(Records[1].Duration, 203);
  EXPECT_EQ(Records[1].Plain, "Grass\nWind");
  EXPECT_EQ(Records[1].Synced, "[00:03.00] Grass\n[00:07.00] Wind");
  const auto Log = Fake.Requests();
  // The token travels in X-Publish-Token, built from the prefix and the decimal nonce.
  EXPECT_EQ(Log.back().Header("X-Publish-Token"), "fixedprefix:" + std::to_string(*Nonce));
  EXPECT_EQ(Log.back().Header("Content-Type"), "application/json");

  // The same challenge again gives the same token, which the service takes once.
  ASSERT_TRUE(RequestChallenge(Client, C));
  // The repeated prefix and the smallest-nonce rule give a token identical to the first one; the
  // fake refuses it, its message follows "LRCLIB refused the lyrics:" and no record is added.
  const TOutcome Again = Publish(Client, P, PublishToken(C.Prefix, *SolveChallenge(C.Prefix, Target)));
  EXPECT_EQ(Again.Failure, TFailure::Rejected);
  EXPECT_EQ(Again.Text, "LRCLIB refused the lyrics: The provided publish token is incorrect");
  EXPECT_EQ(Fake.Records().size(), 2u);
}

// RetryAfterOf reads either a count of seconds or an HTTP date measured from the given Now.
TEST(LrclibRetry, RetryAfterValues) {
  const auto Now = std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
  EXPECT_EQ(RetryAfterOf("5", Now), 5s);
  // Blanks around the number are allowed.
  EXPECT_EQ(RetryAfterOf(" 120 ", Now), 120s);
  // A huge count is capped at 3600 s.
  EXPECT_EQ(RetryAfterOf("99999999999", Now), 3600s);
  // A date 30 s after Now gives 30 s, and a date before Now gives no wait.
  EXPECT_EQ(RetryAfterOf("Sun, 06 Nov 1994 08:50:07 GMT", Now), 30s);
  EXPECT_EQ(RetryAfterOf("Sun, 06 Nov 1994 08:00:00 GMT", Now), 0s);
  // Unreadable or empty values mean no wait.
  EXPECT_EQ(RetryAfterOf("soon", Now), 0s);
  EXPECT_EQ(RetryAfterOf("", Now), 0s);
}

}  // namespace
