// The run-time libcurl layer against the local test server.
#include "lyricsclient/wininet.h"
#include "common/testserver.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace lyrics;
using namespace std::chrono_literals;

namespace {

class WinInet : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Runs before and after each test, so every test starts unbound, with the default curl library
  // name and zero time-outs, whatever the previous test changed.
  static void Reset() {
    UnbindWinInet();
    SetCurlLibraryName(kCurlLibraryName);
    SetInternetTimeouts(0ms, 0ms);
  }

  // The headers are empty with length 0; INTERNET_FLAG_RELOAD is the default, so requests ask past
  // caches unless a test passes other flags.
  HINTERNET Open(const std::string& Target, std::uint32_t Flags = INTERNET_FLAG_RELOAD) {
    const std::string Url = Server.Base() + Target;
    return InternetOpenUrlA(Session, Url.c_str(), "", 0, Flags, 0);
  }
  // Reads to the end; the sizes of all reads, the last read's result.
  static std::string ReadAll(HINTERNET Request, std::vector<std::uint32_t>& Sizes, bool& LastOk) {
    std::string Text;
    char Buffer[1460];
    for (;;) {
      std::uint32_t Read = 12345;
      // Asks for 1459 bytes of a 1460-byte buffer; the loop ends on a failed read or an empty one,
      // which is then the last entry in Sizes.
      LastOk = InternetReadFile(Request, Buffer, 1459, &Read);
      Sizes.push_back(Read);
      Text.append(Buffer, Read);
      if (!LastOk || Read == 0) return Text;
    }
  }

  TTestServer Server;
  HINTERNET Session = nullptr;
};

