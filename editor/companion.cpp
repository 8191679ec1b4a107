// The companion program beside the editor (found at start, see startup.cpp):
// "Execute Plugin" hands it the open track and closes the editor.
#include "editor/editmain.h"

#include "dialogs/companion.h"

#include <QLabel>

void TEditForm::LyricsBtnClick() {
  if (CompanionPath.isEmpty() || FileName->text().isEmpty()) return;
  // The track is one argument of its own, whatever its name holds; a start
  // that fails is not reported.
  StartCompanion(CompanionPath, FileName->text());
  // The normal close: a modified track asks first, and Cancel keeps the
  // editor open (the companion runs all the same).
  close();
}

void TEditForm::StartPlugin1Click() { LyricsBtnClick(); }
