// The track document: opening from the command line, the dialog and the
// recent files; saving and its refusals; the save question.
#include "editortest.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "controls/tablist.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using edtest::EditorTest;
using edtest::TTrackTags;

// Error text for a save refused because the file on disk no longer matches what the form read. The
// modification-stamp row, the removed file, the lock test, the repeated save and the save without
// a track all expect it.
const char* const kChanged = "File Changed since read ! Can't save changes !";
// Text of the Yes/No/Cancel question put before the form leaves a modified track, whether it is
// opening another track or closing.
const char* const kQuestion = "ID Tag or Lyrics of current Track changed ! Save ?";

// A tag with every field filled in. The title is longer than thirty characters, and the tag page
// then labels it "Ext. Title". The two lyrics lines are ten characters each, and the size shown
// for them is 22: twenty characters plus two more.
TTrackTags Sample() {
  TTrackTags T;
  T.Title = "A Title That Is Longer Than Thirty Characters";
  T.Artist = "Artist";
  T.Album = "Album";
  T.Year = "1999";
  T.Comment = "Comment";
  T.Author = "Author";
  T.Genre = 17;  // Rock
  T.Lyrics = {"[00:05]one", "[00:10]two"};
  T.Info = {"info"};
  T.Images = {"cover.jpg\tFront\t[00:05]"};
  return T;
}

// Captions of the recent-files menu in menu order. Each caption is its position, a point, a space
// and the full path, for example "1. /tmp/x/a.mp3".
QStringList RecentCaptions(TEditForm& F) {
  QStringList L;
  for (QAction* A : F.RecentFiles1->actions()) L << A->text();
  return L;
}

TEST_F(EditorTest, TrackOnTheCommandLineFillsThePages) {
  const QString Track = Path("song.mp3");
  const TTrackTags T = Sample();
  edtest::MakeTrack(Track, &T);
  // Only the first argument is opened. The second names a file that is never made, and its absence
  // raises no message.
  TEditForm& F = Start({Track, Path("ignored.mp3")});
  EXPECT_EQ(F.FileName->text(), Track);
  EXPECT_EQ(F.Title->text(), QString::fromStdString(T.Title));
  EXPECT_EQ(F.TitleLabel->text(), "Ext. Title");
  EXPECT_EQ(F.Artist->text(), "Artist");
  EXPECT_EQ(F.Year->text(), "1999");
  EXPECT_EQ(F.Genre->currentText(), "Rock");
  EXPECT_EQ(F.LyricsAuthor->text(), "Author");
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"[00:05]one", "[00:10]two"}));
  EXPECT_EQ(F.ExtraInfo->Lines(), QStringList{"info"});
  EXPECT_EQ(F.ImagesSL->Items().ToStringList(), QStringList{"cover.jpg\tFront\t[00:05]"});
  // The lyrics size is zero-padded to four digits: 10 + 10 characters plus 2 gives "0022".
  EXPECT_EQ(F.Lyricssize->text(), "0022");
  // The track folder keeps its trailing slash, and the settings path follows the folder of the
  // opened track.
  EXPECT_EQ(F.TrackDir, Dir.path() + "/");
  EXPECT_EQ(F.Settings.Path(), (Dir.path() + "/").toStdString());
  EXPECT_FALSE(F.Modified);
  EXPECT_FALSE(F.Save1->isEnabled());
  EXPECT_FALSE(F.SaveListBtn->isEnabled());
  EXPECT_TRUE(F.Title->isEnabled());
  EXPECT_TRUE(F.BtnPlay->isEnabled());
  EXPECT_EQ(F.Lyrics->SelStart(), 0);
  EXPECT_TRUE(Fake.Messages.empty());
  // A missing file on the command line is ignored silently.
  Stop();
  // Destroying and remaking the form gives a fresh start. A missing file leaves the name box empty
  // and shows no message.
  Start({Path("missing.mp3")});
  EXPECT_EQ(Form->FileName->text(), "");
  EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(EditorTest, TrackWithoutTagShowsEmptyEnabledPages) {
  const QString Track = Path("bare.mp3");
  edtest::MakeTrack(Track);
  Start({Track});
  EXPECT_TRUE(Form->Title->isEnabled());
  EXPECT_EQ(Form->Title->text(), "");
  // Index -1 means no genre is chosen when the tag is absent.
  EXPECT_EQ(Form->Genre->currentIndex(), -1);
  // An empty lyrics page still shows the four-digit padding.
  EXPECT_EQ(Form->Lyricssize->text(), "0000");
}

