// The recovery file: its text round trip and the refusal of anything else,
// the private file in the state folder, the question at the next start
// through the scripted desktop, and SIGTERM / SIGHUP to an editor process
// with unsaved pages and a player it started, without a session bus.
#include "editortest.h"
#include "playerutil.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "controls/tablist.h"
#include "editor/recoveryfile.h"
#include "player/playerstart.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProcess>

#include <csignal>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using edtest::EditorTest;

// 12 Dec 2024 14:03:27 UTC.
constexpr int64_t kKilledAt = 1734012207;

// Fills every field with values that test the text form: quotes, a backslash, a tab, a carriage
// return, an empty line, padded blanks, a 5000-byte line, an empty album and a genre inside the
// accepted range. The round-trip and refusal tests each start from this record and change one
// thing.
TRecovery FullRecord(const std::string& Track) {
  TRecovery R;
  R.Track = Track;
  R.KilledAt = kKilledAt;
  R.Title = "Caf\xC3\xA9 \"quoted\" \\ title";
  R.Artist = "Artist";
  R.Album = "";
  R.Year = "1999";
  R.Comment = "tab\there";
  R.LyricsAuthor = "\xE2\x99\xAA author";
  R.Genre = 17;
  R.Lyrics = {"[00:12]first line", "", "  blanks kept  ", "carriage\rreturn", std::string(5000, 'x')};
  R.Info = {"info one", "{\"not\": \"json\"}"};
  R.Images = {"cover.jpg|Front|3", "back.png|Back|4"};
  return R;
}

// FormatRecovery writes into Text and returns whether it succeeded. ParseRecovery returns an
// optional that must equal the input field for field. The track name here contains a byte that is
// not valid UTF-8 and still round-trips, while the refusal table below rejects such bytes in the
// text fields.
TEST(RecoveryFileTest, EveryFieldRoundTrips) {
  const TRecovery R = FullRecord("/music/a \xE9 non-UTF-8 name.mp3");
  std::string Text;
  ASSERT_TRUE(FormatRecovery(R, Text));
  const auto Back = ParseRecovery(Text);
  ASSERT_TRUE(Back.has_value());
  EXPECT_EQ(*Back, R);

  // A record with only the track set also formats and parses back equal, so default empty strings,
  // empty lists and default numbers count as valid.
  TRecovery Empty;
  Empty.Track = "/m/e.mp3";
  ASSERT_TRUE(FormatRecovery(Empty, Text));
  EXPECT_EQ(ParseRecovery(Text), Empty);
}

// Each row spoils one field of an otherwise valid record, and FormatRecovery must then return
// false instead of producing text.
TEST(RecoveryFileTest, WhatCannotBeKeptFaithfullyIsNotWritten) {
  const struct {
    const char* Row;
    std::function<void(TRecovery&)> Change;
  } Rows[] = {
      {"text that is not UTF-8", [](TRecovery& R) { R.Title = "\xE9t\xE9"; }},
      {"a relative track name", [](TRecovery& R) { R.Track = "song.mp3"; }},
      {"no track", [](TRecovery& R) { R.Track.clear(); }},
      {"a field over its cap", [](TRecovery& R) { R.Comment.assign(kRecoveryFieldCap + 1, 'c'); }},
      {"a line over its cap", [](TRecovery& R) { R.Info = {std::string(kRecoveryLineCap + 1, 'i')}; }},
      {"a genre out of range", [](TRecovery& R) { R.Genre = 256; }},
  };
  // Each pass starts from a fresh FullRecord, so one row's change cannot carry into the next. The
  // row's name goes into the failure message.
  for (const auto& Row : Rows) {
    TRecovery R = FullRecord("/m/a.mp3");
    Row.Change(R);
    std::string Text;
    EXPECT_FALSE(FormatRecovery(R, Text)) << Row.Row;
  }
}

