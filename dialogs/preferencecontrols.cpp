/*
 * Implements the font button, the colour panel and the link label of the preferences dialog. The
 * button and the panel each keep a TFont and show it as a tooltip through FontDescription. The
 * panel paints its colour, bevels and caption itself and reports presses and releases through
 * OnMouseDown and OnMouseUp, with FDown pairing each release with an earlier press. The link label
 * calls OnClick on a click or a key.
 */
#include "dialogs/preferencecontrols.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

// ---- TFontButton.

TFontButton::TFontButton(const QString& Caption, int Tag, QWidget* Parent) : QPushButton(Caption, Parent), FTag(Tag) {
  // The chosen font starts as the button's own font in the window-text colour. Passing it through
  // SetChosenFont sets the tooltip.
  FFont.Font = font();
  FFont.Color = clWindowText;
  setIcon(QIcon::fromTheme(QStringLiteral("preferences-desktop-font")));
  SetChosenFont(FFont);
}

void TFontButton::SetChosenFont(const TFont& Value) {
  FFont = Value;
  setToolTip(FontDescription(Value.Font));
}

QString FontDescription(const QFont& F) {
  QStringList Styles;
  if (F.bold()) Styles << QStringLiteral("bold");
  if (F.italic()) Styles << QStringLiteral("italic");
  if (F.underline()) Styles << QStringLiteral("underline");
  if (F.strikeOut()) Styles << QStringLiteral("strike-out");
  // A font set in pixels reports a point size of -1, so the size QFontInfo resolves is used
  // instead. With four significant digits, 10.5 prints as "10.5" and 12 as "12".
  const qreal Size = F.pointSizeF() > 0 ? F.pointSizeF() : QFontInfo(F).pointSizeF();
  QString S = QStringLiteral("%1 pt %2").arg(QString::number(Size, 'g', 4), F.family());
  if (!Styles.isEmpty()) S += QStringLiteral(", ") + Styles.join(QLatin1Char(' '));
  return S;
}

// ---- TColorPanel.

TColorPanel::TColorPanel(const QString& Caption, QWidget* Parent) : QWidget(Parent), FCaption(Caption) {
  FFont.Font = font();
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The height is fixed at the size hint, while the width stretches with the row.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(Caption);
}

void TColorPanel::SetColor(TColor Value) {
  FColor = Value;
  update();
}

void TColorPanel::SetPanelFont(const TFont& Value) {
  FFont = Value;
  setToolTip(FontDescription(Value.Font));
  update();
}

void TColorPanel::SetBevels(TPanelBevel Inner, TPanelBevel Outer) {
  FBevelInner = Inner;
  FBevelOuter = Outer;
  update();
}

QSize TColorPanel::sizeHint() const { return {200, minimumSizeHint().height()}; }

QSize TColorPanel::minimumSizeHint() const {
  // Room for the caption in the dialog's font; a larger chosen font is clipped.
  return {120, fontMetrics().height() * 2 + 8};
}

void TColorPanel::Paint(QPainter& P) {
  QRect R = rect();
  const QPalette& Pal = palette();
  // A colour that gives no valid QColor falls back to the palette's base colour.
  P.fillRect(R, ToQColor(FColor, Pal).isValid() ? ToQColor(FColor, Pal) : Pal.color(QPalette::Base));
  // The outer bevel is drawn first, then the inner one; a value that is neither raised nor lowered
  // draws nothing.
  for (const TPanelBevel Bevel : {FBevelOuter, FBevelInner}) {
    if (Bevel == bvRaised)
      Frame3D(P, R, clBtnHighlight, clBtnShadow, 1);
    else if (Bevel == bvLowered)
      Frame3D(P, R, clBtnShadow, clBtnHighlight, 1);
  }
  P.save();
  // Clipping keeps a large chosen font inside the panel. Save and restore return the painter's
  // font and pen for the focus frame.
  P.setClipRect(R);
  P.setFont(FFont.Font);
  const QColor Ink = ToQColor(FFont.Color, Pal);
  P.setPen(Ink.isValid() ? Ink : Pal.color(QPalette::Text));
  // Pressed panels show their caption moved down and right, as buttons do.
  P.drawText(FBevelOuter == bvLowered ? R.translated(1, 1) : R, Qt::AlignCenter, FCaption);
  P.restore();
  if (hasFocus()) {
    QStyleOptionFocusRect Opt;
    Opt.initFrom(this);
    // The focus frame is inset 3 pixels on every side, inside the bevels.
    Opt.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Opt, &P, this);
  }
}

void TColorPanel::paintEvent(QPaintEvent*) {
  QPainter P(this);
  Paint(P);
}

void TColorPanel::mousePressEvent(QMouseEvent* Event) {
  // Other buttons get QWidget's default handling. FDown makes only a release that follows a left
  // press report.
  if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
  FDown = true;
  if (OnMouseDown) OnMouseDown(this);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !FDown) return QWidget::mouseReleaseEvent(Event);
  FDown = false;
  if (OnMouseUp) OnMouseUp(this);
}

void TColorPanel::keyPressEvent(QKeyEvent* Event) {
  // Auto-repeated presses are ignored, so holding Space reports a single press and, on letting go,
  // a single release.
  if (Event->key() != Qt::Key_Space || Event->isAutoRepeat()) return QWidget::keyPressEvent(Event);
  FDown = true;
  if (OnMouseDown) OnMouseDown(this);
}

void TColorPanel::keyReleaseEvent(QKeyEvent* Event) {
  if (Event->key() != Qt::Key_Space || Event->isAutoRepeat() || !FDown) return QWidget::keyReleaseEvent(Event);
  FDown = false;
  if (OnMouseUp) OnMouseUp(this);
}

// ---- TLinkLabel.

TLinkLabel::TLinkLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QPalette Pal = palette();
  // The colour is set through the palette, so the label's text is drawn in it.
  Pal.setColor(QPalette::WindowText, ToQColor(clBlue));
  setPalette(Pal);
  QFont F = font();
  F.setUnderline(true);
  setFont(F);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* Event) {
  // Fires only when the button is released inside the label, so dragging off the label cancels the
  // click. The base handler runs in every case.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick) OnClick();
  QLabel::mouseReleaseEvent(Event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* Event) {
  const int K = Event->key();
  // Without OnClick these keys pass on to QLabel like any other key.
  if ((K == Qt::Key_Return || K == Qt::Key_Enter || K == Qt::Key_Space) && OnClick) {
    OnClick();
    return;
  }
  QLabel::keyPressEvent(Event);
}
