// The lyrics commands "Get from Internet Server" and "Publish to LRCLIB...".
// The search fills the lyrics, and on request title, artist and album, from
// the search dialogs; setting the fields fires their change handlers, so the
// track becomes modified. The lyrics are replaced as one undo step.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "lyricsclient/lrclibpublish.h"
#include "lyricsclient/searchcommand.h"

#include <QLabel>
#include <QTextCursor>

void TEditForm::GetfromLyricsServer1Click() {
  const auto Found = lyrics::SearchLyrics(
      this, Settings.Sources,
      {Title->text(), Artist->text(), Album->text(), FileName->text(), static_cast<double>(TrackLengthMs) / 1000.0});
  if (!Found) return;
  if (Found->Tags) {
    Title->setText(Found->Tags->Title);
    Album->setText(Found->Tags->Album);
    Artist->setText(Found->Tags->Artist);
  }
  QTextCursor Cursor(Lyrics->document());
  Cursor.beginEditBlock();
  Cursor.select(QTextCursor::Document);
  Cursor.insertText(Found->Lyrics);
  Cursor.endEditBlock();
  Lyrics->SetSelStart(0);
}

void TEditForm::PublishLrclib1Click() {
  lyrics::PublishToLrclib(this, Settings.Sources,
                          {Title->text(), Artist->text(), Album->text(), static_cast<double>(TrackLengthMs) / 1000.0,
                           Lyrics->Lines()});
}
