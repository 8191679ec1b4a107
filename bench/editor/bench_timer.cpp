// The editor's once-a-second tick (Timer1Timer -> ShowTimes) against a
// running mpv, and the longest the window's event loop stands still while
// the player does not answer at all. Runs on a private session bus with the
// window offscreen; prints a table.
//
//   bench_editor_timer [ticks]      (default 300)
//   bench_editor_timer --slow       the slow player alone
//
// The player that does not answer is a fake player in another process,
// stopped with SIGSTOP; the slow player answers every call after 300 ms.
// Against each the window runs its own event loop for a while, with its
// 1000 ms timer and the user's commands, and a 5 ms probe timer measures
// every gap: the longest is the longest the window stood still.
#include "common/fakeui.h"
#include "controls/memo.h"
#include "editor/editmain.h"
#include "bench/common/playerbench.h"
#include "fakempris.h"
#include "player/mprisbus.h"
#include "player/mpriswindow.h"
#include "player/playerstart.h"
#include "player/winamp.h"
#include "privatebus.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The scripted desktop (no message box opens), but programs really start.
struct TBenchUi : TFakeUi {
  bool StartProgramPid(const QString& Program, const QStringList& Args, qint64* Pid) override {
    return ui::TQtProcessSeam().StartProgramPid(Program, Args, Pid);
  }
};

// The window on a silent track file, its own timer stopped.
struct TWindow {
  QTemporaryDir Dir;
  TEditForm* Form = nullptr;
  explicit TWindow(const QString& Track) {
    Form = new TEditForm(Dir.path(), {Track});
    Form->Timer1->stop();
  }
  ~TWindow() {
    Form->Modified = false;
    delete Form;
  }
};

std::vector<double> Ticks(TEditForm& Form, int N, int GapMs = 0) {
  std::vector<double> Us;
  for (int I = 0; I < N; ++I) {
    Us.push_back(MicrosOf([&] { Form.Timer1Timer(); }));
    if (GapMs) QThread::msleep(GapMs);
  }
  return Us;
}

void BenchMpv(int N, const QTemporaryDir& Temp) {
  const QString Song = Temp.path() + "/bench song.mp3";
  if (!SilentMpvTrack(Temp, Song, 120)) return;

  TWindow W(Song);
  W.Form->BtnPlay->click();
  if (!WaitFor(
          [&] {
            W.Form->ShowTimes();
            return W.Form->LastLen > 0 && W.Form->LastPos >= 1;
          },
          10000)) {
    std::printf("mpv did not play: no mpv figures\n");
  } else {
    Ticks(*W.Form, 20);  // warm up
    Report("Timer1Timer (ShowTimes), mpv playing", Ticks(*W.Form, N, 5));
    std::printf("  (the labels read %s / %s)\n", qPrintable(W.Form->PlayOfs->text()),
                qPrintable(W.Form->PlayLen->text()));
    W.Form->Lyrics->SetText("line\r\n");
    std::vector<double> Paste;
    for (int I = 0; I < 50; ++I) {
      W.Form->Lyrics->SetSelStart(0);
      Paste.push_back(MicrosOf([&] { W.Form->ReplacePlayTime1Click(); }));
    }
    Report("Replace Play Time (a tick and typing), mpv", Paste);
  }
  WinampCloseStarted();
  QThread::msleep(200);
  if (const qint64 Pid = player::StartedPlayerPid(); Pid > 0) kill(static_cast<pid_t>(Pid), SIGKILL);
  player::SetStartedPlayerPid(0);
}

// The application times every event it hands out from the top of the GUI
// thread's loop: the longest is the longest the window was held by one piece
// of work (a timer tick, a command, an answer), whatever else the machine
// does.
class TTimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool Timing = false;
  std::vector<double> Events;  // microseconds

  bool notify(QObject* Receiver, QEvent* Event) override {
    // Only the GUI thread's events (the fake player answers from its own).
    if (QThread::currentThread() != thread()) return QApplication::notify(Receiver, Event);
    if (!Timing || FDepth > 0) {
      ++FDepth;
      const bool Done = QApplication::notify(Receiver, Event);
      --FDepth;
      return Done;
    }
    ++FDepth;
    const auto Start = std::chrono::steady_clock::now();
    const bool Done = QApplication::notify(Receiver, Event);
    Events.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count());
    --FDepth;
    return Done;
  }

 private:
  int FDepth = 0;
};

struct TRun {
  std::vector<double> Events;  // each event's handling, microseconds
  std::vector<double> Gaps;    // between two 5 ms probe ticks, microseconds
  int Commands = 0;
};

