// Text and LRC import and export through the Lyrics menu.
#include "tracktest.h"

#include "controls/edit.h"
#include "controls/memo.h"

#include <QAction>
#include <QLabel>

namespace {

using edtest::TrackTest;

class ImportExportTest : public TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    Start({Track});
  }
};

// The four commands' file dialogs, each cancelled: nothing changes.
TEST_F(ImportExportTest, DialogsOfTheFourCommands) {
  // Each row pairs a menu command with the dialog it must open. The command is a pointer to a
  // member of TEditForm, applied to the form in the loop.
  struct {
    QAction* TEditForm::*Command;
    bool Save;
    const char* Title;
    const char* Filter;
    const char* Ext;
    // When Preset is empty, the dialog must propose no name. Text import proposes none, while LRC
    // import still proposes song.lrc next to the track.
    const char* Preset;  // beside the track; "" for none
  } const Rows[] = {
      {&TEditForm::Import1, false, "Import Lyrics", "Lyric Texts|*.txt|Any File|*.*", "txt", ""},
      {&TEditForm::Export1, true, "Export Lyrics", "Lyric Texts|*.txt|Any File|*.*", "txt", "song.txt"},
      {&TEditForm::ImportLRC, false, "Import Lyrics", "LRC Lyrics|*.lrc|Any File|*.*", "lrc", "song.lrc"},
      {&TEditForm::ExportLRC, true, "Export Lyrics", "LRC Lyrics|*.lrc|Any File|*.*", "lrc", "song.lrc"},
  };
  // The text is set and Modified cleared first, so the checks at the end can prove that four
  // cancelled dialogs neither replace the lyrics nor mark the form as changed.
  Form->Lyrics->SetText("kept");
  Form->Modified = false;
  for (const auto& R : Rows) {
    (Form.get()->*R.Command)->trigger();
    // Nothing is queued in Fake.OpenNames or Fake.SaveNames, so every dialog is recorded and ends
    // cancelled.
    ASSERT_FALSE(Fake.FileDialogs.empty());
    const auto& D = Fake.FileDialogs.back();
    EXPECT_EQ(D.Save, R.Save) << R.Title << R.Ext;
    EXPECT_EQ(D.Params.Title, R.Title);
    EXPECT_EQ(D.Params.Filter, R.Filter);
    EXPECT_EQ(D.Params.DefaultExt, R.Ext);
    // *R.Preset tests the first character of the preset. A non-empty preset is expected in full
    // through Path, for example Path("song.txt") for Export1.
    EXPECT_EQ(D.Params.FileName, *R.Preset ? Path(R.Preset) : QString()) << R.Title << R.Ext;
    // Only the two export dialogs ask before overwriting, matching their Save flag.
    EXPECT_EQ(D.Params.OverwritePrompt, R.Save);
  }
  // Each trigger must show exactly one dialog, so there are four records for four rows.
  EXPECT_EQ(Fake.FileDialogs.size(), std::size(Rows));
  EXPECT_EQ(Form->Lyrics->Text(), "kept");
  EXPECT_FALSE(Form->Modified);
  EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(ImportExportTest, TextImportTakesAnyLineEndAndEncoding) {
  struct {
    const char* Name;
    std::string Bytes;
  } const Rows[] = {
      {"CR LF", "one\r\ntwo\r\n\r\nd\xC3\xA9j\xC3\xA0\r\n"},
      {"LF only", "one\ntwo\n\nd\xC3\xA9j\xC3\xA0\n"},
      {"CR only, no last break", "one\rtwo\r\rd\xC3\xA9j\xC3\xA0"},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBFone\ntwo\n\nd\xC3\xA9j\xC3\xA0\n"},
      {"code page bytes", "one\ntwo\n\nd\xE9j\xE0\n"},
  };
  // Every row rewrites in.txt with the same words in a different encoding and line-break style.
  // Every row must give the same four lines, including the empty third one.
  for (const auto& R : Rows) {
    const QString Name = Path("in.txt");
    edtest::WriteAll(Name, R.Bytes);
    Fake.OpenNames = {Name};
    Form->Import1->trigger();
    // Even with CR-only breaks and no final break, the result is four lines. A byte-order mark
    // does not become part of the first line.
    EXPECT_EQ(Form->Lyrics->Lines(), (QStringList{"one", "two", "", QString::fromUtf8("d\xC3\xA9j\xC3\xA0")}))
        << R.Name;
  }
  EXPECT_EQ(Fake.FileDialogs.back().Params.Title, "Import Lyrics");
  EXPECT_EQ(Fake.FileDialogs.back().Params.Filter, "Lyric Texts|*.txt|Any File|*.*");
  EXPECT_EQ(Fake.FileDialogs.back().Params.DefaultExt, "txt");
  // Text import proposes no file name, unlike LRC import.
  EXPECT_TRUE(Fake.FileDialogs.back().Params.FileName.isEmpty());
  EXPECT_TRUE(Form->Modified);
  EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(ImportExportTest, FailedTextImportSaysSoAndKeepsTheLyrics) {
  Form->Lyrics->SetText("kept");
  // A file that does not exist gives one message of Information kind, and the lyrics box is left
  // as it was.
  Fake.OpenNames = {Path("missing.txt")};
  Form->Import1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "Error loading lyrics from " + Path("missing.txt") + " !");
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Information);
  EXPECT_EQ(Form->Lyrics->Text(), "kept");
  // A cancelled dialog changes nothing.
  Fake.Messages.clear();
  Form->Import1->trigger();
  EXPECT_TRUE(Fake.Messages.empty());
}

