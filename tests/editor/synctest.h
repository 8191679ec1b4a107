// Fixture of the playback and time-stamp tests: the window on an open track,
// with a recording player window in place of the MPRIS player that answers
// the length and position the test sets, and the player's folder in the
// test's temporary folder.
#pragma once

#include "editortest.h"
#include "playerutil.h"
#include "recwindow.h"

#include "controls/memo.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <ostream>

// Texts in test failures as text.
inline void PrintTo(const QString& S, std::ostream* Out) { *Out << '"' << S.toStdString() << '"'; }

namespace edtest {

class SyncTest : public EditorTest {
 protected:
  QTemporaryDir Runtime;
  // The player's folder the editor picks at start-up: $XDG_RUNTIME_DIR/versemark/.
  TEnvGuard RuntimeGuard{"XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path())};
  TWinampDirGuard DirGuard{WinampDir};  // WinampDir as it was, back at the end
  TRecordingWindow Player;
  std::int32_t LengthSec = 0, PositionMs = 0;
  std::intptr_t ListIndex = 0;  // what message 120 answers

  void SetUp() override {
    EditorTest::SetUp();
    Player.Answer = [this](const TMsg& M) -> winmsg::LRESULT {
      if (M.Message != winmsg::WM_USER) return 0;
      if (M.LParam == kWinampGetTime) return M.WParam == 1 ? LengthSec : PositionMs;
      if (M.LParam == kWinampWriteList) return ListIndex;
      return 0;
    };
  }

  QString Track() const { return Path(QStringLiteral("song.mp3")); }
  std::string WinampFolder() const { return QFile::encodeName(Runtime.path()).toStdString() + "/versemark/"; }

  // The window on a track with these lyrics; the timer stopped, so only the
  // test's own commands talk to the player, and nothing sent so far.
  TEditForm& Open(const QString& Lyrics = {}) {
    MakeTrack(Track());
    Start({Track()});
    Form->Timer1->stop();
    if (!Lyrics.isEmpty()) Form->Lyrics->SetText(Lyrics);
    Player.Log.clear();
    return *Form;
  }

  // The place of the character at Column of Line in the lyrics box's viewport.
  QPoint LinePoint(int Line, int Column = 0) const {
    QTextCursor C(Form->Lyrics->document()->findBlockByNumber(Line));
    C.setPosition(C.position() + Column);
    const QRect R = Form->Lyrics->cursorRect(C);
    return QPoint(R.x() + 2, R.center().y());
  }
};

}  // namespace edtest