// Read back, the file is outside input: anything but a whole valid record
// is refused.
TEST(RecoveryFileTest, AnythingElseIsRefused) {
  // Good is a valid formatted record. Each row below is derived from its text, so only one thing
  // is wrong at a time.
  std::string Good;
  ASSERT_TRUE(FormatRecovery(FullRecord("/m/a.mp3"), Good));
  // Replace edits the first match of From in a copy of Good. If From is not found, the EXPECT_NE
  // fails, so a change in the written format makes the row fail visibly instead of quietly testing
  // the unchanged good text.
  auto Replace = [&](const std::string& From, const std::string& To) {
    std::string T = Good;
    const auto At = T.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos) T.replace(At, From.size(), To);
    return T;
  };
  // The rows show what the reader requires. The version key must hold 1. The track is a hex string
  // of even length whose decoded name starts with a slash, so prepending a byte pair makes it
  // relative. Times and genres must be non-negative integers of the JSON number type, and 300 is
  // over the genre limit. Every field must be present with its type. Lists must be flat lists of
  // strings. Nothing may follow the record. Caps apply to fields and to the whole file.
  const struct {
    const char* Row;
    std::string Text;
  } Rows[] = {
      {"empty", ""},
      {"not JSON", "Unsaved changes"},
      {"a list, not an object", "[1, 2]"},
      {"cut short", Good.substr(0, Good.size() / 2)},
      {"junk after it", Good + "x"},
      {"another version", Replace("\"versemark-recovery\": 1", "\"versemark-recovery\": 2")},
      {"no version", Replace("\"versemark-recovery\"", "\"other\"")},
      {"track not hex", Replace("\"track\": \"", "\"track\": \"zz")},
      {"track of odd length", Replace("\"track\": \"", "\"track\": \"a")},
      {"a relative track", Replace("\"track\": \"", "\"track\": \"41")},
      {"a negative time", Replace("\"killed\": ", "\"killed\": -")},
      {"a time as text", Replace("\"killed\": 1734012207", "\"killed\": \"1734012207\"")},
      {"a genre too high", Replace("\"genre\": 17", "\"genre\": 300")},
      {"a genre as a fraction", Replace("\"genre\": 17", "\"genre\": 1.5")},
      {"a field of the wrong type", Replace("\"year\": \"1999\"", "\"year\": 1999")},
      {"a missing field", Replace("\"artist\": \"Artist\",", "")},
      {"a line that is not text", Replace("\"info one\"", "7")},
      {"a list nested deeper", Replace("\"info one\"", "[[\"deep\"]]")},
      {"an object in a list", Replace("\"info one\"", "{\"a\": 1}")},
      {"text that is not UTF-8", Replace("Artist", "Art\xE9st")},
      {"a field over its cap", Replace("\"Artist\"", "\"" + std::string(kRecoveryFieldCap + 1, 'a') + "\"")},
      {"over the file cap", Good + std::string(kRecoveryFileCap, ' ')},
  };
  // Every row must give an empty optional; the row name identifies a failure.
  for (const auto& Row : Rows) EXPECT_FALSE(ParseRecovery(Row.Text).has_value()) << Row.Row;
}

// Members are initialized in declaration order. State therefore exists before StateGuard sets
// XDG_STATE_HOME, and Folder is computed last, so RecoveryFolder sees the temporary path.
class RecoveryFolderTest : public ::testing::Test {
 protected:
  QTemporaryDir State;
  TEnvGuard StateGuard{"XDG_STATE_HOME", QFile::encodeName(State.path() + "/state")};
  std::string Folder = RecoveryFolder();
};