// Lyrics longer than the box holds are refused on import; put there by
// the program, they are not saved.
TEST_F(ImportExportTest, LongImportIsRefusedAndLongLyricsAreNotSaved) {
  const QString Name = Path("long.txt");
  std::string Text;
  // There are 2000 lines of 60 characters plus LF, which is 122000 bytes. That is over the 99999
  // limit, so the import is refused before the box changes.
  for (int I = 0; I < 2000; ++I) Text += std::string(60, 'w') + "\n";
  edtest::WriteAll(Name, Text);
  Form->Lyrics->SetText("kept");
  Fake.OpenNames = {Name};
  Form->Import1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text,
            "The lyrics from " + Name + " would be more than 99999 characters long ! Can't import !");
  EXPECT_EQ(Form->Lyrics->Text(), "kept");
  Fake.Messages.clear();
  // Setting the text directly skips the import check, which leaves the save-time limit to be
  // tested.
  Form->Lyrics->SetText(QString::fromStdString(Text));
  // 2000 × 62 = 124000, because the box holds each line as 60 characters plus CR LF rather than
  // the file's LF.
  EXPECT_EQ(Form->Lyrics->Length(), 2000 * 62);
  const std::string Before = edtest::ReadAll(Track);
  Form->Save1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "Lyrics is more then 99999 chars long ! Can't save !");
  // The refused save leaves the track's bytes unchanged.
  EXPECT_EQ(edtest::ReadAll(Track), Before);
}

TEST_F(ImportExportTest, TextExportProposesTheTracksNameAndWritesCrLf) {
  Form->Lyrics->SetText(QString::fromUtf8("[00:01]one\n\xC3\xA9t\xC3\xA9"));
  const QString Out = Path("song.txt");
  Form->Modified = false;
  Fake.SaveNames = {Out};
  Form->Export1->trigger();
  const auto& Params = Fake.FileDialogs.back().Params;
  EXPECT_EQ(Params.Title, "Export Lyrics");
  EXPECT_EQ(Params.FileName, Out);
  EXPECT_EQ(Params.DefaultExt, "txt");
  EXPECT_TRUE(Params.OverwritePrompt);
  // The LF from the box becomes CR LF, a CR LF is added after the last line, and the UTF-8 bytes
  // are written as they stand.
  EXPECT_EQ(edtest::ReadAll(Out), "[00:01]one\r\n\xC3\xA9t\xC3\xA9\r\n");
  // Exporting does not change the form's Modified flag.
  EXPECT_FALSE(Form->Modified);
  // Never over the track itself.
  Fake.SaveNames = {Track};
  const std::string Before = edtest::ReadAll(Track);
  Form->Export1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "Error Saving lyrics to " + Track + " !");
  EXPECT_EQ(edtest::ReadAll(Track), Before);
}

TEST_F(ImportExportTest, LrcRoundTripFillsArtistAndTitle) {
  Form->Title->setText("Song");
  Form->Artist->setText(QString::fromUtf8("S\xC3\xA4nger"));
  Form->Lyrics->SetText("[00:05]Hello\r\nno stamp");
  Form->ExtraInfo->SetText("About it");
  const QString Lrc = Path("song.lrc");
  Fake.SaveNames = {Lrc};
  Form->ExportLRC->trigger();
  EXPECT_EQ(Fake.FileDialogs.back().Params.FileName, Lrc);
  EXPECT_EQ(Fake.FileDialogs.back().Params.Filter, "LRC Lyrics|*.lrc|Any File|*.*");
  EXPECT_TRUE(Fake.Messages.empty());
  // The written order is the artist, then the title, then the Other Info text as a plain line,
  // then the lyrics. A lyric line with no stamp is given [00:00].
  EXPECT_EQ(edtest::ReadAll(Lrc), "[ar:S\xC3\xA4nger]\r\n[ti:Song]\r\nAbout it\r\n[00:05]Hello\r\n[00:00]no stamp\r\n");

  // Into a track whose tag has no title or artist: they come from the file.
  const QString Other = Path("other.mp3");
  edtest::MakeTrack(Other);
  Form->Modified = false;
  Form->LoadTrack(Other);
  Fake.OpenNames = {Lrc};
  Form->ImportLRC->trigger();
  // The import dialog proposes the .lrc name next to the track that is now loaded, not the file
  // that was exported.
  EXPECT_EQ(Fake.FileDialogs.back().Params.FileName, Path("other.lrc"));
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(Form->Title->text(), "Song");
  EXPECT_EQ(Form->Artist->text(), QString::fromUtf8("S\xC3\xA4nger"));
  // The [00:00] added on export comes back as part of the line. The Other Info page takes the
  // file's plain line.
  EXPECT_EQ(Form->Lyrics->Lines(), (QStringList{"[00:05]Hello", "[00:00]no stamp"}));
  EXPECT_EQ(Form->ExtraInfo->Lines(), QStringList{"About it"});
  EXPECT_TRUE(Form->Modified);
}

TEST_F(ImportExportTest, LrcImportOfAMissingFileDoesNothing) {
  Form->Lyrics->SetText("kept");
  Fake.OpenNames = {Path("typed-name.lrc")};
  // Unlike text import, a missing LRC file shows no message at all.
  Form->ImportLRC->trigger();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(Form->Lyrics->Text(), "kept");
}

TEST_F(ImportExportTest, LrcExportRefusesWhatTheCodePageCannotHold) {
  Form->Lyrics->SetText(QString::fromUtf8("\xE2\x99\xAA"));  // a note sign
  const QString Lrc = Path("x.lrc");
  Fake.SaveNames = {Lrc};
  Form->ExportLRC->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "Lyrics has characters that code page 1252 cannot store ! Can't export !");
  // The refusal comes before any file is created.
  EXPECT_FALSE(QFile::exists(Lrc));
}

}  // namespace
