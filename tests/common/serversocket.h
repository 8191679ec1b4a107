// What both local test servers (the page server and the fake LRCLIB service)
// do with their sockets: listen on the loopback address, read a request, name
// an answer's status and pause on a client. Each server has a stop flag and a
// wake-up pipe that end its waits.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

// A socket listening on 127.0.0.1 at a free port (Port), and the server's
// wake-up pipe; requests to it go through no proxy of the environment.
// Throws std::runtime_error naming What when there is no socket.
inline int ListenOnLoopback(int Backlog, int& Port, int (&Wake)[2], const std::string& What) {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in Addr{};
  Addr.sin_family = AF_INET;
  Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof Addr;
  const int One = 1;
  if (Fd >= 0) ::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) != 0 || ::listen(Fd, Backlog) != 0 ||
      ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Addr), &Len) != 0 || ::pipe2(Wake, O_CLOEXEC) != 0)
    throw std::runtime_error(What + ": no socket");
  Port = ntohs(Addr.sin_port);
  return Fd;
}

// The number of a request head's Content-Length header; 0 without one.
inline std::size_t ContentLength(const std::string& Head) {
  std::string Lower = Head;
  for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  const std::size_t P = Lower.find("\r\ncontent-length:");
  return P == std::string::npos ? 0 : std::strtoul(Head.c_str() + P + 17, nullptr, 10);
}

// Reads one request from the client Fd: Head up to the end of its last
// header line (CR LF kept), Body as long as Content-Length says but at most
// MaxBody bytes. Readable() waits for more bytes, false when the server gives
// up. False when the client or the server goes away first, or the head grows
// past 1 MiB.
template <class TReadable>
bool ReadRequest(int Fd, TReadable Readable, std::size_t MaxBody, std::string& Head, std::string& Body) {
  char Buf[8192];
  auto More = [&](std::string& To) {
    if (!Readable()) return false;
    const ssize_t N = ::recv(Fd, Buf, sizeof Buf, 0);
    if (N <= 0) return false;
    To.append(Buf, static_cast<std::size_t>(N));
    return true;
  };
  std::string Data;
  std::size_t End;
  while ((End = Data.find("\r\n\r\n")) == std::string::npos)
    if (Data.size() > (1 << 20) || !More(Data)) return false;
  Head = Data.substr(0, End + 2);
  Body = Data.substr(End + 4);
  const std::size_t Length = std::min(ContentLength(Head), MaxBody);
  while (Body.size() < Length)
    if (!More(Body)) return false;
  return true;
}

// The reason phrase of an answer's status line.
inline const char* HttpReason(int Status) {
  switch (Status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// A server's pause on one client: true when Time passed; false when the
// server stops (its stop flag, or a byte on its wake-up pipe) or the client
// goes away.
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
