// Offscreen rendering helpers for the tests that paint.
#pragma once

#include "platform/canvas.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <ostream>

// A white ARGB image of W x H with Draw applied.
inline QImage Render(int W, int H, const std::function<void(QPainter&)>& Draw) {
  QImage Img(W, H, QImage::Format_RGB32);
  Img.fill(Qt::white);
  QPainter P(&Img);
  Draw(P);
  P.end();
  return Img;
}

inline bool IsDark(QRgb C) { return qRed(C) < 110 && qGreen(C) < 110 && qBlue(C) < 110; }
inline bool IsReddish(QRgb C) { return qRed(C) > 150 && qGreen(C) < 120 && qBlue(C) < 120; }

// Counts pixels in columns X0..X1-1 (all rows) for which Pred holds.
inline int CountInColumns(const QImage& Img, int X0, int X1, const std::function<bool(QRgb)>& Pred) {
  int N = 0;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = std::max(X0, 0); X < std::min(X1, Img.width()); ++X)
      if (Pred(Img.pixel(X, Y))) ++N;
  return N;
}

// Leftmost column holding a pixel that is not white, or -1.
inline int FirstInkColumn(const QImage& Img) {
  for (int X = 0; X < Img.width(); ++X)
    for (int Y = 0; Y < Img.height(); ++Y)
      if (Img.pixel(X, Y) != qRgb(255, 255, 255)) return X;
  return -1;
}

// Short failure output for images.
inline void PrintTo(const QImage& Img, std::ostream* Os) { *Os << "QImage " << Img.width() << "x" << Img.height(); }
