// Lyrics to and from text and LRC files (the imports themselves: lyricsimport.cpp).
//
// Text files are written in UTF-8 with CR LF line ends; imported text may be
// UTF-8 (with or without byte-order mark) or bytes of the ANSI code page. LRC
// files are read and written the same way; their text is parsed and rendered
// in the code page by the tag store's LRC functions.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "editor/lyricsfile.h"
#include "editor/tracktext.h"
#include "platform/posixfile.h"
#include "platform/uiseam.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/lrctext.h"
#include "tags/tags.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QTextCursor>

namespace {

std::string Bytes(const QString& Name) { return QFile::encodeName(Name).toStdString(); }

QString Preset(const QString& Track, const char* Ext) {
  if (Track.isEmpty()) return {};
  return QFile::decodeName(QByteArray::fromStdString(ForceExtension(Bytes(Track), Ext)));
}

// The file dialog of the four commands: "txt" for text files, "lrc" for LRC
// files; exports propose the track's name with the extension and ask before
// replacing a file.
ui::TFileDialogParams LyricsFileDialog(const char* Title, const char* Ext, const QString& Preset = {},
                                       bool Export = false) {
  ui::TFileDialogParams Params;
  Params.Title = QString::fromLatin1(Title);
  Params.Filter = QLatin1String(Ext) == QLatin1String("lrc") ? QStringLiteral("LRC Lyrics|*.lrc|Any File|*.*")
                                                             : QStringLiteral("Lyric Texts|*.txt|Any File|*.*");
  Params.DefaultExt = QString::fromLatin1(Ext);
  Params.FileName = Preset;
  Params.OverwritePrompt = Export;
  return Params;
}

bool WriteFileBytes(const QString& Name, const QByteArray& Data) {
  QSaveFile F(Name);
  // A folder that takes no new file: write the file itself.
  F.setDirectWriteFallback(true);
  return F.open(QIODevice::WriteOnly) && F.write(Data) == Data.size() && F.commit();
}

}  // namespace

void TEditForm::Import1Click() {
  if (auto Name = ui::Ui().OpenFileName(this, LyricsFileDialog("Import Lyrics", "txt"))) ImportTextFile(*Name);
}

void TEditForm::Export1Click() {
  auto Name =
      ui::Ui().SaveFileName(this, LyricsFileDialog("Export Lyrics", "txt", Preset(FileName->text(), "txt"), true));
  if (!Name) return;
  QByteArray Data;
  for (const QString& L : Lyrics->Lines()) Data += L.toUtf8() + "\r\n";
  // Never over the track itself.
  if (::FileSameAs(Bytes(*Name), TrackName()) || !WriteFileBytes(*Name, Data))
    ui::Ui().MessageBox(this, QStringLiteral("Error Saving lyrics to %1 !").arg(*Name), ui::TMsgKind::Information,
                        ui::TMsgButtons::OK);
}

void TEditForm::ImportLRCClick() {
  auto Name = ui::Ui().OpenFileName(this, LyricsFileDialog("Import Lyrics", "lrc", Preset(FileName->text(), "lrc")));
  // A name that leads nowhere is no error (the dialog takes typed names);
  // anything else there is the import's to judge.
  if (!Name || !QFileInfo::exists(*Name)) return;
  ImportLrcFile(*Name);
}

void TEditForm::ExportLRCClick() {
  auto Name =
      ui::Ui().SaveFileName(this, LyricsFileDialog("Export Lyrics", "lrc", Preset(FileName->text(), "lrc"), true));
  if (!Name) return;
  // The page values in the code page; what it cannot hold is refused by name.
  TLRCText Lrc;
  std::string ArtistText, TitleText;
  const QStringList LyricLines = Lyrics->Lines(), InfoLines = ExtraInfo->Lines();
  QString Bad;
  if (!ToAnsi(Artist->text(), ArtistText)) Bad = QStringLiteral("Artist");
  if (Bad.isEmpty() && !ToAnsi(Title->text(), TitleText)) Bad = QStringLiteral("Title");
  for (const QString& S : LyricLines) {
    std::string A;
    if (Bad.isEmpty() && !ToAnsi(S, A)) Bad = QStringLiteral("Lyrics");
    Lrc.Lyrics.push_back(std::move(A));
  }
  for (const QString& S : InfoLines) {
    std::string A;
    if (Bad.isEmpty() && !ToAnsi(S, A)) Bad = QStringLiteral("Extra Information");
    Lrc.Info.push_back(std::move(A));
  }
  if (!Bad.isEmpty()) {
    ui::Ui().MessageBox(this,
                        QStringLiteral("%1 has characters that code page %2 cannot store ! Can't export !")
                            .arg(Bad)
                            .arg(AnsiCodePage()),
                        ui::TMsgKind::Error, ui::TMsgButtons::OK);
    return;
  }
  // Artist and title as the tag store holds them (cut, and trimmed when short).
  TagFile->SetID3Artist(ShortStr(ArtistText));
  TagFile->SetID3Title(ShortStr(TitleText));
  Lrc.Artist = TagFile->ID3Artist();
  Lrc.Title = TagFile->ID3Title();
  // The file is written in UTF-8, in one replace; never over the track itself.
  const std::string Utf8 = AnsiToUtf8(RenderLRC(Lrc));
  if (Bytes(*Name).size() > kShortStrCap || ::FileSameAs(Bytes(*Name), TrackName()) ||
      !WriteFileBytes(*Name, QByteArray::fromStdString(Utf8)))
    ui::Ui().MessageBox(this, QStringLiteral("Error Exporting to %1 !").arg(*Name), ui::TMsgKind::Information,
                        ui::TMsgButtons::OK);
}
