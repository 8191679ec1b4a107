// Imports into the lyrics box through the Lyrics menu: limits (size, type,
// length, long lines), one undo step, the Other Info page kept, and what a
// downloaded LRC file brings (offset, word stamps).
#include "tracktest.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "editor/lyricsfile.h"

#include <QAction>
#include <QDir>

#include <sys/stat.h>

namespace {

using edtest::TrackTest;

class LyricsImportTest : public TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    Start({Track});
  }
  // Imports Name through the text or the LRC command.
  void Import(const QString& Name, bool Lrc) {
    Fake.OpenNames = {Name};
    (Lrc ? Form->ImportLRC : Form->Import1)->trigger();
  }
};

// Refused before anything is read or changed; a pipe without a writer does
// not hang the import.
TEST_F(LyricsImportTest, RefusalsLeaveTheLyrics) {
  const QString Fifo = Path("pipe.lrc"), Folder = Path("folder.lrc"), Big = Path("big.lrc"), Wide = Path("wide.lrc");
  ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(Folder));
  edtest::WriteAll(Big, "[00:01]" + std::string(kMaxImportFile, 'x'));
  // Fits 1 MiB, not the box.
  std::string Lines;
  for (int I = 0; I < 250; ++I) Lines += "[00:01]" + std::string(400, 'y') + "\r\n";
  edtest::WriteAll(Wide, Lines);
  struct {
    const char* Name;
    QString File;
    QString Message;
    ui::TMsgKind Kind = ui::TMsgKind::Error;
  } const Rows[] = {
      {"a pipe", Fifo, "Error loading lyrics from " + Fifo + " !", ui::TMsgKind::Information},
      {"a folder", Folder, "Error loading lyrics from " + Folder + " !", ui::TMsgKind::Information},
      {"more than 1 MiB", Big, Big + " is larger than 1 MiB ! Can't import !"},
      {"more than the box holds", Wide,
       "The lyrics from " + Wide + " would be more than 99999 characters long ! Can't import !"},
  };
  for (bool Lrc : {false, true})
    for (const auto& R : Rows) {
      Form->Lyrics->SetText("kept");
      Form->ExtraInfo->SetText("info kept");
      Fake.Messages.clear();
      Import(R.File, Lrc);
      ASSERT_EQ(Fake.Messages.size(), 1u) << R.Name << Lrc;
      EXPECT_EQ(Fake.Messages[0].Text, R.Message) << R.Name << Lrc;
      EXPECT_EQ(Fake.Messages[0].Kind, R.Kind) << R.Name;
      EXPECT_EQ(Form->Lyrics->Text(), "kept") << R.Name << Lrc;
      EXPECT_EQ(Form->ExtraInfo->Text(), "info kept") << R.Name << Lrc;
    }
}

// Lines longer than a tag keeps are cut, and the import says so.
TEST_F(LyricsImportTest, LongLinesAreCutWithANote) {
  const QString Name = Path("long.txt");
  edtest::WriteAll(Name, std::string(600, 'a') + "\n" + std::string(501, 'b') + "\nshort\n" + std::string(502, 'c'));
  Import(Name, false);
  EXPECT_EQ(Form->Lyrics->Lines(), (QStringList{QString(501, 'a'), QString(501, 'b'), "short", QString(501, 'c')}));
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "2 lines longer than 501 characters were cut.");
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Information);
}

// Every import, and Delete ALL timestamps, is one undo step of the lyrics box.
TEST_F(LyricsImportTest, EachChangeIsOneUndoStep) {
  const QString Txt = Path("in.txt"), Lrc = Path("in.lrc");
  edtest::WriteAll(Txt, "one\ntwo\n");
  edtest::WriteAll(Lrc, "[00:01]three\n[00:02]four\n");
  struct {
    const char* Name;
    std::function<void()> Change;
    QString After;
  } const Rows[] = {
      {"text import", [&] { Import(Txt, false); }, "one\r\ntwo"},
      {"LRC import", [&] { Import(Lrc, true); }, "[00:01]three\r\n[00:02]four"},
      {"delete all stamps",
       [&] {
         Fake.Answers = {ui::TMsgResult::Yes};
         Form->DeleteALLtimestamps1->trigger();
       },
       "old\r\nwords"},
  };
  for (const auto& R : Rows) {
    Form->Lyrics->SetText("[00:05]old\r\n[00:06]words");
    R.Change();
    EXPECT_EQ(Form->Lyrics->Text(), R.After) << R.Name;
    EXPECT_TRUE(Form->Modified) << R.Name;
    // Ctrl+Z in the box brings the old text back at once.
    QTest::keyClick(Form->Lyrics, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Lyrics->Text(), "[00:05]old\r\n[00:06]words") << R.Name;
  }
}

// An LRC file without information lines leaves the Other Info page alone;
// one with them replaces it.
TEST_F(LyricsImportTest, LrcImportKeepsOtherInfoWithoutInformationLines) {
  const QString Bare = Path("bare.lrc"), Full = Path("full.lrc");
  edtest::WriteAll(Bare, "[ti:x]\n[00:01]a\n");
  edtest::WriteAll(Full, "About the song\n[00:01]a\n");
  Form->ExtraInfo->SetText("recorded live");
  Import(Bare, true);
  EXPECT_EQ(Form->ExtraInfo->Text(), "recorded live");
  Import(Full, true);
  EXPECT_EQ(Form->ExtraInfo->Text(), "About the song");
  EXPECT_TRUE(Fake.Messages.empty());
}

// A downloaded file: its offset is in the stamps, word stamps go with a note.
TEST_F(LyricsImportTest, DownloadedLrcFile) {
  const QString Name = Path("downloaded.lrc");
  edtest::WriteAll(Name,
                   "\xEF\xBB\xBF[ar:The Examples]\r\n[offset:-1000]\r\n"
                   "[00:12.34]<00:12.34> Head<00:12.80>lights <00:13.10> on\r\n"
                   "[00:20.5][01:02.250] Chorus\r\n[00:30.999]Last\r\n");
  Import(Name, true);
  EXPECT_EQ(Form->Lyrics->Lines(), (QStringList{"[00:13]Headlights on", "[00:21][01:03] Chorus", "[00:31]Last"}));
  EXPECT_EQ(Form->Artist->text(), "The Examples");
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "3 word time stamps were removed: a Lyrics3 line has none.");
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Information);
}

}  // namespace