TEST_F(EditorTest, ReadOnlyTrackShowsItsPathOnly) {
  const QString Track = Path("ro.mp3");
  const TTrackTags T = Sample();
  edtest::MakeTrack(Track, &T);
  // Mode 0444 leaves the file unwritable. The form then shows only the path and disables the pages
  // and the import command, without any message.
  ASSERT_EQ(::chmod(QFile::encodeName(Track).constData(), 0444), 0);
  Start({Track});
  EXPECT_EQ(Form->FileName->text(), Track);
  EXPECT_EQ(Form->Title->text(), "");
  EXPECT_FALSE(Form->Title->isEnabled());
  EXPECT_FALSE(Form->Lyrics->isEnabled());
  EXPECT_FALSE(Form->Import1->isEnabled());
  EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(EditorTest, RecentFilesFollowTheTracksOpened) {
  QStringList Tracks;
  for (const char* N : {"a.mp3", "b.mp3", "c.d.e.mp3", "d.mp3", "e.mp3", "f.mp3", "g.mp3"}) {
    Tracks << Path(N);
    edtest::MakeTrack(Tracks.back());
  }
  TEditForm& F = Start({Tracks[0]});
  // With a single track opened the recent list is empty, so its menu stays disabled.
  EXPECT_FALSE(F.RecentFiles1->menuAction()->isEnabled());
  // The fake open dialog answers with the next queued name.
  Fake.OpenNames.push_back(Tracks[1]);
  F.Open1->trigger();
  EXPECT_EQ(Fake.FileDialogs.back().Params.Title, "Open MP3 Track");
  EXPECT_EQ(Fake.FileDialogs.back().Params.Filter, "MP3 Files|*.mp3;*.wav");
  EXPECT_EQ(Fake.FileDialogs.back().Params.DefaultExt, "mp3");
  // The dialog starts in the folder of the open track, with a trailing slash.
  EXPECT_EQ(Fake.FileDialogs.back().Params.InitialDir, Dir.path() + "/");
  EXPECT_EQ(F.FileName->text(), Tracks[1]);
  // Leaving a track puts it first in the recent list.
  EXPECT_EQ(RecentCaptions(F), QStringList{"1. " + Tracks[0]});
  EXPECT_TRUE(F.RecentFiles1->menuAction()->isEnabled());
  // Back to the first one: it stays where it is in the list.
  F.LoadTrack(Tracks[0]);
  // Leaving b puts it on top. a, now open again, keeps its entry and is not removed.
  EXPECT_EQ(RecentCaptions(F), (QStringList{"1. " + Tracks[1], "2. " + Tracks[0]}));
  // Opens c.d.e, d, e, f and g in turn. Each track left goes on top, and only five entries are
  // kept.
  for (int I = 2; I < 7; ++I) F.LoadTrack(Tracks[I]);
  // a, b, c.d.e, d, e were left in this order (a was already there): f is open.
  EXPECT_EQ(RecentCaptions(F), (QStringList{"1. " + Tracks[5], "2. " + Tracks[4], "3. " + Tracks[3], "4. " + Tracks[2],
                                            "5. " + Tracks[1]}));
  // A name with several points opens whole.
  QAction* Entry = F.RecentFiles1->actions()[3];
  // Emits the menu signal directly, as a click on the fourth entry would. That entry is c.d.e,
  // whose name has several points.
  F.RecentFiles1->triggered(Entry);
  EXPECT_EQ(F.FileName->text(), Tracks[2]);
  Stop();
  // c.d.e is open at this exit and already listed, so the settings keep the menu order: g is first
  // and c.d.e is fifth.
  EXPECT_EQ(Ini().Read("Versemark", "Recent1", "?"), Tracks[6].toStdString());
  EXPECT_EQ(Ini().Read("Versemark", "Recent5", "?"), Tracks[2].toStdString());
  // The track open at exit becomes Recent1.
  Start({Tracks[0]});
  Stop();
  EXPECT_EQ(Ini().Read("Versemark", "Recent1", "?"), Tracks[0].toStdString());
  EXPECT_EQ(Ini().Read("Versemark", "Recent2", "?"), Tracks[6].toStdString());
}

TEST_F(EditorTest, SavingWritesThePagesThroughTheTagStore) {
  const QString Track = Path("song.mp3");
  const TTrackTags T = Sample();
  edtest::MakeTrack(Track, &T);
  TEditForm& F = Start({Track});
  F.Title->setText("New title");
  F.Artist->setText(QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"));  // both in windows-1252
  // With no genre chosen, the stored genre byte is 255.
  F.Genre->setCurrentIndex(-1);
  // The CRLF splits the text into two stored lyrics lines.
  F.Lyrics->SetText("[00:01]first\r\nsecond");
  F.ExtraInfo->SetText("");
  // 300 characters typed here come back as 250 stored characters.
  F.LyricsAuthor->setText(QString(300, 'a'));
  EXPECT_TRUE(F.Modified);
  EXPECT_TRUE(F.Save1->isEnabled());
  EXPECT_TRUE(F.SaveListBtn->isEnabled());
  // The list page's save button saves the whole tag, just as the menu command does.
  F.SaveListBtn->click();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_FALSE(F.Modified);
  EXPECT_FALSE(F.Save1->isEnabled());
  const TTrackTags R = edtest::ReadTrack(Track);
  EXPECT_EQ(R.Title, "New title");
  // Each character is stored as a single code-page byte.
  EXPECT_EQ(R.Artist, "Caf\xE9 \x80");
  EXPECT_EQ(R.Genre, 255);  // no genre chosen
  EXPECT_EQ(R.Lyrics, (TStrings{"[00:01]first", "second"}));
  EXPECT_TRUE(R.Info.empty());
  EXPECT_EQ(R.Author, std::string(250, 'a'));
  // Images and Year were not touched on the pages, so they are written back as they were read.
  EXPECT_EQ(R.Images, T.Images);
  EXPECT_EQ(R.Year, "1999");
  // A second save right after is possible (the remembered state is the new one).
  F.Comment->setText("again");
  F.Save1->trigger();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(edtest::ReadTrack(Track).Comment, "again");
}

TEST_F(EditorTest, SaveRefusals) {
  const QString Track = Path("song.mp3");
  const TTrackTags T = Sample();
  edtest::MakeTrack(Track, &T);
  // The tagged file is kept so that every row starts from the same bytes.
  const std::string Before = edtest::ReadAll(Track);
  struct {
    const char* Name;
    std::function<void(TEditForm&)> Change;
    const char* Message;
    // A track still there that another program changed may be read again.
    ui::TMsgButtons Buttons = ui::TMsgButtons::OK;
  } const Rows[] = {
      {"touched within the same stamp",
       [&](TEditForm&) {
         // The stat result supplies the current modification time to alter.
         struct stat St {};
         ::stat(QFile::encodeName(Track).constData(), &St);
         // Leaves the access time alone and flips the lowest bit of the modification nanoseconds.
         // Size and contents stay the same, yet the save is refused, and the message offers a
         // reload as well as OK.
         timespec Times[2] = {{0, UTIME_OMIT}, {St.st_mtim.tv_sec, St.st_mtim.tv_nsec ^ 1}};
         ::utimensat(AT_FDCWD, QFile::encodeName(Track).constData(), Times, 0);
       },
       kChanged, ui::TMsgButtons::OKReload},
      {"removed", [&](TEditForm&) { QFile::remove(Track); }, kChanged},
      {"100000 characters of lyrics", [](TEditForm& F) { F.Lyrics->SetText(QString(100000, 'x')); },
       "Lyrics is more then 99999 chars long ! Can't save !"},
      {"a character the code page lacks", [](TEditForm& F) { F.Title->setText(QString::fromUtf8("\xCE\xA9mega")); },
       "Title has characters that code page 1252 cannot store ! Can't save !"},
      {"lyrics the code page lacks", [](TEditForm& F) { F.Lyrics->SetText(QString::fromUtf8("ok\n\xD7\xA9")); },
       "Lyrics has characters that code page 1252 cannot store ! Can't save !"},
  };
  // For each row: restore the file, open it, and edit the comment so there is something to save.
  // The row's change then comes after the track was read.
  for (const auto& R : Rows) {
    edtest::WriteAll(Track, Before);
    Start({Track});
    Form->Comment->setText("changed");
    R.Change(*Form);
    // Snapshot taken after the row's change, so the check afterwards shows that the refused save
    // wrote nothing.
    const std::string OnDisk = edtest::ReadAll(Track);
    // Only the message from the save attempt is counted.
    Fake.Messages.clear();
    Form->Save1->trigger();
    ASSERT_EQ(Fake.Messages.size(), 1u) << R.Name;
    EXPECT_EQ(Fake.Messages[0].Text, R.Message) << R.Name;
    EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
    EXPECT_EQ(Fake.Messages[0].Buttons, R.Buttons) << R.Name;
    EXPECT_EQ(edtest::ReadAll(Track), OnDisk) << R.Name;
    EXPECT_TRUE(Form->Modified) << R.Name;
    // Clearing the flag lets Stop destroy the form without asking the save question.
    Form->Modified = false;  // no question at the end of the row
    Stop();
  }
}

// Another program holds the track's lock while the save starts, changes the
// track and lets go: the save waited, saw the change under the lock and kept
// the other program's bytes. A lock held throughout fails the save.
TEST_F(EditorTest, SaveUnderAnotherProgramsLock) {
  const QString Track = Path("song.mp3");
  const TTrackTags T = Sample();
  edtest::MakeTrack(Track, &T);
  const QByteArray Name = QFile::encodeName(Track);
  struct {
    const char* Name;
    bool ChangeWhileLocked;
    int LockTimeoutMs;
    const char* Message;
  } const Rows[] = {
      {"changed while the save waited", true, 5000, kChanged},
      {"locked throughout", false, 200, "Unable to save Tag information !"},
  };
  // The lock timeout is shared by every tag writer, so the test restores it after the rows.
  const int OldTimeout = TMP3TagWriteFile::LockTimeout();
  for (const auto& R : Rows) {
    // 5000 ms outlasts the 300 ms hold in the first row. 200 ms expires before the 600 ms release
    // in the second row, so the save gives up.
    TMP3TagWriteFile::SetLockTimeout(R.LockTimeoutMs);
    Start({Track});
    Form->Comment->setText("mine");
    // The test's own descriptor holds the exclusive flock. The tag writer's lock on its own open
    // of the file has to wait for it.
    const int Fd = ::open(Name.constData(), O_RDWR);
    ASSERT_GE(Fd, 0);
    // The lock is taken before SaveTrack starts, so the save begins by waiting.
    ASSERT_EQ(::flock(Fd, LOCK_EX), 0);
    std::thread Other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(R.ChangeWhileLocked ? 300 : 600));
      if (R.ChangeWhileLocked) {
        // Changes the first byte under the lock. After it gets the lock, the save sees a file
        // different from the one it read.
        ASSERT_EQ(::pwrite(Fd, "X", 1, 0), 1);
      }
      ::flock(Fd, LOCK_UN);
      ::close(Fd);
    });
    Fake.Messages.clear();
    // Runs on this thread and blocks until the other thread releases the lock or the timeout
    // passes.
    const bool Saved = Form->SaveTrack();
    Other.join();
    const std::string OnDisk = edtest::ReadAll(Track);
    EXPECT_FALSE(Saved) << R.Name;
    ASSERT_EQ(Fake.Messages.size(), 1u) << R.Name;
    EXPECT_EQ(Fake.Messages[0].Text, R.Message) << R.Name;
    // Both rows leave the stored comment as the original tag had it.
    EXPECT_EQ(edtest::ReadTrack(Track).Comment, T.Comment) << R.Name;
    if (R.ChangeWhileLocked) {
      EXPECT_EQ(OnDisk[0], 'X') << R.Name;
    }
    EXPECT_TRUE(Form->Modified) << R.Name;
    Form->Modified = false;
    Stop();
  }
  TMP3TagWriteFile::SetLockTimeout(OldTimeout);
}

