// Player buttons, the position display and opening the player's file.
//
// Everything goes through the player link (player/winamp.h), whose calls
// never hold the window longer than the player's call timeout.
#include "editor/editmain.h"

#include "editor/timetext.h"
#include "platform/uiseam.h"
#include "player/winamp.h"
#include "support/strutil.h"
#include "tags/mp3check.h"

#include <QFile>
#include <QLabel>

#include <cstring>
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
  // Without a player, the open track's own length.
  if (LengthSec == 0) LengthSec = static_cast<std::int32_t>(TrackLengthMs / 1000);
  if (LengthSec != LastLen) {
    LastLen = LengthSec;
    PlayLen->setText(QString::fromStdString(TimeText(LengthSec)));
  }
  LastPos = PositionMs / 1000;
  PlayOfs->setText(QString::fromStdString(
      Settings.Precision == TStampPrecision::Hundredths ? TimeTextCentis(PositionMs / 10) : TimeText(LastPos)));
}

void TEditForm::OpenPlayingmp31Click() {
  if (!ConfirmSave()) return;
  std::vector<std::string> List;
  const int Index = GetWinampPlaylist(&List);
  std::string Name;
  if (Index >= 0 && static_cast<std::size_t>(Index) < List.size()) Name = List[static_cast<std::size_t>(Index)];
  if (!Name.empty()) {
    // The player names the file: only MPEG audio in a regular file is taken
    // (never a device, a FIFO or whatever else a player may say).
    const QString Shown = QFile::decodeName(QByteArray::fromStdString(Name));
    int Error = 0;
    switch (CheckMp3File(Name, &Error)) {
      case TMp3FileCheck::Mp3:
        LoadTrack(Shown);
        return;
      case TMp3FileCheck::CannotOpen:
        ui::Ui().MessageBox(
            this, QStringLiteral("Cannot open %1: %2").arg(Shown, QString::fromLocal8Bit(std::strerror(Error))),
            ui::TMsgKind::Error, ui::TMsgButtons::OK);
        return;
      default:
        ui::Ui().MessageBox(this, QStringLiteral("%1 is not an MP3 file !").arg(Shown), ui::TMsgKind::Error,
                            ui::TMsgButtons::OK);
        return;
    }
  }
  ui::Ui().MessageBox(
      this,
      WinampWnd != 0 ? QStringLiteral("Failed finding winamp playing file !") : QStringLiteral("Winamp not open !"),
      ui::TMsgKind::Error, ui::TMsgButtons::OK);
}
