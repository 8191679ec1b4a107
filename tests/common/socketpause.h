// A test server's pause on one client: Time passes unless the server stops
// (its stop flag, or a byte on its wake-up pipe) or the client goes away.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>

// True when Time passed; false when the server stops or the client is gone.
inline bool PauseOnClient(int Fd, int WakeFd, const std::atomic<bool>& Stop, std::chrono::milliseconds Time) {
  const auto Until = std::chrono::steady_clock::now() + Time;
  for (;;) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return true;
    pollfd P[2] = {{Fd, POLLIN, 0}, {WakeFd, POLLIN, 0}};
    const int N = ::poll(P, 2, static_cast<int>(Left.count()));
    if (Stop || (N > 0 && (P[1].revents & POLLIN))) return false;
    if (N > 0 && (P[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char Buf[256];
      if (::recv(Fd, Buf, sizeof Buf, MSG_DONTWAIT) <= 0) return false;  // the client went away
    }
  }
}
