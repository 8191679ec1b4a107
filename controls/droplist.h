// Drop-down list (a choice, no typing) drawn as a text field: its face is the
// palette's Base colour, flat, as the edits beside it show theirs, with the
// style's arrow on it. Styles that paint a list's face as a shaded button
// (Fusion) would wash a chosen field colour out to white.
//
// The list opens as a list view below the box, at most MaxVisibleItems rows
// high, also in styles that open a non-editable list as a menu over the whole
// screen, with the chosen item in its middle.
#pragma once

#include <QComboBox>

class TDropDownList : public QComboBox {
  Q_OBJECT
 public:
  explicit TDropDownList(QWidget* Parent = nullptr);

  // Opens the list with the chosen item in its middle.
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};
