// The editor's lyrics search command.
#include "lyricsclient/searchcommand.h"

#include "lyricsclient/getlyrdlg.h"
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
  const std::string Text = "Import ID tags as well ?\nArtist :" + FoundArtist + "\nTitle  :" + FoundTitle +
                           "\nAlbum  :" + FoundAlbum;
  return FromAnsi(ShortStr(Text));
}

std::optional<TSearchCommandResult> GetFromLyricsServer(QWidget* Parent, const TLyricsSources& Sources,
                                                        const QString& Title, const QString& Artist,
                                                        const QString& Album, const QString& FileNameText) {
  TGetLyrics Dialog(Sources, Parent);
  if (!Title.isEmpty() || !Artist.isEmpty() || !Album.isEmpty()) {
    Dialog.Title->setText(Title);
    Dialog.Artist->setText(Artist);
    Dialog.Album->setText(Album);
  } else {
    Dialog.Title->setText(NameOfTrack(FileNameText));
  }
  // Long values show from their start, not from where typing would go on.
  for (QLineEdit* Box : {Dialog.Title, Dialog.Artist, Dialog.Album}) Box->setCursorPosition(0);
  if (ui::Ui().ExecDialog(Dialog) != QDialog::Accepted || Dialog.LyricsText.empty()) return std::nullopt;

  const ui::TMsgResult Answer =
      ui::Ui().MessageBox(Parent, ImportTagsQuestion(Dialog.FoundArtist, Dialog.FoundTitle, Dialog.FoundAlbum),
                          ui::TMsgKind::Confirmation, ui::TMsgButtons::YesNoCancel);
  if (Answer != ui::TMsgResult::Yes && Answer != ui::TMsgResult::No) return std::nullopt;
  TSearchCommandResult Result;
  Result.Lyrics = FromAnsi(Dialog.LyricsText);
  Result.Lyrics.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (Answer == ui::TMsgResult::Yes)
    Result.Tags = TFoundTags{FromAnsi(Dialog.FoundTitle), FromAnsi(Dialog.FoundArtist), FromAnsi(Dialog.FoundAlbum)};
  return Result;
}

}  // namespace lyrics