TEST_F(RecoveryFolderTest, APrivateFileWrittenAtomically) {
  // The folder is XDG_STATE_HOME followed by versemark/recovery. For example, a temporary path
  // /tmp/q gives /tmp/q/state/versemark/recovery.
  EXPECT_EQ(Folder, QFile::encodeName(State.path()).toStdString() + "/state/versemark/recovery");
  const TRecovery R = FullRecord("/m/a.mp3");
  ASSERT_TRUE(WriteRecovery(Folder, R));
  // The folder must have mode 0700 and the record must be a regular file with mode 0600. lstat is
  // used on the file so that a link would be reported as a link, not as its target.
  struct stat St {};
  ASSERT_EQ(stat(Folder.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  const std::string Name = RecoveryFileName(Folder, R.Track);
  ASSERT_EQ(lstat(Name.c_str(), &St), 0);
  EXPECT_TRUE(S_ISREG(St.st_mode));
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  // The folder holds exactly one file after the write, so no temporary file was left behind.
  EXPECT_EQ(QDir(QFile::decodeName(QByteArray::fromStdString(Folder))).entryList(QDir::Files).size(), 1)
      << "no temporary file left";
  EXPECT_EQ(ReadRecovery(Folder, R.Track), R);
  // Each track maps to its own file name, so looking up another track finds nothing.
  EXPECT_FALSE(ReadRecovery(Folder, "/m/other.mp3").has_value());

  // A second keep replaces the first.
  TRecovery Later = R;
  Later.Lyrics = {"later"};
  // A write for the same track goes to the same name and overwrites the earlier record.
  ASSERT_TRUE(WriteRecovery(Folder, Later));
  EXPECT_EQ(ReadRecovery(Folder, R.Track), Later);
  RemoveRecovery(Folder, R.Track);
  EXPECT_FALSE(ReadRecovery(Folder, R.Track).has_value());
}

// The good record is moved out beside the folder. Each row then plants something else under the
// record's name, and both the lookup by track and NewestRecovery must refuse it.
TEST_F(RecoveryFolderTest, OnlyTheUsersOwnRegularFileIsRead) {
  const TRecovery R = FullRecord("/m/a.mp3");
  ASSERT_TRUE(WriteRecovery(Folder, R));
  const std::string Name = RecoveryFileName(Folder, R.Track);
  const std::string Elsewhere = Folder + "/../elsewhere";
  ASSERT_EQ(rename(Name.c_str(), Elsewhere.c_str()), 0);
  const struct {
    const char* Row;
    std::function<void()> Plant;
  } Rows[] = {
      {"a link to a record", [&] { ASSERT_EQ(symlink(Elsewhere.c_str(), Name.c_str()), 0); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(Name.c_str(), 0600), 0); }},
      {"a folder", [&] { ASSERT_EQ(mkdir(Name.c_str(), 0700), 0); }},
      {"another user's file",
       [&] {
         // A plain copy of the good record, which is then given to another owner. When chown
         // fails, as it does without privileges, the test is marked skipped.
         ASSERT_TRUE(QFile::copy(QFile::decodeName(QByteArray::fromStdString(Elsewhere)),
                                 QFile::decodeName(QByteArray::fromStdString(Name))));
         if (chown(Name.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a file away here";
       }},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    Row.Plant();
    EXPECT_FALSE(ReadRecovery(Folder, R.Track).has_value());
    EXPECT_FALSE(NewestRecovery(Folder).has_value());
    // Both rmdir and unlink run, so whichever kind of entry was planted is removed. The call that
    // does not match fails, and its result is ignored.
    rmdir(Name.c_str());
    unlink(Name.c_str());
  }
  // A folder others may write is not used.
  ASSERT_EQ(rename(Elsewhere.c_str(), Name.c_str()), 0);
  // With the folder writable by everyone, both reading and writing refuse even a valid record.
  // Setting 0700 again brings the same record back, so the refusal came from the folder mode
  // alone.
  ASSERT_EQ(chmod(Folder.c_str(), 0777), 0);
  EXPECT_FALSE(ReadRecovery(Folder, R.Track).has_value());
  EXPECT_FALSE(WriteRecovery(Folder, R));
  ASSERT_EQ(chmod(Folder.c_str(), 0700), 0);
  EXPECT_EQ(ReadRecovery(Folder, R.Track), R);
}

// B is written first and A second, yet B, with a KilledAt 60 seconds later, is the newest. The
// choice follows the recorded time, not the write order.
TEST_F(RecoveryFolderTest, TheNewestIsTheOneKeptLast) {
  TRecovery A = FullRecord("/m/a.mp3"), B = FullRecord("/m/b.mp3");
  B.KilledAt = A.KilledAt + 60;
  ASSERT_TRUE(WriteRecovery(Folder, B));
  ASSERT_TRUE(WriteRecovery(Folder, A));
  EXPECT_EQ(NewestRecovery(Folder), B);
  // A record under another track's name does not count.
  const std::string Moved = RecoveryFileName(Folder, "/m/c.mp3");
  // Renaming B's file to the name derived for another track leaves its Track field mismatched with
  // its file name. NewestRecovery then skips it, and A becomes the newest.
  ASSERT_EQ(rename(RecoveryFileName(Folder, B.Track).c_str(), Moved.c_str()), 0);
  EXPECT_EQ(NewestRecovery(Folder), A);
}

// ---- Through the window.

class RecoveryWindowTest : public EditorTest {
 protected:
  QTemporaryDir State;
  TEnvGuard StateGuard{"XDG_STATE_HOME", QFile::encodeName(State.path())};
  // With TZ set to UTC, kKilledAt is shown as 12 Dec 14:03 in kQuestion. SetUp calls tzset so the
  // C library rereads TZ after the guard has set it.
  TEnvGuard Tz{"TZ", QByteArray("UTC")};
  std::string Folder = RecoveryFolder();
  QString Track() const { return Path(QStringLiteral("song.mp3")); }
  // The track path in local file-name encoding, the form stored in a record's Track field and used
  // to look records up.
  std::string TrackBytes() const { return QFile::encodeName(Track()).toStdString(); }
  const QString kQuestion = QStringLiteral("Unsaved changes of song.mp3 from 12 Dec 14:03 were kept. Restore them?");

  // The track on disk holds Saved title and saved lyrics, so the tests can tell pages restored
  // from a record apart from pages loaded from the file.
  void SetUp() override {
    EditorTest::SetUp();
    tzset();
    edtest::TTrackTags Tags;
    Tags.Title = "Saved title";
    Tags.Lyrics = {"saved lyrics"};
    edtest::MakeTrack(Track(), &Tags);
  }
  void TearDown() override {
    EditorTest::TearDown();
    tzset();
  }
  // What pages can hold: no line break inside a line.
  TRecovery Kept() {
    // Same as FullRecord for this track, except the lyrics line with a carriage return is left
    // out.
    TRecovery R = FullRecord(TrackBytes());
    R.Lyrics = {"[00:12]first line", "", "  blanks kept  ", std::string(5000, 'x')};
    return R;
  }
};

// Starting with the track finds its record and asks once. Yes fills every page from the record,
// leaves the window modified with Save enabled, deletes the record and leaves the track file as it
// was.
TEST_F(RecoveryWindowTest, RestoreFillsThePagesAsTheyWere) {
  const TRecovery R = Kept();
  ASSERT_TRUE(WriteRecovery(Folder, R));
  Fake.Answers = {ui::TMsgResult::Yes};
  TEditForm& F = Start({Track()});
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, kQuestion);
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Confirmation);
  EXPECT_EQ(Fake.Messages[0].Buttons, ui::TMsgButtons::YesNo);
  EXPECT_EQ(F.Title->text().toStdString(), R.Title);
  EXPECT_EQ(F.Artist->text().toStdString(), R.Artist);
  EXPECT_EQ(F.Year->text().toStdString(), R.Year);
  EXPECT_EQ(F.Comment->text().toStdString(), R.Comment);
  EXPECT_EQ(F.LyricsAuthor->text().toStdString(), R.LyricsAuthor);
  EXPECT_EQ(F.Genre->currentData().toInt(), R.Genre);
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"[00:12]first line", "", "  blanks kept  ", QString(5000, 'x')}));
  EXPECT_EQ(F.ExtraInfo->Lines(), (QStringList{"info one", "{\"not\": \"json\"}"}));
  EXPECT_EQ(F.ImagesSL->Items().ToStringList(), (QStringList{"cover.jpg|Front|3", "back.png|Back|4"}));
  EXPECT_TRUE(F.Modified) << "restored, not saved";
  EXPECT_TRUE(F.Save1->isEnabled());
  EXPECT_FALSE(ReadRecovery(Folder, TrackBytes()).has_value()) << "taken back: the file goes";
  EXPECT_EQ(edtest::ReadTrack(Track()).Title, "Saved title") << "the track itself unchanged";
}

