// LRCLIB's answers and the search dialog against the fake service:
//
//   1. a search answer of 20 records (each with about 2 KB of synced and
//      1.5 KB of plain lyrics) read into records, the best one chosen, the
//      table's texts made and the best one's preview converted; goal <= 1 ms;
//   2. the same in the dialog: the time from pressing "Search" until the
//      best record is selected and previewed, less the time the request
//      alone takes (the same address fetched by the internet layer): what a
//      search adds to the network time; goal <= 5 ms. Shown as well: the
//      same until the window has painted the rows and the preview (the
//      pending repaint run), what the user waits for before seeing them.
//
//   bench_lrclib [ROUNDS]     default 200
#include "fakelrclib.h"
#include "lyricsclient/http.h"
#include "lyricsclient/lrclibdlg.h"
#include "lyricsclient/lrclibmatch.h"
#include "lyricsclient/lrclibparse.h"
#include "lyricsclient/lrclibtext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lyrics;

namespace {

std::string Synced(int Seed) {
  std::string S;
  for (int I = 0; I < 50; ++I) {
    char Stamp[16];
    std::snprintf(Stamp, sizeof Stamp, "[%02d:%02d.%02d] ", (I * 4) / 60, (I * 4) % 60, (I * 37 + Seed) % 100);
    S += Stamp + std::string("a line of the song, number ") + std::to_string(I) + "\n";
  }
  return S + "[03:30.00] ";
}

std::string Plain() {
  std::string S;
  for (int I = 0; I < 50; ++I) S += "a line of the song, number " + std::to_string(I) + "\n";
  return S;
}

void Report(const char* What, std::vector<double> Ms, const char* Goal) {
  std::sort(Ms.begin(), Ms.end());
  std::printf("%-52s %5zu  %9.3f  %9.3f   %s\n", What, Ms.size(), Ms[Ms.size() / 2], Ms.back(), Goal);
}

double MsOf(std::chrono::steady_clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

  TFakeLrclib Service;
  Service.SetLogging(false);
  for (int I = 0; I < 20; ++I)
    Service.Add({0, "Blue Sky", "Band " + std::to_string(I), "Album " + std::to_string(I), 180.0 + I, false, Plain(),
                 Synced(I)});
  const lrclib::TServer Server{Service.Base()};
  const std::string Url = lrclib::SearchUrl(Server, {"Blue Sky", "", ""});
  const std::string Answer = HttpFetch([&] {
                               THttpRequest R;
                               R.Url = Url;
                               return R;
                             }())
                                 .Body;
  std::printf("search answer: 20 records, %zu bytes\n\n", Answer.size());
  std::printf("%-52s %5s  %9s  %9s   %s\n", "", "n", "median ms", "worst ms", "goal");

  // ---- 1. Reading the answer into the table's texts and the preview.
  std::vector<double> Parse;
  std::size_t Sink = 0;
  for (int I = 0; I < Rounds; ++I) {
    const auto T0 = std::chrono::steady_clock::now();
    std::vector<lrclib::TRecord> Records;
    std::string Why;
    lrclib::ParseRecordList(Answer, Records, Why);
    const int Best = lrclib::BestRecord(Records, {"Blue Sky", "Band 7", "", 187});
    for (const lrclib::TRecord& R : Records)
      Sink += R.ArtistName.size() + R.AlbumName.size() + R.TrackName.size() + lrclib::MinutesText(R.Duration).size();
    Sink += lrclib::SyncedToLines(Records[static_cast<std::size_t>(Best)].SyncedLyrics).size();
    Parse.push_back(MsOf(std::chrono::steady_clock::now() - T0));
  }
  Report("20 records read, best chosen, rows and preview made", Parse, "<= 1");

  // ---- 2. A whole search in the dialog, and the request alone.
  std::vector<double> Fetch, Dialog, Painted;
  TLyricsSources Sources;
  Sources.Lrclib = Server;
  TLrclibSearch D(Sources, 187);
  D.Title->setText("Blue Sky");
  D.show();
  for (int I = 0; I < Rounds; ++I) {
    THttpRequest R;
    R.Url = Url;
    const auto T0 = std::chrono::steady_clock::now();
    Sink += HttpFetch(R).Body.size();
    Fetch.push_back(MsOf(std::chrono::steady_clock::now() - T0));

    QEventLoop Loop;
    QObject::connect(D.Table, &QTableWidget::itemSelectionChanged, &Loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
    QElapsedTimer T;
    T.start();
    D.SearchBtn->click();
    Loop.exec();
    Dialog.push_back(static_cast<double>(T.nsecsElapsed()) / 1e6);
    QCoreApplication::processEvents();  // the search's last events: the repaint
    Painted.push_back(static_cast<double>(T.nsecsElapsed()) / 1e6);
    if (D.Selected() < 0) {
      std::printf("the search selected nothing\n");
      return 1;
    }
  }
  Report("the request alone (internet layer)", Fetch, "");
  Report("Search pressed until the best record is previewed", Dialog, "");
  Report("... and painted", Painted, "");
  std::sort(Fetch.begin(), Fetch.end());
  std::sort(Dialog.begin(), Dialog.end());
  std::sort(Painted.begin(), Painted.end());
  std::printf("%-52s %5s  %9.3f  %9s   %s\n", "what a search adds (median difference)", "",
              Dialog[Dialog.size() / 2] - Fetch[Fetch.size() / 2], "", "<= 5");
  std::printf("%-52s %5s  %9.3f\n", "... with the paint", "", Painted[Painted.size() / 2] - Fetch[Fetch.size() / 2]);
  return Sink == 0;
}