// What the window's own loop does for Seconds: its 1000 ms timer polls, the
// user stamps, pauses, asks for the playing file and plays every 700 ms.
// Every event is timed, and a 5 ms probe timer measures every gap (which
// also counts the time the machine gave to other programs).
TRun RunWindow(TEditForm& Form, int Seconds) {
  auto* App = static_cast<TTimedApp*>(QCoreApplication::instance());
  std::vector<double> Gaps;
  QElapsedTimer Since;
  QTimer Probe;
  Probe.setInterval(5);
  QObject::connect(&Probe, &QTimer::timeout, [&] {
    Gaps.push_back(double(Since.nsecsElapsed()) / 1000.0);
    Since.restart();
  });
  QTimer User;
  User.setInterval(700);
  int Step = 0;
  QObject::connect(&User, &QTimer::timeout, [&] {
    switch (Step++ % 4) {
      case 0:
        Form.PastePlayTime1->trigger();
        break;
      case 1:
        Form.BtnPause->click();
        break;
      case 2:
        Form.OpenPlayingmp31->trigger();
        break;
      default:
        Form.BtnPlay->click();
        break;
    }
  });
  Probe.setTimerType(Qt::PreciseTimer);
  Form.Timer1->start();
  App->Events.clear();
  App->Timing = true;
  Since.start();
  Probe.start();
  User.start();
  QElapsedTimer Run;
  Run.start();
  while (Run.elapsed() < Seconds * 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  App->Timing = false;
  Probe.stop();
  User.stop();
  Form.Timer1->stop();
  return {App->Events, Gaps, Step};
}

QString MakeTrackFile(const QTemporaryDir& Temp) {
  const QString Track = Temp.path() + "/track.mp3";
  QFile F(Track);
  if (F.open(QIODevice::WriteOnly)) F.write(QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(4096, '\0'));
  return Track;
}

void PrintBlocks(const char* What, int Seconds, const TRun& Run, TEditForm& Form) {
  auto Longest = [](const std::vector<double>& Us) { return Us.empty() ? 0 : *std::max_element(Us.begin(), Us.end()); };
  auto Over = [](const std::vector<double>& Us, double Limit) {
    return std::count_if(Us.begin(), Us.end(), [Limit](double V) { return V > Limit; });
  };
  Report("events handled (each)", Run.Events);
  Report("gaps between 5 ms probe ticks", Run.Gaps);
  std::printf(
      "\n%d s with %s (commands run: %d, labels %s / %s):\n"
      "  longest GUI block %.1f ms (goal <= 50 ms); blocks over 50 ms: %td, over 100 ms: %td\n"
      "  longest probe gap %.1f ms (with the machine's other work); gaps over 100 ms: %td\n",
      Seconds, What, Run.Commands, qPrintable(Form.PlayOfs->text()), qPrintable(Form.PlayLen->text()),
      Longest(Run.Events) / 1000, Over(Run.Events, 50'000), Over(Run.Events, 100'000), Longest(Run.Gaps) / 1000,
      Over(Run.Gaps, 100'000));
}

void BenchHung(const QTemporaryDir& Temp, int Seconds) {
  QProcess Other;
  if (!StartFakePlayerProcess(Other, "hung")) {
    std::printf("the fake player did not start: no figures for a hung player\n");
    return;
  }
  player::TMprisWindow Window(PrivateBusAddress());
  winmsg::TWindowClass* Old = winmsg::SetWindowClass(kWinampClass, &Window);
  TWindow W(MakeTrackFile(Temp));
  Report("Timer1Timer, other process answering", Ticks(*W.Form, 20, 5));

  kill(static_cast<pid_t>(Other.processId()), SIGSTOP);
  PrintBlocks("the player stopped (SIGSTOP)", Seconds, RunWindow(*W.Form, Seconds), *W.Form);

  kill(static_cast<pid_t>(Other.processId()), SIGCONT);
  QElapsedTimer Back;
  Back.start();
  WaitFor(
      [&] {
        W.Form->ShowTimes();
        return W.Form->LastLen > 0;
      },
      5000);
  std::printf("shows the player again %lld ms after it went on (%s / %s)\n", static_cast<long long>(Back.elapsed()),
              qPrintable(W.Form->PlayOfs->text()), qPrintable(W.Form->PlayLen->text()));
  winmsg::SetWindowClass(kWinampClass, Old);
  Other.closeWriteChannel();
  Other.waitForFinished(5000);
}

// A player that answers every call after 300 ms, one call at a time.
void BenchSlow(const QTemporaryDir& Temp, int Seconds) {
  TFakeMpris Slow(PrivateBusAddress(), "slow");
  if (!Slow.Ready()) {
    std::printf("the fake player did not start: no figures for a slow player\n");
    return;
  }
  TFakeMpris::TState S;
  S.Url = "file:///m/a.mp3";
  S.Status = "Playing";
  S.LengthUs = 200'000'000;
  S.PositionUs = 12'000'000;
  S.AnswerDelayMs = 300;
  Slow.SetState(S);
  player::TMprisWindow Window(PrivateBusAddress());
  winmsg::TWindowClass* Old = winmsg::SetWindowClass(kWinampClass, &Window);
  {
    TWindow W(MakeTrackFile(Temp));
    PrintBlocks("a player answering every call in 300 ms", Seconds, RunWindow(*W.Form, Seconds), *W.Form);
  }
  winmsg::SetWindowClass(kWinampClass, Old);
}

}  // namespace

int main(int argc, char** argv) {
  if (int Status = 0; RunAsFakePlayer(argc, argv, Status)) return Status;
  EnterPrivateBus(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TTimedApp App(argc, argv);
  if (!HavePrivateBus()) {
    std::fprintf(stderr, "no private session bus (dbus-run-session missing)\n");
    return 1;
  }
  const int N = argc > 1 && std::atoi(argv[1]) > 0 ? std::max(10, std::atoi(argv[1])) : 300;
  QTemporaryDir Temp;
  TBenchUi Ui;
  std::printf("%-46s %6s  %9s  %9s  %9s\n", "microseconds", "count", "median", "p99", "worst");
  const bool SlowOnly = argc > 1 && std::strcmp(argv[1], "--slow") == 0;
  if (!SlowOnly) {
    BenchMpv(N, Temp);
    BenchHung(Temp, 8);
  }
  BenchSlow(Temp, 12);
  return 0;
}
