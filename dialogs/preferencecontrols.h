// Small controls of the preferences dialog: the font button that carries a
// font for its row, the colour panel that shows a background colour with a
// caption in the row's font, and the clickable web-address label.
#pragma once

#include "platform/canvas.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

// A push button holding the font chosen for its row; Tag ties it to its
// colour panel. The caption keeps the dialog's font (a large chosen font would
// not fit); the panel beside it shows the chosen one.
class TFontButton : public QPushButton {
  Q_OBJECT
 public:
  TFontButton(const QString& Caption, int Tag, QWidget* Parent = nullptr);
  int Tag() const { return FTag; }
  const TFont& ChosenFont() const { return FFont; }
  void SetChosenFont(const TFont& Value);

 private:
  int FTag;
  TFont FFont;
};

// "12 pt DejaVu Sans, bold italic": a font as the user reads it.
QString FontDescription(const QFont& F);

// A panel filled with a colour (plain or system, see canvas.h), with two
// bevels and a centred caption drawn in its font and that font's colour.
// Mouse (left button) and the Space key report press and release; the bevels
// are the owner's business.
class TColorPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TColorPanel(const QString& Caption, QWidget* Parent = nullptr);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  const TFont& PanelFont() const { return FFont; }
  void SetPanelFont(const TFont& Value);
  QString Caption() const { return FCaption; }
  TPanelBevel BevelInner() const { return FBevelInner; }
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevels(TPanelBevel Inner, TPanelBevel Outer);

  // Paints the whole panel into P (0,0 = its top-left).
  void Paint(QPainter& P);

  std::function<void(TColorPanel*)> OnMouseDown;
  std::function<void(TColorPanel*)> OnMouseUp;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  QString FCaption;
  TColor FColor = clWindow;
  TFont FFont;
  TPanelBevel FBevelInner = bvRaised;
  TPanelBevel FBevelOuter = bvRaised;
  bool FDown = false;
};

// A label that acts as a link: hand cursor, keyboard focus, OnClick on a left
// click or Enter/Space.
class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(const QString& Text, QWidget* Parent = nullptr);
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
};
