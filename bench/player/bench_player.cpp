// Cost of the editor's once-a-second poll (GetWinampTimes): what the caller
// waits for the call itself, and how long the player's answers then take to
// come in while the caller goes on; and proof that a player that does not
// answer never holds the calling thread. Runs on a private session bus;
// prints a table.
//
//   bench_player [polls]      (default 500)
//
// The hung player is a fake player in another process, stopped with SIGSTOP.
#include "bench/common/playerbench.h"
#include "fakempris.h"
#include "player/mprisbus.h"
#include "player/mpriswindow.h"
#include "player/playerstart.h"
#include "player/winamp.h"
#include "privatebus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

void Poll() {
  int32_t Len, Pos;
  GetWinampTimes(Len, Pos);
}

// Handles events for Ms, or until Done() holds when given.
void LetEventsIn(int Ms, const std::function<bool()>& Done = {}) {
  QElapsedTimer T;
  T.start();
  while (T.elapsed() < Ms && !(Done && Done())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
}

struct TPolls {
  std::vector<double> Call;     // the poll itself
  std::vector<double> Answers;  // until its answers were in
};

// Polls, each followed by letting its answers in.
TPolls Polls(int N) {
  TPolls R;
  auto* Window = dynamic_cast<player::TMprisWindow*>(winmsg::WindowClass(kWinampClass));
  for (int I = 0; I < N; ++I) {
    R.Call.push_back(MicrosOf(Poll));
    R.Answers.push_back(MicrosOf([&] { LetEventsIn(5000, [&] { return !Window || !Window->Busy(); }); }));
  }
  return R;
}

void ReportPolls(const char* What, const TPolls& P) {
  Report(What, P.Call);
  Report("  its answers in", P.Answers);
}

// The poll against the real mpv playing a generated track.
void BenchMpv(int N, const QTemporaryDir& Temp) {
  const QString Song = Temp.path() + "/bench.mp3";
  if (!SilentMpvTrack(Temp, Song, 60)) return;

  WinampPlayFile(QFile::encodeName(Song).toStdString(), true);
  int32_t Len = 0, Pos = 0;
  if (!WaitFor([&] { return GetWinampTimes(Len, Pos) && Len > 0; }, 10000)) {
    std::printf("mpv did not come on the bus: no mpv figures\n");
  } else {
    Polls(20);  // warm up
    ReportPolls("GetWinampTimes, mpv playing", Polls(N));
  }
  WinampCloseStarted();
  QThread::msleep(200);
  if (const qint64 Pid = player::StartedPlayerPid(); Pid > 0) kill(static_cast<pid_t>(Pid), SIGKILL);
  player::SetStartedPlayerPid(0);
}

// Polls against a fake player in this process, and against one in another
// process that is stopped (SIGSTOP): a player that does not answer at all.
void BenchFake(int N) {
  TFakeMpris Fake(PrivateBusAddress(), "benchfake");
  player::TMprisWindow Window(PrivateBusAddress());
  winmsg::TWindowClass* Old = winmsg::SetWindowClass(kWinampClass, &Window);
  TFakeMpris::TState S;
  S.Url = "file:///m/a.mp3";
  S.Status = "Playing";
  S.LengthUs = 200'000'000;
  S.PositionUs = 12'000'000;
  Fake.SetState(S);
  ReportPolls("GetWinampTimes, fake player answering", Polls(N));
  winmsg::SetWindowClass(kWinampClass, Old);
}

void BenchHung(int Ticks) {
  QProcess Other;
  if (!StartFakePlayerProcess(Other, "hung")) {
    std::printf("the fake player did not start: no figures for a hung player\n");
    return;
  }
  player::TMprisWindow Window(PrivateBusAddress());
  winmsg::TWindowClass* Old = winmsg::SetWindowClass(kWinampClass, &Window);
  ReportPolls("GetWinampTimes, other process answering", Polls(20));

  kill(static_cast<pid_t>(Other.processId()), SIGSTOP);
  // Ticks 20 ms apart (the editor's are 1000 ms apart), events handled
  // between them, and the commands now and then.
  std::vector<double> Hung, Others;
  for (int I = 0; I < Ticks; ++I) {
    Hung.push_back(MicrosOf(Poll));
    if (I % 10 == 0) {
      Others.push_back(MicrosOf([] { WinampPause(); }));
      Others.push_back(MicrosOf([] { GetWinampPlaylist(nullptr); }));
      Others.push_back(MicrosOf([] { WinampPlayFile("/m/b.mp3", false); }));
    }
    LetEventsIn(20);
  }
  Report("GetWinampTimes, player stopped (SIGSTOP)", Hung);
  Report("pause/playlist/play, player stopped", Others);
  std::vector<double> All = Hung;
  All.insert(All.end(), Others.begin(), Others.end());
  const double Longest = *std::max_element(All.begin(), All.end());
  const auto Waited = std::count_if(All.begin(), All.end(), [](double Us) { return Us > 100'000; });

  kill(static_cast<pid_t>(Other.processId()), SIGCONT);
  QElapsedTimer Back;
  Back.start();
  int32_t Len = 0, Pos = 0;
  WaitFor([&] { return GetWinampTimes(Len, Pos) && Len > 0; }, 5000);
  std::printf(
      "\nlongest block while the player was stopped: %.1f ms (answers awaited up to %d ms); "
      "calls that waited > 100 ms: %td of %zu\n",
      Longest / 1000, player::kPlayerCallTimeoutMs, Waited, All.size());
  std::printf("answers again %lld ms after it went on (length %d s, position %d ms)\n",
              static_cast<long long>(Back.elapsed()), Len, Pos);
  winmsg::SetWindowClass(kWinampClass, Old);
  Other.closeWriteChannel();
  Other.waitForFinished(5000);
}

}  // namespace

int main(int argc, char** argv) {
  if (int Status = 0; RunAsFakePlayer(argc, argv, Status)) return Status;
  EnterPrivateBus(argc, argv);
  QCoreApplication App(argc, argv);
  if (!HavePrivateBus()) {
    std::fprintf(stderr, "no private session bus (dbus-run-session missing)\n");
    return 1;
  }
  const int N = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
  QTemporaryDir Temp;
  WinampDir = QFile::encodeName(Temp.path()).toStdString() + "/";
  std::printf("%-44s %6s  %9s  %9s  %9s\n", "microseconds per call", "calls", "median", "p99", "worst");
  BenchMpv(N, Temp);
  BenchFake(N);
  BenchHung(200);
  return 0;
}
