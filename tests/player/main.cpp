// Test main: runs on a private session bus (privatebus.h). With
// "--fake-mpris NAME" it is instead a fake player in another process.
#include "fakempris.h"
#include "privatebus.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--fake-mpris") == 0) {
    QCoreApplication App(argc, argv);
    return RunFakePlayerProcess(QString::fromLocal8Bit(argv[2]));
  }
  EnterPrivateBus(argc, argv);
  QCoreApplication App(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
