// Scaling image view: frame, the five scale styles, caption and repaints.
#include "controls/enhimage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "common/rows.h"

#include <set>
#include <string>
#include <vector>

#include "common/paintutil.h"

namespace {

const QRgb Green = qRgb(0, 200, 0);
const QRgb Red = qRgb(220, 0, 0);
const QRgb Blue = qRgb(0, 0, 230);

// A W x H bitmap: green, with a red first column and a blue last row.
QImage TestBitmap(int W, int H) {
  // The blue last row is written after the red column, so the bottom-left pixel is blue. That lets
  // tests see whether the last row and first column survived scaling.
  QImage Img(W, H, QImage::Format_RGB32);
  Img.fill(Green);
  for (int Y = 0; Y < H; ++Y) Img.setPixel(0, Y, Red);
  for (int X = 0; X < W; ++X) Img.setPixel(X, H - 1, Blue);
  return Img;
}

QImage PaintControl(TScaleImage& C) {
  QImage Img(C.width(), C.height(), QImage::Format_RGB32);
  Img.fill(Qt::white);
  QPainter P(&Img);
  C.Paint(P);
  return Img;
}

// Only the three bitmap colours count as picture, so white canvas and button-face background never
// count.
bool IsPicture(QRgb C) { return C == Green || C == Red || C == Blue; }

// Bounding box (right/bottom exclusive) of the picture's pixels.
QRect PictureBounds(const QImage& Img) {
  // The box starts inverted (L = width, R = -1). If no pixel matches, R stays negative and an
  // empty QRect is returned, which EmptyBitmapLeavesTheBackground relies on.
  int L = Img.width(), T = Img.height(), R = -1, B = -1;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X)
      if (IsPicture(Img.pixel(X, Y))) {
        L = std::min(L, X);
        T = std::min(T, Y);
        R = std::max(R, X + 1);
        B = std::max(B, Y + 1);
      }
  return R < 0 ? QRect() : WinRect(L, T, R, B);
}

// Only the bitmap's own colours inside Area: no smoothing, no gaps.
bool OnlyPictureColours(const QImage& Img, const QRect& Area) {
  // Returns false at the first pixel in Area that is not a bitmap colour, such as a blended edge
  // or uncovered background.
  for (int Y = Area.y(); Y < WinBottom(Area); ++Y)
    for (int X = Area.x(); X < WinRight(Area); ++X)
      if (!IsPicture(Img.pixel(X, Y))) return false;
  return true;
}

class ScaleImageTest : public ::testing::Test {
 protected:
  TScaleImage Image;
  // The picture is assigned after size and style are set, so the first paint already sees the
  // final geometry.
  void Show(int BmpW, int BmpH, int CtlW, int CtlH, TScaleStyle Style) {
    Image.resize(CtlW, CtlH);
    Image.SetScaleStyle(Style);
    Image.SetPicture(new TPicture(TestBitmap(BmpW, BmpH)));
  }
};

TEST_F(ScaleImageTest, Defaults) {
  // A fresh control is 100 x 100 with no frame, no picture and no caption; the other tests depend
  // on these values.
  EXPECT_EQ(Image.size(), QSize(100, 100));
  EXPECT_EQ(Image.ScaleStyle(), ssNormal);
  EXPECT_TRUE(Image.Center());
  EXPECT_EQ(Image.BevelInner(), bvNone);
  EXPECT_EQ(Image.BevelOuter(), bvNone);
  EXPECT_EQ(Image.BevelWidth(), 1);
  EXPECT_EQ(Image.BorderWidth(), 0);
  EXPECT_EQ(Image.Picture(), nullptr);
  EXPECT_TRUE(Image.Caption().isEmpty());
}

