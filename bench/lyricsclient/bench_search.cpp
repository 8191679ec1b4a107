// The search dialog against a local server that trickles its pages:
//
//   1. the longest time the GUI thread is blocked while a search runs (a
//      QTimer heartbeat every 2 ms; goal <= 50 ms), over whole searches
//      (result page, title picker, lyrics page); beside it the CPU time the
//      GUI thread used in that longest gap (on a loaded machine a gap is
//      mostly waiting for a core, not work);
//   2. the time from pressing Cancel during a trickle (one byte a second)
//      until the dialog is closed (exec returned) and until it is gone (its
//      search thread joined); goal <= 100 ms.
//
//   bench_search [SEARCHES] [CANCELS]     default 3 and 20
#include "lyricsclient/getlyrdlg.h"
#include "lyricsclient/songsel.h"
#include "common/testserver.h"
#include "common/fakeui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string TitlePage(int Rows) {
  std::string P = "<HTML><BODY><TABLE BORDER=1>\n<TR><TH>Artist</TH><TH>Album</TH><TH>Title</TH></TR>\n";
  for (int I = 0; I < Rows; ++I) {
    const std::string N = std::to_string(I);
    P += "<TR><TD><A HREF=\"/artist/" + N + "\">Artist " + N + "</A></TD><TD><A HREF=\"/album/" + N + "\">Album " + N +
         "</A></TD><TD><A HREF=\"/lyrics/" + N + "\">Title " + N + "</A></TD></TR>\n";
  }
  return P + "</TABLE></BODY></HTML>\n";
}

std::string LyricsPage(int Lines) {
  std::string P = "<HTML><BODY>\n";
  for (int I = 0; I < Lines; ++I) P += "Line " + std::to_string(I) + " of the song<BR>\n";
  return P + "</BODY></HTML>\n";
}

// Median and worst of Ms.
void Report(const char* What, std::vector<double> Ms, const char* Goal) {
  std::sort(Ms.begin(), Ms.end());
  std::printf("%-44s %4zu  %9.1f  %9.1f   %s\n", What, Ms.size(), Ms[Ms.size() / 2], Ms.back(), Goal);
}

double MsSince(const QElapsedTimer& T) { return static_cast<double>(T.nsecsElapsed()) / 1e6; }

// CPU time of the calling thread.
double ThreadCpuMs() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const int Searches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int Cancels = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

  TFakeUi Fake;  // the pickers take the first row; message boxes answer OK
  Fake.OnDialog = [](QDialog& D) {
    if (auto* P = dynamic_cast<lyrics::TSongSelect*>(&D)) {
      P->accept();
      return P->result();
    }
    return D.exec();  // the search dialog runs its own loop
  };

  TTestServer Server;
  const lyrics::TLyricsSources Sources{lyrics::TLyricsSite{Server.Base()}};
  const std::string Titles = TitlePage(30), Lyrics = LyricsPage(60);
  // 48 bytes every 20 ms: about 1 s per page.
  Server.Trickle("/query/normal?song=Trickle", Titles, 20ms, std::max<std::size_t>(Titles.size() / 50, 1));
  Server.Trickle("/lyrics/0", Lyrics, 20ms, std::max<std::size_t>(Lyrics.size() / 50, 1));
  Server.Trickle("/query/normal?song=Slow", Titles, 1000ms);  // one byte a second

  std::printf("result page %zu bytes, lyrics page %zu bytes, each sent in 50 steps 20 ms apart\n\n", Titles.size(),
              Lyrics.size());
  std::printf("%-44s %4s  %9s  %9s   %s\n", "", "n", "median ms", "worst ms", "goal");

  // ---- 1. GUI thread blocks during whole searches.
  std::vector<double> Longest, LongestCpu, Durations;
  for (int I = 0; I < Searches; ++I) {
    lyrics::TGetLyrics D(Sources);
    D.Title->setText("Trickle");
    D.show();
    QElapsedTimer Since;
    double Worst = 0, WorstCpu = 0, CpuAt = ThreadCpuMs();
    auto Beat = [&] {
      const double Gap = MsSince(Since), Cpu = ThreadCpuMs();
      if (Gap > Worst) {
        Worst = Gap;
        WorstCpu = Cpu - CpuAt;
      }
      Since.restart();
      CpuAt = Cpu;
    };
    QTimer Heartbeat;
    Heartbeat.setInterval(2);
    Heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Heartbeat, &QTimer::timeout, Beat);
    QElapsedTimer Whole;
    Whole.start();
    Heartbeat.start();
    Since.start();
    D.GetLyricsBtn->click();
    while (D.Searching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    Beat();  // the turn that ended the search
    Heartbeat.stop();
    Durations.push_back(MsSince(Whole));
    Longest.push_back(Worst);
    LongestCpu.push_back(WorstCpu);
    if (D.LyricsText.empty()) std::printf("search %d found no lyrics: %s\n", I, qPrintable(D.Status->text()));
  }
  Report("search against a trickling server (ms)", Durations, "");
  Report("longest GUI-thread block per search (ms)", Longest, "<= 50");
  Report("  GUI-thread CPU time in that block (ms)", LongestCpu, "");

  // ---- 2. Cancel during a trickle until the dialog is closed and gone.
  std::vector<double> Closed, Gone;
  for (int I = 0; I < Cancels; ++I) {
    auto* D = new lyrics::TGetLyrics(Sources);
    D->Title->setText("Slow");
    QElapsedTimer SinceCancel;
    QTimer Watch;
    Watch.setInterval(1);
    QObject::connect(&Watch, &QTimer::timeout, [&] {
      if (!D->Searching() && D->GetLyricsBtn->isEnabled()) {
        D->GetLyricsBtn->click();
      } else if (!SinceCancel.isValid() && D->Status->text().startsWith("Getting page 1, ")) {
        Watch.stop();
        SinceCancel.start();
        D->BitBtn3->click();  // as the user does: the dialog's own loop ends
      }
    });
    Watch.start();
    const int Result = ui::Ui().ExecDialog(*D);
    Closed.push_back(MsSince(SinceCancel));
    delete D;
    Gone.push_back(MsSince(SinceCancel));
    if (Result != QDialog::Rejected || !Fake.Messages.empty()) std::printf("cancel %d: not a clean cancel\n", I);
  }
  Report("Cancel to dialog closed (ms)", Closed, "<= 100");
  Report("Cancel to dialog gone, search thread ended (ms)", Gone, "<= 100");

  // Every cancelled request was aborted by the client.
  int Slow = 0, Aborted = 0;
  for (std::size_t I = 0; I < Server.Requests().size(); ++I) {
    if (Server.Requests()[I].Target != "/query/normal?song=Slow") continue;
    ++Slow;
    if (Server.WaitForEnd(I, 2000ms) && Server.Requests()[I].ClientClosed) ++Aborted;
  }
  std::printf("\ncancelled requests aborted by the client: %d of %d\n", Aborted, Slow);
  return 0;
}
