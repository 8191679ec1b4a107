// Both dialogs drawn offscreen with sample content. The pictures are written
// to $VERSEMARK_SHOT_DIR when it is set (for looking at them).
#include "dialogs/editimg.h"
#include "dialogs/edsetup.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Distinct colours in the picture: a blank or half-drawn dialog has few.
int ColourCount(const QImage& Img) {
  QSet<QRgb> Seen;
  for (int Y = 0; Y < Img.height(); Y += 2)
    for (int X = 0; X < Img.width(); X += 2) Seen.insert(Img.pixel(X, Y));
  return int(Seen.size());
}

QImage Shot(QWidget& W, const char* Name) {
  W.show();
  W.adjustSize();
  const QImage Img = W.grab().toImage();
  const QString Dir = qEnvironmentVariable("VERSEMARK_SHOT_DIR");
  if (!Dir.isEmpty()) Img.save(QDir(Dir).filePath(QLatin1String(Name)));
  return Img;
}

TEST(DialogShots, SetupFormBothPages) {
  TSetupForm F;
  F.SetOnTop(true);
  F.SetRowFont(1, TFont{QFont(QStringLiteral("DejaVu Serif"), 12), clWindowText});
  F.SetRowFont(2, TFont{QFont(QStringLiteral("DejaVu Sans"), 10, QFont::Normal, true), RGBColor(0, 0, 128)});
  F.SetRowFont(3, TFont{QFont(QStringLiteral("DejaVu Sans Mono"), 10), clWindowText});
  F.SetRowColor(1, clWindow);
  F.SetRowColor(2, RGBColor(255, 250, 220));
  F.SetRowColor(3, RGBColor(225, 240, 255));
  const QImage Options = Shot(F, "setup-options.png");
  EXPECT_GE(Options.width(), 380);
  EXPECT_GT(ColourCount(Options), 20);
  F.NB->setCurrentWidget(F.Credits);
  const QImage Credits = Shot(F, "setup-credits.png");
  EXPECT_EQ(Credits.size(), Options.size());  // a fixed border: both pages one size
}

TEST(DialogShots, EditImgForm) {
  TEditImgForm F;
  F.FileName->setText(QStringLiteral("/home/me/Music/Lullabies/art/front.jpg"));
  F.Description->setText(QStringLiteral("Front cover"));
  F.SetTimeText(QStringLiteral("01:25"));
  const QImage Img = Shot(F, "editimg.png");
  EXPECT_GE(Img.width(), 360);
  EXPECT_GT(ColourCount(Img), 20);
}

}  // namespace
