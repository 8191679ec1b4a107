// The image properties dialog "Image Properties": one entry of a track's
// image list, its file name, a description and an optional time (mm:ss).
//
// The editor fills the three boxes and ImageDir, shows the dialog and, after
// OK, reads FileName (never blank then), Description (any text) and
// TimeText() (a complete time, or the empty mask "  :  " for none).
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TEditImgForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEditImgForm(QWidget* Parent = nullptr);

  // Components, by their names.
  QFrame* Panel1;
  QLabel* Label1;
  QLineEdit* FileName;
  QToolButton* BitBtn1;  // browse
  QLabel* Label2;
  QLineEdit* Description;
  QLabel* Label3;
  QLineEdit* Time;       // input mask 99:99, unfilled places shown as "_"
  QPushButton* BitBtn2;  // OK
  QPushButton* BitBtn3;  // Cancel

  // Folder the browse dialog starts in when FileName is empty (the editor
  // sets it to the track's folder).
  QString ImageDir;

  // The time box's text with unfilled places as blanks: "01:25", "3 :  ",
  // and "  :  " when nothing is filled in.
  QString TimeText() const;
  // "mm:ss", or empty for none.
  void SetTimeText(const QString& Value);

  // Browse: picks the file with the open-file dialog.
  void BitBtn1Click();
  // OK: ignored while the file name is blank; an incomplete time is emptied.
  void BitBtn2Click();
};
