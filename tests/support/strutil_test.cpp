// String, file-name, number, file and process utilities.
#include "support/strutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ---- Words

struct WordRow {
  const char* Name;
  std::string S;
  std::string Delims;
  uint8_t N;
  // Pos is the 1-based place where word N starts, or 0 when there is no such word. Rest runs from
  // that place to the end of the text.
  uint8_t Pos;
  std::string Word;
  std::string Rest;
};

TEST(Words, PositionWordAndRest) {
  // With 254 commas the word starts at 255, and only its first letter fits in the 255 characters
  // read.
  const std::string Long = std::string(254, ',') + "xyz";  // word starts at 255
  const std::string TooFar = std::string(260, ',') + "x";  // beyond the 255 kept
  // 127 pairs of "a," fill 254 characters, so z is the 128th word, at position 255.
  std::string Many;                                        // 128 one-letter words in 255 characters
  for (int I = 0; I < 127; ++I) Many += "a,";
  Many += "z";
  // Words are runs of non-delimiters, so empty fields are skipped. A word that starts with a quote
  // runs to the closing quote, keeping delimiters, then on to the next delimiter; a quote later in
  // a word is ordinary. Only 255 characters are read, so 250 commas before abcdefgh leave room for
  // abcde only.
  const WordRow Rows[] = {
      {"first of two", "a,b", ",", 1, 1, "a", "a,b"},
      {"second of two", "a,b", ",", 2, 3, "b", "b"},
      {"third of two is none", "a,b", ",", 3, 0, "", ""},
      {"word zero is none", "a,b", ",", 0, 0, "", ""},
      {"leading delimiters skipped", ",,b", ",", 1, 3, "b", "b"},
      {"empty fields are no words", ",,b", ",", 2, 0, "", ""},
      {"empty tab fields", "a\t\tb", "\t", 2, 4, "b", "b"},
      {"empty record", "", ",", 1, 0, "", ""},
      {"only delimiters", ",,,", ",", 1, 0, "", ""},
      {"quoted word keeps delimiters", "\"x,y\"z,w", ",", 1, 1, "\"x,y\"z", "\"x,y\"z,w"},
      {"word after quoted word", "\"x,y\"z,w", ",", 2, 8, "w", "w"},
      {"unclosed quote runs to end", "\"x,y", ",", 1, 1, "\"x,y", "\"x,y"},
      {"unclosed quote hides later words", "\"x,y", ",", 2, 0, "", ""},
      {"quote inside word has no meaning", "a\"b,c\"", ",", 2, 5, "c\"", "c\""},
      {"several delimiters", "a, b\tc", ", \t", 3, 6, "c", "c"},
      {"rest keeps later delimiters", "a,b,,c", ",", 2, 3, "b", "b,,c"},
      {"empty quoted word", "\"\",x", ",", 1, 1, "\"\"", "\"\",x"},
      {"word at position 255", Long, ",", 1, 255, "x", "x"},
      {"words past 255 are cut off", TooFar, ",", 1, 0, "", ""},
      {"128th word at position 255", Many, ",", 128, 255, "z", "z"},
      {"word 129 of 128", Many, ",", 129, 0, "", ""},
      {"word 255 of 128", Many, ",", 255, 0, "", ""},
      {"word cut at 255", std::string(250, ',') + "abcdefgh", ",", 1, 251, "abcde", "abcde"},
  };
  for (const WordRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const TCharSet D = MakeCharSet(R.Delims);
    EXPECT_EQ(WordPosition(R.N, R.S, D), R.Pos);
    EXPECT_EQ(ExtractWord(R.N, R.S, D), R.Word);
    EXPECT_EQ(RestFromWord(R.N, R.S, D), R.Rest);
  }
}

// ---- File names

TEST(FileNames, HasExtension) {
  struct Row {
    const char* Name;
    const char* Path;
    bool Has;
    uint16_t DotPos;
  } Rows[] = {
      {"plain", "song.mp3", true, 5},  {"dot in folder only", "/dir.x/file", false, 5}, {"none", "noext", false, 0},
      {"trailing dot", "a.", true, 2}, {"last dot counts", "/m/a.b.mp3", true, 7},
  };
  // DotPos gets the 1-based place of the last dot anywhere in the path, or 0 when there is none.
  // The result is true only when that dot follows the last slash: "/dir.x/file" gives false with
  // DotPos 5.
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    uint16_t DotPos = 999;
    EXPECT_EQ(HasExtension(R.Path, DotPos), R.Has);
    EXPECT_EQ(DotPos, R.DotPos);
  }
}