TEST_F(ScaleImageTest, PictureSizeIsCachedByLoadedAndPaint) {
  Image.SetPicture(new TPicture(TestBitmap(40, 30)));
  EXPECT_EQ(Image.PicWidth(), 0);  // assigning does not measure
  Image.Loaded();
  EXPECT_EQ(Image.PicWidth(), 40);
  EXPECT_EQ(Image.PicHeight(), 30);
  // The owned picture's bitmap is swapped behind the control's back. Painting measures again and
  // picks up 20, while Loaded is not called.
  Image.Picture()->SetBitmap(TestBitmap(20, 10));
  PaintControl(Image);
  EXPECT_EQ(Image.PicWidth(), 20);
  // Clearing the picture and calling Loaded resets both cached sizes to 0.
  Image.SetPicture(nullptr);
  Image.Loaded();
  EXPECT_EQ(Image.PicWidth(), 0);
  EXPECT_EQ(Image.PicHeight(), 0);
}

TEST_F(ScaleImageTest, ScaleEnlargesAndCentres) {
  // Client 308 x 206: picture area 300 x 200, factor 3.0, 300 x 150 centred.
  Show(100, 50, 308, 206, ssScale);
  const QImage Img = PaintControl(Image);
  // Factor min(300/100, 200/50) = 3 gives 300 x 150. The top is 4 + (200 - 150) / 2 = 29, and the
  // area drawn ends one pixel short on each axis.
  EXPECT_EQ(Image.PicRect(), WinRect(3, 29, 302, 178));
  EXPECT_EQ(PictureBounds(Img), WinRect(3, 29, 302, 178)) << "stretched into 299 x 149";
  EXPECT_TRUE(OnlyPictureColours(Img, WinRect(3, 29, 302, 178)));
  // Nearest-neighbour: the first bitmap column covers the first 2.99 pixels.
  EXPECT_EQ(Img.pixel(3, 40), Red);
  EXPECT_EQ(Img.pixel(5, 40), Red);
  EXPECT_EQ(Img.pixel(6, 40), Green);
  // Background outside the area.
  EXPECT_EQ(Img.pixel(150, 28), ToQColor(clBtnFace).rgb());
}

TEST_F(ScaleImageTest, ScaleKeepsNaturalSizeUpToTwentyPercent) {
  // Picture area 110 x 150 (factor 1.1): copied unscaled into a centred 99 x 99 area.
  Show(100, 100, 118, 156, ssScale);
  const QImage Img = PaintControl(Image);
  EXPECT_EQ(Image.PicRect(), WinRect(8, 29, 107, 128));
  EXPECT_EQ(PictureBounds(Img), WinRect(8, 29, 107, 128));
  // 8 + 98 = 106 and 29 + 98 = 127. Area 99 x 99 holds bitmap rows 0..98 only, which is why the
  // blue row 99 never shows.
  EXPECT_EQ(Img.pixel(8, 29), Red);       // bitmap (0,0)
  EXPECT_EQ(Img.pixel(106, 127), Green);  // bitmap (98,98); the blue last row is not copied
  EXPECT_TRUE(OnlyPictureColours(Img, WinRect(8, 29, 107, 128)));
}

TEST_F(ScaleImageTest, ScaleAboveTwentyPercentStretches) {
  // Picture area 150 x 150 (factor 1.5): stretched over the whole area, 149 x 149.
  Show(100, 100, 158, 156, ssScale);
  const QImage Img = PaintControl(Image);
  // The last area row, y 152, holds the blue bitmap row, which shows the whole bitmap was
  // stretched in rather than cropped.
  EXPECT_EQ(PictureBounds(Img), WinRect(3, 4, 152, 153));
  EXPECT_EQ(Img.pixel(3, 152), Blue);
}

TEST_F(ScaleImageTest, ScaleShrinksALargeBitmap) {
  // 600 x 100 into 300 x 200: factor 0.5, 300 x 50 centred vertically.
  Show(600, 100, 308, 206, ssScale);
  const QImage Img = PaintControl(Image);
  // 100 x 0.5 = 50 rows high, top 4 + (200 - 50) / 2 = 79.
  EXPECT_EQ(Image.PicRect(), WinRect(3, 79, 302, 128));
  EXPECT_EQ(PictureBounds(Img), WinRect(3, 79, 302, 128));
  EXPECT_TRUE(OnlyPictureColours(Img, WinRect(3, 79, 302, 128)));
}

