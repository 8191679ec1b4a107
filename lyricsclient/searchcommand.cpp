// The editor's lyrics search command.
#include "lyricsclient/searchcommand.h"

#include "lyricsclient/getlyrdlg.h"
#include "lyricsclient/lrclibdlg.h"
#include "platform/uiseam.h"
#include "support/codepage.h"
#include "support/strutil.h"

#include <QLineEdit>

namespace lyrics {

namespace {

QString FromAnsi(const std::string& Text) { return QString::fromStdString(AnsiToUtf8(Text)); }

// The track's name for the search: the label's path may be longer than a
// short string, so its folder goes first.
QString NameOfTrack(const QString& FileNameText) {
  const QString File = FileNameText.section(QLatin1Char('/'), -1);
  return QString::fromStdString(JustName(File.toStdString()));
}

}  // namespace

QString ImportTagsQuestion(const std::string& FoundArtist, const std::string& FoundTitle,
                           const std::string& FoundAlbum) {
  const std::string Text =
      "Import ID tags as well ?\nArtist :" + FoundArtist + "\nTitle  :" + FoundTitle + "\nAlbum  :" + FoundAlbum;
  return FromAnsi(ShortStr(Text));
}

namespace {

// The three search boxes of a dialog.
struct TFields {
  QString Title, Artist, Album;
};

// The dialog's boxes from the track: its fields, or without any its name.
TFields FieldsOf(const QString& Title, const QString& Artist, const QString& Album, const QString& FileNameText) {
  if (!Title.isEmpty() || !Artist.isEmpty() || !Album.isEmpty()) return {Title, Artist, Album};
  return {NameOfTrack(FileNameText), {}, {}};
}

void Fill(QLineEdit* Title, QLineEdit* Artist, QLineEdit* Album, const TFields& F) {
  Title->setText(F.Title);
  Artist->setText(F.Artist);
  Album->setText(F.Album);
  // Long values show from their start, not from where typing would go on.
  for (QLineEdit* Box : {Title, Artist, Album}) Box->setCursorPosition(0);
}

// What a dialog found, in the code page, before the question.
struct TFound {
  QString Lyrics;  // lines ended by "\n"
  std::string Title, Artist, Album;
};

// The question, then the result.
std::optional<TSearchCommandResult> AskAboutTags(QWidget* Parent, const TFound& Found) {
  const ui::TMsgResult Answer = ui::Ui().MessageBox(Parent, ImportTagsQuestion(Found.Artist, Found.Title, Found.Album),
                                                    ui::TMsgKind::Confirmation, ui::TMsgButtons::YesNoCancel);
  if (Answer != ui::TMsgResult::Yes && Answer != ui::TMsgResult::No) return std::nullopt;
  TSearchCommandResult Result;
  Result.Lyrics = Found.Lyrics;
  if (Answer == ui::TMsgResult::Yes)
    Result.Tags = TFoundTags{FromAnsi(Found.Title), FromAnsi(Found.Artist), FromAnsi(Found.Album)};
  return Result;
}

// The site's dialog: Accepted with lyrics, Rejected, or kSwitchSource with
// the fields as they were left.
int RunSite(QWidget* Parent, const TLyricsSources& Sources, TFields& Fields, bool OfferSources, TFound& Found) {
  TGetLyrics Dialog(Sources, Parent);
  if (OfferSources) Dialog.AddSourceChoice();
  Fill(Dialog.Title, Dialog.Artist, Dialog.Album, Fields);
  const int Result = ui::Ui().ExecDialog(Dialog);
  Fields = {Dialog.Title->text(), Dialog.Artist->text(), Dialog.Album->text()};
  if (Result == kSwitchSource) return Result;
  if (Result != QDialog::Accepted || Dialog.LyricsText.empty()) return QDialog::Rejected;
  Found.Lyrics = FromAnsi(Dialog.LyricsText);
  Found.Lyrics.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  Found.Title = Dialog.FoundTitle;
  Found.Artist = Dialog.FoundArtist;
  Found.Album = Dialog.FoundAlbum;
  return Result;
}

int RunLrclib(QWidget* Parent, const TLyricsSources& Sources, double Seconds, TFields& Fields, TFound& Found) {
  TLrclibSearch Dialog(Sources, Seconds, Parent);
  Fill(Dialog.Title, Dialog.Artist, Dialog.Album, Fields);
  const int Result = ui::Ui().ExecDialog(Dialog);
  Fields = {Dialog.Title->text(), Dialog.Artist->text(), Dialog.Album->text()};
  if (Result == kSwitchSource) return Result;
  if (Result != QDialog::Accepted || Dialog.LyricsLines.isEmpty()) return QDialog::Rejected;
  Found.Lyrics = Dialog.LyricsLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
  Found.Title = Utf8ToAnsi(Dialog.FoundTitle.toStdString());
  Found.Artist = Utf8ToAnsi(Dialog.FoundArtist.toStdString());
  Found.Album = Utf8ToAnsi(Dialog.FoundAlbum.toStdString());
  return Result;
}

}  // namespace

std::optional<TSearchCommandResult> GetFromLyricsServer(QWidget* Parent, const TLyricsSources& Sources,
                                                        const QString& Title, const QString& Artist,
                                                        const QString& Album, const QString& FileNameText) {
  TFields Fields = FieldsOf(Title, Artist, Album, FileNameText);
  TFound Found;
  if (RunSite(Parent, Sources, Fields, false, Found) != QDialog::Accepted) return std::nullopt;
  return AskAboutTags(Parent, Found);
}

std::optional<TSearchCommandResult> SearchLyrics(QWidget* Parent, const TLyricsSources& Sources,
                                                 const TSearchTrack& Track) {
  TFields Fields = FieldsOf(Track.Title, Track.Artist, Track.Album, Track.FileNameText);
  TLyricsSource Source = Sources.StartSource();
  TFound Found;
  for (;;) {
    const int Result = Source == TLyricsSource::Site ? RunSite(Parent, Sources, Fields, true, Found)
                                                     : RunLrclib(Parent, Sources, Track.Seconds, Fields, Found);
    if (Result == QDialog::Accepted) return AskAboutTags(Parent, Found);
    if (Result != kSwitchSource) return std::nullopt;
    Source = Source == TLyricsSource::Site ? TLyricsSource::Lrclib : TLyricsSource::Site;
  }
}

}  // namespace lyrics
