/*
 * Implements the desktop seam over Qt's widgets: Ui() hands out the seam a test installed with
 * SetUi, else the file's own TQtUiSeam. Both file dialogs go through PrepareFileDialog, which
 * turns the program's "Name|patterns" filter into Qt's form with QtFilter and then widens Qt's own
 * dialog and its list columns to fit within the screen. MessageBox maps the program's kinds and
 * button sets onto QMessageBox and turns a box closed without a choice into the answer the header
 * promises. The other members pass straight to Qt's clipboard, font, colour and modal dialog
 * calls.
 */
#include "platform/uiseam.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace ui {

namespace {
TQtUiSeam RealSeam;
TUiSeam* Current = nullptr;

QString ProgramCaption(const QString& Caption) { return Caption.isEmpty() ? QStringLiteral("Versemark") : Caption; }

// Most of the screen the dialog opens on.
QSize Screen(const QFileDialog& Dialog) {
  // The parent's screen is preferred, then the dialog's own, then the primary screen; with no
  // screen at all a fixed 1024x768 is returned.
  const QWidget* Near = Dialog.parentWidget() ? Dialog.parentWidget() : &Dialog;
  const QScreen* S = Near->screen() ? Near->screen() : QGuiApplication::primaryScreen();
  // Both sides are scaled by 0.9, e.g. 1920x1040 available gives 1728x936.
  return S ? S->availableGeometry().size() * 0.9 : QSize(1024, 768);
}
}  // namespace

void PrepareFileDialog(QFileDialog& Dialog, const TFileDialogParams& Params) {
  Dialog.setWindowTitle(Params.Title);
  Dialog.setNameFilter(QtFilter(Params.Filter));
  Dialog.setDefaultSuffix(Params.DefaultExt);
  if (!Params.InitialDir.isEmpty()) Dialog.setDirectory(Params.InitialDir);
  if (!Params.FileName.isEmpty()) Dialog.selectFile(Params.FileName);
  // Qt's own dialog (the desktop's dialogs size themselves) opens at its
  // smallest, its list's columns too narrow for names, types and dates:
  // columns wide enough (never narrower than the user left them) and room
  // for them, within the screen.
  const QFontMetrics M(Dialog.font());
  // Widths are counted in average characters of the dialog's font, so the size follows the user's
  // font size.
  const int Char = M.averageCharWidth();
  int Columns = 0;
  // Only a tree view named treeView with exactly four columns (name, size, type, date) is widened;
  // when it is not found, Columns stays 0 and only the fixed minimum below applies.
  if (auto* Tree = Dialog.findChild<QTreeView*>(QStringLiteral("treeView")); Tree && Tree->header()->count() == 4) {
    QHeaderView* H = Tree->header();
    const QFontMetrics T(Tree->font());
    // A late date at the last second of the day, in the user's short format, gives a wide sample
    // for the date column.
    const QString Date = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    const int Need[4] = {Char * 36, T.horizontalAdvance(QStringLiteral("999.9 MiB")),
                         T.horizontalAdvance(QStringLiteral("plain text document")), T.horizontalAdvance(Date)};
    for (int I = 0; I < 4; ++I) {
      // Each column needs three characters of padding over its sample and is only ever widened;
      // Columns then sums the widths actually set.
      if (H->sectionSize(I) < Need[I] + 3 * Char) H->resizeSection(I, Need[I] + 3 * Char);
      Columns += H->sectionSize(I);
    }
    // Beside the list: the places, the frames and the scroll bar.
    Columns += Char * 28;
    // Over is how far the columns plus their side room pass the bounded screen width, e.g. Columns
    // 1900 against 1728 gives Over 172.
    if (const int Over = Columns - Screen(Dialog).width(); Over > 0) {
      // A small screen: the names give up what the list cannot have.
      H->resizeSection(0, std::max(Char * 16, H->sectionSize(0) - Over));
      Columns -= Over;
    }
  }
  // At least 120 characters wide and 30 lines tall, wider when the columns need it; e.g. an
  // average width of 7 pixels gives at least 840.
  const QSize Size(std::max(Char * 120, Columns), M.lineSpacing() * 30);
  // Clipped to the bounded screen size, then grown back to the minimum size hint, which wins when
  // the two conflict.
  Dialog.resize(Size.boundedTo(Screen(Dialog)).expandedTo(Dialog.minimumSizeHint()));
}

TUiSeam& Ui() { return Current ? *Current : RealSeam; }

void SetUi(TUiSeam* Seam) { Current = Seam; }