// ssScale boundaries: picture area 300 x 200 (client 308 x 206, area left 3, top 4).
struct FitRow {
  const char* Name;
  int BmpW, BmpH;
  bool Center;
  QRect Area;      // expected picture area (right/bottom exclusive)
  bool Stretched;  // stretched, or the bitmap's top-left copied unscaled
};
// gtest uses this overload to print a row, so failures name the row instead of dumping its bytes.
void PrintTo(const FitRow& R, std::ostream* Os) { *Os << R.Name; }

class ScaleFitTable : public ::testing::TestWithParam<FitRow> {};

TEST_P(ScaleFitTable, AreaAndMode) {
  const FitRow& R = GetParam();
  TScaleImage Image;
  // 308 x 206 gives the 300 x 200 picture area at left 3, top 4 used by every row below.
  Image.resize(308, 206);
  Image.SetScaleStyle(ssScale);
  Image.SetCenter(R.Center);
  const QImage Bmp = TestBitmap(R.BmpW, R.BmpH);
  Image.SetPicture(new TPicture(Bmp));
  const QImage Img = PaintControl(Image);
  EXPECT_EQ(Image.PicRect(), R.Area);
  EXPECT_EQ(PictureBounds(Img), R.Area);
  // Both sides are brought to ARGB32 before comparing, so only pixel values can differ.
  const QImage Shown = Img.copy(R.Area).convertToFormat(QImage::Format_ARGB32);
  // A stretched row must match nearest-neighbour scaling exactly. An unscaled row must match the
  // bitmap's top-left corner cropped to the area.
  const QImage Want = R.Stretched
                          ? ScaleNearest(Bmp, R.Area.width(), R.Area.height())
                          : Bmp.copy(0, 0, R.Area.width(), R.Area.height()).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(Shown, Want) << (R.Stretched ? "stretched" : "copied unscaled");
}

INSTANTIATE_TEST_SUITE_P(Rows, ScaleFitTable,
                         ::testing::Values(
                             // Factor 0.25 (height): 150 x 200, centred across.
                             FitRow{"LargerBothWays", 600, 800, true, WinRect(78, 4, 227, 203), true},
                             // Factor 300/301 just below 1: 300 x 99, shrunk.
                             FitRow{"JustBelowOne", 301, 100, true, WinRect(3, 54, 302, 153), true},
                             // Factor 1.0: natural size, fills the area.
                             FitRow{"ExactFit", 300, 200, true, WinRect(3, 4, 302, 203), false},
                             // Factor 1.2 exactly: still natural size, centred.
                             FitRow{"TwentyPercentExactly", 250, 100, true, WinRect(28, 54, 277, 153), false},
                             // Factor 300/249 just above 1.2: enlarged to 300 x 120.
                             FitRow{"JustAboveTwentyPercent", 249, 100, true, WinRect(3, 44, 302, 163), true},
                             // Without Center the stretch fills the whole picture area.
                             FitRow{"UncentredFillsTheArea", 100, 50, false, WinRect(3, 4, 302, 203), true}),
                         rows::ByName{});

TEST_F(ScaleImageTest, EmptyBitmapLeavesTheBackground) {
  Image.SetScaleStyle(ssScale);
  // An empty TPicture has no size, so nothing is drawn and the control stays button face
  // everywhere.
  Image.SetPicture(new TPicture());
  const QImage Img = PaintControl(Image);
  EXPECT_TRUE(PictureBounds(Img).isNull());
  EXPECT_EQ(Img.pixel(50, 50), ToQColor(clBtnFace).rgb());
}

