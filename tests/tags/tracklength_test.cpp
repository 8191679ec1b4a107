// The track's length from its frame headers: sox-made CBR and VBR tracks,
// with and without an Info/Xing header, with tags at both ends; bounded reads.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "id3v2fixture.h"
#include "platform/posixfile.h"
#include "tagfixture.h"
#include "tags/tracklength.h"

namespace {

using namespace tagtest;
using namespace id3test;

class TrackLength : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  }
  // 7.5 seconds of tone; Quality as sox's -C (128: CBR at 128 kbit/s; -4.2: VBR).
  std::string Sox(const char* Name, const char* Quality) {
    const std::string P = PathOf(Name);
    const std::string Cmd =
        std::string("sox -n -r 44100 -c 2 -C ") + Quality + " '" + P + "' synth 7.5 sine 300-3000 >/dev/null 2>&1";
    if (std::system(Cmd.c_str()) != 0) return {};
    return ReadBytes(P);
  }
};

TEST_F(TrackLength, SoxTracks) {
  const std::string Cbr = Sox("cbr.mp3", "128"), Vbr = Sox("vbr.mp3", "-4.2");
  if (Cbr.empty() || Vbr.empty()) GTEST_SKIP() << "sox cannot write MP3 here (libsox-fmt-mp3)";
  // sox writes a Xing header for VBR only; its first CBR frame is audio.
  ASSERT_EQ(Cbr.find("Info"), std::string::npos);
  ASSERT_NE(Vbr.find("Xing"), std::string::npos);
  const std::string Front = Tag(3, Frame(3, "TIT2", TextData("t")), 300000);  // larger than a read's budget
  const std::string Tail = V2({Field("LYR", std::string(5000, 'l'))}) + Id3("t");
  struct {
    const char* Name;
    std::string File;
    bool Exact;
    int Kbps;  // 0: any (VBR)
  } Rows[] = {
      {"CBR: estimated from bitrate and size", Cbr, false, 128},
      {"VBR with Xing header", Vbr, true, 0},
      {"CBR with ID3v2 and Lyrics3 tags", Front + Cbr + Tail, false, 128},
      {"VBR with ID3v2 and Lyrics3 tags", Front + Vbr + Tail, true, 0},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string P = Make("t.mp3", R.File);
    TTrackLength L;
    ResetFileIoCounters();
    ASSERT_TRUE(MP3TrackLength(P, L));
    EXPECT_NEAR(static_cast<double>(L.Ms), 7500.0, 80.0);
    EXPECT_EQ(L.Exact, R.Exact);
    EXPECT_EQ(L.SampleRate, 44100);
    EXPECT_EQ(L.Channels, 2);
    if (R.Kbps) {
      EXPECT_EQ(L.Bitrate, R.Kbps);
    } else {
      EXPECT_GT(L.Bitrate, 0);
    }
    EXPECT_LT(FileIoCounters().BytesRead, static_cast<uint64_t>(kTrackLengthReadCap + 64 * 1024));
  }
}

TEST_F(TrackLength, NoAudioFoundInBoundedReads) {
  const std::string P = PathOf("zeros.mp3");
  const int Fd = ::open(P.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(::ftruncate(Fd, int64_t(1) << 30), 0);  // 1 GiB of holes
  ::close(Fd);
  TTrackLength L;
  ResetFileIoCounters();
  EXPECT_FALSE(MP3TrackLength(P, L));
  EXPECT_LE(FileIoCounters().BytesRead, static_cast<uint64_t>(kTrackLengthReadCap + 64 * 1024));
  EXPECT_FALSE(MP3TrackLength(Make("text.mp3", std::string(100000, 'x')), L));
  EXPECT_FALSE(MP3TrackLength(Make("empty.mp3", ""), L));
  EXPECT_FALSE(MP3TrackLength(PathOf("missing.mp3"), L));
}

}  // namespace