// After a save the editor knows the file as the save left it: a second save
// goes through, and a change by another program after it is still caught.
TEST_F(EditorTest, SaveThenSaveAgainThenAnotherProgram) {
  const QString Track = Path("song.mp3");
  const TTrackTags T = Sample();
  edtest::MakeTrack(Track, &T);
  Start({Track});
  Form->Comment->setText("one");
  // A successful save replaces the remembered file state, so the next save is compared with the
  // bytes this one wrote.
  ASSERT_TRUE(Form->SaveTrack());
  Form->Comment->setText("two");
  ASSERT_TRUE(Form->SaveTrack());
  EXPECT_EQ(edtest::ReadTrack(Track).Comment, "two");
  const std::string Bytes = edtest::ReadAll(Track);
  edtest::WriteAll(Track, Bytes);  // same bytes, new modification time
  Form->Comment->setText("three");
  EXPECT_FALSE(Form->SaveTrack());
  ASSERT_FALSE(Fake.Messages.empty());
  EXPECT_EQ(Fake.Messages.back().Text, kChanged);
  // The refused save left the rewritten bytes untouched.
  EXPECT_EQ(edtest::ReadAll(Track), Bytes);
  Form->Modified = false;
}

TEST_F(EditorTest, NoTrackSaveAfterAnImageEditIsRefused) {
  Start();
  // Marks the form modified with no track open. The save then has no file to match and is refused
  // with the changed-file message.
  Form->FieldChange();  // what an image edit does
  EXPECT_TRUE(Form->Save1->isEnabled());
  Form->Save1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, kChanged);
  Form->Modified = false;
}

