// versetag lyrics-fetch over a folder against the fake LRCLIB service, a dry
// run with --jobs 4: tracks per second (goal >= 300 for 2,000 tracks; the
// service answers at once, so the cost measured is ours) and the tool's
// largest resident size for 500 and for 2,000 tracks (goal: flat).
//
// Every track has title, artist, album and a length; the service knows every
// other one (half of them with synced lyrics).
//
//   bench_lrclib_fetch [TRACKS...]     default 500 2000
#include "fakelrclib.h"
#include "synthmp3.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shorter strings are filled with NUL bytes and longer ones are cut, so every field keeps its
// fixed width.
std::string Pad(std::string S, std::size_t N) {
  S.resize(N, '\0');
  return S;
}

// Builds a 128-byte ID3v1 block: "TAG", then title, artist and album at 30 bytes each, an empty
// 4-byte year, an empty 30-byte comment and a genre byte of 0xFF.
std::string Id3(const std::string& Title, const std::string& Artist, const std::string& Album) {
  return "TAG" + Pad(Title, 30) + Pad(Artist, 30) + Pad(Album, 30) + Pad("", 4) + Pad("", 30) + std::string(1, '\xFF');
}

struct TRun {
  double Seconds = 0;
  long MaxRssKb = 0;
  int Status = -1;
  std::size_t Lines = 0;
  std::map<std::string, std::size_t> Statuses;  // "found synced", "not-found", ...
};

// Times a whole child run of versetag, from fork to reaped exit, so process start-up counts in
// Seconds. The child's stdout goes to Out, which is truncated each run. Each line is then tallied
// by the text after "status":" up to the next quote, plus " synced" when the line holds
// "synced":true. For example, {"status":"found","synced":true} counts under "found synced", and a
// line without a status counts under "?".
TRun Fetch(const fs::path& Folder, const std::string& Server, const fs::path& Out) {
  TRun R;
  const auto T0 = std::chrono::steady_clock::now();
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    const int Fd = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(Fd, 1);
    ::execl(VERSETAG_PATH, VERSETAG_PATH, "--codepage", "1252", "lyrics-fetch", Folder.c_str(), "--server",
            Server.c_str(), "--jobs", "4", "--json", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int Status = 0;
  rusage Use{};
  ::wait4(Pid, &Status, 0, &Use);
  R.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  R.MaxRssKb = Use.ru_maxrss;
  // Any end other than a normal exit, such as a signal, is recorded as -1.
  R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  std::ifstream In(Out);
  for (std::string L; std::getline(In, L);) {
    ++R.Lines;
    const std::size_t S = L.find("\"status\":\"");
    const std::string Status = S == std::string::npos ? "?" : L.substr(S + 10, L.find('"', S + 10) - S - 10);
    ++R.Statuses[Status + (L.find("\"synced\":true") != std::string::npos ? " synced" : "")];
  }
  return R;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> Counts;
  // A non-numeric argument gives 0 from atoi and is raised to 1.
  for (int I = 1; I < argc; ++I) Counts.push_back(std::max(1, std::atoi(argv[I])));
  if (Counts.empty()) Counts = {500, 2000};

  char Tmpl[] = "/tmp/bench-lrclib-XXXXXX";
  if (!::mkdtemp(Tmpl)) return 2;
  const fs::path Dir = Tmpl;
  TFakeLrclib Service;
  Service.SetLogging(false);
  std::printf("%8s  %9s  %12s  %12s  %s\n", "tracks", "seconds", "tracks/s", "max RSS KiB", "goal");
  int Failed = 0;
  for (int N : Counts) {
    const fs::path Folder = Dir / std::to_string(N);
    fs::create_directories(Folder);
    for (int I = 0; I < N; ++I) {
      const std::string Title = "Song " + std::to_string(N) + "-" + std::to_string(I),
                        Artist = "Band " + std::to_string(I % 97);
      // Lengths cycle through 120 to 319 seconds.
      const double Seconds = 120 + I % 200;
      // Numbering from 100000 keeps every name the same width, so names sort in track order.
      std::ofstream(Folder / ("t" + std::to_string(100000 + I) + ".mp3"), std::ios::binary)
          << SyntheticMp3(Seconds) + Id3(Title, Artist, "Album");
      // Even tracks are known to the service, and every fourth track also gets synced lyrics, half
      // of the known ones.
      if (I % 2 == 0)
        Service.Add({0, Title, Artist, "Album", Seconds, false, "words of " + Title,
                     I % 4 == 0 ? std::optional<std::string>("[00:01.00] words of " + Title) : std::nullopt});
    }
    const TRun R = Fetch(Folder, Service.Base(), Dir / "out.jsonl");
    std::printf("%8d  %9.2f  %12.1f  %12ld  %s\n", N, R.Seconds, N / R.Seconds, R.MaxRssKb,
                N >= 2000 ? ">= 300 tracks/s" : "");
    std::string Seen;
    for (const auto& [Status, Count] : R.Statuses) Seen += "  " + Status + " " + std::to_string(Count);
    std::printf("         %s\n", Seen.c_str());
    // A run counts as failed unless versetag exited 0 and wrote exactly one result line per track.
    if (R.Status != 0 || R.Lines != static_cast<std::size_t>(N)) {
      std::printf("  the run failed: exit %d, %zu result lines\n", R.Status, R.Lines);
      Failed = 1;
    }
  }
  fs::remove_all(Dir);
  return Failed;
}
