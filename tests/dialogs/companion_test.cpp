// The companion program: found beside the program, started with the track as
// one argument whatever its name holds.
#include "common/fakeui.h"
#include "dialogs/companion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void Touch(const QString& Path, const QByteArray& Text = {}, bool Executable = false) {
  QFile F(Path);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(Text);
  F.close();
  if (Executable) F.setPermissions(F.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

TEST(Companion, FoundOnlyBesideTheProgram) {
  QTemporaryDir Prog;
  EXPECT_EQ(FindCompanion(Prog.path()), QString());
  EXPECT_EQ(FindCompanion(QString()), QString());
  ASSERT_TRUE(QDir(Prog.path()).mkdir(QStringLiteral("canto")));  // a folder is no program
  EXPECT_EQ(FindCompanion(Prog.path()), QString());

  QTemporaryDir Win;
  Touch(Win.filePath(QStringLiteral("CANTO.EXE")));
  EXPECT_EQ(FindCompanion(Win.path()), Win.filePath(QStringLiteral("CANTO.EXE")));
  Touch(Win.filePath(QStringLiteral("canto")));
  EXPECT_EQ(FindCompanion(Win.path()), Win.filePath(QStringLiteral("canto")));  // the Linux name first
}

TEST(Companion, TrackIsOneArgumentWhateverItsName) {
  TFakeUi Fake;
  const QString Canto = QStringLiteral("/opt/Prog/canto");
  const QString Tracks[] = {
      QStringLiteral("/home/me/My Music/a b.mp3"),
      QStringLiteral("/m/say \"hi\" -x.mp3"),
      QStringLiteral("/m/\" --evil \".mp3"),
  };
  for (const QString& Track : Tracks) EXPECT_TRUE(StartCompanion(Canto, Track));
  ASSERT_EQ(Fake.Started.size(), 3u);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Fake.Started[I], (QStringList{Canto, Tracks[I]}));
}

TEST(Companion, NothingStartsWithoutCompanionOrTrack) {
  TFakeUi Fake;
  EXPECT_FALSE(StartCompanion(QString(), QStringLiteral("/m/a.mp3")));
  EXPECT_FALSE(StartCompanion(QStringLiteral("/opt/Prog/canto"), QString()));
  EXPECT_TRUE(Fake.Started.empty());
  Fake.StartResult = false;  // a start that fails is only a false result
  EXPECT_FALSE(StartCompanion(QStringLiteral("/opt/Prog/canto"), QStringLiteral("/m/a.mp3")));
}

TEST(Companion, RealStartPassesTheNameUntouched) {
  // A companion that writes down how many arguments it got and the first one.
  QTemporaryDir Prog;
  Touch(Prog.filePath(QStringLiteral("canto")),
        "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.tmp\"\n"
        "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n",
        true);
  const QString Canto = FindCompanion(Prog.path());
  ASSERT_FALSE(Canto.isEmpty());
  const QString Track = QStringLiteral("/m/My \"Best\" Song $HOME `id` ; -x.mp3");
  ASSERT_TRUE(StartCompanion(Canto, Track));  // the real desktop seam
  QElapsedTimer Clock;
  Clock.start();
  QFile Args(Prog.filePath(QStringLiteral("args.txt")));
  while (!Args.exists() && Clock.elapsed() < 10000) QTest::qWait(20);
  ASSERT_TRUE(Args.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(Args.readAll()), QStringLiteral("1\n") + Track + QLatin1Char('\n'));
}

}  // namespace
