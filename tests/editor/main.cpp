// Test main: a QApplication on the offscreen platform unless one is chosen;
// the tag store's code page is windows-1252 whatever the locale. The tests
// run on a private session bus, so no player of the user's is ever driven.
#include "privatebus.h"
#include "support/codepage.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  EnterPrivateBus(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  SetAnsiCodePage(1252);
  QApplication App(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
