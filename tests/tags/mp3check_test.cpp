// The check that a file is MPEG audio: the bytes that make one, and the
// files that are refused before they are read (devices, FIFOs, folders).
#include "tags/mp3check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks LooksLikeMp3, which judges a file from its first and last bytes. Also checks
// CheckMp3File, which sorts a path into Mp3, NotMp3, NotRegular or CannotOpen and reports an error
// number. Byte rows cover ID3v2 headers, MPEG frame headers with reserved or invalid fields, and
// tags found only at the end. File rows are built in a fresh folder under /tmp that TearDown
// deletes.
std::string Bytes(std::initializer_list<int> B) {
  std::string S;
  // The cast keeps values from 0x80 up as single raw bytes.
  for (int C : B) S.push_back(static_cast<char>(C));
  return S;
}

TEST(Mp3CheckTest, Bytes) {
  // Three letters plus 125 bytes make the 128 bytes of an ID3v1 tag, used as the file's last
  // bytes.
  const std::string Id3v1 = "TAG" + std::string(125, 'x');
  // Head is passed as the file's start and Tail as its end. In the xTAG row the marker sits one
  // byte after the start of the 128-byte tail, which fails.
  const struct {
    const char* Row;
    std::string Head, Tail;
    bool Mp3;
  } Rows[] = {
      {"ID3v2.3 header", "ID3" + Bytes({3, 0, 0, 0, 0, 0x10, 0x7F}), "", true},
      {"ID3v2.4 header", "ID3" + Bytes({4, 0, 0x80, 0, 0, 0, 0}), "", true},
      {"ID3v2 of an unknown version", "ID3" + Bytes({9, 0, 0, 0, 0, 0, 0}), "", false},
      {"ID3v2 with a size byte over 127", "ID3" + Bytes({3, 0, 0, 0x80, 0, 0, 0}), "", false},
      {"ID3v2 header cut short", "ID3" + Bytes({3, 0}), "", false},
      {"MPEG-1 layer III frame", Bytes({0xFF, 0xFB, 0x90, 0x00}), "", true},
      {"MPEG-2 layer III frame", Bytes({0xFF, 0xF3, 0x64, 0x00}), "", true},
      {"MPEG-2.5 frame", Bytes({0xFF, 0xE3, 0x18, 0x00}), "", true},
      {"reserved version", Bytes({0xFF, 0xEB, 0x90, 0x00}), "", false},
      {"reserved layer", Bytes({0xFF, 0xF9, 0x90, 0x00}), "", false},
      {"bad bit rate", Bytes({0xFF, 0xFB, 0xF0, 0x00}), "", false},
      {"reserved sampling rate", Bytes({0xFF, 0xFB, 0x9C, 0x00}), "", false},
      {"zero bytes", std::string(10, '\0'), std::string(128, '\0'), false},
      {"text", "root:x:0:", "nologin\n", false},
      {"ends in an ID3v1 tag", std::string(10, '\0'), Id3v1, true},
      {"ends in a Lyrics3 v2.00 tag", "LYRICSBEGI", std::string(119, ' ') + "LYRICS200", true},
      {"ends in a Lyrics3 v1 tag", "LYRICSBEGI", "LYRICSEND", true},
      {"TAG not where an ID3v1 tag starts", std::string(10, '\0'), "xTAG" + std::string(124, 'x'), false},
      {"empty", "", "", false},
  };
  for (const auto& Row : Rows) EXPECT_EQ(LooksLikeMp3(Row.Head, Row.Tail), Row.Mp3) << Row.Row;
}

class Mp3FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the template must be a writable array.
    char Template[] = "/tmp/mp3check-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Dir = Template;
  }
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }
  std::string Write(const std::string& Name, const std::string& Data) {
    // The unnamed stream closes at the end of the statement, so the file is complete when the path
    // is returned.
    std::ofstream(Dir + "/" + Name, std::ios::binary) << Data;
    return Dir + "/" + Name;
  }
  std::string Dir;
};

TEST_F(Mp3FileTest, OnlyRegularMp3FilesPass) {
  const std::string Fifo = Dir + "/fifo.mp3";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  const std::string Text = Write("notes.txt", "not audio\n");
  const std::string Link = Dir + "/link.mp3";
  ASSERT_EQ(symlink(Text.c_str(), Link.c_str()), 0);
  // The eleven-byte name with an embedded NUL must give CannotOpen instead of being read as
  // /dev/null.
  const struct {
    const char* Row;
    std::string Name;
    TMp3FileCheck Result;
  } Rows[] = {
      {"frames", Write("a.mp3", Bytes({0xFF, 0xFB, 0x90, 0x00}) + std::string(4096, '\0')), TMp3FileCheck::Mp3},
      {"ID3v1 only", Write("b.mp3", "TAG" + std::string(125, ' ')), TMp3FileCheck::Mp3},
      {"a frame header cut short", Write("c.mp3", Bytes({0xFF, 0xFB, 0x90})), TMp3FileCheck::NotMp3},
      {"text", Text, TMp3FileCheck::NotMp3},
      {"a link to text", Link, TMp3FileCheck::NotMp3},
      {"empty", Write("empty.mp3", ""), TMp3FileCheck::NotMp3},
      {"FIFO without a writer", Fifo, TMp3FileCheck::NotRegular},
      {"device", "/dev/zero", TMp3FileCheck::NotRegular},
      {"folder", Dir, TMp3FileCheck::NotRegular},
      {"missing", Dir + "/missing.mp3", TMp3FileCheck::CannotOpen},
      {"zero byte in the name", std::string("/dev/null\0x", 11), TMp3FileCheck::CannotOpen},
  };
  for (const auto& Row : Rows) {
    // Error starts at -1, so the next check also requires CheckMp3File to set it to 0 for every
    // result but CannotOpen.
    int Error = -1;
    EXPECT_EQ(CheckMp3File(Row.Name, &Error), Row.Result) << Row.Row;
    EXPECT_EQ(Error != 0, Row.Result == TMp3FileCheck::CannotOpen) << Row.Row;
  }
}

}  // namespace