// No also deletes the record, so a second start with the same track asks nothing.
TEST_F(RecoveryWindowTest, NoRemovesTheFileAndKeepsTheTrack) {
  ASSERT_TRUE(WriteRecovery(Folder, Kept()));
  Fake.Answers = {ui::TMsgResult::No};
  TEditForm& F = Start({Track()});
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, kQuestion);
  EXPECT_EQ(F.Title->text(), "Saved title");
  EXPECT_EQ(F.Lyrics->Lines(), QStringList{"saved lyrics"});
  EXPECT_FALSE(F.Modified);
  EXPECT_FALSE(ReadRecovery(Folder, TrackBytes()).has_value());
  Stop();
  Fake.Messages.clear();
  Start({Track()});
  EXPECT_TRUE(Fake.Messages.empty()) << "asked once";
}

// With no track argument, the newest record decides which track is loaded. Loading that track does
// not ask a second time.
TEST_F(RecoveryWindowTest, AStartWithoutATrackOffersTheNewest) {
  ASSERT_TRUE(WriteRecovery(Folder, Kept()));
  Fake.Answers = {ui::TMsgResult::Yes};
  TEditForm& F = Start();
  ASSERT_EQ(Fake.Messages.size(), 1u) << "asked once, not again by the load";
  EXPECT_EQ(Fake.Messages[0].Text, kQuestion);
  EXPECT_EQ(F.FileName->text(), Track());
  EXPECT_EQ(F.Title->text().toStdString(), Kept().Title);
  EXPECT_TRUE(F.Modified);
  EXPECT_FALSE(ReadRecovery(Folder, TrackBytes()).has_value());
}