TEST_F(WinInet, BindsOnceAndReleasesAtTheEnd) {
  // Before BindWinInet nothing is bound, so opening a session returns null.
  EXPECT_EQ(InternetOpenA("versedit", 0, "", "", 0), nullptr) << "unbound";
  const int Loads = WinInetLoadCount();
  ASSERT_TRUE(BindWinInet());
  // A second bind succeeds without loading the library again, as the load count grows by one only.
  EXPECT_TRUE(BindWinInet());
  EXPECT_EQ(WinInetLoadCount(), Loads + 1);
  Session = InternetOpenA("versedit", 0, "", "", 0);
  ASSERT_NE(Session, nullptr);
  // Unbinding invalidates the session opened earlier: a request on it fails, closing it fails, and
  // no request ever reaches the server.
  UnbindWinInet();
  EXPECT_FALSE(WinInetBound());
  EXPECT_EQ(Open("/x"), nullptr) << "handles of a released library are gone";
  EXPECT_FALSE(InternetCloseHandle(Session));
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(WinInet, MissingLibraryOrFunctionLeavesTheLayerUnbound) {
  // One name that cannot be loaded and one library that loads but lacks the curl functions; both
  // leave the layer unbound.
  for (const char* Name : {"libcurl-not-installed.so.4", "libc.so.6" /* no curl functions */}) {
    SetCurlLibraryName(Name);
    EXPECT_FALSE(BindWinInet()) << Name;
    EXPECT_FALSE(WinInetBound()) << Name;
    EXPECT_EQ(InternetOpenA("versedit", 0, "", "", 0), nullptr) << Name;
  }
  SetCurlLibraryName(kCurlLibraryName);
  // Restoring the real name lets the next bind succeed, so a failed bind is not remembered.
  EXPECT_TRUE(BindWinInet()) << "a later bind tries again";
}

TEST_F(WinInet, ReadsNoMoreThanAskedAndEndsWithAnEmptyRead) {
  std::string Page;
  // About 10000 bytes, several times the 1459-byte read size, so the page takes many reads.
  for (int I = 0; Page.size() < 10000; ++I) Page += "line " + std::to_string(I) + "<BR>\n";
  Server.Page("/page", Page);
  ASSERT_TRUE(BindWinInet());
  Session = InternetOpenA("versedit", 0, "", "", 0);
  HINTERNET Request = Open("/page");
  ASSERT_NE(Request, nullptr);
  std::vector<std::uint32_t> Sizes;
  bool LastOk = false;
  EXPECT_EQ(ReadAll(Request, Sizes, LastOk), Page);
  EXPECT_TRUE(LastOk);
  EXPECT_EQ(Sizes.back(), 0u);
  for (std::uint32_t S : Sizes) EXPECT_LE(S, 1459u);
  char Buffer[8];
  std::uint32_t Read = 9;
  EXPECT_TRUE(InternetReadFile(Request, Buffer, sizeof Buffer, &Read)) << "still at the end";
  EXPECT_EQ(Read, 0u);
  EXPECT_TRUE(InternetCloseHandle(Request));
  // The second close of the same handle fails, and so does a read on a closed handle.
  EXPECT_FALSE(InternetCloseHandle(Request)) << "closed once";
  EXPECT_FALSE(InternetReadFile(Request, Buffer, sizeof Buffer, &Read));
  EXPECT_TRUE(InternetCloseHandle(Session));
}

TEST_F(WinInet, SendsTheAgentAndAsksPastCaches) {
  Server.Page("/a", "x");
  ASSERT_TRUE(BindWinInet());
  Session = InternetOpenA("versedit", 0, "", "", 0);
  // The reload request comes first and the flags-0 request second; the log indexes below hold
  // because the server takes one connection at a time.
  for (std::uint32_t Flags : {INTERNET_FLAG_RELOAD, 0u}) {
    HINTERNET R = Open("/a", Flags);
    ASSERT_NE(R, nullptr);
    InternetCloseHandle(R);
  }
  const std::string Url = Server.Base() + "/a";
  // The header length 0xFFFFFFFF makes the layer take the headers up to their terminating zero;
  // the check on Log[2] shows both lines are sent.
  HINTERNET R = InternetOpenUrlA(Session, Url.c_str(), "X-One: 1\r\nX-Two: 2\r\n", 0xFFFFFFFFu, 0, 0);
  ASSERT_NE(R, nullptr);
  InternetCloseHandle(R);
  InternetCloseHandle(Session);
  const auto Log = Server.Requests();
  ASSERT_EQ(Log.size(), 3u);
  EXPECT_NE(Log[2].Head.find("\r\nX-One: 1\r\nX-Two: 2\r\n"), std::string::npos) << Log[2].Head;
  EXPECT_NE(Log[0].Head.find("GET /a HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(Log[0].Head.find("\r\nUser-Agent: versedit\r\n"), std::string::npos) << Log[0].Head;
  EXPECT_NE(Log[0].Head.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << Log[0].Head;
  EXPECT_NE(Log[0].Head.find("\r\nPragma: no-cache\r\n"), std::string::npos) << Log[0].Head;
  // Only the reload request carries the no-cache headers; the flags-0 request has neither.
  EXPECT_EQ(Log[1].Head.find("no-cache"), std::string::npos) << Log[1].Head;
}

TEST_F(WinInet, RequestsThatGetNoAnswerFail) {
  Server.Drop("/drop");
  ASSERT_TRUE(BindWinInet());
  Session = InternetOpenA("versedit", 0, "", "", 0);
  EXPECT_EQ(Open("/drop"), nullptr) << "closed without an answer";
  // A port where nobody listens.
  const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Addr{};
  Addr.sin_family = AF_INET;
  Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof Addr;
  ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr), 0);
  ASSERT_EQ(::getsockname(Fd, reinterpret_cast<sockaddr*>(&Addr), &Len), 0);
  ::close(Fd);
  const std::string Refused = "http://127.0.0.1:" + std::to_string(ntohs(Addr.sin_port)) + "/x";
  EXPECT_EQ(InternetOpenUrlA(Session, Refused.c_str(), "", 0, INTERNET_FLAG_RELOAD, 0), nullptr);
  for (const char* Url : {"file:///etc/passwd", "ftp://127.0.0.1/x"})
    EXPECT_EQ(InternetOpenUrlA(Session, Url, "", 0, INTERNET_FLAG_RELOAD, 0), nullptr) << Url;
  int NotAHandle = 0;
  // A pointer the layer did not hand out is rejected as a session and by close.
  EXPECT_EQ(InternetOpenUrlA(&NotAHandle, (Server.Base() + "/x").c_str(), "", 0, 0, 0), nullptr);
  EXPECT_FALSE(InternetCloseHandle(&NotAHandle));
  EXPECT_TRUE(InternetCloseHandle(Session));
  EXPECT_EQ(Open("/x"), nullptr) << "closed session";
  // Only the dropped request got as far as the server.
  EXPECT_EQ(Server.Targets(), std::vector<std::string>{"/drop"});
}

TEST_F(WinInet, TheSessionTellsWhyItsLastRequestFailed) {
  SetInternetTimeouts(2000ms, 300ms);
  Server.Answer("/gone", 410, "gone");
  Server.Stall("/half", std::string(5000, 'b'), 100);
  Server.Page("/ok", "ok");
  ASSERT_TRUE(BindWinInet());
  Session = InternetOpenA("versedit", 0, "", "", 0);
  EXPECT_FALSE(InternetLastError(Session));
  EXPECT_EQ(Open("/gone"), nullptr) << "an error status opens nothing";
  const std::string Where = Server.Base().substr(7);
  EXPECT_EQ(InternetLastError(Session).Text, Where + " answered 410 Gone");
  EXPECT_EQ(InternetLastError(Session).Kind, TNetFailure::Http);

  // The server announces 5000 bytes and sends 100, then nothing; the read that waits past the 300
  // ms stall time-out fails, and the request handle gives the reason.
  HINTERNET R = Open("/half");
  ASSERT_NE(R, nullptr);
  std::vector<std::uint32_t> Sizes;
  bool LastOk = true;
  ReadAll(R, Sizes, LastOk);
  EXPECT_FALSE(LastOk);
  EXPECT_EQ(InternetLastError(R).Text, Where + " sent nothing for 0.3 s");
  InternetCloseHandle(R);
  EXPECT_EQ(InternetLastError(Session).Kind, TNetFailure::Idle) << "kept after the request was closed";

  // A session's budget bounds the network time of all its requests.
  TSessionOptions O;
  O.Budget = 200ms;
  O.BudgetText = "Out of budget";
  HINTERNET Budgeted = InternetOpenSession("versedit", O);
  Server.Silent("/silent");
  const std::string Silent = Server.Base() + "/silent";
  // The silent server never answers, so the 200 ms budget runs out and the session reports
  // BudgetText.
  EXPECT_EQ(InternetOpenUrlA(Budgeted, Silent.c_str(), "", 0, 0, 0), nullptr);
  EXPECT_EQ(InternetLastError(Budgeted).Text, "Out of budget");
  const std::string Ok = Server.Base() + "/ok";
  // Once the budget is spent no further request is sent, as the last logged target is still
  // "/silent".
  EXPECT_EQ(InternetOpenUrlA(Budgeted, Ok.c_str(), "", 0, 0, 0), nullptr) << "spent: nothing more is asked";
  EXPECT_EQ(Server.Targets().back(), "/silent");
  InternetCloseHandle(Budgeted);
  InternetCloseHandle(Session);
}

TEST_F(WinInet, StalledServersTimeOut) {
  SetInternetTimeouts(2000ms, 300ms);
  Server.Silent("/silent");
  const std::string Body(5000, 'b');
  Server.Stall("/half", Body, 2000);
  ASSERT_TRUE(BindWinInet());
  Session = InternetOpenA("versedit", 0, "", "", 0);
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_EQ(Open("/silent"), nullptr);
  HINTERNET R = Open("/half");
  ASSERT_NE(R, nullptr);
  std::vector<std::uint32_t> Sizes;
  bool LastOk = true;
  // Of the 5000 announced bytes, exactly the 2000 sent must be read before the stall ends the
  // request.
  EXPECT_EQ(ReadAll(R, Sizes, LastOk), Body.substr(0, 2000));
  EXPECT_FALSE(LastOk) << "the read that timed out fails";
  // Both requests must end well within ten seconds under the time-outs set above.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 10s) << "the stall time-out applies, not the default";
  InternetCloseHandle(R);
  InternetCloseHandle(Session);
}

// A server whose accept queue is full never finishes the connection (the
// kernel drops the handshake): the connect time-out ends the request, long
// before the stall time-out could.
TEST_F(WinInet, ConnectionThatNeverCompletesTimesOut) {
  const int Listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Addr{};
  Addr.sin_family = AF_INET;
  Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof Addr;
  ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr), 0);
  ASSERT_EQ(::getsockname(Listener, reinterpret_cast<sockaddr*>(&Addr), &Len), 0);
  // A backlog of 0 keeps the accept queue as small as the kernel allows, and nothing ever calls
  // accept on Listener.
  ASSERT_EQ(::listen(Listener, 0), 0);
  // Fill the queue with connections nobody accepts.
  std::vector<int> Fillers;
  for (int I = 0; I < 2; ++I) {
    // Non-blocking, so connect returns at once whether or not the handshake completes.
    const int C = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(C, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr);
    Fillers.push_back(C);
  }
  ::usleep(100000);
  // 400 ms to connect against 20 s of stall time, so within the 10 s bound only the connect
  // time-out can end the request.
  SetInternetTimeouts(400ms, 20s);
  ASSERT_TRUE(BindWinInet());
  Session = InternetOpenA("versedit", 0, "", "", 0);
  const std::string Url = "http://127.0.0.1:" + std::to_string(ntohs(Addr.sin_port)) + "/x";
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_EQ(InternetOpenUrlA(Session, Url.c_str(), "", 0, INTERNET_FLAG_RELOAD, 0), nullptr);
  const auto Took = std::chrono::steady_clock::now() - Start;
  // 300 ms, under the 400 ms time-out, shows the request waited instead of failing at once.
  EXPECT_GE(Took, 300ms) << "it waited for the connection";
  EXPECT_LT(Took, 10s) << "the connect time-out applies";
  InternetCloseHandle(Session);
  for (int C : Fillers) ::close(C);
  ::close(Listener);
}

