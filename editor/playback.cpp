// Player buttons, the position display and opening the player's file.
//
// Everything goes through the player link (player/winamp.h), whose calls
// never hold the window longer than the player's call timeout.
#include "editor/editmain.h"

#include "editor/timetext.h"
#include "platform/uiseam.h"
#include "player/winamp.h"
#include "support/strutil.h"

#include <QFile>
#include <QLabel>

#include <string>
#include <vector>

void TEditForm::BtnPlayClick() {
  // A name of blanks plays nothing. Otherwise the name goes as it stands: it
  // is a full path, and blanks at its end belong to a Linux file name.
  const std::string Name = TrackName();
  if (TrimStr(Name).empty()) return;
  WinampPlayFile(Name, true);
}

void TEditForm::BtnPauseClick() { WinampPause(); }
void TEditForm::btnStopClick() { WinampStop(); }
void TEditForm::btnPrevClick() { WinampPrev(); }
void TEditForm::btnNextClick() { WinampNext(); }

void TEditForm::Timer1Timer() {
  ShowTimes();
  ShowPlayingLine();
}

void TEditForm::ShowTimes() {
  std::int32_t LengthSec = 0, PositionMs = 0;
  PlayerFound = GetWinampTimes(LengthSec, PositionMs);
  LastPosMs = PositionMs;
  if (LengthSec != LastLen) {
    LastLen = LengthSec;
    PlayLen->setText(QString::fromStdString(TimeText(LengthSec)));
  }
  LastPos = PositionMs / 1000;
  PlayOfs->setText(QString::fromStdString(TimeText(LastPos)));
}

void TEditForm::OpenPlayingmp31Click() {
  if (!ConfirmSave()) return;
  std::vector<std::string> List;
  const int Index = GetWinampPlaylist(&List);
  std::string Name;
  if (Index >= 0 && static_cast<std::size_t>(Index) < List.size()) Name = List[static_cast<std::size_t>(Index)];
  if (!Name.empty()) {
    LoadTrack(QFile::decodeName(QByteArray::fromStdString(Name)));
    return;
  }
  ui::Ui().MessageBox(this,
                      WinampWnd != 0 ? QStringLiteral("Failed finding winamp playing file !")
                                     : QStringLiteral("Winamp not open !"),
                      ui::TMsgKind::Error, ui::TMsgButtons::OK);
}
