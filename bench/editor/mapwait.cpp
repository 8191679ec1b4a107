// mapwait: starts a program on the X display and reports, in milliseconds
// from the start, when its first top-level window was mapped, and its peak
// resident memory a while later. For comparing start-up of desktop programs.
//
//   mapwait [--settle SECONDS] [--timeout SECONDS] -- PROGRAM [ARGS...]
//
// Prints "mapped_ms N", "peak_rss_kb N" and every line the program prints on
// its standard output; ends the program with SIGTERM. Exit status 1 when no
// window came within the timeout.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double NowMs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000.0 + T.tv_nsec / 1e6;
}

long WindowPid(Display* D, Window W) {
  Atom Pid = XInternAtom(D, "_NET_WM_PID", True);
  if (Pid == None) return -1;
  Atom Type;
  int Format;
  unsigned long Items, After;
  unsigned char* Data = nullptr;
  long R = -1;
  if (XGetWindowProperty(D, W, Pid, 0, 1, False, XA_CARDINAL, &Type, &Format, &Items, &After, &Data) == Success &&
      Data && Items == 1)
    R = static_cast<long>(*reinterpret_cast<unsigned long*>(Data));
  if (Data) XFree(Data);
  return R;
}

long PeakRssKb(pid_t Pid) {
  std::ifstream F("/proc/" + std::to_string(Pid) + "/status");
  std::string Line;
  while (std::getline(F, Line))
    if (Line.rfind("VmHWM:", 0) == 0) return std::strtol(Line.c_str() + 6, nullptr, 10);
  return -1;
}

void Relay(int Fd) {
  char Buf[4096];
  ssize_t N;
  while ((N = read(Fd, Buf, sizeof Buf)) > 0) fwrite(Buf, 1, std::size_t(N), stdout);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  double Settle = 2.0, Timeout = 20.0;
  int I = 1;
  for (; I < argc && std::strcmp(argv[I], "--") != 0; ++I) {
    if (!std::strcmp(argv[I], "--settle") && I + 1 < argc)
      Settle = std::atof(argv[++I]);
    else if (!std::strcmp(argv[I], "--timeout") && I + 1 < argc)
      Timeout = std::atof(argv[++I]);
  }
  if (I + 1 >= argc) {
    std::fprintf(stderr, "usage: mapwait [--settle S] [--timeout S] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fprintf(stderr, "mapwait: cannot open the display\n");
    return 2;
  }
  XSelectInput(D, DefaultRootWindow(D), SubstructureNotifyMask);
  XSync(D, False);

  int Out[2];
  if (pipe(Out) != 0) return 2;
  const double Start = NowMs();
  pid_t Child = fork();
  if (Child == 0) {
    dup2(Out[1], 1);
    close(Out[0]);
    close(Out[1]);
    execvp(argv[I + 1], argv + I + 1);
    _exit(127);
  }
  close(Out[1]);
  fcntl(Out[0], F_SETFL, O_NONBLOCK);

  double Mapped = -1;
  const int XFd = ConnectionNumber(D);
  while (Mapped < 0 && NowMs() - Start < Timeout * 1000) {
    while (XPending(D)) {
      XEvent E;
      XNextEvent(D, &E);
      if (E.type != MapNotify || E.xmap.override_redirect) continue;
      const long Pid = WindowPid(D, E.xmap.window);
      if (Pid == Child || Pid == -1) {
        Mapped = NowMs() - Start;
        break;
      }
    }
    if (Mapped >= 0) break;
    pollfd P{XFd, POLLIN, 0};
    poll(&P, 1, 5);
    Relay(Out[0]);
    int ChildStatus;
    if (waitpid(Child, &ChildStatus, WNOHANG) == Child) {
      std::fprintf(stderr, "mapwait: %s ended before showing a window\n", argv[I + 1]);
      return 1;
    }
  }
  if (Mapped < 0) {
    kill(Child, SIGTERM);
    std::fprintf(stderr, "mapwait: no window within %.0f s\n", Timeout);
    return 1;
  }
  const double SettleEnd = NowMs() + Settle * 1000;
  while (NowMs() < SettleEnd) {
    usleep(20000);
    Relay(Out[0]);
  }
  const long Rss = PeakRssKb(Child);
  Relay(Out[0]);
  kill(Child, SIGTERM);
  waitpid(Child, nullptr, 0);
  std::printf("mapped_ms %.1f\npeak_rss_kb %ld\n", Mapped, Rss);
  XCloseDisplay(D);
  return 0;
}
