// versetag shift: every stamp of the lyrics moves, the clamped ones are
// named, nothing else in the tag changes, and the save is the locked one.
#include <sys/file.h>

#include "versetagfixture.h"

namespace {

using namespace versetagtest;

class ShiftTest : public VersetagTest {
 protected:
  // A track with these lyrics (lines ending in LF), a title, info and an image.
  std::string Tagged(const std::string& Lyrics) {
    const std::string File = Track(Audio + Id3("Old title"));
    WriteFile(Dir / "lyrics.txt", Lyrics);
    WriteFile(Dir / "info.txt", "[00:09] stays as it is\n");
    Set({File, "--lyrics-file", (Dir / "lyrics.txt").string(), "--info-file", (Dir / "info.txt").string(), "--image",
         "cover.jpg\tFront\t[00:05]", "--artist", "Someone"});
    return File;
  }
};

TEST_F(ShiftTest, MovesEveryStampOfTheLyrics) {
  const struct {
    const char* Name;
    std::vector<std::string> By;
    json Lyrics;
    std::string Warning;  // on standard error, "" for none
  } Rows[] = {
      {"later", {"--by", "2"}, {"[00:07]one", "[00:12][01:12]two", "three", "x [00:22]four"}, ""},
      {"hundredths round", {"--by", "2.5"}, {"[00:08]one", "[00:13][01:13]two", "three", "x [00:23]four"}, ""},
      {"earlier past zero",
       {"--by", "-7"},
       {"[00:00]one", "[00:03][01:03]two", "three", "x [00:13]four"},
       "versetag: warning: 1 time stamp(s) would have gone below 00:00 and are [00:00] now\n"},
      {"earlier, = form",
       {"--by=-10.4"},
       {"[00:00]one", "[00:00][01:00]two", "three", "x [00:10]four"},
       "versetag: warning: 2 time stamp(s) would have gone below 00:00 and are [00:00] now\n"},
      {"the most", {"--by", "3600"}, {"[60:05]one", "[60:10][61:10]two", "three", "x [60:20]four"}, ""},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string File = Tagged("[00:05]one\n[00:10][01:10]two\nthree\nx [00:20]four\n");
    const json Before = Show(File);
    std::vector<std::string> Args{"--codepage", "1252", "shift", File};
    Args.insert(Args.end(), R.By.begin(), R.By.end());
    const Result Res = Run(Args);
    EXPECT_EQ(Res.Status, 0) << Res.Err;
    EXPECT_EQ(Res.Err, R.Warning);
    EXPECT_EQ(Res.Out, "");
    json After = Show(File);
    EXPECT_EQ(After["lyrics"], R.Lyrics);
    // Nothing else changes: not the info line's stamp, not the image's time.
    After["lyrics"] = Before["lyrics"];
    After["tag_start"] = Before["tag_start"];
    EXPECT_EQ(After, Before);
  }
}

TEST_F(ShiftTest, NothingToMoveLeavesTheTrackAsItIs) {
  for (const std::string& Bytes :
       {Audio + Id3("No lyrics3 tag"), Audio + V2(Field("LYR", "plain\r\n[Chorus]")) + Id3("Words only")}) {
    const std::string File = Track(Bytes);
    const Result R = Run({"shift", File, "--by", "5"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(ReadFile(File), Bytes) << "no tag made, nothing rewritten";
  }
  // Clamped stamps that stay as they were: said, and nothing written.
  const std::string Bytes = Audio + V2(Field("LYR", "[00:00]a")) + Id3("At zero");
  const std::string File = Track(Bytes);
  const Result R = Run({"shift", File, "--by", "-1"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_NE(R.Err.find("1 time stamp(s) would have gone below 00:00"), std::string::npos) << R.Err;
  EXPECT_EQ(ReadFile(File), Bytes);
}

TEST_F(ShiftTest, RefusesWhatItCannotDo) {
  const std::string File = Tagged("[00:05]one\n");
  const std::string Before = ReadFile(File);
  for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
           {"shift", File, "--by", "3600.01"},
           {"shift", File, "--by", "-4000"},
           {"shift", File, "--by", "nan"},
           {"shift", File, "--by", "soon"},
           {"shift", File},
       }) {
    const Result R = Run(Args);
    EXPECT_EQ(R.Status, 2) << Args.back() << ": " << R.Err;
  }
  EXPECT_EQ(ReadFile(File), Before);
  // A track another program holds locked is not written.
  const int Held = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  const Result R = Run({"shift", File, "--by", "1", "--lock-wait", "0.2"});
  ::close(Held);
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("cannot lock '" + File + "'"), std::string::npos) << R.Err;
  EXPECT_EQ(ReadFile(File), Before);
  // A file that is no track is named.
  const Result Missing = Run({"shift", (Dir / "missing.mp3").string(), "--by", "1"});
  EXPECT_EQ(Missing.Status, 1);
  EXPECT_NE(Missing.Err.find("missing.mp3"), std::string::npos);
}

}  // namespace