TEST_F(ScaleImageTest, NormalDrawsNaturalSizeCentred) {
  // Picture area 92 x 94 in a 100 x 100 control: a 50 x 20 bitmap at (3+21, 4+37).
  Show(50, 20, 100, 100, ssNormal);
  // The 92 x 94 area at (3, 4) centres 50 x 20 at 3 + (92 - 50) / 2 = 24 and 4 + (94 - 20) / 2 =
  // 41.
  EXPECT_EQ(PictureBounds(PaintControl(Image)), QRect(24, 41, 50, 20));
  Image.SetCenter(false);
  // Without Center the bitmap sits at the picture area's top-left corner.
  EXPECT_EQ(PictureBounds(PaintControl(Image)), QRect(3, 4, 50, 20));
}

TEST_F(ScaleImageTest, StretchStyles) {
  Show(10, 20, 100, 80, ssStretchXY);
  QImage Img = PaintControl(Image);
  // Unlike ssNormal and ssScale, the stretch styles use the whole client area, margin included.
  EXPECT_EQ(PictureBounds(Img), QRect(0, 0, 100, 80)) << "whole client area, frame included";
  EXPECT_TRUE(OnlyPictureColours(Img, QRect(0, 0, 100, 80)));

  Image.SetScaleStyle(ssStretchX);
  // ssStretchX keeps the natural height 20, centred at (80 - 20) / 2 = 30. ssStretchY keeps width
  // 10, centred at (100 - 10) / 2 = 45.
  EXPECT_EQ(PictureBounds(PaintControl(Image)), QRect(0, 30, 100, 20));
  Image.SetScaleStyle(ssStretchY);
  EXPECT_EQ(PictureBounds(PaintControl(Image)), QRect(45, 0, 10, 80));
  Image.SetCenter(false);
  // Uncentred, both one-axis stretches start at (0, 0).
  EXPECT_EQ(PictureBounds(PaintControl(Image)), QRect(0, 0, 10, 80));
  Image.SetScaleStyle(ssStretchX);
  EXPECT_EQ(PictureBounds(PaintControl(Image)), QRect(0, 0, 100, 20));
}

TEST_F(ScaleImageTest, FrameBorderAndBevels) {
  Image.SetBorderWidth(1);
  Image.SetBevelOuter(bvLowered);
  Image.SetBevelWidth(2);
  const QImage Img = PaintControl(Image);
  const QRgb Black = qRgb(0, 0, 0);
  const QRgb Shadow = ToQColor(clBtnShadow).rgb(), Light = ToQColor(clBtnHighlight).rgb();
  ASSERT_NE(Shadow, Light);
  // The one-pixel border is black on both outer edges. The two-pixel bevel fills x 1 and 2 with
  // shadow, and the face starts at x 3.
  EXPECT_EQ(Img.pixel(0, 50), Black);
  EXPECT_EQ(Img.pixel(99, 50), Black);
  EXPECT_EQ(Img.pixel(1, 50), Shadow);  // lowered: shadow at the top and left
  EXPECT_EQ(Img.pixel(2, 50), Shadow);
  EXPECT_EQ(Img.pixel(50, 2), Shadow);
  EXPECT_EQ(Img.pixel(98, 50), Light);  // highlight at the bottom and right
  EXPECT_EQ(Img.pixel(50, 97), Light);
  EXPECT_EQ(Img.pixel(3, 50), ToQColor(clBtnFace).rgb());
  EXPECT_EQ(Image.LastBevel(), bvLowered);
}

TEST_F(ScaleImageTest, CaptionTakesTheBottomOfThePictureArea) {
  Show(100, 100, 200, 200, ssScale);
  Image.SetCaption(QStringLiteral("Cover"));
  const QImage Img = PaintControl(Image);
  // The caption band is one text line plus 2 pixels and ends at y 197. The picture area must end
  // the row above it.
  const int TH = TextHeight(Image.Font().Font, QStringLiteral("W"));
  const int CaptionTop = 197 - TH - 2;
  EXPECT_EQ(WinBottom(Image.PicRect()), CaptionTop - 1);
  EXPECT_LE(WinBottom(PictureBounds(Img)), CaptionTop - 1);
  // More than five dark pixels in the band shows the caption text was actually drawn.
  EXPECT_GT(CountInColumns(Img.copy(0, CaptionTop, 200, TH + 2), 0, 200, IsDark), 5);
}

