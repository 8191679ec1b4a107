/*
 * Keeps a single-line edit's user limit apart from program-set text. Typed keys and Ctrl+V paste
 * are checked against RoomLeft before QLineEdit sees them. Drops and the context menu's paste skip
 * keyPressEvent, so Edited checks them afterwards and restores FLastText. That only works if
 * FLastText follows every accepted change: program changes through textChanged while the text is
 * unmodified, and key and paste changes right after they run.
 */
#include "controls/edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

TEdit::TEdit(QWidget* Parent) : QLineEdit(Parent) {
  // The widget's own limit would cut text set by the program.
  setMaxLength(32767);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& T) {
    if (!isModified()) FLastText = T;
  });
  connect(this, &QLineEdit::textEdited, this, &TEdit::Edited);
}

int TEdit::RoomLeft() const {
  if (FMaxLength <= 0) return INT_MAX;
  // Room is the limit minus the text that stays once the selection is replaced. For example, with
  // a limit of 10, 8 characters and 3 selected, the room is 10 - (8 - 3) = 5. If program-set text
  // already exceeds the limit, the room is 0.
  return std::max(0, FMaxLength - (int(text().size()) - int(selectedText().size())));
}

bool TEdit::SetSelText(const QString& Value) {
  QString Line = Value;
  const qsizetype Break = Line.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  if (Break >= 0) Line.truncate(Break);
  const QString Fits = Line.left(RoomLeft());
  insert(Fits);
  FLastText = text();
  // This compares with Value's own length, so a cut at a line break also returns false.
  return Fits.size() == Value.size();
}

void TEdit::keyPressEvent(QKeyEvent* Event) {
  if (Event->matches(QKeySequence::Paste)) {
    if (!isReadOnly() && !SetSelText(QApplication::clipboard()->text())) QApplication::beep();
    Event->accept();
    return;
  }
  const QString T = Event->text();
  // Only printable characters typed without Ctrl count as typing; shortcuts and control keys pass
  // through unchecked.
  const bool Typed =
      !T.isEmpty() && T[0] >= QLatin1Char(' ') && T[0] != QChar(0x7F) && !(Event->modifiers() & Qt::ControlModifier);
  if (Typed && !isReadOnly() && int(T.size()) > RoomLeft()) {
    QApplication::beep();
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
  FLastText = text();
}

void TEdit::Edited(const QString& Text) {
  // Drops and the context menu's paste: an edit that grows past the limit is
  // taken back whole.
  if (FMaxLength > 0 && Text.size() > FMaxLength && Text.size() > FLastText.size()) {
    QApplication::beep();
    setText(FLastText);
    return;
  }
  // An edit that shrinks the text, or stays within the limit, is accepted as the new base.
  FLastText = Text;
}
