// Files dropped on the window: an MP3 track anywhere opens it (after the
// save question, as Open does); a ".lrc" or ".txt" file on the Lyrics page
// imports it into the lyrics box (one undo step). The work is done after the
// drop has ended, so no question box opens inside the drag.
#include "editor/editmain.h"

#include "controls/memo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace {

enum class TDropKind { None, Track, Lrc, Text };

// The first local file of a drop and what it is.
TDropKind DropKindOf(const QMimeData* Data, QString& Name) {
  if (!Data || !Data->hasUrls()) return TDropKind::None;
  for (const QUrl& U : Data->urls()) {
    if (!U.isLocalFile()) continue;
    Name = U.toLocalFile();
    const QString Ext = QFileInfo(Name).suffix().toLower();
    if (Ext == QLatin1String("mp3")) return TDropKind::Track;
    if (Ext == QLatin1String("lrc")) return TDropKind::Lrc;
    if (Ext == QLatin1String("txt")) return TDropKind::Text;
    return TDropKind::None;
  }
  return TDropKind::None;
}

// What may be dropped: tracks everywhere, lyrics files on the Lyrics page
// while a track is open.
bool Wanted(TDropKind Kind, bool OnLyrics, bool TrackOpen) {
  return Kind == TDropKind::Track || (Kind != TDropKind::None && OnLyrics && TrackOpen);
}

bool OnLyricsPage(TEditForm* Form, const QPointF& Pos) {
  if (Form->NB->currentWidget() != Form->LyricsPage) return false;
  return Form->LyricsPage->rect().contains(Form->LyricsPage->mapFrom(Form, Pos.toPoint()));
}

// Takes a drop after the event: Kind and Name say what.
void Take(TEditForm* Form, TDropKind Kind, const QString& Name) {
  QTimer::singleShot(0, Form, [Form, Kind, Name] {
    if (Kind == TDropKind::Track) {
      if (Form->ConfirmSave()) Form->LoadTrack(Name);
    } else if (Kind == TDropKind::Lrc) {
      Form->ImportLrcFile(Name);
    } else if (Kind == TDropKind::Text) {
      Form->ImportTextFile(Name);
    }
  });
}

}  // namespace

bool TEditForm::LyricsDropEvent(QEvent* Event) {
  const QEvent::Type T = Event->type();
  if (T != QEvent::DragEnter && T != QEvent::DragMove && T != QEvent::Drop) return false;
  auto* Drop = static_cast<QDropEvent*>(Event);
  QString Name;
  const TDropKind Kind = DropKindOf(Drop->mimeData(), Name);
  if (!Wanted(Kind, true, !FileName->text().isEmpty() && Lyrics->isEnabled())) return false;
  Drop->setDropAction(Qt::CopyAction);
  Drop->accept();
  if (T == QEvent::Drop) Take(this, Kind, Name);
  return true;
}

void TEditForm::dragEnterEvent(QDragEnterEvent* Event) { dragMoveEvent(Event); }

void TEditForm::dragMoveEvent(QDragMoveEvent* Event) {
  QString Name;
  const TDropKind Kind = DropKindOf(Event->mimeData(), Name);
  if (Wanted(Kind, OnLyricsPage(this, Event->position()), Lyrics->isEnabled())) {
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
  } else {
    Event->ignore();
  }
}

void TEditForm::dropEvent(QDropEvent* Event) {
  QString Name;
  const TDropKind Kind = DropKindOf(Event->mimeData(), Name);
  if (!Wanted(Kind, OnLyricsPage(this, Event->position()), Lyrics->isEnabled())) {
    Event->ignore();
    return;
  }
  Event->setDropAction(Qt::CopyAction);
  Event->accept();
  Take(this, Kind, Name);
}