TEST_F(ScaleImageTest, LongCaptionBreaksIntoTwoLines) {
  Image.resize(160, 200);
  const TFont F = Image.Font();
  Image.SetCaption(QStringLiteral("front cover of the album in the shop"));
  // The precondition makes the caption wider than the control, so it has to break.
  ASSERT_GT(TextWidth(F.Font, Image.Caption()), 160);
  const QImage Img = PaintControl(Image);
  const int TH = TextHeight(F.Font, QStringLiteral("W"));
  const int CaptionTop = 197 - TH - 2;
  auto InkRows = [&](int Y0, int Y1) { return CountInColumns(Img.copy(0, Y0, 160, Y1 - Y0), 0, 160, IsDark); };
  // The remainder occupies the bottom band and the first line sits one text height above it.
  EXPECT_GT(InkRows(CaptionTop, 197), 5) << "remainder";
  EXPECT_GT(InkRows(CaptionTop - TH, CaptionTop), 5) << "first line above it";
}

// Counts the repaints a change asks for.
class CountingImage : public TScaleImage {
 public:
  int Repaints = 0;
  // Counts repaint requests instead of scheduling them, so tests can see which setters ask for a
  // repaint.
  void Invalidate() override { ++Repaints; }
};

TEST(ScaleImageRepaint, OnlyRealChangesRepaintExceptPicture) {
  CountingImage Img;
  Img.SetScaleStyle(ssNormal);
  Img.SetCenter(true);
  // Setting values equal to the defaults asks for no repaint.
  EXPECT_EQ(Img.Repaints, 0);
  Img.SetScaleStyle(ssScale);
  Img.SetCenter(false);
  // Each real change asks once, so two changes give 2.
  EXPECT_EQ(Img.Repaints, 2);
  auto* Pic = new TPicture(TestBitmap(4, 4));
  Img.SetPicture(Pic);
  Img.SetPicture(Pic);
  // SetPicture repaints even when given the pointer it already holds, so two calls add 2 for a
  // total of 4.
  EXPECT_EQ(Img.Repaints, 4);
}

class CountedPicture : public TPicture {
 public:
  explicit CountedPicture(int& Freed) : FFreed(Freed) {}
  // Bumps the shared counter on destruction, so the test can see when the control frees a picture.
  ~CountedPicture() override { ++FFreed; }

 private:
  int& FFreed;
};

TEST(ScaleImageRepaint, ControlOwnsItsPicture) {
  int Freed = 0;
  {
    TScaleImage Img;
    auto* First = new CountedPicture(Freed);
    Img.SetPicture(First);
    // Passing the current picture again must neither free nor replace it.
    Img.SetPicture(First);
    EXPECT_EQ(Freed, 0);
    Img.SetPicture(new CountedPicture(Freed));
    EXPECT_EQ(Freed, 1) << "a replaced picture is freed";
  }
  EXPECT_EQ(Freed, 2) << "the last picture goes with the control";
}

