// Time-stamp editing in the lyrics box and the click mode.
//
// The stamp is typed into the box one key at a time, so the box's typing
// limit, its undo history and its change event treat it as typed. Clicks the
// editor makes itself are real mouse presses and releases at ClickPoint;
// ClickGuard keeps their releases from starting another command.
#include "editor/editmain.h"

#include "controls/memo.h"
#include "editor/stamptext.h"
#include "platform/uiseam.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextCursor>
#include <QToolButton>

namespace {

// A point packed as a mouse message carries it: x low, y high 16 bits.
std::int32_t PackPoint(int X, int Y) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(X) & 0xFFFF) |
                                   ((static_cast<std::uint32_t>(Y) & 0xFFFF) << 16));
}

QPointF UnpackPoint(std::int32_t Point) {
  const auto Bits = static_cast<std::uint32_t>(Point);
  return QPointF(static_cast<std::int16_t>(Bits & 0xFFFF), static_cast<std::int16_t>(Bits >> 16));
}

// A left button press and release at Point, as the mouse makes them.
void ClickAt(QWidget* Target, std::int32_t Point) {
  const QPointF Pos = UnpackPoint(Point);
  const QPointF Global = Target->mapToGlobal(Pos);
  QMouseEvent Press(QEvent::MouseButtonPress, Pos, Global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Press);
  QMouseEvent Release(QEvent::MouseButtonRelease, Pos, Global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Release);
}

QString DocText(QString Text) {
  Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return Text;
}

// True while a release is handed to the lyrics box before LyricsMouseUp.
bool PassingRelease = false;

}  // namespace

void TEditForm::TimeStampBtnClick() {
  if (!PlayTimeStampable()) return;
  const QString Stamp = PlayTimeStamp();
  Lyrics->SetSelStart(StampInsertPos(Lyrics->Text(), Lyrics->SelStart()));
  for (QChar C : Stamp) Lyrics->TypeChar(C);
  const int Caret = Lyrics->SelStart();
  const int Next = NextStampLine(Lyrics->Text(), Caret);
  if (Next != Caret) {
    Lyrics->SetSelStart(Next);
    Lyrics->ensureCursorVisible();
  }
}

void TEditForm::ReplacePlayTime1Click() {
  if (!PlayTimeStampable()) return;  // the line keeps its stamp
  DeleteBtnClick();
  TimeStampBtnClick();
}

void TEditForm::DeletePlayTimeAltD1Click() { DeleteBtnClick(); }

void TEditForm::DeleteBtnClick() {
  const TStampDeletion D =
      StampToDelete(Lyrics->Text(), Lyrics->SelStart(), Settings.Precision == TStampPrecision::Hundredths);
  if (D.Stamp >= 0) {
    Lyrics->Select(D.Stamp, D.Length);
    Lyrics->SetSelText(QString());
  }
  Lyrics->SetSelStart(D.Caret);
}

void TEditForm::DeleteALLtimestamps1Click() {
  if (ui::Ui().MessageBox(this, QStringLiteral("Remove all timestamps ?"), ui::TMsgKind::Confirmation,
                          ui::TMsgButtons::YesNo) != ui::TMsgResult::Yes)
    return;
  bool Changed = false;
  const QString Text = WithoutStamps(Lyrics->Text(), Changed);
  if (!Changed) return;
  // One edit: one change event, and one undo step brings the stamps back.
  QTextCursor C(Lyrics->document());
  C.beginEditBlock();
  C.select(QTextCursor::Document);
  C.insertText(DocText(Text));
  C.endEditBlock();
  Lyrics->SetSelStart(0);
}

void TEditForm::TimestampModeBtnClick() {
  const bool On = TimestampModeBtn->isChecked();
  Lyrics->viewport()->setCursor(On ? Qt::PointingHandCursor : Qt::IBeamCursor);
  TSClickMode->setChecked(On);
}

void TEditForm::TSClickModeClick() {
  // The action has already toggled its check mark.
  TimestampModeBtn->setChecked(TSClickMode->isChecked());
  Lyrics->viewport()->setCursor(TSClickMode->isChecked() ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TEditForm::LyricsMouseUp(Qt::MouseButton Button, int X, int Y) {
  ClickPoint = PackPoint(X, Y);
  if (!TimestampModeBtn->isChecked() || !ClickGuard) return;
  if (Button == Qt::LeftButton) {
    // The click has put the caret on the clicked line.
    ReplacePlayTime1Click();
  } else if (Button == Qt::MiddleButton) {
    ClickGuard = false;
    ClickAt(Lyrics->viewport(), ClickPoint);
    ClickGuard = true;
    DeleteBtnClick();
  }
}

void TEditForm::PopupMenu1Popup() {
  if (!TimestampModeBtn->isChecked()) return;
  ClickGuard = false;
  ClickAt(Lyrics->viewport(), ClickPoint);
  ClickGuard = true;
  TimeStampBtnClick();
}

bool TEditForm::LyricsViewportEvent(QEvent* Event) {
  if (Event->type() == QEvent::ContextMenu) {
    // A right button opens the menu on its press here: that is the click's place.
    auto* E = static_cast<QContextMenuEvent*>(Event);
    if (E->reason() == QContextMenuEvent::Mouse) ClickPoint = PackPoint(E->pos().x(), E->pos().y());
    return false;
  }
  if (Event->type() != QEvent::MouseButtonRelease || PassingRelease) return false;
  auto* M = static_cast<QMouseEvent*>(Event);
  // The box handles the release first (it may still move the caret), except
  // a middle click in click mode, which deletes a stamp and pastes nothing.
  const bool Deleting = TimestampModeBtn->isChecked() && ClickGuard && M->button() == Qt::MiddleButton;
  if (!Deleting) {
    PassingRelease = true;
    QApplication::sendEvent(Lyrics->viewport(), Event);
    PassingRelease = false;
  }
  LyricsMouseUp(M->button(), qRound(M->position().x()), qRound(M->position().y()));
  return true;
}
