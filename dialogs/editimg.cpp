/*
 * Builds the image properties dialog and checks its input when OK is pressed. The constructor lays
 * out three rows on a raised panel above OK and Cancel: the file name with a browse button, the
 * description, and a masked time box. Browse fills FileName from the open-file dialog, and starts
 * in ImageDir only while the box is empty. OK accepts only when the file name has something
 * besides blanks and control characters, and it empties any time with an unfilled place, so
 * callers read either a full mm:ss or the empty mask.
 */
#include "dialogs/editimg.h"

#include "platform/uiseam.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Blanks and control characters (codes 0..32) dropped at both ends.
QString TrimControls(const QString& S) {
  // B and E close in from both ends; for example " \tx\n" ends with B=2 and E=3, and the result is
  // "x".
  qsizetype B = 0, E = S.size();
  while (B < E && S[B].unicode() <= 32) ++B;
  while (E > B && S[E - 1].unicode() <= 32) --E;
  return S.mid(B, E - B);
}

}  // namespace

TEditImgForm::TEditImgForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("EditImgForm"));
  setWindowTitle(QStringLiteral("Image Properties"));

  Panel1 = new QFrame;
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFrameShadow(QFrame::Raised);

  Label1 = new QLabel(QStringLiteral("&Filename"));
  Label1->setObjectName(QStringLiteral("Label1"));
  FileName = new QLineEdit;
  FileName->setObjectName(QStringLiteral("FileName"));
  // Leaves room for about 48 average characters of the path.
  FileName->setMinimumWidth(FileName->fontMetrics().averageCharWidth() * 48);
  FileName->setPlaceholderText(QStringLiteral("Image file (JPEG, GIF, PNG or BMP)"));
  Label1->setBuddy(FileName);
  BitBtn1 = new QToolButton;
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setIcon(
      QIcon::fromTheme(QStringLiteral("document-open-folder"), style()->standardIcon(QStyle::SP_DirOpenIcon)));
  BitBtn1->setToolTip(QStringLiteral("Select Image"));
  BitBtn1->setAccessibleName(QStringLiteral("Select Image"));
  connect(BitBtn1, &QToolButton::clicked, this, &TEditImgForm::BitBtn1Click);

  Label2 = new QLabel(QStringLiteral("&Description"));
  Label2->setObjectName(QStringLiteral("Label2"));
  Description = new QLineEdit;
  Description->setObjectName(QStringLiteral("Description"));
  Label2->setBuddy(Description);

  Label3 = new QLabel(QStringLiteral("&Time"));
  Label3->setObjectName(QStringLiteral("Label3"));
  Time = new QLineEdit;
  Time->setObjectName(QStringLiteral("Time"));
  // The mask asks for two digits, a colon and two digits; "_" marks the unfilled places in
  // displayText().
  Time->setInputMask(QStringLiteral("99:99;_"));
  Time->setMaxLength(5);
  // The width of "00:00" plus 24 pixels for the frame and margins.
  Time->setFixedWidth(Time->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 24);
  Time->setToolTip(QStringLiteral("Minutes and seconds into the song (mm:ss); leave empty for none"));
  Label3->setBuddy(Time);
  auto* TimeHint = new QLabel(QStringLiteral("mm:ss, optional"));
  TimeHint->setEnabled(false);

  auto* FileRow = new QHBoxLayout;
  FileRow->setSpacing(4);
  FileRow->addWidget(FileName, 1);
  FileRow->addWidget(BitBtn1);
  auto* TimeRow = new QHBoxLayout;
  TimeRow->addWidget(Time);
  TimeRow->addWidget(TimeHint);
  TimeRow->addStretch(1);
  auto* Form = new QFormLayout(Panel1);
  Form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  Form->setContentsMargins(12, 12, 12, 12);
  Form->addRow(Label1, FileRow);
  Form->addRow(Label2, Description);
  Form->addRow(Label3, TimeRow);

  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"));
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setDefault(true);
  connect(BitBtn2, &QPushButton::clicked, this, &TEditImgForm::BitBtn2Click);
  BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"));
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(BitBtn2);
  Buttons->addWidget(BitBtn3);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Panel1);
  Main->addLayout(Buttons);
  // The dialog takes the size its layout asks for, and the user cannot resize it.
  Main->setSizeConstraint(QLayout::SetFixedSize);
  FileName->setFocus();
}

QString TEditImgForm::TimeText() const {
  QString T = Time->displayText();
  // Unfilled places become blanks, so an empty box reads "  :  " and "3_:__" reads "3 :  ".
  T.replace(QLatin1Char('_'), QLatin1Char(' '));
  return T;
}

void TEditImgForm::SetTimeText(const QString& Value) { Time->setText(Value); }

void TEditImgForm::BitBtn1Click() {
  ui::TFileDialogParams Params;
  Params.Title = QStringLiteral("Select Image");
  // Every picture the preview shows, and any other file by choice.
  Params.Filter = QStringLiteral("Images|*.jpg;*.jpeg;*.gif;*.bmp;*.png|Any File|*");
  Params.DefaultExt = QStringLiteral("jpg");
  // Only an existing folder can be the start.
  if (FileName->text().isEmpty() && QFileInfo(ImageDir).isDir()) Params.InitialDir = ImageDir;
  Params.FileName = FileName->text();
  if (const std::optional<QString> Chosen = ui::Ui().OpenFileName(this, Params)) {
    // The chosen file is stored as an absolute path, whatever form the dialog returns.
    FileName->setText(QFileInfo(*Chosen).absoluteFilePath());
  }
}

void TEditImgForm::BitBtn2Click() {
  // A name made only of blanks or control characters keeps the dialog open, and no message is
  // shown.
  if (TrimControls(FileName->text()).isEmpty()) return;
  const QString T = TimeText();
  // A blank in TimeText() marks an unfilled place, so "3 :  " and the empty "  :  " are both
  // cleared, while "03:25" is kept.
  if (T.contains(QLatin1Char('_')) || T.contains(QLatin1Char(' '))) Time->setText(QString());
  accept();
}
