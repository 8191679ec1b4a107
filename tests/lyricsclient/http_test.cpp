// Whole HTTP requests (HttpFetch) against the local test server: what an
// answer carries, the size cap, cancelling from another thread, and requests
// on several threads at once.
#include "lyricsclient/http.h"
#include "lyricsclient/wininet.h"
#include "common/testserver.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace lyrics;
using namespace std::chrono_literals;

namespace {

// Each test gets its own local server. SetUp unbinds WinInet and sets the curl library name to
// kCurlLibraryName, and TearDown sets it again, so a test that swaps the name (as
// WithoutTheLibraryNothingIsSent does) cannot leak into the next one.
class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    UnbindWinInet();
    SetCurlLibraryName(kCurlLibraryName);
  }
  void TearDown() override { SetCurlLibraryName(kCurlLibraryName); }
  // Builds a request to the local server with a fixed agent, which the first test finds in the
  // sent head, and a 300 ms idle limit; the silent-server test expects that limit back as "0.3 s"
  // in its error text.
  THttpRequest Get(const std::string& Target) const {
    THttpRequest R;
    R.Url = Server.Base() + Target;
    R.Agent = "Versemark/test";
    R.Limits.Idle = 300ms;
    return R;
  }
  std::string HostPort() const { return Server.Base().substr(7); }

  TTestServer Server;
};

// A 429 is still a whole answer: Failure stays None and Error empty, only Ok() is false, and the
// body and headers are kept. Header lookup ignores case and gives "" for a header that was not
// sent.
TEST_F(Http, AnErrorStatusIsAnAnswerWithItsBodyAndHeaders) {
  Server.Answer("/api/get?x=1", 429, R"({"message":"slow down"})", "Retry-After: 7\r\nX-Two: b\r\n");
  const THttpAnswer A = HttpFetch(Get("/api/get?x=1"));
  EXPECT_EQ(A.Failure, TNetFailure::None);
  EXPECT_EQ(A.Error, "");
  EXPECT_EQ(A.Status, 429);
  EXPECT_FALSE(A.Ok());
  EXPECT_EQ(A.Body, R"({"message":"slow down"})");
  EXPECT_EQ(A.Header("retry-after"), "7");
  EXPECT_EQ(A.Header("X-TWO"), "b");
  EXPECT_EQ(A.Header("Missing"), "");
  ASSERT_EQ(Server.Requests().size(), 1u);
  EXPECT_NE(Server.Requests()[0].Head.find("\r\nUser-Agent: Versemark/test\r\n"), std::string::npos);
}

// rfind with position 0 is true only when the head starts with the request line, so the method and
// path must come first; the custom header and the body must arrive unchanged.
TEST_F(Http, PostSendsItsBodyAndHeaders) {
  Server.Answer("/api/publish", 201, "");
  THttpRequest R = Get("/api/publish");
  R.Method = "POST";
  R.Headers = {"X-Publish-Token: abc:123", "Content-Type: application/json"};
  R.Body = R"({"trackName":"Blue Sky"})";
  const THttpAnswer A = HttpFetch(R);
  EXPECT_TRUE(A.Ok()) << A.Error;
  EXPECT_EQ(A.Status, 201);
  const auto Log = Server.Requests();
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].Head.rfind("POST /api/publish HTTP/1.1\r\n", 0), 0u) << Log[0].Head;
  EXPECT_NE(Log[0].Head.find("\r\nX-Publish-Token: abc:123\r\n"), std::string::npos);
  EXPECT_EQ(Log[0].Body, R.Body);
}

// Each POST costs two requests, so the log holds four: the redirects at 0 and 2 and the follow-ups
// at 1 (after 303) and 3 (after 307).
TEST_F(Http, PostRedirectedOnTheSameHost) {
  // 303 asks with GET; 307 keeps the method and the body.
  Server.Redirect("/see", "/target", 303);
  Server.Redirect("/keep", "/target", 307);
  Server.Page("/target", "ok");
  for (const char* From : {"/see", "/keep"}) {
    THttpRequest R = Get(From);
    R.Method = "POST";
    R.Body = "payload";
    EXPECT_TRUE(HttpFetch(R).Ok()) << From;
  }
  const auto Log = Server.Requests();
  ASSERT_EQ(Log.size(), 4u);
  EXPECT_EQ(Log[1].Head.rfind("GET /target ", 0), 0u) << Log[1].Head;
  EXPECT_EQ(Log[1].Body, "");
  EXPECT_EQ(Log[3].Head.rfind("POST /target ", 0), 0u) << Log[3].Head;
  EXPECT_EQ(Log[3].Body, "payload");
}

