// Shows each of the program's own controls with sample data: the list header
// over a tabbed list box (check boxes, sorting, a right-to-left Hebrew list
// with multiple selection), the 32-bit scroll bar and the scaling image view.
//
//   versemark_gallery            show the window
//   versemark_gallery --shot F   also save a picture of the window to F and quit
#include "controls/enhimage.h"
#include "controls/scroll32.h"
#include "controls/tablist.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

// The label is created as a child of Parent, so Qt deletes it with the window; adjustSize sizes it
// to fit its text at the given font.
QLabel* Caption(QWidget* Parent, const QString& Text, int X, int Y) {
  auto* L = new QLabel(Text, Parent);
  L->setFont(DefaultFont(8, true));
  L->move(X, Y);
  L->adjustSize();
  return L;
}

// A generated picture: sky gradient, sun, hills and a frame line.
QImage SampleImage(int W, int H) {
  // The picture is painted entirely in code, so the gallery needs no image files; the gradient
  // runs top to bottom from blue to a warm tone.
  QImage Img(W, H, QImage::Format_RGB32);
  QPainter P(&Img);
  P.setRenderHint(QPainter::Antialiasing);
  QLinearGradient Sky(0, 0, 0, H);
  Sky.setColorAt(0, QColor(40, 90, 190));
  Sky.setColorAt(1, QColor(250, 200, 140));
  P.fillRect(Img.rect(), Sky);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(255, 230, 90));
  // The sun's centre is at 70% of the width and 35% of the height, with a radius of 12% of the
  // height; for 308 by 206 that is (215.6, 72.1) with radius 24.7.
  P.drawEllipse(QPointF(W * 0.7, H * 0.35), H * 0.12, H * 0.12);
  QPainterPath Hills;
  Hills.moveTo(0, H);
  // The hill line steps 4 pixels and spans about one and a half sine periods across the width,
  // rising and falling 8% of the height around 70% down; at X = W the sine argument is about 3π,
  // so the line ends near 0.7H.
  for (int X = 0; X <= W; X += 4) Hills.lineTo(X, H * 0.7 - std::sin(X * 6.28 / W * 1.5) * H * 0.08);
  Hills.lineTo(W, H);
  P.setBrush(QColor(50, 120, 60));
  P.drawPath(Hills);
  P.setPen(QPen(Qt::white, 2));
  P.setBrush(Qt::NoBrush);
  // Inset by one pixel so the 2-pixel white pen lies inside the image's edge.
  P.drawRect(QRectF(1, 1, W - 2, H - 2));
  return Img;
}

