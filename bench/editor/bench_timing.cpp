// The timing tools on large lyrics: Shift Time Stamps over 5,000 stamped
// lines (the whole command, the dialog answered at once), and the playing
// line's update per timer tick on 99,999 characters (the band moving every
// tick, or staying), with the stamp index rebuilt after an edit.
#include "common/fakeui.h"
#include "common/recwindow.h"
#include "controls/memo.h"
#include "dialogs/shiftdlg.h"
#include "editor/editmain.h"
#include "editor/playingline.h"
#include "editor/shifttext.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

QString Stamp(int Seconds) {
  return QStringLiteral("[%1:%2]")
      .arg(Seconds / 60 % 100, 2, 10, QLatin1Char('0'))
      .arg(Seconds % 60, 2, 10, QLatin1Char('0'));
}

// Lines of a stamp and words, CR LF between them: Count lines, or as many
// as make Characters.
QString Lyrics(int Count, int Characters = 0) {
  QString T;
  for (int I = 0; Characters ? T.size() < Characters : I < Count; ++I) {
    if (I) T += QStringLiteral("\r\n");
    T += Stamp(I % 5000 + 1) + QStringLiteral("la la %1").arg(I);
  }
  if (Characters) T.truncate(Characters);
  return T;
}

struct TWindow {
  QTemporaryDir Dir;
  TFakeUi Fake;
  TRecordingWindow Player;
  std::int32_t PositionMs = 0;
  TEditForm Form{Dir.path()};
  TWindow() {
    Form.Timer1->stop();
    Form.EnablePages(true);
    Form.resize(900, 700);
    Form.show();
    Player.Answer = [this](const TMsg& M) -> winmsg::LRESULT {
      if (M.Message != winmsg::WM_USER || M.LParam != kWinampGetTime) return 0;
      return M.WParam == 1 ? 600 : PositionMs;
    };
  }
  ~TWindow() { Form.Modified = false; }
};

void BM_ShiftCommand(benchmark::State& State) {
  TWindow W;
  const QString Text = Lyrics(int(State.range(0)));
  W.Form.Lyrics->SetText(Text);
  std::int32_t Delta = 100;
  W.Fake.OnDialog = [&Delta](QDialog& D) {
    auto& S = dynamic_cast<TShiftForm&>(D);
    S.SetCentis(Delta);
    S.AllLines->setChecked(true);
    return int(QDialog::Accepted);
  };
  for (auto _ : State) {
    if (State.range(1)) {
      // A text just loaded: no edits before this one.
      State.PauseTiming();
      W.Form.Lyrics->SetText(Text);
      State.ResumeTiming();
    }
    W.Form.ShiftTimeStamps1->trigger();
    Delta = -Delta;  // back and forth: every stamp moves every time
  }
  State.counters["chars"] = W.Form.Lyrics->Length();
  State.counters["lines"] = W.Form.Lyrics->LineCount();
}
BENCHMARK(BM_ShiftCommand)
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->ArgNames({"lines", "fresh"})
    ->Unit(benchmark::kMillisecond);

// The text work alone: finding and rewriting the stamps.
void BM_ShiftEdits(benchmark::State& State) {
  const QString Text = Lyrics(int(State.range(0)));
  for (auto _ : State) {
    TShiftCount Count;
    benchmark::DoNotOptimize(ShiftEdits(Text, {0, int(Text.size())}, 100, Count));
  }
}
BENCHMARK(BM_ShiftEdits)->Arg(5000)->Unit(benchmark::kMillisecond);

// One timer tick's playing-line work, the band moving to the next line each tick.
void BM_PlayingLineMoves(benchmark::State& State) {
  TWindow W;
  W.Form.Lyrics->SetText(Lyrics(0, 99'999));
  TPlayingLine& P = *W.Form.PlayingLine;
  P.SetFollow(State.range(0) != 0);
  int S = 1;
  for (auto _ : State) {
    P.Show(true, S * 100);
    S = S % 3000 + 1;
  }
  State.counters["chars"] = W.Form.Lyrics->Length();
  State.counters["stamps"] = double(P.IndexedStamps());
}
BENCHMARK(BM_PlayingLineMoves)->Arg(0)->Arg(1)->ArgName("follow")->Unit(benchmark::kMicrosecond);

// The tick on the same line (most ticks: lines last several seconds).
void BM_PlayingLineStays(benchmark::State& State) {
  TWindow W;
  W.Form.Lyrics->SetText(Lyrics(0, 99'999));
  TPlayingLine& P = *W.Form.PlayingLine;
  P.Show(true, 150'000);
  for (auto _ : State) P.Show(true, 150'050);
}
BENCHMARK(BM_PlayingLineStays)->Unit(benchmark::kMicrosecond);

// The first tick after an edit: the index is rebuilt from the text.
void BM_PlayingLineAfterEdit(benchmark::State& State) {
  TWindow W;
  W.Form.Lyrics->SetText(Lyrics(0, 99'999));
  TPlayingLine& P = *W.Form.PlayingLine;
  QTextCursor C(W.Form.Lyrics->document());
  for (auto _ : State) {
    State.PauseTiming();
    C.insertText(QStringLiteral("x"));
    C.deletePreviousChar();
    State.ResumeTiming();
    P.Show(true, 150'000);
  }
}
BENCHMARK(BM_PlayingLineAfterEdit)->Unit(benchmark::kMicrosecond);

// The whole tick: the player asked for its times, the display, the band.
void BM_TimerTick(benchmark::State& State) {
  TWindow W;
  W.Form.Lyrics->SetText(Lyrics(0, 99'999));
  int S = 1;
  for (auto _ : State) {
    W.PositionMs = S * 1000;
    W.Form.Timer1Timer();
    S = S % 3000 + 1;
  }
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
