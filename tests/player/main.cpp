// Test main: runs on a private session bus (privatebus.h). With
// "--fake-mpris NAME" it is instead a fake player in another process.
#include "fakempris.h"
#include "privatebus.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (int Status = 0; RunAsFakePlayer(argc, argv, Status)) return Status;
  EnterPrivateBus(argc, argv);
  QCoreApplication App(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
