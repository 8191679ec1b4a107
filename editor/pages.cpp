// The Tag and Other Info pages, the lyrics size display and the Edit menu.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "platform/uiseam.h"
#include "support/strutil.h"

#include <QApplication>
#include <QLabel>
#include <QTextCursor>

namespace {

// Characters a paste takes from the clipboard at most.
constexpr int kPasteLimit = 5999;
// ID3v1 keeps 30 characters; longer values go to the extended fields.
constexpr int kShortFieldLength = 30;

}  // namespace

void TEditForm::ExtLabelRule(TEdit* Edit, QLabel* Label, const QString& Plain) {
  const QString Extended = QStringLiteral("Ext. ") + Plain;
  if (Edit->text().size() <= kShortFieldLength && Label->text() != Plain) {
    Label->setText(Plain);
    QPalette P = Label->palette();
    P.setColor(QPalette::WindowText, ToQColor(clBlack));
    Label->setPalette(P);
  } else if (Edit->text().size() > kShortFieldLength && Label->text() == Plain) {
    Label->setText(Extended);
    QPalette P = Label->palette();
    P.setColor(QPalette::WindowText, ToQColor(clRed));
    Label->setPalette(P);
  }
}

void TEditForm::TitleChange() {
  FieldChange();
  ExtLabelRule(Title, TitleLabel, QStringLiteral("Title"));
}

void TEditForm::ArtistChange() {
  FieldChange();
  ExtLabelRule(Artist, ArtistLabel, QStringLiteral("Artist"));
}

void TEditForm::AlbumChange() {
  FieldChange();
  ExtLabelRule(Album, AlbumLabel, QStringLiteral("Album"));
}

bool TEditForm::YearKeyPress(QChar Key) {
  return Key.unicode() <= 32 || (Key >= QLatin1Char('0') && Key <= QLatin1Char('9'));
}

void TEditForm::LyricsChange() {
  FieldChange();
  // The document counts its lines and characters itself: no scan per key.
  Lyricssize->setText(QString::fromStdString(ZeroPad(Lyrics->Length(), 4)));
}

// ---- Edit menu: it works on the focused edit or memo.

void TEditForm::Copy1Click() {
  QWidget* W = QApplication::focusWidget();
  if (auto* E = qobject_cast<QLineEdit*>(W)) {
    ui::Ui().SetClipboardText(E->selectedText());
  } else if (auto* M = qobject_cast<QPlainTextEdit*>(W)) {
    QString S = M->textCursor().selectedText();
    S.replace(QChar(0x2029), QLatin1Char('\n'));
    ui::Ui().SetClipboardText(S);
  }
}

void TEditForm::Paste1Click() {
  const QString Clip = ui::Ui().ClipboardText().left(kPasteLimit);
  QWidget* W = QApplication::focusWidget();
  if (auto* E = qobject_cast<TEdit*>(W)) {
    if (!E->isReadOnly()) E->SetSelText(Clip);
  } else if (auto* M = qobject_cast<TMemo*>(W)) {
    if (!M->isReadOnly()) M->SetSelText(Clip);
  }
}

void TEditForm::Delete1Click() {
  QTextCursor C = Lyrics->textCursor();
  C.removeSelectedText();
  Lyrics->setTextCursor(C);
}

void TEditForm::SelectAll1Click() {
  QWidget* W = QApplication::focusWidget();
  if (auto* E = qobject_cast<QLineEdit*>(W))
    E->selectAll();
  else if (auto* M = qobject_cast<QPlainTextEdit*>(W))
    M->selectAll();
}