TEST(ScaleImageMouse, ClickAndDoubleClickEvents) {
  TScaleImage Img;
  std::vector<std::string> Log;
  Img.OnMouseDown = [&](TScaleImage*, Qt::MouseButton B, Qt::KeyboardModifiers, int X, int Y) {
    Log.push_back("down " + std::to_string(B == Qt::LeftButton) + " " + std::to_string(X) + "," + std::to_string(Y));
  };
  Img.OnMouseUp = [&](TScaleImage*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { Log.push_back("up"); };
  Img.OnClick = [&](TScaleImage*) { Log.push_back("click"); };
  Img.OnDblClick = [&](TScaleImage*) { Log.push_back("dblclick"); };
  const QPoint At(30, 40);
  QTest::mouseClick(&Img, Qt::LeftButton, {}, At);
  QTest::mouseDClick(&Img, Qt::LeftButton, {}, At);
  // Expected log: a click gives down, click, up; the double click gives only dblclick; the
  // trailing release gives down and up but no click.
  QTest::mouseRelease(&Img, Qt::LeftButton, {}, At);
  // The second release of a double click is no click.
  EXPECT_EQ(Log, (std::vector<std::string>{"down 1 30,40", "click", "up", "dblclick", "down 1 30,40", "up"}));

  // A release outside the control and a right click give no click.
  Log.clear();
  QTest::mousePress(&Img, Qt::LeftButton, {}, At);
  // The release at x 150 lies outside the 100-pixel-wide control.
  QTest::mouseRelease(&Img, Qt::LeftButton, {}, QPoint(150, 40));
  QTest::mouseClick(&Img, Qt::RightButton, {}, At);
  // The right click logs down with "0" because B is not the left button.
  EXPECT_EQ(Log, (std::vector<std::string>{"down 1 30,40", "up", "down 0 30,40", "up"}));
}

TEST(FrameImage, Defaults) {
  // The bevel width switches from 1 to 2 between screen widths 640 and 641.
  EXPECT_EQ(TFrameImage::BevelWidthForScreen(640), 1);
  EXPECT_EQ(TFrameImage::BevelWidthForScreen(641), 2);
  TFrameImage Img;
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  EXPECT_EQ(Img.BevelWidth(), TFrameImage::BevelWidthForScreen(QGuiApplication::primaryScreen()->geometry().width()));
  EXPECT_EQ(Img.BevelOuter(), bvNone);
  EXPECT_EQ(Img.BorderWidth(), 1);
  EXPECT_TRUE(Img.Win95Style());
  EXPECT_TRUE(Img.Font().Font.bold());
  EXPECT_EQ(Img.Font().Font.pointSize(), 8);
  EXPECT_EQ(Img.Side(), 0);
}

class CountingFrame : public TFrameImage {
 public:
  int Repaints = 0;
  void Invalidate() override { ++Repaints; }
};

TEST(FrameImage, Win95StyleSetsTheFrameWithoutRepaint) {
  CountingFrame Img;
  // Switching off Win95 style sets a raised outer bevel with a 1-pixel border. Switching it back
  // clears both, and neither change asks for a repaint.
  Img.SetWin95Style(false);
  EXPECT_EQ(Img.BevelOuter(), bvRaised);
  EXPECT_EQ(Img.BorderWidth(), 1);
  Img.SetWin95Style(true);
  EXPECT_EQ(Img.BevelOuter(), bvNone);
  EXPECT_EQ(Img.BorderWidth(), 0);
  EXPECT_EQ(Img.Repaints, 0);
}

TEST(FrameImage, SideChoosesTheCursor) {
  CountingFrame Img;
  Img.SetSide(1);
  // Side 1 maps to cursor 5, side 2 to 6 and side 3 to 0. Setting the current side again asks for
  // no repaint, so three distinct sides give 3 repaints.
  EXPECT_EQ(Img.CursorNumber(), 5);
  Img.SetSide(1);
  EXPECT_EQ(Img.Repaints, 1) << "same side: nothing happens";
  Img.SetSide(2);
  EXPECT_EQ(Img.CursorNumber(), 6);
  Img.SetSide(3);
  EXPECT_EQ(Img.CursorNumber(), 0);
  EXPECT_EQ(Img.Repaints, 3);
}

TEST(FrameImage, CaptionInBlack) {
  TFrameImage Img;
  Img.resize(200, 100);
  TFont F = Img.Font();
  F.Color = clRed;  // the frame image draws its caption in the marker colour
  Img.SetFont(F);
  Img.SetCaption(QStringLiteral("Black"));
  // Cropping 2 pixels from each edge leaves the border out of the colour counts.
  const QImage Out = PaintControl(Img).copy(2, 2, 196, 96);  // inside the black border
  EXPECT_GT(CountInColumns(Out, 0, 200, IsDark), 5);
  // Although the font colour is red, no reddish pixel appears, so the caption is drawn in black.
  EXPECT_EQ(CountInColumns(Out, 0, 200, IsReddish), 0);
}

}  // namespace
