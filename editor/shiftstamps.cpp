// Shifting the time stamps, sync from here, the stamp delay and the playing
// line.
//
// A shift rewrites the stamps where they stand, in one edit of the document:
// one change event, one undo step; the caret, the selection and the view
// stay where they were.
#include "editor/editmain.h"

#include "controls/memo.h"
#include "dialogs/shiftdlg.h"
#include "editor/playingline.h"
#include "editor/shifttext.h"
#include "platform/uiseam.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// What a shift did to stamps that would have left the form's times.
QString ClampReport(const TShiftCount& Count) {
  QStringList Lines;
  if (Count.Floored > 0)
    Lines << (Count.Floored == 1 ? QStringLiteral("1 time stamp would have gone below 00:00: it is [00:00] now.")
                                 : QStringLiteral("%1 time stamps would have gone below 00:00: they are [00:00] now.")
                                       .arg(Count.Floored));
  if (Count.Capped > 0)
    Lines
        << (Count.Capped == 1
                ? QStringLiteral("1 time stamp would have gone past 99:59: it is [99:59] now.")
                : QStringLiteral("%1 time stamps would have gone past 99:59: they are [99:59] now.").arg(Count.Capped));
  return Lines.join(QLatin1Char('\n'));
}

}  // namespace

QString TEditForm::PlayTimeStamp() const {
  // Without a delay the stamp is the position display, as it always was.
  const TStampPrecision P = Settings.Precision;
  if (Settings.StampDelay <= 0 && P == TStampPrecision::Seconds) {
    if (std::int64_t(LastPos) * 100 > MaxStampCentis(TStampPrecision::Seconds)) return {};
    return QLatin1Char('[') + PlayOfs->text() + QLatin1Char(']');
  }
  const std::int32_t Centis = StampCentis(LastPosMs, Settings.StampDelay, P);
  if (Centis > MaxStampCentis(P)) return {};
  return QString::fromLatin1(StampText(Centis, P));
}

bool TEditForm::PlayTimeStampable() {
  ShowTimes();
  if (!PlayTimeStamp().isEmpty()) return true;
  ui::Ui().MessageBox(this,
                      QStringLiteral("The play time %1 is past 99:59, the latest a time stamp holds: no stamp typed.")
                          .arg(PlayOfs->text()),
                      ui::TMsgKind::Information, ui::TMsgButtons::OK);
  return false;
}

void TEditForm::MoveStamps(int From, int To, std::int32_t Delta) {
  QTextDocument* Doc = Lyrics->document();
  TShiftCount Count;
  const QString Text = Doc->toRawText();
  const std::vector<TStampEdit> Edits = ShiftEdits(Text, {From, To}, Delta, Count, Settings.Precision);
  if (!Edits.empty()) {
    // Where the caret, the selection and the view were: the piece put in
    // below would take the caret to its start.
    const int Anchor = Lyrics->textCursor().anchor(), Pos = Lyrics->textCursor().position();
    const int Top = Lyrics->verticalScrollBar()->value(), Left = Lyrics->horizontalScrollBar()->value();
    // The stretch from the first rewritten stamp to the end of the last one
    // goes in as one piece, cheaper than a document edit per stamp.
    const int First = int(Edits.front().Pos), End = int(Edits.back().Pos + Edits.back().Length);
    std::vector<TStampEdit> Local = Edits;
    for (TStampEdit& E : Local) E.Pos -= std::size_t(First);
    QTextCursor C(Doc);
    C.beginEditBlock();
    C.setPosition(First);
    C.setPosition(End, QTextCursor::KeepAnchor);
    C.insertText(WithEdits(Text.mid(First, End - First), Local));
    C.endEditBlock();
    // Stamps keep their length, so every position still holds.
    const QTextCursor Now = Lyrics->textCursor();
    if (Now.anchor() != Anchor || Now.position() != Pos) {
      QTextCursor Back(Doc);
      Back.setPosition(std::min(Anchor, Doc->characterCount() - 1));
      Back.setPosition(std::min(Pos, Doc->characterCount() - 1), QTextCursor::KeepAnchor);
      Lyrics->setTextCursor(Back);
    }
    Lyrics->verticalScrollBar()->setValue(Top);
    Lyrics->horizontalScrollBar()->setValue(Left);
  }
  const QString Report = ClampReport(Count);
  if (!Report.isEmpty()) ui::Ui().MessageBox(this, Report, ui::TMsgKind::Information, ui::TMsgButtons::OK);
}

void TEditForm::ShiftTimeStamps1Click() {
  if (!Lyrics->isEnabled()) return;
  TShiftForm Dialog(this);
  const QTextCursor Own = Lyrics->textCursor();
  Dialog.SetHasSelection(Own.hasSelection());
  if (ui::Ui().ExecDialog(Dialog) != QDialog::Accepted) return;
  const std::int32_t Delta = Dialog.Centis();
  if (Delta == 0) return;
  const TShiftRange Range = Dialog.SelectedLines->isChecked() ? TShiftRange::Selection
                            : Dialog.FromCaret->isChecked()   ? TShiftRange::FromCaret
                                                              : TShiftRange::All;
  const TTextSpan Span = ShiftSpan(Lyrics->document()->toRawText(), Own.selectionStart(), Own.selectionEnd(), Range);
  MoveStamps(Span.From, Span.To, Delta);
}

void TEditForm::SyncFromHere1Click() {
  if (!Lyrics->isEnabled()) return;
  ShowTimes();
  if (!PlayerFound) {
    SyncFromHere1->setEnabled(false);
    ui::Ui().MessageBox(this, QStringLiteral("No player reports a play position !"), ui::TMsgKind::Error,
                        ui::TMsgButtons::OK);
    return;
  }
  const QString Text = Lyrics->document()->toRawText();
  const TLineStamp First = FirstStampOfLine(Text, Lyrics->textCursor().position(), Settings.Precision);
  if (First.Pos < 0) {
    // Nothing to measure the difference from; stamping is Paste Play Time's job.
    ui::Ui().MessageBox(this, QStringLiteral("This line has no time stamp to sync from."), ui::TMsgKind::Information,
                        ui::TMsgButtons::OK);
    return;
  }
  const std::int32_t Now = StampCentis(LastPosMs, Settings.StampDelay, Settings.Precision);
  MoveStamps(First.Pos, int(Text.size()), Now - First.Stamp.Centis);
}

// ---- The playing line.

void TEditForm::ShowPlayingLine() {
  const bool Open = Lyrics->isEnabled();
  SyncFromHere1->setEnabled(Open && PlayerFound);
  // A player with nothing loaded reports neither a length nor a position.
  const bool Playing = Open && PlayerFound && (LastLen > 0 || LastPosMs > 0);
  PlayingLine->Show(Playing, LastPosMs / 10);
}

void TEditForm::FollowBtnClick() { PlayingLine->SetFollow(FollowBtn->isChecked()); }
