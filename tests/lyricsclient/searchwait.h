// Runs the search dialog's search headless: presses "Continue" and lets the
// event loop run until the search has ended (the scripted desktop answers the
// pickers and message boxes meanwhile).
#pragma once

#include "lyricsclient/getlyrdlg.h"

#include <QPushButton>
#include <QTest>

// The dialog's result once the search ended; false in Ended when it did not
// end within Limit milliseconds.
inline int RunSearch(lyrics::TGetLyrics& Dialog, bool* Ended = nullptr, int Limit = 20000) {
  Dialog.GetLyricsBtn->click();
  const bool Done = QTest::qWaitFor([&] { return !Dialog.Searching(); }, Limit);
  if (Ended) *Ended = Done;
  return Dialog.result();
}