// Reads Filter as name/pattern pairs; a trailing name with no patterns is dropped because the loop
// needs both halves.
QString QtFilter(const QString& Filter) {
  const QStringList Parts = Filter.split(QLatin1Char('|'));
  QStringList Out;
  for (int I = 0; I + 1 < Parts.size(); I += 2) {
    QStringList Patterns = Parts[I + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& P : Patterns) {
      P = P.trimmed();
      // Patterns are trimmed, empty ones skipped, and "*.*" becomes "*" so names without a dot
      // also match.
      if (P == QLatin1String("*.*")) P = QStringLiteral("*");
    }
    Out << QStringLiteral("%1 (%2)").arg(Parts[I], Patterns.join(QLatin1Char(' ')));
  }
  return Out.join(QStringLiteral(";;"));
}

TMsgResult TQtUiSeam::MessageBox(QWidget* Parent, const QString& Text, TMsgKind Kind, TMsgButtons Buttons,
                                 const QString& Caption) {
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  switch (Kind) {
    case TMsgKind::Error:
      Icon = QMessageBox::Critical;
      break;
    case TMsgKind::Information:
      Icon = QMessageBox::Information;
      break;
    case TMsgKind::Warning:
      Icon = QMessageBox::Warning;
      break;
    case TMsgKind::Confirmation:
      Icon = QMessageBox::Question;
      break;
  }
  // OK and OKReload keep the lone Ok button; YesNo and YesNoCancel replace it.
  QMessageBox::StandardButtons Set = QMessageBox::Ok;
  if (Buttons == TMsgButtons::YesNo) Set = QMessageBox::Yes | QMessageBox::No;
  if (Buttons == TMsgButtons::YesNoCancel) Set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox Box(Icon, ProgramCaption(Caption), Text, Set, Parent);
  // The result is taken from the clicked button rather than exec's return, since Reload is a
  // custom button; Escape presses Ok.
  if (Buttons == TMsgButtons::OKReload) {
    QPushButton* Reload = Box.addButton(QStringLiteral("&Reload"), QMessageBox::AcceptRole);
    Box.setEscapeButton(QMessageBox::Ok);
    Box.exec();
    return Box.clickedButton() == Reload ? TMsgResult::Reload : TMsgResult::OK;
  }
  // Questions default to Yes.
  if (Buttons != TMsgButtons::OK) Box.setDefaultButton(QMessageBox::Yes);
  switch (Box.exec()) {
    case QMessageBox::Yes:
      return TMsgResult::Yes;
    case QMessageBox::No:
      return TMsgResult::No;
    case QMessageBox::Ok:
      return TMsgResult::OK;
    // Any other result, such as closing the box, gives Cancel, or No for YesNo and OK for OK.
    default:
      return Buttons == TMsgButtons::YesNo ? TMsgResult::No
             : Buttons == TMsgButtons::OK  ? TMsgResult::OK
                                           : TMsgResult::Cancel;
  }
}

std::optional<QString> TQtUiSeam::OpenFileName(QWidget* Parent, const TFileDialogParams& Params) {
  QFileDialog Dialog(Parent);
  PrepareFileDialog(Dialog, Params);
  Dialog.setAcceptMode(QFileDialog::AcceptOpen);
  Dialog.setFileMode(QFileDialog::ExistingFile);
  // A cancelled dialog or an empty selection gives nullopt; otherwise the first selected file.
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Dialog.selectedFiles().first();
}

std::optional<QString> TQtUiSeam::SaveFileName(QWidget* Parent, const TFileDialogParams& Params) {
  QFileDialog Dialog(Parent);
  PrepareFileDialog(Dialog, Params);
  Dialog.setAcceptMode(QFileDialog::AcceptSave);
  Dialog.setFileMode(QFileDialog::AnyFile);
  // The dialog's own replace question appears only when OverwritePrompt is set.
  Dialog.setOption(QFileDialog::DontConfirmOverwrite, !Params.OverwritePrompt);
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Dialog.selectedFiles().first();
}

QString TQtUiSeam::ClipboardText() { return QGuiApplication::clipboard()->text(); }

void TQtUiSeam::SetClipboardText(const QString& Text) { QGuiApplication::clipboard()->setText(Text); }

bool TQtUiSeam::ChooseFont(QWidget* Parent, QFont& Font) {
  bool Ok = false;
  QFont Chosen = QFontDialog::getFont(&Ok, Font, Parent);
  // Font is written only when the user confirmed.
  if (Ok) Font = Chosen;
  return Ok;
}

bool TQtUiSeam::ChooseColor(QWidget* Parent, QColor& Color) {
  QColor Chosen = QColorDialog::getColor(Color, Parent);
  // A cancelled dialog gives an invalid colour, which leaves Color as it was.
  if (!Chosen.isValid()) return false;
  Color = Chosen;
  return true;
}

int TQtUiSeam::ExecDialog(QDialog& Dialog) { return Dialog.exec(); }

}  // namespace ui
