// Running the built versetag binary on tracks built byte by byte.
#pragma once

#include "common/tagbytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace versetagtest {

namespace fs = std::filesystem;
using nlohmann::json;

struct Result {
  int Status = -1;
  std::string Out, Err;
};

inline std::string ReadFile(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& P, const std::string& Data) {
  std::ofstream(P, std::ios::binary | std::ios::trunc) << Data;
}

// ---- Tag areas by hand.

using tagbytes::Digits;
using tagbytes::Field;
using tagbytes::Id3;
using tagbytes::Pad;
// A Lyrics3 v2.00 tag around the given fields.
inline std::string V2(const std::string& Fields, const std::string& Begin = "LYRICSBEGIN") {
  return tagbytes::V2Tag(Fields, Begin);
}

// An MPEG frame header, then silence.
inline const std::string Audio = std::string("\xFF\xFB\x90\x00", 4) + std::string(996, '\0');

// ---- Running the tool.

class VersetagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/versetag-test-XXXXXX";
    ASSERT_NE(::mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
  }
  void TearDown() override { fs::remove_all(Dir); }

  // How a run differs from a plain one.
  struct RunOptions {
    std::string OutTo;             // standard output to this file ("": captured)
    bool CloseOut = false;         // standard output closed
    bool OutToClosedPipe = false;  // standard output a pipe whose reader is gone
    std::vector<std::string> Env;  // NAME=VALUE added to the environment
    long FileSizeLimit = -1;       // RLIMIT_FSIZE in bytes, as ulimit -f sets it
    std::string InFrom;            // standard input from this file ("": the test's own)
    // The program run: the race tests' build runs VERSETAG_TEST_BEFORE_SAVE
    // between a track's read and its save.
    const char* Program = VERSETAG_PATH;
  };

  // Runs the tool; its standard output goes to OutTo when given.
  Result Run(const std::vector<std::string>& Args, const std::string& OutTo = "") {
    RunOptions O;
    O.OutTo = OutTo;
    return Run(Args, O);
  }

  Result Run(const std::vector<std::string>& Args, const RunOptions& O) {
    const std::string OutName = O.OutTo.empty() ? (Dir / ".stdout").string() : O.OutTo;
    const std::string ErrName = (Dir / ".stderr").string();
    std::vector<std::string> All{O.Program};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (auto& A : All) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    int Pipe[2] = {-1, -1};
    if (O.OutToClosedPipe && ::pipe(Pipe) == 0) ::close(Pipe[0]);
    Result R;
    const pid_t Pid = ::fork();
    if (Pid == 0) {
      const int Err = ::open(ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(Err, 2);
      if (O.CloseOut) {
        ::close(1);
      } else if (O.OutToClosedPipe) {
        ::dup2(Pipe[1], 1);
      } else {
        const int Fd = ::open(OutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(Fd, 1);
      }
      if (!O.InFrom.empty()) ::dup2(::open(O.InFrom.c_str(), O_RDONLY), 0);
      for (const auto& E : O.Env) ::putenv(const_cast<char*>(E.c_str()));
      if (O.FileSizeLimit >= 0) {
        const rlimit L{static_cast<rlim_t>(O.FileSizeLimit), static_cast<rlim_t>(O.FileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &L);
      }
      ::execv(O.Program, Argv.data());
      ::_exit(127);
    }
    if (Pipe[1] >= 0) ::close(Pipe[1]);
    if (Pid < 0) {
      ADD_FAILURE() << "cannot start " << O.Program;
      return R;
    }
    int WStatus = 0;
    ::waitpid(Pid, &WStatus, 0);
    R.Status = WIFEXITED(WStatus) ? WEXITSTATUS(WStatus) : 128 + WTERMSIG(WStatus);
    if (O.OutTo.empty() && !O.CloseOut && !O.OutToClosedPipe) R.Out = ReadFile(OutName);
    R.Err = ReadFile(ErrName);
    return R;
  }

  // A track in the test folder holding exactly Bytes.
  std::string Track(const std::string& Bytes, const std::string& Name = "track.mp3") {
    WriteFile(Dir / Name, Bytes);
    return (Dir / Name).string();
  }

  json Show(const std::string& File, const std::string& CodePage = "1252") {
    const Result R = Run({"--codepage", CodePage, "show", File, "--json"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    return json::parse(R.Out, nullptr, false);
  }

  void Set(const std::vector<std::string>& Args, const std::string& CodePage = "1252") {
    std::vector<std::string> All{"--codepage", CodePage, "set"};
    All.insert(All.end(), Args.begin(), Args.end());
    const Result R = Run(All);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
  }

  fs::path Dir;
};

}  // namespace versetagtest
