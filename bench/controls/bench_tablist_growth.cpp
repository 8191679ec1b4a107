// Cost of one sorted insertion against the size of the list.
//
// Items are added one by one to a list kept sorted by its second column; at
// each checkpoint size n the next few thousand additions are timed. A binary
// search in the key list with block-wise insertion keeps the cost near
// log n; a plain sorted array pays for moving half of itself on every
// insertion, a cost that grows like n (shown for comparison).
#include "controls/tablist.h"

#include <QApplication>
#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QString Row(std::mt19937& Rng, int I) {
  return QStringLiteral("Track %1\tArtist %2\tAlbum %3").arg(I).arg(Rng() % 1000000).arg(Rng() % 5000);
}

// Runs Add for sizes 0..last checkpoint and returns the cost per item in ns
// at each checkpoint: the fastest of Rounds batches of Batch additions (the
// fastest, so other work on the machine does not count).
std::vector<double> Measure(const std::vector<int>& Checkpoints, int Batch, int Rounds,
                            const std::function<void(const QString&)>& Add) {
  std::mt19937 Rng(5);
  std::vector<double> Ns;
  int Count = 0;
  for (int C : Checkpoints) {
    while (Count < C) Add(Row(Rng, Count++));
    double Best = 1e300;
    for (int R = 0; R < Rounds; ++R) {
      std::vector<QString> Next;
      for (int I = 0; I < Batch; ++I) Next.push_back(Row(Rng, Count + I));
      const auto T0 = Clock::now();
      for (const QString& S : Next) Add(S);
      const auto T1 = Clock::now();
      Count += Batch;
      Best = std::min(Best, std::chrono::duration<double, std::nano>(T1 - T0).count() / Batch);
    }
    Ns.push_back(Best);
  }
  return Ns;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const std::vector<int> Sizes = {1000, 10000, 100000, 1000000};
  const std::vector<int> ArraySizes = {1000, 10000, 100000, 300000};
  const int Batch = 1000;
  const int Rounds = 7;

  // Arguments "box", "items" or "array" run one part alone (for profiling).
  const QString Only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  auto Runs = [&](const char* Part) { return Only.isEmpty() || Only == QLatin1String(Part); };
  std::vector<double> BoxNs(Sizes.size()), ItemNs(Sizes.size()), ArrayNs(ArraySizes.size());
  if (Runs("box")) {
    TStringsTabLB Box;
    Box.resize(600, 400);
    Box.Loaded();
    Box.SetSortByTab(2);
    BoxNs = Measure(Sizes, Batch, Rounds, [&](const QString& S) { Box.Items().Add(S); });
  }
  if (Runs("items")) {
    TTabLBStrings Items;
    Items.SetSortColumn(2);
    ItemNs = Measure(Sizes, Batch, Rounds, [&](const QString& S) { Items.Add(S); });
  }
  if (Runs("array")) {
    // Plain sorted array with the same key order, for comparison.
    QCollator Coll{QLocale()};
    Coll.setCaseSensitivity(Qt::CaseInsensitive);
    struct Key {
      QCollatorSortKey Order;
      QString Item;
    };
    std::vector<Key> Array;
    ArrayNs = Measure(ArraySizes, 200, Rounds, [&](const QString& S) {
      Key K{Coll.sortKey((ExtractTabWord(2, S) + QLatin1Char('\t') + S).toCaseFolded()), S};
      auto It = std::lower_bound(Array.begin(), Array.end(), K,
                                 [](const Key& A, const Key& B) { return A.Order.compare(B.Order) < 0; });
      Array.insert(It, std::move(K));
    });
  }

  std::printf("Sorted insertion (SortByTab 2), locale %s: time per added item at list size n\n",
              qPrintable(QLocale().name()));
  std::printf("%10s %16s %16s %8s %8s\n", "n", "list box ns", "item list ns", "log2 n", "ratio");
  for (std::size_t I = 0; I < Sizes.size(); ++I)
    std::printf("%10d %16.0f %16.0f %8.1f %8.2f\n", Sizes[I], BoxNs[I], ItemNs[I], std::log2(Sizes[I]),
                ItemNs[0] > 0 ? ItemNs[I] / ItemNs[0] : 0.0);
  std::printf("\nPlain sorted array (every insertion moves the tail), same keys:\n");
  std::printf("%10s %16s %8s\n", "n", "ns per item", "ratio");
  for (std::size_t I = 0; I < ArraySizes.size(); ++I)
    std::printf("%10d %16.0f %8.2f\n", ArraySizes[I], ArrayNs[I], ArrayNs[0] > 0 ? ArrayNs[I] / ArrayNs[0] : 0.0);
  return 0;
}
