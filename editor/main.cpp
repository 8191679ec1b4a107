// versedit: the Versemark editor. One optional argument: a track to open.
#include "editor/desktopapp.h"
#include "editor/editmain.h"
#include "editor/signals.h"
#include "platform/filelock.h"

#include <QApplication>
#include <QEvent>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Milliseconds since the process started (benchmarks).
double MsSinceProcessStart() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  FILE* F = std::fopen("/proc/self/stat", "r");
  if (!F) return -1;
  unsigned long long StartTicks = 0;
  // Field 22 is the start time in clock ticks since boot.
  char Buf[1024];
  std::size_t N = std::fread(Buf, 1, sizeof Buf - 1, F);
  std::fclose(F);
  Buf[N] = 0;
  const char* P = std::strrchr(Buf, ')');
  if (!P) return -1;
  int Field = 2;
  for (; *P && Field < 22; ++P)
    if (*P == ' ') ++Field;
  StartTicks = std::strtoull(P, nullptr, 10);
  const double Ticks = double(sysconf(_SC_CLK_TCK));
  return (Now.tv_sec + Now.tv_nsec / 1e9 - StartTicks / Ticks) * 1000.0;
}

struct TFirstPaint : QObject {
  bool Done = false;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (!Done && Event->type() == QEvent::Paint) {
      Done = true;
      std::printf("shown_ms %.1f\n", MsSinceProcessStart());
      std::fflush(stdout);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A save past the file-size limit fails with an error and keeps the old tag.
  IgnoreFileSizeLimitSignal();
  // The desktop's file dialogs where its portal offers them: Qt chooses
  // them when the application object is made.
  UsePortalDialogsWhereOffered();
  QApplication App(argc, argv);
  SetUpApplication();
  QStringList Args = QApplication::arguments();
  Args.removeFirst();
  TEditForm Form({}, Args);
  // A desktop logging out or kill: ended as Exit does, without questions.
  WatchEndSignals([&Form] { Form.EndWithoutQuestions(); });
  // With VERSEMARK_STARTUP_REPORT set: when the fields were filled (a track
  // named on the command line is loaded while the window is made) and when
  // the window was first painted.
  TFirstPaint Report;
  if (qEnvironmentVariableIsSet("VERSEMARK_STARTUP_REPORT")) {
    std::printf("filled_ms %.1f\n", MsSinceProcessStart());
    std::fflush(stdout);
    Form.installEventFilter(&Report);
  }
  Form.show();
  // Without a window manager nobody else makes it the active window.
  Form.activateWindow();
  return App.exec();
}
