// Canvas helpers: colour values, Windows rectangles, 3-D frames and lines.
#include "platform/canvas.h"

#include <climits>

#include <QApplication>

#include <gtest/gtest.h>

#include "common/paintutil.h"

namespace {

TEST(Colours, PlainAndSystemValues) {
  EXPECT_EQ(clWindow, -2147483643);
  // The low byte is red and the third byte blue: 0x00332211 is red 0x11, green 0x22, blue 0x33,
  // and FromQColor packs it back the same way.
  EXPECT_EQ(ToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(FromQColor(QColor(0x11, 0x22, 0x33)), 0x00332211);
  const QPalette Pal = QApplication::palette();
  // System colour constants map to roles of the application palette.
  EXPECT_EQ(ToQColor(clWindow), Pal.color(QPalette::Base));
  EXPECT_EQ(ToQColor(clBtnFace), Pal.color(QPalette::Button));
  EXPECT_EQ(ToQColor(clHighlightText), Pal.color(QPalette::HighlightedText));
  // clNoColor and an out-of-range system colour give an invalid QColor.
  EXPECT_FALSE(ToQColor(clNoColor).isValid());
  EXPECT_FALSE(ToQColor(SysColor(99)).isValid());
}

TEST(Rectangles, RightAndBottomAreExclusive) {
  // Arguments are left, top, right and bottom, with right and bottom exclusive, so 110 - 10 gives
  // width 100.
  QRect R = WinRect(10, 20, 110, 70);
  EXPECT_EQ(R.width(), 100);
  EXPECT_EQ(WinRight(R), 110);
  EXPECT_EQ(WinBottom(R), 70);
  // Every edge moves 3 inward.
  ShrinkRect(R, 3);
  EXPECT_EQ(R, WinRect(13, 23, 107, 67));
}

TEST(Frame3D, CornersAndShrink) {
  const QRgb Top = qRgb(255, 0, 0), Bottom = qRgb(0, 0, 255);
  QRect R = WinRect(1, 1, 9, 7);
  // Two rings, top and left red, bottom and right blue; the rectangle passed in is shrunk by the
  // width, 2 on each side.
  const QImage Img = Render(10, 8, [&](QPainter& P) { Frame3D(P, R, clRed, clBlue, 2); });
  EXPECT_EQ(R, WinRect(3, 3, 7, 5));
  EXPECT_EQ(Img.pixel(1, 1), Top);
  EXPECT_EQ(Img.pixel(7, 1), Top);     // top row up to the right column
  // Column 8 is the last inside the exclusive right edge 9; the top-right and bottom-left corners
  // take the bottom colour.
  EXPECT_EQ(Img.pixel(8, 1), Bottom);  // top-right corner
  EXPECT_EQ(Img.pixel(1, 6), Bottom);  // bottom-left corner
  EXPECT_EQ(Img.pixel(1, 5), Top);
  EXPECT_EQ(Img.pixel(8, 6), Bottom);
  EXPECT_EQ(Img.pixel(2, 2), Top);  // second ring
  EXPECT_EQ(Img.pixel(7, 5), Bottom);
  // (3,3) inside the rings and (9,1) outside the rectangle stay white.
  EXPECT_EQ(Img.pixel(3, 3), qRgb(255, 255, 255));
  EXPECT_EQ(Img.pixel(9, 1), qRgb(255, 255, 255));
}

// Rings past the middle draw nothing more; the rectangle still gives up the whole width.
TEST(Frame3D, WidthPastTheMiddle) {
  struct Row {
    const char* Name;
    int Width;
    QRect Want;
  };
  // Width 4 on a 6-pixel-high rectangle moves the top edge below the bottom, giving (5,5,5,3); for
  // INT_MAX the expected edges are half of INT_MAX and INT_MIN rather than a wrapped sum.
  const Row Rows[] = {
      {"one past the middle", 4, WinRect(5, 5, 5, 3)},
      {"largest width", INT_MAX, WinRect(INT_MAX / 2, INT_MAX / 2, INT_MIN / 2, INT_MIN / 2)},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    QRect R = WinRect(1, 1, 9, 7);
    const QImage Img = Render(10, 8, [&](QPainter& P) { Frame3D(P, R, clRed, clBlue, Row.Width); });
    EXPECT_EQ(R, Row.Want);
    // The 6-pixel height allows three rings, with rows 3 and 4 innermost: row 3 is red except its
    // right corner (6,3), and row 4 is blue.
    EXPECT_EQ(Img.pixel(4, 3), qRgb(255, 0, 0));  // the innermost ring is drawn
    EXPECT_EQ(Img.pixel(6, 3), qRgb(0, 0, 255));
    EXPECT_EQ(Img.pixel(4, 4), qRgb(0, 0, 255));
    EXPECT_EQ(Img.pixel(9, 7), qRgb(255, 255, 255));
  }
}

TEST(Lines, EndPointIsNotDrawn) {
  const QImage Img = Render(10, 10, [](QPainter& P) {
    // End points are left out: (1,1)-(6,1) stops at x 5, and (1,3)-(5,7) stops at (4,6).
    DrawLine(P, 1, 1, 6, 1, clBlack);
    DrawLine(P, 1, 3, 5, 7, clBlack);
  });
  EXPECT_EQ(Img.pixel(5, 1), qRgb(0, 0, 0));
  EXPECT_EQ(Img.pixel(6, 1), qRgb(255, 255, 255));
  EXPECT_EQ(Img.pixel(4, 6), qRgb(0, 0, 0));
  EXPECT_EQ(Img.pixel(5, 7), qRgb(255, 255, 255));
}

TEST(Bitmaps, NearestNeighbourScaling) {
  QImage Src(2, 1, QImage::Format_RGB32);
  Src.setPixel(0, 0, qRgb(255, 0, 0));
  Src.setPixel(1, 0, qRgb(0, 0, 255));
  const QImage D = ScaleNearest(Src, 5, 2);
  // Two source columns stretched to five: destination X takes source column X*2/5 rounded down, so
  // columns 0 to 2 are red and 3 and 4 blue, on both rows.
  const QRgb Want[5] = {qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 0, 255)};
  for (int X = 0; X < 5; ++X) {
    EXPECT_EQ(D.pixel(X, 0), Want[X]) << X;
    EXPECT_EQ(D.pixel(X, 1), Want[X]) << X;
  }
  // A zero width gives a null image.
  EXPECT_TRUE(ScaleNearest(Src, 0, 3).isNull());
}

}  // namespace