// Colons have no meaning, since there are no drive letters. JustExtension keeps at most three
// letters, and JustName stops at the first dot of the file name. JustPathname drops a trailing
// slash except at the root, while JustDirectory keeps it. AddBackSlash leaves a 255-character
// string unchanged rather than going past 255.
TEST(FileNames, Dissection) {
  using Fn = std::string (*)(std::string_view);
  struct Row {
    const char* Name;
    Fn F;
    std::string In;
    std::string Out;
  } Rows[] = {
      {"ext: seven letters give three", JustExtension, "a.abcdefg", "abc"},
      {"ext: dot in folder", JustExtension, "/d.x/f", ""},
      {"ext: trailing dot", JustExtension, "f.", ""},
      {"filename: after last slash", JustFilename, "/a/b.mp3", "b.mp3"},
      {"filename: no slash", JustFilename, "b.mp3", "b.mp3"},
      {"filename: trailing slash", JustFilename, "/a/", ""},
      {"filename: colon is ordinary", JustFilename, "c:x", "c:x"},
      {"name: before first dot", JustName, "/m/a.b.mp3", "a"},
      {"name: no dot", JustName, "/m/abc", "abc"},
      {"pathname: root", JustPathname, "/x", "/"},
      {"pathname: root alone", JustPathname, "/", "/"},
      {"pathname: folder without slash", JustPathname, "/a/b.mp3", "/a"},
      {"pathname: none", JustPathname, "b.mp3", ""},
      {"pathname: colon is ordinary", JustPathname, "a:b/c", "a:b"},
      {"pathname: trailing slash", JustPathname, "a/b/", "a/b"},
      {"directory: ends in slash", JustDirectory, "/a/b.mp3", "/a/"},
      {"directory: root", JustDirectory, "/x", "/"},
      {"directory: none", JustDirectory, "x", ""},
      {"addslash: empty stays", AddBackSlash, "", ""},
      {"addslash: has one", AddBackSlash, "/a/", "/a/"},
      {"addslash: adds", AddBackSlash, "/a", "/a/"},
      {"addslash: colon is ordinary", AddBackSlash, "C:", "C:/"},
      {"addslash: full short string stays", AddBackSlash, std::string(255, 'a'), std::string(255, 'a')},
      {"root: absolute", DriveRoot, "/a/b", "/"},
      {"root: relative", DriveRoot, "a/b", ""},
      {"root: no drive letters", DriveRoot, "C:/x", ""},
      {"root: no share form", DriveRoot, "//srv/share", "/"},
      {"parent: of folder", ParentDir, "/a/b/", "/a/"},
      {"parent: of file", ParentDir, "/a", "/"},
      {"parent: of root", ParentDir, "/", ""},
      {"parent: of empty", ParentDir, "", ""},
      {"parent: no slash", ParentDir, "abc", ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(R.F(R.In), R.Out);
  }
}

// The new extension is cut to three letters and replaces only the last one. A 254-character name
// plus ".mp3" would be 258 characters, so it is cut to 255.
TEST(FileNames, ForceExtension) {
  struct Row {
    const char* Name;
    const char* Path;
    const char* Ext;
    const char* Out;
  } Rows[] = {
      {"dot in folder is no extension", "/dir.x/file", "LRC", "/dir.x/file.LRC"},
      {"extension cut to three", "song.mp3", "LRCX", "song.LRC"},
      {"replaces last extension", "a.b.mp3", "txt", "a.b.txt"},
      {"trailing dot", "a.", "txt", "a.txt"},
      {"empty name stays empty", "", "txt", ""},
      {"empty extension", "a.mp3", "", "a."},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(ForceExtension(R.Path, R.Ext), R.Out);
  }
  EXPECT_EQ(ForceExtension(std::string(254, 'a'), "mp3").size(), 255u);
}

TEST(FileNames, FullPathName) {
  // "." and ".." are resolved against the current folder, and ".." at the root stays there.
  // Repeated slashes collapse, a trailing slash stays, and the path need not exist. The result is
  // cut to 255 characters.
  const std::string Cwd = fs::current_path().string();
  struct Row {
    const char* Name;
    std::string In;
    std::string Out;
  } Rows[] = {
      {"relative with dot parts", "x/../y/./z", Cwd + "/y/z"},
      {"dot alone", ".", Cwd},
      {"dot-dot stops at the root", "/a/../../b", "/b"},
      {"repeated slashes", "/a//b/", "/a/b/"},
      {"root dot", "/.", "/"},
      {"back to root", "/a/..", "/"},
      {"need not exist", "/no/such/place.mp3", "/no/such/place.mp3"},
      {"empty", "", ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(FullPathName(R.In), R.Out);
  }
  EXPECT_EQ(FullPathName("/" + std::string(300, 'a')).size(), 255u);
}

TEST(FileNamesDeep, FullPathNameBelowAVeryDeepFolder) {
  // A current folder deeper than PATH_MAX still gives the first 255 bytes.
  std::string Tmpl = (fs::temp_directory_path() / "strutil-deep-XXXXXX").string();
  ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
  const std::string Top = fs::canonical(Tmpl).string();
  // The starting folder is held open so fchdir can return there without naming a path.
  const int Back = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(Back, 0);
  ASSERT_EQ(chdir(Top.c_str()), 0);
  // 200-character folders are made and entered one at a time by relative name until the path is
  // 100 bytes over PATH_MAX. An absolute path that long could not be passed to chdir in one call.
  const std::string Level(200, 'd');
  std::string Expect = Top;
  int Depth = 0;
  for (; Expect.size() <= PATH_MAX + 100; ++Depth) {
    ASSERT_EQ(mkdir(Level.c_str(), 0700), 0);
    ASSERT_EQ(chdir(Level.c_str()), 0);
    Expect += "/" + Level;
  }
  // The name is taken while the deep folder is still current; afterwards the levels are removed
  // from the innermost out.
  const std::string Full = FullPathName("x.mp3");
  for (; Depth > 0; --Depth) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(Level.c_str()), 0);
  }
  ASSERT_EQ(fchdir(Back), 0);
  close(Back);
  rmdir(Top.c_str());
  EXPECT_EQ(Full, Expect.substr(0, 255));
}

