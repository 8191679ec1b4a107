// Build tool: renders the application icon's SVG into PNG files of the
// hicolor sizes.   svg2png ICON.svg OUTDIR NAME SIZE...
// writes OUTDIR/<SIZE>x<SIZE>/apps/NAME.png for every SIZE.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
  // Without a display the tool still runs: the offscreen platform is chosen unless the caller has
  // already set one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication App(argc, argv);
  const QStringList Args = App.arguments();
  // The program name plus ICON, OUTDIR, NAME and at least one SIZE make five arguments.
  if (Args.size() < 5) {
    std::fprintf(stderr, "usage: svg2png ICON.svg OUTDIR NAME SIZE...\n");
    return 2;
  }
  QSvgRenderer Svg(Args[1]);
  if (!Svg.isValid()) {
    std::fprintf(stderr, "svg2png: cannot read %s\n", qPrintable(Args[1]));
    return 1;
  }
  for (int I = 4; I < Args.size(); ++I) {
    bool Ok = false;
    const int Size = Args[I].toInt(&Ok);
    // A size outside 1..1024 stops the run with exit code 2, and PNGs already written for earlier
    // sizes stay on disk.
    if (!Ok || Size < 1 || Size > 1024) {
      std::fprintf(stderr, "svg2png: bad size %s\n", qPrintable(Args[I]));
      return 2;
    }
    QImage Img(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill keeps every pixel the SVG does not paint transparent in the PNG.
    Img.fill(Qt::transparent);
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    Svg.render(&P, QRectF(0, 0, Size, Size));
    P.end();
    // The second arg() fills both "%2" places, so OUTDIR "out" and size 48 give "out/48x48/apps".
    const QString Dir = QStringLiteral("%1/%2x%2/apps").arg(Args[2]).arg(Size);
    const QString File = QStringLiteral("%1/%2.png").arg(Dir, Args[3]);
    if (!QDir().mkpath(Dir) || !Img.save(File, "PNG")) {
      std::fprintf(stderr, "svg2png: cannot write %s\n", qPrintable(File));
      return 1;
    }
  }
  return 0;
}
