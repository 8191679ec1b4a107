// The few places where the program shows the desktop's own windows: message
// boxes, file, font and colour dialogs, the clipboard and running one of our
// own modal dialogs. Program starts and web addresses are the process seam's
// (platform/processseam.h).
//
// Everything that shows such a thing goes through Ui(), so tests install a
// scripted stand-in (SetUi) and answer without a modal loop.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QDialog;
class QFileDialog;
class QWidget;

namespace ui {

// Errors end in " !" with OK; questions end in " ?" with Yes/No(/Cancel).
// OKReload: an error that offers to read the track again ("Reload" answers Reload).
enum class TMsgKind { Error, Information, Warning, Confirmation };
enum class TMsgButtons { OK, YesNo, YesNoCancel, OKReload };
// Closing a question box without a choice answers Cancel (No when there is no
// Cancel button, OK for OKReload).
enum class TMsgResult { OK, Yes, No, Cancel, Reload };

// A file dialog as the program describes it. Filter is "Name|patterns|Name|
// patterns", patterns separated by ";" ("MP3 Files|*.mp3;*.wav").
struct TFileDialogParams {
  QString Title;
  QString Filter;
  QString DefaultExt;            // without the point; added to a name typed without one
  QString InitialDir;            // empty: the dialog's own choice
  QString FileName;              // preset name (may hold a folder)
  bool OverwritePrompt = false;  // save dialogs: ask before replacing a file
};

class TUiSeam {
 public:
  virtual ~TUiSeam() = default;

  // Caption: empty gives the program's name.
  virtual TMsgResult MessageBox(QWidget* Parent, const QString& Text, TMsgKind Kind, TMsgButtons Buttons,
                                const QString& Caption = {}) = 0;
  virtual std::optional<QString> OpenFileName(QWidget* Parent, const TFileDialogParams& Params) = 0;
  virtual std::optional<QString> SaveFileName(QWidget* Parent, const TFileDialogParams& Params) = 0;
  virtual QString ClipboardText() = 0;
  virtual void SetClipboardText(const QString& Text) = 0;
  // True when the user chose; Font and Color keep their values otherwise.
  virtual bool ChooseFont(QWidget* Parent, QFont& Font) = 0;
  virtual bool ChooseColor(QWidget* Parent, QColor& Color) = 0;
  // Runs one of the program's modal dialogs; returns QDialog::Accepted or Rejected.
  virtual int ExecDialog(QDialog& Dialog) = 0;
};

// The seam in use: the real desktop unless a test installed another.
TUiSeam& Ui();
// Installs Seam (not owned); nullptr restores the real desktop.
void SetUi(TUiSeam* Seam);

// "MP3 Files|*.mp3;*.wav|Any File|*.*" -> "MP3 Files (*.mp3 *.wav);;Any File (*)".
QString QtFilter(const QString& Filter);
// A file dialog set up as Params describe it, at a size that shows its
// list's columns (Qt's own dialog opens too small).
void PrepareFileDialog(QFileDialog& Dialog, const TFileDialogParams& Params);

// The real desktop over Qt's widgets.
class TQtUiSeam : public TUiSeam {
 public:
  TMsgResult MessageBox(QWidget* Parent, const QString& Text, TMsgKind Kind, TMsgButtons Buttons,
                        const QString& Caption = {}) override;
  std::optional<QString> OpenFileName(QWidget* Parent, const TFileDialogParams& Params) override;
  std::optional<QString> SaveFileName(QWidget* Parent, const TFileDialogParams& Params) override;
  QString ClipboardText() override;
  void SetClipboardText(const QString& Text) override;
  bool ChooseFont(QWidget* Parent, QFont& Font) override;
  bool ChooseColor(QWidget* Parent, QColor& Color) override;
  int ExecDialog(QDialog& Dialog) override;
};

}  // namespace ui
