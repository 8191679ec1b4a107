// Stamps with hundredths through the window's commands: what the stamping
// commands write, what the position display shows, what deleting a stamp
// and the playing line see, with the precision set to hundredths.
#include "synctest.h"

#include "editor/playingline.h"

#include <QAction>
#include <QToolButton>

namespace {

using edtest::SyncTest;

class HundredthsTest : public SyncTest {
 protected:
  TEditForm& OpenWith(const char* Precision, const QString& Lyrics) {
    WriteIni(std::string("[Versemark]\nStampPrecision=") + Precision + "\n");
    TEditForm& F = Open(Lyrics);
    LengthSec = 120;
    return F;
  }
};

TEST_F(HundredthsTest, StampingCommandsWriteTheChosenForm) {
  const struct {
    const char* Row;
    const char* Precision;
    std::int32_t DelayMs, PositionMs;
    const char* Stamp;
    const char* Display;
  } Rows[] = {
      {"seconds, as always", "seconds", 0, 12'345, "[00:12]", "00:12"},
      {"hundredths", "hundredths", 0, 12'345, "[00:12.34]", "00:12.34"},
      {"hundredths less the delay", "hundredths", 250, 12'345, "[00:12.09]", "00:12.34"},
      {"hundredths past a minute", "hundredths", 0, 61'009, "[01:01.00]", "01:01.00"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    TEditForm& F = OpenWith(R.Precision, "a\r\nb");
    F.Settings.StampDelay = R.DelayMs;
    PositionMs = R.PositionMs;
    F.Lyrics->SetSelStart(0);
    F.TimeStampBtnClick();
    EXPECT_EQ(F.Lyrics->Lines()[0], R.Stamp + QString("a"));
    EXPECT_EQ(F.PlayOfs->text(), R.Display);
    // Replace: the stamp there goes, the new one comes.
    PositionMs += 1'000;
    F.Lyrics->SetSelStart(1);
    F.ReplacePlayTime1Click();
    EXPECT_EQ(F.Lyrics->Lines()[0].count('['), 1) << F.Lyrics->Lines()[0].toStdString();
    F.DeleteBtnClick();
    F.Lyrics->SetSelStart(1);
    F.DeleteBtnClick();
    EXPECT_EQ(F.Lyrics->Lines()[0], "a") << "deleting takes the whole stamp";
    F.Modified = false;
    Stop();
  }
}

TEST_F(HundredthsTest, PlayingLineAndSyncSeeHundredths) {
  TEditForm& F = OpenWith("hundredths", "[00:10.50]a\r\n[00:20.25]b");
  PositionMs = 20'300;
  F.Timer1Timer();
  EXPECT_EQ(F.PlayingLine->Line(), 1);
  PositionMs = 20'200;
  F.Timer1Timer();
  EXPECT_EQ(F.PlayingLine->Line(), 0);
  // Sync from the first line: both move by the same hundredths.
  PositionMs = 11'000;
  F.Lyrics->SetSelStart(2);
  F.SyncFromHere1Click();
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"[00:11.00]a", "[00:20.75]b"}));
  F.Modified = false;
}

}  // namespace