namespace {

TEST(ButtonFace, UpAndDown) {
  const QRgb Frame = ToQColor(clWindowFrame).rgb(), Light = ToQColor(clBtnHighlight).rgb();
  const QRgb Shadow = ToQColor(clBtnShadow).rgb(), Face = ToQColor(clBtnFace).rgb();
  // With equal light and face colours the bevel checks below could not tell the two apart.
  ASSERT_NE(Light, Face);
  TColor Pen = clNoColor;
  QRect Inner;
  const QImage Up =
      Render(20, 10, [&](QPainter& P) { Inner = DrawButtonFace(P, WinRect(0, 0, 20, 10), 1, false, &Pen); });
  // Raised: a frame ring, light at column 1 and shadow at column 18; the returned inner rectangle
  // starts at the light column and ends before the shadow.
  EXPECT_EQ(Inner, WinRect(1, 1, 18, 8));
  EXPECT_EQ(Pen, clWindowFrame);
  EXPECT_EQ(Up.pixel(0, 5), Frame);
  EXPECT_EQ(Up.pixel(1, 5), Light);
  EXPECT_EQ(Up.pixel(18, 5), Shadow);
  EXPECT_EQ(Up.pixel(5, 5), Face);
  const QImage Down =
      Render(20, 10, [&](QPainter& P) { Inner = DrawButtonFace(P, WinRect(0, 0, 20, 10), 1, true, &Pen); });
  // Pressed: the inner area moves one pixel right and down, the left column turns shadow, the face
  // reaches column 18, and the pen becomes the shadow colour.
  EXPECT_EQ(Inner, WinRect(2, 2, 19, 9));
  EXPECT_EQ(Pen, clBtnShadow);
  EXPECT_EQ(Down.pixel(1, 5), Shadow);
  EXPECT_EQ(Down.pixel(18, 5), Face);
}

}  // namespace
