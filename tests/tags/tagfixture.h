// Small hand-built tag areas in temporary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/tagbytes.h"
#include "platform/tailjournal.h"
#include "tags/tags.h"

namespace tagtest {

namespace fs = std::filesystem;

using tagbytes::Digits;
using tagbytes::Field;
using tagbytes::Id3;
using tagbytes::Pad;

// A version 2.00 tag from its fields (without the ID3v1 tag).
inline std::string V2(std::initializer_list<std::string> Fields) {
  std::string All;
  for (const auto& F : Fields) All += F;
  return tagbytes::V2Tag(All);
}

inline std::string V1(std::string_view Text) { return tagbytes::V1Tag(Text); }

// Audio-like bytes that hold no marker: an MPEG frame header, then bytes of
// no meaning (a tag is only ever written into MPEG audio).
inline std::string Audio(std::size_t N) {
  std::string A(N, '\0');
  for (std::size_t I = 0; I < N; ++I) A[I] = static_cast<char>(0x80 + (I * 7) % 0x7F);
  if (N >= 4) A.replace(0, 4, "\xFF\xFB\x90\x00", 4);
  return A;
}

inline void WriteBytes(const fs::path& P, std::string_view Bytes) {
  std::ofstream F(P, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

inline std::string ReadBytes(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// Byte strings compared with a short report: sizes and the first difference.
inline ::testing::AssertionResult SameBytes(const std::string& Got, const std::string& Want) {
  if (Got == Want) return ::testing::AssertionSuccess();
  std::size_t I = 0;
  while (I < Got.size() && I < Want.size() && Got[I] == Want[I]) ++I;
  auto Excerpt = [I](const std::string& S) {
    std::string R;
    for (std::size_t K = I; K < S.size() && K < I + 40; ++K) {
      unsigned char C = static_cast<unsigned char>(S[K]);
      if (C >= 32 && C < 127) {
        R += static_cast<char>(C);
      } else {
        char Buf[8];
        std::snprintf(Buf, sizeof Buf, "\\x%02X", C);
        R += Buf;
      }
    }
    return R;
  };
  return ::testing::AssertionFailure() << "sizes " << Got.size() << " and " << Want.size() << ", first difference at "
                                       << I << ": got \"" << Excerpt(Got) << "\", want \"" << Excerpt(Want) << "\"";
}

// A test with its own temporary folder.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Templ = (fs::temp_directory_path() / "vmtags-XXXXXX").string();
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    Dir = Templ;
  }
  void TearDown() override {
    std::error_code Ec;
    fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, Ec);
    fs::remove_all(Dir, Ec);
  }
  // Writes a file in the folder and returns its path.
  std::string Make(const std::string& Name, std::string_view Bytes) {
    fs::path P = Dir / Name;
    WriteBytes(P, Bytes);
    return P.string();
  }
  std::string PathOf(const std::string& Name) const { return (Dir / Name).string(); }

  fs::path Dir;
};

// A temporary folder whose "state" sub-folder is the state folder (where a
// journal goes that the track's folder refuses); reports of journals found
// are kept in Reports.
class JournalDirTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ::setenv("XDG_STATE_HOME", (Dir / "state").c_str(), 1);
    SetJournalReporter([this](const std::string& T) { Reports.push_back(T); });
  }
  void TearDown() override {
    SetJournalReporter({});
    TempDirTest::TearDown();
  }

  std::vector<std::string> Reports;
};

}  // namespace tagtest