TScaleImage* ImageView(QWidget* Parent, const QRect& Geometry, TScaleStyle Style, const QImage& Img) {
  auto* V = new TScaleImage(Parent);
  V->setGeometry(Geometry);
  V->SetBevelOuter(bvLowered);
  V->SetBorderWidth(1);
  V->SetScaleStyle(Style);
  V->SetPicture(new TPicture(Img));
  return V;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QString ShotFile;
  // Stopping at I + 1 < argc keeps a file name after "--shot"; a trailing "--shot" without one is
  // ignored, and the last "--shot" given wins.
  for (int I = 1; I + 1 < argc; ++I)
    if (QString::fromLocal8Bit(argv[I]) == QLatin1String("--shot")) ShotFile = QString::fromLocal8Bit(argv[I + 1]);

  QWidget Window;
  Window.setWindowTitle("Versemark controls");
  Window.setAutoFillBackground(true);
  Window.setFixedSize(800, 620);
  Window.move(0, 0);

  // ---- Image list: header over a list with check boxes, sorted by Time.
  Caption(&Window, "List header and tabbed list box: check boxes, sorted by Time (double-click a caption)", 10, 8);
  auto* ImagesHeader = new TTabLBHeader(&Window);
  ImagesHeader->setGeometry(10, 28, 729, 25);
  ImagesHeader->Sections().AddSection("Filename", 182);
  ImagesHeader->Sections().AddSection("Description", 440);
  ImagesHeader->Sections().AddSection("Time", 105);
  ImagesHeader->SetSelectedSection(-1, clNavy);
  auto* Images = new TStringsTabLB(&Window);
  Images->setGeometry(10, 53, 729, 154);
  Images->SetHeader(ImagesHeader);
  Images->SetHeaderDblClickSort(true);
  Images->SetCheckStyle(csSquareCheck);
  Images->Loaded();
  // The samples include a blank description and a last item with no time field, so the list shows
  // how it handles them.
  Images->SetItems({"cover.jpg\tFront cover\t[00:00]", "band-live.jpg\tThe band live on stage\t[01:12]",
                    "lyrics-sheet.gif\t \t[02:45]", "/home/dana/Pictures/sunset.bmp\tSunset over the sea\t[03:30]",
                    "drums.jpg\tDrum solo\t[02:05]", "studio.jpg\tRecording the album\t[00:40]",
                    "poster.gif\tTour poster 1998"});
  // 3 picks Time, the header's third section, matching the caption.
  Images->SetSortByTab(3);
  Images->SetItemIndex(2);
  Images->SetSelIndex(4);

  // ---- Hebrew picker: right to left, columns flipped, multiple selection.
  Caption(&Window, "Right-to-left list (Hebrew), columns flipped, multiple selection with Ctrl and Shift", 10, 217);
  auto* SongsHeader = new TTabLBHeader(&Window);
  SongsHeader->setGeometry(10, 237, 729, 25);
  SongsHeader->SetHebrew(true);
  SongsHeader->Sections().AddSection(QString::fromUtf8("\xD7\xA9\xD7\x99\xD7\xA8"), 335);                  // Song
  SongsHeader->Sections().AddSection(QString::fromUtf8("\xD7\x90\xD7\x9C\xD7\x91\xD7\x95\xD7\x9D"), 218);  // Album
  SongsHeader->Sections().AddSection(QString::fromUtf8("\xD7\x96\xD7\x9E\xD7\xA8"), 166);                  // Artist
  auto* Songs = new TStringsTabLB(&Window);
  Songs->setGeometry(10, 262, 729, 129);
  Songs->SetHebrew(true);
  Songs->SetHebrewFlip(true);
  Songs->SetAlignment(taRightJustify);
  Songs->SetMultiSelect(true);
  Songs->SetHeader(SongsHeader);
  Songs->Loaded();
  Songs->SetItems({
      QString::fromUtf8("\xD7\xA0\xD7\xA2\xD7\x9E\xD7\x99 \xD7\xA9\xD7\x9E\xD7\xA8\t"
                        "\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D (1967)\t"
                        "\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D \xD7\xA9\xD7\x9C "
                        "\xD7\x96\xD7\x94\xD7\x91"),
      QString::fromUtf8(
          "\xD7\x90\xD7\xA8\xD7\x99\xD7\xA7 \xD7\x90\xD7\x99\xD7\xA0\xD7\xA9\xD7\x98\xD7\x99\xD7\x99\xD7\x9F\t"
          "Live 2\t\xD7\x90\xD7\x95\xD7\xA3 \xD7\x92\xD7\x95\xD7\x96\xD7\x9C"),
      QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x9E\xD7\x94 \xD7\x90\xD7\xA8\xD7\xA6\xD7\x99\t"
                        "\xD7\x94\xD7\xA9\xD7\x99\xD7\xA8\xD7\x99\xD7\x9D\t"
                        "\xD7\x9E\xD7\x97\xD7\xA8"),
      QString::fromUtf8("The Beatles\tAbbey Road\tHere Comes the Sun"),
      QString::fromUtf8("\xD7\x97\xD7\x91\xD7\xA8\xD7\x99\xD7\x9D\tGreatest Hits\t\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
  });
  Songs->SetItemIndex(0);
  // Item 0 is the current item, and this Ctrl move selects item 2 as well, giving a multiple
  // selection to show.
  Songs->MoveSelection(2, ssCtrl);

  // ---- 32-bit scroll bars.
  Caption(&Window, "32-bit scroll bars: range 0 .. 2,000,000,000, page 100,000,000", 10, 401);
  auto* HBar = new TScrollbar32(&Window);
  HBar->SetKind(sbHorizontal);
  HBar->setGeometry(10, 421, 729, HBar->height());
  // Position 1,500,000,000 in the range 0 to 2,000,000,000 with a 100,000,000 page; these values
  // pass the 16-bit range but stay under the 32-bit signed limit of 2,147,483,647.
  HBar->SetParams(1500000000, 0, 100000000, 2000000000);
  HBar->SetLargeChange(100000000);
  auto* VBar = new TScrollbar32(&Window);
  VBar->setGeometry(760, 28, VBar->width(), 363);
  VBar->SetParams(250000000, 0, 400000000, 2000000000);
  VBar->SetLargeChange(400000000);
  auto* Position = new QLabel(&Window);
  Position->setGeometry(10, 421 + HBar->height() + 2, 400, 16);
  // The lambda copies the two pointers, which stay valid because the window owns both widgets; %L1
  // groups digits by the locale, for example "Position 1,500,000,000". Only HBar updates the
  // label.
  auto ShowPos = [=](TScrollbar32*) { Position->setText(QString("Position %L1").arg(HBar->Position())); };
  HBar->OnChange = ShowPos;
  // Called once directly so the label shows the start position before any change.
  ShowPos(HBar);

  // ---- Scaling image views: a large picture scaled and stretched, a small one
  // stretched one way, centred or at its natural size.
  Caption(&Window, "Scaling image view: scaled, stretched, stretched across, stretched down, centred", 10, 466);
  // The large picture is bigger than the 140 by 120 views and the small one is smaller, so each
  // style shows either shrinking or growing.
  const QImage Large = SampleImage(308, 206), Small = SampleImage(96, 64);
  const TScaleStyle Styles[] = {ssScale, ssStretchXY, ssStretchX, ssStretchY, ssNormal};
  // Views sit 148 pixels apart starting at x 10, so the fifth ends at 742; the first two styles
  // get the large picture and the rest get the small one.
  for (int I = 0; I < 5; ++I) ImageView(&Window, QRect(10 + I * 148, 486, 140, 120), Styles[I], I < 2 ? Large : Small);

  Window.show();
  Window.activateWindow();
  Images->setFocus();
  // The timer fires only once App.exec runs the event loop, so activation and focus are applied
  // again after the window is actually shown.
  QTimer::singleShot(200, [&] {
    Window.activateWindow();
    Images->setFocus();
  });
  if (!ShotFile.isEmpty()) {
    // The reference captures stay valid because Window, ShotFile and App live until exec returns.
    // At 700 ms the grab comes after the 200 ms focus step; Qt picks the image format from the
    // file suffix, and the program quits even if saving fails.
    QTimer::singleShot(700, [&] {
      Window.grab().save(ShotFile);
      App.quit();
    });
  }
  return App.exec();
}
