// Test main: a QApplication on the offscreen platform unless one is chosen;
// the tag store's code page is windows-1252 whatever the locale. The tests
// run on a private session bus, so no player of the user's is ever driven.
#include "privatebus.h"
#include "support/codepage.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

// The editor as a process of its own, for the signal tests (signalchild.cpp).
int RunEndBySignalChild(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--end-by-signal-child") == 0) return RunEndBySignalChild(argc, argv);
  EnterPrivateBus(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  SetAnsiCodePage(1252);
  QApplication App(argc, argv);
  // Recovery files of this run stay in a folder of its own.
  QTemporaryDir State;
  qputenv("XDG_STATE_HOME", QFile::encodeName(State.path()));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
