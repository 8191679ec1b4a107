// The dialog "Shift Time Stamps": a signed amount in seconds with hundredths
// and the lines it applies to. It keeps no state of its own: the editor sets
// it up, shows it and reads it back after OK.
#pragma once

#include <QDialog>

#include <cstdint>

class QDoubleSpinBox;
class QPushButton;
class QRadioButton;

class TShiftForm : public QDialog {
  Q_OBJECT
 public:
  explicit TShiftForm(QWidget* Parent = nullptr);

  // Components, by their names.
  QDoubleSpinBox* Amount;  // seconds, -3600.00 .. +3600.00
  QRadioButton* AllLines;
  QRadioButton* SelectedLines;
  QRadioButton* FromCaret;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

  // The amount in hundredths of a second.
  std::int32_t Centis() const;
  void SetCentis(std::int32_t Value);
  // "Selected lines" can be chosen only while there is a selection; it is
  // the choice then, "All lines" otherwise.
  void SetHasSelection(bool Value);
};