// 100000 bytes exceed the 65536-byte cap, so the fetch fails as TooLarge with an empty body. The
// progress values must only grow and never pass the cap. The same request, cap unchanged, then
// reads the 1000-byte page whole.
TEST_F(Http, AnAnswerLongerThanAllowedFails) {
  Server.Page("/big", std::string(100000, 'x'));
  Server.Page("/fits", std::string(1000, 'x'));
  THttpRequest R = Get("/big");
  R.MaxBytes = 64 * 1024;
  std::vector<std::size_t> Progress;
  R.Progress = [&](std::size_t N) { Progress.push_back(N); };
  const THttpAnswer A = HttpFetch(R);
  EXPECT_EQ(A.Failure, TNetFailure::TooLarge);
  EXPECT_EQ(A.Error, HostPort() + " sent more than 64 KiB");
  EXPECT_TRUE(A.Body.empty());
  ASSERT_FALSE(Progress.empty());
  EXPECT_LE(Progress.back(), R.MaxBytes);
  EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));

  R.Url = Server.Base() + "/fits";
  EXPECT_EQ(HttpFetch(R).Body, std::string(1000, 'x'));
}

// With a library name that cannot be loaded the fetch ends as NoLibrary. With the library back,
// file:, ftp: and scheme-less URLs end as BadUrl. In neither case may the server log a request.
TEST_F(Http, WithoutTheLibraryNothingIsSent) {
  SetCurlLibraryName("libcurl-not-installed.so.4");
  const THttpAnswer A = HttpFetch(Get("/x"));
  EXPECT_EQ(A.Failure, TNetFailure::NoLibrary);
  EXPECT_FALSE(A.Error.empty());
  for (const char* Url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "nonsense"}) {
    SetCurlLibraryName(kCurlLibraryName);
    THttpRequest R;
    R.Url = Url;
    EXPECT_EQ(HttpFetch(R).Failure, TNetFailure::BadUrl) << Url;
  }
  EXPECT_TRUE(Server.Requests().empty());
}

// The server trickles 600 bytes with a 100 ms pause, and when progress reports 3 a second thread
// cancels. The server must see the client close before the whole body was sent.
TEST_F(Http, CancelFromAnotherThreadStopsTheRequest) {
  const std::string Body(600, 'x');
  Server.Trickle("/slow", Body, 100ms);
  TCancel Cancel;
  THttpRequest R = Get("/slow");
  R.Cancel = &Cancel;
  R.Limits.Idle = 10s;  // the trickle is no stall
  std::thread Canceller;
  R.Progress = [&](std::size_t N) {
    if (N == 3) Canceller = std::thread([&] { Cancel.Cancel(); });
  };
  const THttpAnswer A = HttpFetch(R);
  // The thread is started inside the progress callback, so it is joined only after HttpFetch
  // returns; a joinable std::thread left unjoined at scope end would call std::terminate.
  Canceller.join();
  EXPECT_EQ(A.Failure, TNetFailure::Cancelled);
  ASSERT_TRUE(Server.WaitForEnd(0, 5s));
  EXPECT_TRUE(Server.Requests()[0].ClientClosed);
  EXPECT_LT(Server.Requests()[0].Sent, Body.size());
  // A cancelled token stays cancelled: nothing more is sent.
  EXPECT_EQ(HttpFetch(R).Failure, TNetFailure::Cancelled);
  // The bound leaves room for at most one logged request beyond the first.
  EXPECT_LE(Server.Requests().size(), 2u);
}

// "/slow*" serves /slow0 to /slow2, one per thread, each with its own idle limit of 10 s and all
// sharing one token.
TEST_F(Http, OneTokenStopsRequestsOnSeveralThreads) {
  Server.Trickle("/slow*", std::string(600, 'x'), 100ms);
  TCancel Cancel;
  std::vector<THttpAnswer> Answers(3);
  std::vector<std::thread> Threads;
  for (std::size_t I = 0; I < Answers.size(); ++I)
    Threads.emplace_back([&, I] {
      THttpRequest R = Get("/slow" + std::to_string(I));
      R.Cancel = &Cancel;
      R.Limits.Idle = 10s;
      Answers[I] = HttpFetch(R);
    });
  while (Server.Requests().size() < Answers.size()) std::this_thread::sleep_for(5ms);
  Cancel.Cancel();
  for (std::thread& T : Threads) T.join();
  for (const THttpAnswer& A : Answers) EXPECT_EQ(A.Failure, TNetFailure::Cancelled);
}

