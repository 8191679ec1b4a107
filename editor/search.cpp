// The lyrics commands "Get from Internet Server" and "Publish to LRCLIB...".
// The search fills the lyrics, and on request title, artist and album, from
// the search dialogs; setting the fields fires their change handlers, so the
// track becomes modified. The lyrics are replaced as one undo step, cut and
// refused as an import is (lyricsimport.cpp).
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "lyricsclient/lrclibpublish.h"
#include "lyricsclient/searchcommand.h"

#include <QLabel>

void TEditForm::GetfromLyricsServer1Click() {
  const auto Found = lyrics::SearchLyrics(
      this, Settings.Sources,
      {Title->text(), Artist->text(), Album->text(), FileName->text(), static_cast<double>(TrackLengthMs) / 1000.0});
  if (!Found) return;
  QString Text = Found->Lyrics;
  Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Refused whole (fields too) when the lyrics would not fit the box.
  if (!TakeLyrics(Text.split(QLatin1Char('\n')), QStringLiteral("The lyrics found"))) return;
  if (Found->Tags) {
    Title->setText(Found->Tags->Title);
    Album->setText(Found->Tags->Album);
    Artist->setText(Found->Tags->Artist);
  }
}

void TEditForm::PublishLrclib1Click() {
  lyrics::PublishToLrclib(
      this, Settings.Sources,
      {Title->text(), Artist->text(), Album->text(), static_cast<double>(TrackLengthMs) / 1000.0, Lyrics->Lines()});
}