TEST_F(WinInet, EndlessAnswerReadsOnDemandAndStopsWhenClosed) {
  Server.Endless("/endless");
  ASSERT_TRUE(BindWinInet());
  Session = InternetOpenA("versedit", 0, "", "", 0);
  HINTERNET R = Open("/endless");
  ASSERT_NE(R, nullptr);
  std::size_t Total = 0;
  char Buffer[1460];
  // The body has no length and never ends; 3 MiB (3145728 bytes) are read in pieces of at most
  // 1459 bytes, and every read must succeed with some data.
  while (Total < 3 * 1024 * 1024) {
    std::uint32_t Read = 0;
    ASSERT_TRUE(InternetReadFile(R, Buffer, 1459, &Read));
    ASSERT_GT(Read, 0u);
    Total += Read;
  }
  // Closing mid-body must close the connection; only then does the server's send fail and end its
  // endless loop.
  EXPECT_TRUE(InternetCloseHandle(R));
  // The server noticed the end and takes the next request.
  Server.Page("/next", "ok");
  // The server takes one connection at a time, so this request succeeds only if the endless one
  // was ended.
  HINTERNET Next = Open("/next");
  ASSERT_NE(Next, nullptr);
  InternetCloseHandle(Next);
  InternetCloseHandle(Session);
}

}  // namespace
