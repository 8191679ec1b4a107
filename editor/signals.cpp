#include "editor/signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int EndPipe[2] = {-1, -1};

// Only async-signal-safe calls: one byte into the pipe; errno as it was.
void OnSignal(int Signal) {
  const int Saved = errno;
  const char Byte = static_cast<char>(Signal);
  [[maybe_unused]] const ssize_t N = ::write(EndPipe[1], &Byte, 1);
  errno = Saved;
}

}  // namespace

void WatchEndSignals(std::function<void()> OnEnd) {
  if (EndPipe[0] >= 0 || ::pipe2(EndPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Lives as long as the application: the notifier reads the pipe in the loop.
  auto* Notifier = new QSocketNotifier(EndPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(Notifier, &QSocketNotifier::activated, Notifier, [OnEnd = std::move(OnEnd)] {
    static bool Ended = false;
    char Bytes[16];
    while (::read(EndPipe[0], Bytes, sizeof Bytes) > 0) {
    }
    if (Ended) return;
    Ended = true;
    OnEnd();
  });
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (int Signal : {SIGTERM, SIGHUP}) ::sigaction(Signal, &Action, nullptr);
}
