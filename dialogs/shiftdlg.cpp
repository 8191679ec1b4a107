/*
 * Builds the "Shift Time Stamps" dialog's controls and layout, and converts its amount to and from
 * hundredths of a second. OK and Cancel end the dialog through accept and reject. SetHasSelection
 * keeps the line choice consistent with whether the editor has a selection.
 */
#include "dialogs/shiftdlg.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

TShiftForm::TShiftForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("ShiftForm"));
  setWindowTitle(QStringLiteral("Shift Time Stamps"));

  Amount = new QDoubleSpinBox;
  Amount->setObjectName(QStringLiteral("Amount"));
  // Plus or minus one hour with two decimals, so every amount is a whole number of hundredths.
  Amount->setRange(-3600.0, 3600.0);
  Amount->setDecimals(2);
  Amount->setSingleStep(0.5);
  Amount->setSuffix(QStringLiteral(" s"));
  // Stepping speeds up while an arrow is held down.
  Amount->setAccelerated(true);
  Amount->setToolTip(
      QStringLiteral("Positive: later. Negative: earlier; a stamp that would go below "
                     "00:00 becomes [00:00]."));
  auto* AmountLabel = new QLabel(QStringLiteral("&Move by"));
  // The "&" makes Alt+M move the focus to the amount box.
  AmountLabel->setBuddy(Amount);

  auto* Lines = new QGroupBox(QStringLiteral("Lines"));
  AllLines = new QRadioButton(QStringLiteral("&All lines"));
  AllLines->setObjectName(QStringLiteral("AllLines"));
  SelectedLines = new QRadioButton(QStringLiteral("&Selected lines"));
  SelectedLines->setObjectName(QStringLiteral("SelectedLines"));
  FromCaret = new QRadioButton(QStringLiteral("&From the caret's line to the end"));
  FromCaret->setObjectName(QStringLiteral("FromCaret"));
  auto* LinesBox = new QVBoxLayout(Lines);
  for (QRadioButton* R : {AllLines, SelectedLines, FromCaret}) LinesBox->addWidget(R);
  // "All lines" is the starting choice until SetHasSelection changes it.
  AllLines->setChecked(true);

  OkBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"));
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"));
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* AmountRow = new QHBoxLayout;
  AmountRow->addWidget(AmountLabel);
  AmountRow->addWidget(Amount, 1);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(OkBtn);
  Buttons->addWidget(CancelBtn);
  auto* Main = new QVBoxLayout(this);
  Main->addLayout(AmountRow);
  Main->addWidget(Lines);
  Main->addLayout(Buttons);
  // The dialog takes its layout's size and cannot be resized.
  Main->setSizeConstraint(QLayout::SetFixedSize);
  Amount->setFocus();
}

// Rounds to the nearest hundredth so that a double such as 1.2299999 still gives 123; -0.5 s gives
// -50.
std::int32_t TShiftForm::Centis() const { return static_cast<std::int32_t>(std::lround(Amount->value() * 100)); }

// Example: 150 becomes 1.50 s. Values beyond 360000 hundredths either way are clamped by the spin
// box's range.
void TShiftForm::SetCentis(std::int32_t Value) { Amount->setValue(Value / 100.0); }

void TShiftForm::SetHasSelection(bool Value) {
  SelectedLines->setEnabled(Value);
  // Disabling a checked radio button leaves it checked, so the choice is moved to "All lines".
  if (Value)
    SelectedLines->setChecked(true);
  else if (SelectedLines->isChecked())
    AllLines->setChecked(true);
}
