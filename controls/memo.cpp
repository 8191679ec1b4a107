#include "controls/memo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace {

constexpr QChar kParagraph(0x2029);  // block separator of the raw document text
constexpr QChar kLineSep(0x2028);    // soft break: the memo has none

// CR LF, CR, LF and soft breaks as the document's "\n".
QString ToDocText(QString S) {
  // CR LF is replaced first, or it would turn into two breaks.
  S.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  S.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  S.replace(kLineSep, QLatin1Char('\n'));
  S.replace(kParagraph, QLatin1Char('\n'));
  return S;
}

// Characters a text adds to the memo, breaks counting two.
int WinLength(const QString& DocText) { return DocText.size() + int(DocText.count(QLatin1Char('\n'))); }

// The longest front of DocText that adds at most Room characters.
QString CutToRoom(const QString& DocText, int Room) {
  int Used = 0, I = 0;
  for (; I < DocText.size(); ++I) {
    // For example, "ab\nc" with Room 3 keeps 'a' (1) and 'b' (2). The break would make 4, so the
    // result is "ab".
    int Add = DocText[I] == QLatin1Char('\n') ? 2 : 1;
    if (Used + Add > Room) break;
    Used += Add;
  }
  return DocText.left(I);
}

}  // namespace

TMemo::TMemo(QWidget* Parent) : QPlainTextEdit(Parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTabChangesFocus(true);
}

QString TMemo::Text() const {
  QString S = document()->toRawText();
  S.replace(kParagraph, QLatin1String("\r\n"));
  return S;
}

void TMemo::SetText(const QString& Value) { setPlainText(ToDocText(Value)); }

QStringList TMemo::Lines() const {
  // An empty document yields no lines rather than one empty line.
  if (document()->isEmpty()) return {};
  QStringList L = document()->toRawText().split(kParagraph);
  // A break after the last line starts no line of its own.
  if (L.size() > 1 && L.back().isEmpty()) L.removeLast();
  return L;
}

void TMemo::SetLines(const QStringList& Value) { SetText(Value.join(QLatin1Char('\n'))); }

// characterCount holds each line's characters, one separator per break and one final separator.
// With blockCount - 1 breaks, each needing one more character, the total is count + blocks - 2.
// For example, "ab\ncd" gives 6 + 2 - 2 = 6, the length of "ab\r\ncd". An empty document gives 1 +
// 1 - 2 = 0.
int TMemo::Length() const { return document()->characterCount() + document()->blockCount() - 2; }

int TMemo::LineCount() const { return document()->blockCount(); }

int TMemo::ToWinPos(int DocPos) const {
  DocPos = std::clamp(DocPos, 0, document()->characterCount() - 1);
  // Each preceding block adds one. For example, doc position 4 ('d' in "ab\ncd") is in block 1, so
  // it becomes 5 in "ab\r\ncd".
  return DocPos + document()->findBlock(DocPos).blockNumber();
}

int TMemo::ToDocPos(int WinPos) const {
  if (WinPos <= 0) return 0;
  // The last block whose start (in CR LF positions) is at or before WinPos.
  int Lo = 0, Hi = document()->blockCount() - 1;
  // This is a binary search on block starts in CR LF units (position + block number). Mid rounds
  // up, so Lo = Mid always makes progress.
  while (Lo < Hi) {
    int Mid = (Lo + Hi + 1) / 2;
    if (document()->findBlockByNumber(Mid).position() + Mid <= WinPos)
      Lo = Mid;
    else
      Hi = Mid - 1;
  }
  QTextBlock B = document()->findBlockByNumber(Lo);
  int Offset = WinPos - (B.position() + Lo);
  return B.position() + std::min(Offset, B.length() - 1);
}

int TMemo::SelStart() const { return ToWinPos(textCursor().selectionStart()); }

int TMemo::SelLength() const {
  QTextCursor C = textCursor();
  return ToWinPos(C.selectionEnd()) - ToWinPos(C.selectionStart());
}

void TMemo::SetSelStart(int Pos) { Select(Pos, 0); }

// The length is taken from selectionStart, not from the anchor, so a selection made backwards is
// rebuilt forwards.
void TMemo::SetSelLength(int Count) { Select(SelStart(), Count); }

void TMemo::Select(int Start, int Count) {
  QTextCursor C = textCursor();
  C.setPosition(ToDocPos(Start));
  // A Count of 0 or less leaves a collapsed cursor at Start.
  if (Count > 0) C.setPosition(ToDocPos(Start + Count), QTextCursor::KeepAnchor);
  setTextCursor(C);
}

QString TMemo::SelText() const {
  QString S = textCursor().selectedText();
  S.replace(kParagraph, QLatin1String("\r\n"));
  return S;
}

int TMemo::RoomLeft() const {
  if (FMaxLength <= 0) return INT_MAX;
  // Selected text counts as free room, since typing or pasting replaces it.
  return std::max(0, FMaxLength - (Length() - SelLength()));
}

bool TMemo::SetSelText(const QString& Value) {
  QString Doc = ToDocText(Value);
  QString Fits = CutToRoom(Doc, RoomLeft());
  QTextCursor C = textCursor();
  C.insertText(Fits);
  setTextCursor(C);
  // The comparison is in document characters, so cutting at any point returns false.
  return Fits.size() == Doc.size();
}

void TMemo::TypeChar(QChar C) {
  const bool Enter = C == QLatin1Char('\r') || C == QLatin1Char('\n');
  // Enter is sent as Key_Return with text "\r", so keyPressEvent applies its two-character cost.
  // Other characters carry key 0 and the character as text.
  QKeyEvent Press(QEvent::KeyPress, Enter ? Qt::Key_Return : 0, Qt::NoModifier,
                  Enter ? QStringLiteral("\r") : QString(C));
  QApplication::sendEvent(this, &Press);
}

void TMemo::keyPressEvent(QKeyEvent* Event) {
  const bool Enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  if (Enter && (Event->modifiers() & Qt::ShiftModifier)) {
    // Shift+Enter would make a soft break; the memo knows only line breaks.
    QKeyEvent Plain(QEvent::KeyPress, Event->key(), Event->modifiers() & ~Qt::ShiftModifier, Event->text());
    // The key is sent again without Shift, so it goes through the limit check as a normal Enter.
    keyPressEvent(&Plain);
    Event->accept();
    return;
  }
  const QString T = Event->text();
  const bool Typed = Enter || (!T.isEmpty() && T[0] >= QLatin1Char(' ') && T[0] != QChar(0x7F) &&
                               !(Event->modifiers() & Qt::ControlModifier));
  // Enter is measured as "\n", which costs 2 through WinLength.
  if (Typed && !isReadOnly() && WinLength(Enter ? QStringLiteral("\n") : T) > RoomLeft()) {
    QApplication::beep();
    Event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(Event);
}

void TMemo::insertFromMimeData(const QMimeData* Source) {
  // A drop or paste that carries no text inserts nothing.
  if (!Source || !Source->hasText()) return;
  // Pastes from the context menu and drops take the same cut as SetSelText.
  if (!SetSelText(Source->text())) QApplication::beep();
  ensureCursorVisible();
}
