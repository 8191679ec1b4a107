#include "editor/playingline.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The band: a quarter of the selection colour over the box's background.
QColor BandColor(const QPalette& P) {
  const QColor H = P.color(QPalette::Active, QPalette::Highlight);
  const QColor B = P.color(QPalette::Active, QPalette::Base);
  auto Mix = [](int Over, int Under) { return (Over + 3 * Under) / 4; };
  return QColor(Mix(H.red(), B.red()), Mix(H.green(), B.green()), Mix(H.blue(), B.blue()));
}

}  // namespace

TPlayingLine::TPlayingLine(QPlainTextEdit* Box) : FBox(Box) {
  FChanged = QObject::connect(Box->document(), &QTextDocument::contentsChanged, Box, [this] { FStale = true; });
}

TPlayingLine::~TPlayingLine() { QObject::disconnect(FChanged); }

void TPlayingLine::Rebuild() {
  FIndex.Build(FBox->document()->toRawText(), FPrecision);
  FStale = false;
}

void TPlayingLine::SetPrecision(TStampPrecision P) {
  if (P == FPrecision) return;
  FPrecision = P;
  FStale = true;
}

std::size_t TPlayingLine::IndexedStamps() {
  if (FStale) Rebuild();
  return FIndex.Size();
}

void TPlayingLine::Show(bool Playing, std::int32_t Centis) {
  bool Moved = false;
  if (FStale) {
    Rebuild();
    // The band's block may hold another line now: set it afresh.
    Moved = true;
  }
  const int Line = Playing ? FIndex.LineAt(Centis) : -1;
  if (Line == FLine && !Moved) return;
  SetBand(Line);
  if (FFollow && FLine >= 0) Reveal();
}

void TPlayingLine::SetBand(int Line) {
  const QTextBlock Block = Line >= 0 ? FBox->document()->findBlockByNumber(Line) : QTextBlock();
  FLine = Block.isValid() ? Line : -1;
  QList<QTextEdit::ExtraSelection> Bands;
  if (FLine >= 0) {
    QTextEdit::ExtraSelection Band;
    Band.cursor = QTextCursor(Block);
    Band.format.setBackground(BandColor(FBox->palette()));
    Band.format.setProperty(QTextFormat::FullWidthSelection, true);
    Bands.append(Band);
  }
  // Only the old and the new band's lines are repainted.
  FBox->setExtraSelections(Bands);
}

void TPlayingLine::SetFollow(bool On) {
  FFollow = On;
  if (FFollow && FLine >= 0) Reveal();
}

void TPlayingLine::Reveal() {
  const QTextBlock Block = FBox->document()->findBlockByNumber(FLine);
  if (!Block.isValid()) return;
  const QRect R = FBox->cursorRect(QTextCursor(Block));
  const int H = FBox->viewport()->height();
  if (R.top() >= 0 && R.bottom() <= H) return;
  // A third of the view above the line, so the lines to come show below it.
  const int Lines = std::max(1, H / std::max(1, FBox->fontMetrics().lineSpacing()));
  QScrollBar* V = FBox->verticalScrollBar();
  V->setValue(std::max(0, Block.firstLineNumber() - Lines / 3));
}
