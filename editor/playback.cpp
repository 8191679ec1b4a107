// Player buttons, the position display and opening the player's file.
//
// No player link is built yet: the buttons send nothing, the display shows a
// player that does not run, and the player's file is never found.
#include "editor/editmain.h"

#include "editor/timetext.h"
#include "platform/uiseam.h"

#include <QLabel>

namespace {

// Length in seconds and position in milliseconds; both 0 without a player.
void PlayerTimes(std::int32_t& LengthSec, std::int32_t& PositionMs) {
  LengthSec = 0;
  PositionMs = 0;
}

}  // namespace

void TEditForm::BtnPlayClick() {}
void TEditForm::BtnPauseClick() {}
void TEditForm::btnStopClick() {}
void TEditForm::btnPrevClick() {}
void TEditForm::btnNextClick() {}

void TEditForm::Timer1Timer() { ShowTimes(); }

void TEditForm::ShowTimes() {
  std::int32_t LengthSec = 0, PositionMs = 0;
  PlayerTimes(LengthSec, PositionMs);
  if (LengthSec != LastLen) {
    LastLen = LengthSec;
    PlayLen->setText(QString::fromStdString(TimeText(LengthSec)));
  }
  LastPos = PositionMs / 1000;
  PlayOfs->setText(QString::fromStdString(TimeText(LastPos)));
}

void TEditForm::OpenPlayingmp31Click() {
  if (!ConfirmSave()) return;
  ui::Ui().MessageBox(this, QStringLiteral("Winamp not open !"), ui::TMsgKind::Error, ui::TMsgButtons::OK);
}
