// Painting and sorted insertion of the tabbed list box.
//
// Painting draws only the visible rows, so its cost does not depend on the
// number of items; sorted insertion is a binary search in the key list.
#include "controls/tablist.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Track numbers are zero-padded so that the painted rows have the same text
// length whatever the list size.
QStringList Rows(int N, unsigned Seed = 1) {
  std::mt19937 Rng(Seed);
  QStringList R;
  R.reserve(N);
  for (int I = 0; I < N; ++I)
    R.push_back(QStringLiteral("Track %1\tArtist %2\tAlbum %3")
                    .arg(I, 6, 10, QChar(0x30))
                    .arg(Rng() % 100000)
                    .arg(Rng() % 5000));
  return R;
}

// A list of N items under a three-column header, current item in the middle.
void BM_PaintList(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  TTabLBHeader Header;
  Header.resize(600, 25);
  Header.Sections().AddSection("Title", 200);
  Header.Sections().AddSection("Artist", 200);
  Header.Sections().AddSection("Album", 200);
  TStringsTabLB List;
  List.SetHeader(&Header);
  List.resize(600, 400);
  List.Loaded();
  List.SetItems(Rows(N));
  List.SetItemIndex(N / 2);
  QImage Img(List.size(), QImage::Format_RGB32);
  for (auto _ : State) {
    QPainter P(&Img);
    List.Paint(P);
    P.end();
    benchmark::DoNotOptimize(Img.constBits());
  }
  State.counters["rows"] = static_cast<double>(List.RowKinds().size());
}
BENCHMARK(BM_PaintList)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PaintHeader(benchmark::State& State) {
  TTabLBHeader Header;
  Header.resize(729, 25);
  Header.Sections().AddSection("Filename", 182);
  Header.Sections().AddSection("Description", 440);
  Header.Sections().AddSection("Time", 105);
  QImage Img(Header.size(), QImage::Format_RGB32);
  for (auto _ : State) {
    QPainter P(&Img);
    Header.Paint(P);
  }
}
BENCHMARK(BM_PaintHeader)->Unit(benchmark::kMicrosecond);

// Building a list sorted by column 2 item by item, as the pickers fill theirs.
void BM_SortedAdd(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const QStringList Src = Rows(N, 2);
  for (auto _ : State) {
    State.PauseTiming();
    auto List = std::make_unique<TStringsTabLB>();
    List->resize(600, 400);
    List->Loaded();
    List->SetSortByTab(2);
    State.ResumeTiming();
    for (const QString& S : Src) List->Items().Add(S);
    State.PauseTiming();
    List.reset();
    State.ResumeTiming();
  }
  State.counters["per_item"] =
      benchmark::Counter(N, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SortedAdd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Page Down through a long list: one move and one scroll.
void BM_PageDown(benchmark::State& State) {
  TStringsTabLB List;
  List.resize(600, 400);
  List.Loaded();
  List.SetItems(Rows(static_cast<int>(State.range(0))));
  for (auto _ : State) {
    if (List.atBottom()) List.SetItemIndex(0);
    List.MoveSelection(DeltaPageDown, 0);
  }
}
BENCHMARK(BM_PageDown)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
