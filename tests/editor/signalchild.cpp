// The editor as a process of its own for the signal tests (recovery_test.cpp):
// a track with changed lyrics, a player started for it, the signals watched
// as the program does. Prints "ready PID" (the player's process id) and runs
// until it ends.
#include "common/fakeui.h"
#include "controls/memo.h"
#include "editor/editmain.h"
#include "editor/signals.h"
#include "player/playerstart.h"
#include "support/codepage.h"

#include <QApplication>
#include <QToolButton>

#include <iostream>

namespace {

// The scripted desktop, except that programs really start (the player must
// run to be ended).
struct TStartingUi : TFakeUi {
  bool StartProgramPid(const QString& Program, const QStringList& Args, qint64* Pid) override {
    return ui::TQtProcessSeam().StartProgramPid(Program, Args, Pid);
  }
};

}  // namespace

int RunEndBySignalChild(int argc, char** argv) {
  if (argc != 4) return 2;
  QApplication App(argc, argv);
  SetAnsiCodePage(1252);
  TStartingUi Ui;
  TEditForm Form(QString::fromLocal8Bit(argv[2]), {QString::fromLocal8Bit(argv[3])});
  Form.Lyrics->SetText("kept by the signal");
  Form.BtnPlay->click();
  WatchEndSignals([&Form] { Form.EndWithoutQuestions(); });
  std::cout << "ready " << player::StartedPlayerPid() << std::endl;
  return App.exec();
}
