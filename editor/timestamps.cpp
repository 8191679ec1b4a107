// Time-stamp editing in the lyrics box and the click mode.
//
// The stamp commands are not built yet; the click mode's two switches keep
// each other in step and the last click is recorded.
#include "editor/editmain.h"

#include "controls/memo.h"

#include <QAction>
#include <QToolButton>

void TEditForm::TimeStampBtnClick() {}
void TEditForm::ReplacePlayTime1Click() {}
void TEditForm::DeletePlayTimeAltD1Click() { DeleteBtnClick(); }
void TEditForm::DeleteBtnClick() {}
void TEditForm::DeleteALLtimestamps1Click() {}

void TEditForm::TimestampModeBtnClick() {
  const bool On = TimestampModeBtn->isChecked();
  Lyrics->viewport()->setCursor(On ? Qt::PointingHandCursor : Qt::IBeamCursor);
  TSClickMode->setChecked(On);
}

void TEditForm::TSClickModeClick() {
  // The action has already toggled its check mark.
  TimestampModeBtn->setChecked(TSClickMode->isChecked());
  Lyrics->viewport()->setCursor(TSClickMode->isChecked() ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TEditForm::LyricsMouseUp(Qt::MouseButton, int X, int Y) {
  ClickPoint = static_cast<std::int32_t>((X & 0xFFFF) | (static_cast<std::uint32_t>(Y & 0xFFFF) << 16));
}

void TEditForm::PopupMenu1Popup() {}
