// Lyrics to and from text and LRC files.
//
// Text files are written in UTF-8 with CR LF line ends; imported text may be
// UTF-8 (with or without byte-order mark) or bytes of the ANSI code page. LRC
// files are read and written the same way; their text is parsed and rendered
// in the code page by the tag store's LRC functions.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "editor/tracktext.h"
#include "platform/posixfile.h"
#include "platform/regularfile.h"
#include "platform/uiseam.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/lrctext.h"
#include "tags/tags.h"

#include <QFile>
#include <QLabel>
#include <QSaveFile>

#include <unistd.h>

namespace {

// More than this is no lyrics file (and would never fit a tag).
constexpr qint64 kMaxTextFile = 16 * 1024 * 1024;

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

// The whole file, at most kMaxTextFile bytes.
bool ReadFileBytes(const QString& Name, QByteArray& Data) {
  // A regular file only, opened without waiting: a FIFO chosen must not hang the editor.
  const int Fd = OpenRegularFile(QFile::encodeName(Name).constData());
  if (Fd < 0) return false;
  QFile F;
  if (!F.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(Fd);
    return false;
  }
  if (F.size() > kMaxTextFile) return false;
  Data = F.read(kMaxTextFile + 1);
  return Data.size() <= kMaxTextFile && F.error() == QFileDevice::NoError;
}

// The file's lines: ends CR LF, LF or CR; a last line counts when not empty.
bool ReadTextLines(const QString& Name, QStringList& Lines) {
  QByteArray Data;
  if (!ReadFileBytes(Name, Data)) return false;
  std::string_view Raw(Data.constData(), std::size_t(Data.size()));
  QString Text;
  if (Raw.substr(0, 3) == "\xEF\xBB\xBF")
    Text = QString::fromUtf8(Raw.substr(3));
  else if (IsValidUtf8(Raw))
    Text = QString::fromUtf8(Raw);
  else
    Text = QString::fromStdString(AnsiToUtf8(Raw));
  Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Lines = Text.split(QLatin1Char('\n'));
  if (!Lines.isEmpty() && Lines.back().isEmpty()) Lines.removeLast();
  return true;
}

bool WriteFileBytes(const QString& Name, const QByteArray& Data) {
  QSaveFile F(Name);
  // A folder that takes no new file: write the file itself.
  F.setDirectWriteFallback(true);
  return F.open(QIODevice::WriteOnly) && F.write(Data) == Data.size() && F.commit();
}

}  // namespace

void TEditForm::Import1Click() {
  auto Name = ui::Ui().OpenFileName(this, LyricsFileDialog("Import Lyrics", "txt"));
  if (!Name) return;
  QStringList Lines;
  if (!ReadTextLines(*Name, Lines)) {
    ui::Ui().MessageBox(this, QStringLiteral("Error loading lyrics from %1 !").arg(*Name), ui::TMsgKind::Information,
                        ui::TMsgButtons::OK);
    return;
  }
  Lyrics->SetLines(Lines);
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
  if (!Name || !ExistFile(Bytes(*Name))) return;
  // The tag store takes file names of up to 255 bytes.
  QByteArray Data;
  if (Bytes(*Name).size() > kShortStrCap || !ReadFileBytes(*Name, Data)) {
    ui::Ui().MessageBox(this, QStringLiteral("Error loading lyrics from %1 !").arg(*Name), ui::TMsgKind::Information,
                        ui::TMsgButtons::OK);
    return;
  }
  std::string Text = Data.toStdString();
  const std::size_t Lost = DecodeText(Text);
  const TLRCText Lrc = ParseLRC(Text);
  // The record's artist and title where they have a value, else the file's.
  TagFile->TakeLRCNames(Lrc);
  Lyrics->SetLines(FromAnsi(Lrc.Lyrics));
  ExtraInfo->SetLines(FromAnsi(Lrc.Info));
  Artist->setText(FromAnsi(TagFile->ID3Artist()));
  Title->setText(FromAnsi(TagFile->ID3Title()));
  if (Lost > 0)
    ui::Ui().MessageBox(this,
                        QStringLiteral("%1 characters of %2 are not in code page %3 and became \"?\" !")
                            .arg(Lost)
                            .arg(*Name)
                            .arg(AnsiCodePage()),
                        ui::TMsgKind::Warning, ui::TMsgButtons::OK);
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
