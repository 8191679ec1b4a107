// Qt's own file dialog as the program sets it up: its list shows the
// columns whole, and the dialog fits the screen.
#include "platform/uiseam.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(FileDialog, OpensWideEnoughForTheColumnsOfItsList) {
  // Qt's dialog keeps its places and columns in the user's settings: not
  // those of the user running the tests.
  QStandardPaths::setTestModeEnabled(true);
  QTemporaryDir Dir;
  for (const char* Name : {"01 A Song With A Longer Name Than Most.mp3", "02 B.mp3"}) {
    QFile F(Dir.filePath(QString::fromLatin1(Name)));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  QFileDialog Dialog;
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  ui::TFileDialogParams Params;
  Params.Title = QStringLiteral("Open MP3 Track");
  Params.Filter = QStringLiteral("MP3 Files|*.mp3;*.wav");
  Params.InitialDir = Dir.path();
  ui::PrepareFileDialog(Dialog, Params);
  Dialog.setViewMode(QFileDialog::Detail);
  Dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
  QApplication::processEvents();

  EXPECT_EQ(Dialog.windowTitle(), "Open MP3 Track");
  const QSize Screen = Dialog.screen()->availableGeometry().size();
  EXPECT_LE(Dialog.width(), Screen.width());
  EXPECT_LE(Dialog.height(), Screen.height());
  auto* Tree = Dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(Tree, nullptr);
  QHeaderView* Header = Tree->header();
  // Every column inside the list; a type, a date and a track name whole.
  ASSERT_EQ(Header->count(), 4);
  int Used = 0;
  for (int I = 0; I < Header->count(); ++I) Used += Header->sectionSize(I);
  EXPECT_LE(Used, Tree->viewport()->width());
  const QFontMetrics M = Tree->fontMetrics();
  EXPECT_GE(Header->sectionSize(0), M.horizontalAdvance(QStringLiteral("01 Twinkle, Twinkle.mp3")));
  EXPECT_GE(Header->sectionSize(2), M.horizontalAdvance(QStringLiteral("MP3 audio")) + 8);
  const QString Date = QLocale().toString(QDateTime(QDate(2024, 12, 13), QTime(12, 47, 57)), QLocale::ShortFormat);
  EXPECT_GE(Header->sectionSize(3), M.horizontalAdvance(Date) + 8);
  Dialog.close();
}

}  // namespace
