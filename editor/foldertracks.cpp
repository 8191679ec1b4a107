// File / Next Track in Folder (Alt+PgDown) and Previous Track in Folder
// (Alt+PgUp): the open track's folder read afresh at each step.
#include "editor/foldertracks.h"

#include "editor/editmain.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

namespace {

// Case-insensitive order with a case-sensitive tie-break, so "a.mp3" sorts before "B.mp3" and
// "A.mp3" before "a.mp3".
bool NameLess(const QString& A, const QString& B) {
  const int C = A.compare(B, Qt::CaseInsensitive);
  return C != 0 ? C < 0 : A < B;
}

}  // namespace

// Current need not be among Names: upper_bound finds the first track after it, lower_bound the
// last before it, and an empty result means no neighbour that way.
QString NeighbourTrack(const QStringList& Names, const QString& Current, int Step) {
  QStringList Tracks;
  for (const QString& N : Names)
    if (N.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) Tracks << N;
  std::sort(Tracks.begin(), Tracks.end(), NameLess);
  if (Step > 0) {
    const auto It = std::upper_bound(Tracks.begin(), Tracks.end(), Current, NameLess);
    return It == Tracks.end() ? QString() : *It;
  }
  const auto It = std::lower_bound(Tracks.begin(), Tracks.end(), Current, NameLess);
  return It == Tracks.begin() ? QString() : *(It - 1);
}

void TEditForm::NextTrack1Click() { OpenFolderTrack(1); }

void TEditForm::PrevTrack1Click() { OpenFolderTrack(-1); }

void TEditForm::OpenFolderTrack(int Step) {
  if (FileName->text().isEmpty()) return;
  const QFileInfo Track(FileName->text());
  const QDir Folder = Track.absoluteDir();
  const QString Name = NeighbourTrack(Folder.entryList(QDir::Files), Track.fileName(), Step);
  // The save question comes only once a neighbour exists, so at the folder's end nothing is asked.
  if (Name.isEmpty() || !ConfirmSave()) return;
  LoadTrack(Folder.filePath(Name));
}