TEST_F(EditorTest, SaveQuestionAnswers) {
  const QString Track = Path("song.mp3"), Other = Path("other.mp3");
  const TTrackTags T = Sample();
  edtest::MakeTrack(Track, &T);
  edtest::MakeTrack(Other);
  struct {
    const char* Name;
    ui::TMsgResult Answer;
    bool TouchFirst;
    bool Opened;        // the open dialog came and the other track is open
    const char* Saved;  // the title on disk afterwards
  } const Rows[] = {
      {"Cancel keeps the track", ui::TMsgResult::Cancel, false, false, "A Title That Is Longer Than Thirty Characters"},
      {"No leaves it unsaved", ui::TMsgResult::No, false, true, "A Title That Is Longer Than Thirty Characters"},
      {"Yes saves it", ui::TMsgResult::Yes, false, true, "Edited"},
      {"Yes with a failed save keeps it", ui::TMsgResult::Yes, true, false,
       "A Title That Is Longer Than Thirty Characters"},
  };
  for (const auto& R : Rows) {
    // The track is remade for every row because the Yes row rewrote its title.
    edtest::MakeTrack(Track, &T);
    Start({Track});
    Form->Title->setText("Edited");
    if (R.TouchFirst) {
      // The UTIME_NOW value is replaced from stat, giving the same nanosecond flip as in the save
      // refusals. The Yes row's save then fails.
      timespec Times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
      struct stat St {};
      ::stat(QFile::encodeName(Track).constData(), &St);
      Times[1] = {St.st_mtim.tv_sec, St.st_mtim.tv_nsec ^ 1};
      ::utimensat(AT_FDCWD, QFile::encodeName(Track).constData(), Times, 0);
    }
    Fake.Messages.clear();
    Fake.FileDialogs.clear();
    // One queued answer for the question; the queued name is for the open dialog if it appears.
    Fake.Answers = {R.Answer};
    Fake.OpenNames = {Other};
    Form->Open1->trigger();
    ASSERT_GE(Fake.Messages.size(), 1u) << R.Name;
    EXPECT_EQ(Fake.Messages[0].Text, kQuestion);
    EXPECT_EQ(Fake.Messages[0].Buttons, ui::TMsgButtons::YesNoCancel);
    // The open dialog appears only after No, or after Yes followed by a successful save.
    EXPECT_EQ(Fake.FileDialogs.size(), R.Opened ? 1u : 0u) << R.Name;
    EXPECT_EQ(Form->FileName->text(), R.Opened ? Other : Track) << R.Name;
    // Modified stays set while the edited track is kept. The freshly opened track starts
    // unmodified.
    EXPECT_EQ(Form->Modified, !R.Opened) << R.Name;
    EXPECT_EQ(edtest::ReadTrack(Track).Title, R.Saved) << R.Name;
    Form->Modified = false;
    Stop();
  }
}

TEST_F(EditorTest, ClosingAModifiedTrackAsks) {
  const QString Track = Path("song.mp3");
  edtest::MakeTrack(Track);
  Start({Track});
  // The window has to be shown and active for close() and its visibility to be checked.
  ShowActive();
  Form->Year->setText("2001");
  Fake.Answers = {ui::TMsgResult::Cancel};
  // Cancel on the question makes close() refuse, and the window stays visible.
  EXPECT_FALSE(Form->close());
  EXPECT_TRUE(Form->isVisible());
  Fake.Answers = {ui::TMsgResult::Yes};
  Form->Exit1->trigger();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(edtest::ReadTrack(Track).Year, "2001");
  // One question for each close attempt, and no other message.
  EXPECT_EQ(Fake.Messages.size(), 2u);
}

}  // namespace