// ---- Text

TEST(Text, TrimReverseUpper) {
  // TrimStr removes bytes up to the blank (code 32) from both ends, NUL and tabs included. It
  // keeps '!' (code 33) and every byte above 127, and UpperStr changes only a to z.
  EXPECT_EQ(TrimStr("\x01 \t\n "), "");
  // The explicit length 4 makes the NUL bytes part of the string.
  EXPECT_EQ(TrimStr(std::string("\0 x\0", 4)), "x");
  EXPECT_EQ(TrimStr(" !a! "), "!a!");            // code 33 is kept
  EXPECT_EQ(TrimStr("\xA0x\xA0"), "\xA0x\xA0");  // bytes above 127 are kept
  EXPECT_EQ(ReverseStr("abc"), "cba");
  EXPECT_EQ(ReverseStr(""), "");
  EXPECT_EQ(UpperStr("az{`\xE4Z"), "AZ{`\xE4Z");
  EXPECT_EQ(MinOf(-1, 1), -1);
  EXPECT_EQ(MaxOf(-1, 1), 1);
  EXPECT_EQ(MinOf(INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST(Text, ReplaceAll) {
  struct Row {
    const char* Name;
    std::string S, Old, New;
    int Count;
    std::string Out;
  } Rows[] = {
      {"new contains old: once", "aXa", "a", "aa", 1, "aaXa"},
      {"every occurrence", "a-b-c", "-", "+", 2, "a+b+c"},
      {"delete", "aXa", "a", "", 2, "X"},
      {"adjacent", "xxxx", "xx", "y", 2, "yy"},
      {"absent", "abc", "z", "y", 0, "abc"},
      {"empty old never found", "abc", "", "x", 0, "abc"},
      {"result cut to 255", std::string(250, 'b') + "a", "a", "0123456789", 1, std::string(250, 'b') + "01234"},
  };
  // ReplaceAll changes S in place and returns the number of replacements. Matches do not overlap
  // ("xxxx" gives "yy"), and an empty Old is never found. When New contains Old only one
  // replacement is made. The result is cut to 255, so 250 b's plus ten digits keep only 01234.
  for (Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(ReplaceAll(R.S, R.Old, R.New), R.Count);
    EXPECT_EQ(R.S, R.Out);
  }
}

// ---- Numbers

TEST(Numbers, LongToStrAndZeroPad) {
  EXPECT_EQ(LongToStr(0), "0");
  EXPECT_EQ(LongToStr(INT32_MIN), "-2147483648");
  struct Row {
    const char* Name;
    int32_t N;
    int16_t Width;
    const char* Out;
  } Rows[] = {
      {"pads", 42, 5, "00042"},
      {"negative: blanks before the sign", -5, 5, "000-5"},
      {"wider number keeps digits", 123456, 5, "123456"},
      {"zero width", 7, 0, "7"},
      {"negative width", 7, -3, "7"},
      {"smallest", INT32_MIN, 12, "0-2147483648"},
      {"width held to capacity", 1, 30, "00000000000000000001"},
      {"width held to capacity, negative", -12, 30, "00000000000000000-12"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // ZeroPad fills with '0' on the left up to Width, even before a minus sign. It adds nothing
    // for a zero or negative width and never goes past 20 characters, so width 30 gives 20.
    EXPECT_EQ(ZeroPad(R.N, R.Width), R.Out);
  }
}

TEST(Numbers, ValueOf) {
  struct Row {
    const char* Name;
    const char* S;
    int32_t Value;
  } Rows[] = {
      {"blanks around", " 12 ", 12},
      {"control characters around", "\t-7\n", -7},
      {"trailing letter", "12a", 0},
      {"inner blank", "1 2", 0},
      {"hex", "$1F", 31},
      {"hex lower case", "$1f", 31},
      {"negative hex", "-$10", -16},
      {"plus sign", "+5", 5},
      {"empty", "", 0},
      {"blanks only", "   ", 0},
      {"sign only", "-", 0},
      {"dollar only", "$", 0},
      {"blank after sign", "- 5", 0},
      {"C hex form is no number", "0x10", 0},
      {"largest", "2147483647", INT32_MAX},
      {"largest plus one overflows", "2147483648", 0},
      {"smallest", "-2147483648", INT32_MIN},
      {"smallest minus one overflows", "-2147483649", 0},
      {"huge", "99999999999999999999999", 0},
      {"largest hex", "$7FFFFFFF", INT32_MAX},
      {"hex beyond signed range", "$80000000", 0},
      {"hex all ones", "$FFFFFFFF", 0},
      {"smallest hex", "-$80000000", INT32_MIN},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // ValueOf drops blanks and control characters around the text. It then reads one sign followed
    // by decimal digits, or '$' and hex digits, and gives 0 for anything else, so a failure and
    // "0" look alike. A value outside int32 also gives 0, but "-$80000000" is accepted because the
    // sign makes it INT32_MIN.
    EXPECT_EQ(ValueOf(R.S), R.Value);
  }
}

// ---- Files and processes

class Files : public ::testing::Test {
 protected:
  // Each test gets its own folder from mkdtemp, and TearDown removes it with everything in it.
  void SetUp() override {
    std::string Tmpl = (fs::temp_directory_path() / "strutil-XXXXXX").string();
    ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
    Dir = Tmpl;
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string MakeFile(const std::string& Name, const std::string& Text = "x") {
    const std::string Path = Dir + "/" + Name;
    std::ofstream(Path) << Text;
    return Path;
  }

  std::string Dir;
};

// Local date and time packed as FAT directory entries hold them.
int32_t Fat(int Year, int Month, int Day, int Hour, int Min, int Sec) {
  // Packs year minus 1980 from bit 25, month from 21, day from 16, hour from 11 and minute from 5,
  // with seconds halved in the low five bits. For 13:45:37 the low field is 18, the same as for
  // :36. The year is shifted as unsigned so a large value cannot overflow a signed shift.
  return static_cast<int32_t>((static_cast<uint32_t>(Year - 1980) << 25) | (Month << 21) | (Day << 16) | (Hour << 11) |
                              (Min << 5) | (Sec / 2));
}

time_t LocalTime(int Year, int Month, int Day, int Hour, int Min, int Sec) {
  struct tm Tm {};
  Tm.tm_year = Year - 1900;
  Tm.tm_mon = Month - 1;
  Tm.tm_mday = Day;
  Tm.tm_hour = Hour;
  Tm.tm_min = Min;
  Tm.tm_sec = Sec;
  // -1 lets mktime decide whether summer time applies, so the given wall-clock time is kept in any
  // season.
  Tm.tm_isdst = -1;
  return mktime(&Tm);
}

void SetMTime(const std::string& Path, time_t When) {
  struct timespec Times[2] = {{When, 0}, {When, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
}

TEST_F(Files, ExistFile) {
  const std::string File = MakeFile("a:b.mp3");
  // ExistFile is true only for an existing file that is not a folder. A name with a NUL byte
  // inside is false rather than being checked up to the NUL.
  EXPECT_TRUE(ExistFile(File));
  EXPECT_FALSE(ExistFile(Dir));  // folders do not count
  EXPECT_FALSE(ExistFile(Dir + "/missing"));
  EXPECT_FALSE(ExistFile(""));
  EXPECT_FALSE(ExistFile(File + std::string("\0x", 2)));
}

TEST_F(Files, GetFileStampOfFiles) {
  const std::string File = MakeFile("t.mp3");
  // GetFileStamp gives -1 for a missing or empty name. Otherwise it gives the modification time in
  // FAT form, with seconds rounded down to even and earlier times held to the first FAT moment.
  EXPECT_EQ(GetFileStamp(Dir + "/missing"), -1);
  EXPECT_EQ(GetFileStamp(""), -1);

  struct Row {
    const char* Name;
    int Y, Mo, D, H, Mi, S;
    int32_t Want;
  } Rows[] = {
      {"odd second is cut to the two-second step", 2021, 6, 15, 13, 45, 37, Fat(2021, 6, 15, 13, 45, 36)},
      {"winter, last second of the day", 2024, 12, 31, 23, 59, 59, Fat(2024, 12, 31, 23, 59, 58)},
      {"first FAT day", 1980, 1, 1, 0, 0, 0, Fat(1980, 1, 1, 0, 0, 0)},
      {"before 1980 is held to its start, not -1", 1975, 3, 3, 3, 3, 3, Fat(1980, 1, 1, 0, 0, 0)},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    SetMTime(File, LocalTime(R.Y, R.Mo, R.D, R.H, R.Mi, R.S));
    EXPECT_EQ(GetFileStamp(File), R.Want);
  }
}

TEST_F(Files, GetFileStampOfFolder) {
  const std::string Sub = Dir + "/sub";
  ASSERT_EQ(mkdir(Sub.c_str(), 0755), 0);
  SetMTime(Sub, LocalTime(1999, 9, 9, 9, 9, 8));
  const int32_t Stamp = GetFileStamp(Sub);
  ASSERT_NE(Stamp, -1);
  struct statx Sx;
  const bool HasBirth = statx(AT_FDCWD, Sub.c_str(), 0, STATX_BTIME, &Sx) == 0 && (Sx.stx_mask & STATX_BTIME);
  // Where the system reports a creation time and the volume is not FAT, a folder's stamp comes
  // from that creation time. Since the folder was just made, that stamp differs from the
  // modification time set above.
  if (VolumeFileSystem(Sub).rfind("FAT", 0) == 0 || !HasBirth)
    EXPECT_EQ(Stamp, Fat(1999, 9, 9, 9, 9, 8));
  else
    EXPECT_NE(Stamp, Fat(1999, 9, 9, 9, 9, 8)) << "a folder's stamp is its creation time";
}

TEST_F(Files, VolumeFileSystem) {
  // VolumeFileSystem names the file system type in at most 40 characters. A path below Dir that
  // does not exist gives the same answer as Dir.
  EXPECT_EQ(VolumeFileSystem("/proc/self"), "proc");
  const std::string Here = VolumeFileSystem(Dir);
  EXPECT_FALSE(Here.empty());
  EXPECT_LE(Here.size(), 40u);
  EXPECT_EQ(VolumeFileSystem(Dir + "/missing/deeper/x.mp3"), Here);
  if (access("/dev/shm", F_OK) == 0) {
    EXPECT_EQ(VolumeFileSystem("/dev/shm"), "tmpfs");
  }
}

TEST(CommandLine, Split) {
  using V = std::vector<std::string>;
  struct Row {
    const char* Name;
    const char* Line;
    V Words;
  } Rows[] = {
      {"blanks separate", "a b", V{"a", "b"}},
      {"quotes group and vanish", "\"a b\" c", V{"a b", "c"}},
      {"tabs and runs of blanks", "  a\t b ", V{"a", "b"}},
      {"quotes inside a word", "a\"b c\"d", V{"ab cd"}},
      {"empty quoted word", "a \"\" b", V{"a", "", "b"}},
      {"unclosed quote runs to end", "\"x y", V{"x y"}},
      {"empty line", "", V{}},
      {"blank line", "  \t ", V{}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Blanks and tabs separate words. Quotes group words and are removed, even inside a word; an
    // empty pair gives an empty word, and an unclosed quote runs to the end.
    EXPECT_EQ(SplitCommandLine(R.Line), R.Words);
  }
}

// Children of this process that still exist (running or not yet reaped).
int ChildCount() {
  int Count = 0;
  // Each thread's children file lists the children that thread started, so every thread of this
  // process is read.
  for (const auto& Task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream In(Task.path() / "children");
    int Pid;
    while (In >> Pid) ++Count;
  }
  return Count;
}

bool WaitFor(const std::function<bool()>& Done) {
  // Checks up to 500 times, 10 ms apart (about five seconds), then once more.
  for (int I = 0; I < 500; ++I) {
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Done();
}

TEST_F(Files, RunProgram) {
  // RunProgram fails for an empty or blank line, an empty quoted program name, a missing path and
  // a name not on PATH. It succeeds for a program found on PATH.
  EXPECT_FALSE(RunProgram(""));
  EXPECT_FALSE(RunProgram("   "));
  EXPECT_FALSE(RunProgram("\"\" x"));
  EXPECT_FALSE(RunProgram(Dir + "/no-such-program"));
  EXPECT_FALSE(RunProgram("no-such-program-anywhere-9f3c"));

  EXPECT_TRUE(RunProgram("true"));
  // The children file exists only when the kernel provides it, so the reaping check is skipped
  // elsewhere.
  if (fs::exists("/proc/self/task/" + std::to_string(getpid()) + "/children")) {
    EXPECT_TRUE(WaitFor([] { return ChildCount() == 0; })) << "the finished program was not reaped";
  }
}

TEST_F(Files, RunProgramPassesQuotedWords) {
  // A program in a folder with a blank in its name, writing its words to a file.
  const std::string Folder = Dir + "/my tools";
  fs::create_directory(Folder);
  const std::string Prog = Folder + "/args";
  // The script writes its words after the first, one per line, to a temporary name and then
  // renames it. The file therefore appears only when complete, and WaitFor never sees half of it.
  std::ofstream(Prog) << "#!/bin/sh\nout=$1\nshift\nprintf '%s\\n' \"$@\" > \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n";
  fs::permissions(Prog, fs::perms::owner_all);
  // A file that is no program, named like the path up to its first blank.
  std::ofstream(Dir + "/my") << "not a program";

  struct Row {
    const char* Name;
    std::string Line;  // the output file name follows the program
    std::string Words;
  } Rows[] = {
      {"quoted program", "\"" + Prog + "\" OUT \"a b\"  c \"\" d\"e f\"", "a b\nc\n\nde f\n"},
      {"program path with a blank, not quoted", Prog + " OUT x \"y z\"", "x\ny z\n"},
      {"not quoted, runs of blanks", "  " + Prog + "  OUT\ta   b", "a\nb\n"},
  };
  int N = 0;
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string Out = Dir + "/out" + std::to_string(++N) + ".txt";
    std::string Line = R.Line;
    Line.replace(Line.find("OUT"), 3, Out);
    // Cutting an unquoted line at its first blank would pick the file "my", which is not runnable,
    // so success shows the whole path was found.
    ASSERT_TRUE(RunProgram(Line));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Out); }));
    std::ifstream In(Out);
    std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Text, R.Words);
  }
  // The path alone, with nothing after it, is found too.
  const std::string Marker = Folder + "/ran";
  const std::string Touch = Folder + "/touch it";
  std::ofstream(Touch) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n";
  fs::permissions(Touch, fs::perms::owner_all);
  // A path with a blank and no arguments runs, while the part before the blank alone names no file
  // and fails.
  ASSERT_TRUE(RunProgram(Touch));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Marker); }));
  EXPECT_FALSE(RunProgram(Folder + "/touch"));
}

}  // namespace