// KeepRecovery returns false when no page has changed. After edits, the record holds the lyrics
// split at CRLF into separate lines, the changed artist, and the unchanged title from the file.
TEST_F(RecoveryWindowTest, OnlyUnsavedPagesAreKept) {
  TEditForm& F = Start({Track()});
  EXPECT_FALSE(F.KeepRecovery()) << "nothing changed";
  F.Lyrics->SetText("changed\r\nlines");
  F.Artist->setText("New artist");
  ASSERT_TRUE(F.KeepRecovery());
  const auto R = ReadRecovery(Folder, TrackBytes());
  ASSERT_TRUE(R.has_value());
  EXPECT_EQ(R->Lyrics, (std::vector<std::string>{"changed", "lines"}));
  EXPECT_EQ(R->Artist, "New artist");
  EXPECT_EQ(R->Title, "Saved title");
  // KilledAt is the current time, within five seconds either way.
  EXPECT_LE(std::abs(R->KilledAt - static_cast<int64_t>(std::time(nullptr))), 5);
}

// ---- A signal to an editor process.

class EndBySignalTest : public ::testing::TestWithParam<int> {};

// Runs this test binary again as a child with --end-by-signal-child, a program folder and the
// track. The child reports the player's process id when it is ready. The signal must end the child
// with exit code 0, after it ends the player, writes PLUGIN.INI into the program folder and keeps
// the unsaved lyrics as a 0600 record, leaving the track untouched.
TEST_P(EndBySignalTest, KeepsThePagesWritesTheSettingsAndEndsThePlayer) {
  QTemporaryDir Dir;
  const QString Root = Dir.path();
  ASSERT_TRUE(QDir().mkpath(Root + "/prog") && QDir().mkpath(Root + "/state") &&
              QDir().mkpath(Root + "/run/versemark"));
  ASSERT_EQ(chmod(QFile::encodeName(Root + "/run/versemark").constData(), 0700), 0);
  // The player started for Play: a launcher in the player's folder.
  WriteScript(QFile::encodeName(Root + "/run/versemark/WINAMP.EXE").toStdString(), "exec sleep 60\n");
  const QString Track = Root + "/song.mp3";
  edtest::MakeTrack(Track);

  QProcess Child;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("QT_QPA_PLATFORM", "offscreen");
  Env.insert("XDG_STATE_HOME", Root + "/state");
  Env.insert("XDG_RUNTIME_DIR", Root + "/run");
  Env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Root + "/no-bus");  // no session bus
  Child.setProcessEnvironment(Env);
  Child.start(QCoreApplication::applicationFilePath(), {"--end-by-signal-child", Root + "/prog/", Track});
  ASSERT_TRUE(Child.waitForReadyRead(20'000)) << Child.readAllStandardError().toStdString();
  const QByteArray Ready = Child.readLine().trimmed();
  ASSERT_TRUE(Ready.startsWith("ready ")) << Ready.toStdString();
  // mid(6) skips the six characters of the ready prefix. A nonzero ProcessStartTime shows that the
  // player process exists.
  const qint64 Player = Ready.mid(6).toLongLong();
  ASSERT_GT(Player, 0);
  ASSERT_NE(player::ProcessStartTime(Player), 0u);

  kill(static_cast<pid_t>(Child.processId()), GetParam());
  ASSERT_TRUE(Child.waitForFinished(20'000));
  EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Child.exitCode(), 0);

  // Polls for up to 5000 ms until the player is gone. If it is still running, SIGKILL ends it, so
  // a failing run leaves no sleeping process behind.
  EXPECT_TRUE(WaitFor([&] { return player::ProcessStartTime(Player) == 0; }, 5000)) << "the player ended";
  if (player::ProcessStartTime(Player) != 0) kill(static_cast<pid_t>(Player), SIGKILL);
  EXPECT_TRUE(QFileInfo::exists(Root + "/prog/PLUGIN.INI")) << "settings written";

  const std::string Folder = QFile::encodeName(Root + "/state/versemark/recovery").toStdString();
  const auto R = ReadRecovery(Folder, QFile::encodeName(Track).toStdString());
  ASSERT_TRUE(R.has_value()) << "the unsaved pages kept";
  // The child put exactly this text on the lyrics page before the signal.
  EXPECT_EQ(R->Lyrics, (std::vector<std::string>{"kept by the signal"}));
  struct stat St {};
  ASSERT_EQ(stat(RecoveryFileName(Folder, R->Track).c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  EXPECT_EQ(edtest::ReadTrack(Track).Lyrics, TStrings{}) << "the track untouched";
}

// Runs the test once per signal and names each instance after its signal.
INSTANTIATE_TEST_SUITE_P(Signals, EndBySignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& Info) { return Info.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });

}  // namespace
