// The lyrics search command "Get from Internet Server": the lyrics, and on
// request title, artist and album, from the search dialog. Setting the fields
// fires their change handlers, so the track becomes modified.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "lyricsclient/searchcommand.h"

#include <QLabel>

void TEditForm::GetfromLyricsServer1Click() {
  const auto Found = lyrics::GetFromLyricsServer(this, Settings.Sources, Title->text(), Artist->text(),
                                                 Album->text(), FileName->text());
  if (!Found) return;
  if (Found->Tags) {
    Title->setText(Found->Tags->Title);
    Album->setText(Found->Tags->Album);
    Artist->setText(Found->Tags->Artist);
  }
  Lyrics->SetText(Found->Lyrics);
}