// Thread 0 asks the silent path and must stop after the 300 ms idle limit set in its own request,
// although the defaults drop to 1 ms while it runs. The other three must get "alpha". Four
// concurrent requests may raise the WinInet load count by exactly one.
TEST_F(Http, RequestsOnSeveralThreadsBindOnceAndKeepTheirOwnLimits) {
  Server.Page("/a", "alpha");
  Server.Silent("/silent");
  const int Loads = WinInetLoadCount();
  std::vector<THttpAnswer> Answers(4);
  std::vector<std::thread> Threads;
  for (std::size_t I = 0; I < Answers.size(); ++I)
    Threads.emplace_back([&, I] { Answers[I] = HttpFetch(Get(I == 0 ? "/silent" : "/a")); });
  // Changing the defaults meanwhile touches no request that runs.
  SetInternetTimeouts(1ms, 1ms, 1ms);
  for (std::thread& T : Threads) T.join();
  // Back to 0 ms, the value the GUI fixture's TearDown also sets.
  SetInternetTimeouts(0ms, 0ms);
  EXPECT_EQ(WinInetLoadCount(), Loads + 1);
  EXPECT_EQ(Answers[0].Failure, TNetFailure::Idle);
  EXPECT_EQ(Answers[0].Error, HostPort() + " sent nothing for 0.3 s");
  for (std::size_t I = 1; I < Answers.size(); ++I) EXPECT_EQ(Answers[I].Body, "alpha");
}

// Lines are fed one at a time. The blank line after the 100 Continue block ends that interim head,
// and the 404 head then replaces its status and headers. Values are trimmed and a line with no
// colon is skipped. After the final blank line nothing more is added, so "Trailer-Like" is not
// kept.
TEST(HttpHead, KeepsTheFinalAnswersStatusAndHeaders) {
  THttpHead H;
  for (const char* L :
       {"HTTP/1.1 100 Continue\r\n", "X-Early: 1\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n",
        "Content-Type:  text/html \r\n", "Retry-After: 7\r\n", "no colon here\r\n", "\r\n", "Trailer-Like: late\r\n"})
    H.Line(L);
  EXPECT_EQ(H.Status, 404);
  EXPECT_TRUE(H.Complete);
  EXPECT_EQ(H.Headers,
            (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "text/html"}, {"Retry-After", "7"}}));
  EXPECT_EQ(H.Find("content-TYPE"), "text/html");
  EXPECT_EQ(H.Find("X-Early"), "") << "the interim answer's headers are gone";

  THttpHead Odd;
  // The status takes three digits at most, so "20000000000" reads as 200. A status with no digits
  // reads as 0, and a head without a valid final status never becomes Complete.
  Odd.Line("HTTP/1.1 20000000000 Huge\r\n");
  EXPECT_EQ(Odd.Status, 200) << "three digits at most";
  Odd.Line("HTTP/1.1 abc\r\n");
  EXPECT_EQ(Odd.Status, 0);
  Odd.Line("\r\n");
  EXPECT_FALSE(Odd.Complete) << "no final status";
  // 500 headers with 20000-character values: the list stops at kMaxHeaders entries and each value
  // is cut to kMaxHeaderLine characters or fewer.
  for (int I = 0; I < 500; ++I) Odd.Line("H" + std::to_string(I) + ": " + std::string(20000, 'v') + "\r\n");
  EXPECT_EQ(Odd.Headers.size(), THttpHead::kMaxHeaders);
  EXPECT_LE(Odd.Headers[0].second.size(), THttpHead::kMaxHeaderLine);
}

// HostOfUrl lowercases the host, drops the user info and the path, keeps the port, shows a tab as
// '?' and names an empty URL "the server". StatusText adds a reason only for a known code, and 599
// stays bare. 300 ms prints as "0.3 s".
TEST(NetTexts, NameServersTimesAndSizes) {
  EXPECT_EQ(HostOfUrl("http://Lyrics.Example.NET/query?x=1"), "lyrics.example.net");
  EXPECT_EQ(HostOfUrl("https://user:pw@host.example:8080/x"), "host.example:8080");
  EXPECT_EQ(HostOfUrl("http://a\tb/"), "a?b");
  EXPECT_EQ(HostOfUrl(""), "the server");
  EXPECT_EQ(StatusText(404), "404 Not Found");
  EXPECT_EQ(StatusText(599), "599");
  EXPECT_EQ(DurationText(60s), "60 s");
  EXPECT_EQ(DurationText(5min), "5 min");
  EXPECT_EQ(DurationText(300ms), "0.3 s");
  EXPECT_EQ(SizeText(4 * 1024 * 1024), "4 MiB");
  EXPECT_EQ(SizeText(1000), "1000 bytes");
}

}  // namespace
