// Files that others put in place: FIFOs where the editor reads, a track that
// is no MPEG audio, names whose bytes are not UTF-8.
#include "editortest.h"

#include "controls/memo.h"

#include <QAction>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using edtest::EditorTest;

// Every outside file the editor reads may be a FIFO without a writer, or a
// link to one: each is refused at once, and the editor goes on.
TEST_F(EditorTest, FifosNeverHangTheEditor) {
  const QString Fifo = Path(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
  const QString Link = Path(QStringLiteral("link.txt"));
  ASSERT_EQ(::symlink(QFile::encodeName(Fifo).constData(), QFile::encodeName(Link).constData()), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(IniName()).constData(), 0600), 0);  // the settings file too
  const QString Track = Path(QStringLiteral("song.mp3"));
  edtest::MakeTrack(Track);
  Start({Track});
  Form->Lyrics->SetText(QStringLiteral("kept"));
  const struct {
    const char* Row;
    QAction* TEditForm::*Command;
    QString Name;
    bool Says;  // a message names the file
  } Rows[] = {
      {"text import of a FIFO", &TEditForm::Import1, Fifo, true},
      {"text import of a link to a FIFO", &TEditForm::Import1, Link, true},
      {"LRC import of a FIFO", &TEditForm::ImportLRC, Fifo, false},
      {"LRC import of a link to a FIFO", &TEditForm::ImportLRC, Link, false},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    Fake.Messages.clear();
    Fake.OpenNames = {R.Name};
    (Form.get()->*R.Command)->trigger();
    EXPECT_EQ(Form->Lyrics->Text(), "kept");
    if (R.Says) {
      ASSERT_EQ(Fake.Messages.size(), 1u);
      EXPECT_EQ(Fake.Messages[0].Text, "Error loading lyrics from " + R.Name + " !");
    }
  }
}

// A file named like a track that is no MPEG audio opens, but F2 writes no tag
// into it and says why.
TEST_F(EditorTest, NoTagIntoAFileThatIsNoMpegAudio) {
  const QString Name = Path(QStringLiteral("notes.mp3"));
  const std::string Text = "a text file, named like a track\n";
  edtest::WriteAll(Name, Text);
  Start({Name});
  Form->Lyrics->SetText(QStringLiteral("la"));
  Form->Save1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "Unable to save Tag information !\n" + Name + ": not an MP3 file");
  EXPECT_EQ(edtest::ReadAll(Name), Text);
  Form->Modified = false;
}

// A track whose name is not UTF-8 arrives as text that lost bytes: the editor
// names it as refused instead of showing an empty window without a word.
TEST_F(EditorTest, NamesThatAreNotUtf8AreRefusedWithAMessage) {
  const QByteArray Raw = QFile::encodeName(Dir.path()) + "/caf\xE9.mp3";  // Latin-1, as old file systems hold it
  const QString Text = QFile::decodeName(Raw);
  ASSERT_TRUE(Text.contains(QChar::ReplacementCharacter));
  const int Fd = ::open(Raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(::write(Fd, "\xFF\xFB\x90\x00", 4), 4);
  ::close(Fd);
  const QString Says = QStringLiteral(
                           "Cannot open %1: its name is not UTF-8 text, which Versemark cannot use. "
                           "Rename the file.")
                           .arg(Text);
  // On the command line.
  Start({Text});
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, Says);
  // Through the open dialog.
  Fake.Messages.clear();
  Fake.OpenNames = {Text};
  Form->Open1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, Says);
}

}  // namespace
