// Reading the open track again: File / Reload (F5), asking first when the
// pages hold changes, and from the error box of a save refused because
// another program changed the track.
#include "editor/editmain.h"

#include "platform/uiseam.h"
#include "support/strutil.h"

#include <QFile>
#include <QLabel>

namespace {
const char* const kChanged = "File Changed since read ! Can't save changes !";
}

void TEditForm::Reload1Click() {
  if (FileName->text().isEmpty()) return;
  if (Modified &&
      ui::Ui().MessageBox(
          this, QStringLiteral("ID Tag or Lyrics of current Track changed ! Discard the changes and reload ?"),
          ui::TMsgKind::Confirmation, ui::TMsgButtons::YesNo) != ui::TMsgResult::Yes)
    return;
  ReloadTrack();
}

void TEditForm::ReloadTrack() {
  const QString Name = FileName->text();
  if (Name.isEmpty()) return;
  Modified = false;
  LoadTrack(Name);
}

void TEditForm::SaveRefused(const QString& Text) {
  // A track that is still there can be read again; that is the way out
  // between losing the changes and exporting them first.
  const bool Offer = Text == QLatin1String(kChanged) && !FileName->text().isEmpty() &&
                     ExistFile(QFile::encodeName(FileName->text()).toStdString());
  if (ui::Ui().MessageBox(this, Text, ui::TMsgKind::Error, Offer ? ui::TMsgButtons::OKReload : ui::TMsgButtons::OK) ==
      ui::TMsgResult::Reload)
    ReloadTrack();
}
