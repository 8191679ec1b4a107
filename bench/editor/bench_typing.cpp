// Typing into the lyrics box of the main window when it holds nearly
// 99,999 characters: every key updates the lyrics size display, which must
// not rescan the text. Also the cost of loading such lyrics into the box.
#include "common/fakeui.h"
#include "controls/memo.h"
#include "editor/editmain.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

// Stamped lines of 47 characters, CR LF between them, Characters in all.
QStringList Lines(int Characters) {
  QStringList L;
  int N = 0;
  while (N < Characters) {
    if (!L.isEmpty()) N += 2;
    const int I = int(L.size());
    QString S =
        QStringLiteral("[%1:%2]").arg(I / 60 % 100, 2, 10, QLatin1Char('0')).arg(I % 60, 2, 10, QLatin1Char('0'));
    S += QString(40, QLatin1Char('w'));
    S.truncate(std::max(0, std::min(int(S.size()), Characters - N)));
    N += int(S.size());
    L << S;
  }
  return L;
}

struct TWindow {
  QTemporaryDir Dir;
  TFakeUi Fake;
  TEditForm Form{Dir.path()};
  TWindow() {
    Form.EnablePages(true);
    Form.show();
    Form.Lyrics->setFocus();
  }
  ~TWindow() { Form.Modified = false; }
};

void BM_TypeIntoFullLyrics(benchmark::State& State) {
  TWindow W;
  W.Form.Lyrics->SetLines(Lines(int(State.range(0))));
  W.Form.Lyrics->moveCursor(QTextCursor::End);
  for (auto _ : State) {
    QTest::keyClick(W.Form.Lyrics, Qt::Key_X);
    QTest::keyClick(W.Form.Lyrics, Qt::Key_Backspace);
  }
  State.counters["chars"] = W.Form.Lyrics->Length();
  State.SetItemsProcessed(State.iterations() * 2);
  State.SetLabel(W.Form.Lyricssize->text().toStdString());
}
BENCHMARK(BM_TypeIntoFullLyrics)->Arg(1000)->Arg(99990)->Unit(benchmark::kMicrosecond);

void BM_LoadLyrics(benchmark::State& State) {
  TWindow W;
  const QStringList L = Lines(int(State.range(0)));
  for (auto _ : State) {
    W.Form.Lyrics->SetLines(L);
    benchmark::DoNotOptimize(W.Form.Lyricssize->text());
  }
}
BENCHMARK(BM_LoadLyrics)->Arg(99990)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
