#include "editor/windowtitle.h"

#include "editor/editmain.h"

#include <QFileInfo>
#include <QLabel>

QString EditorWindowTitle(const QString& TrackPath) {
  const QString Product = QStringLiteral("Versemark");
  if (TrackPath.isEmpty()) return Product;
  // "[*]" in a file name is text: doubled, Qt shows it as it stands.
  QString Name = QFileInfo(TrackPath).fileName();
  Name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
  return Name + QStringLiteral("[*] \u2014 ") + Product;
}

void TEditForm::UpdateWindowTitle() {
  const QString Title = EditorWindowTitle(FileName->text());
  if (windowTitle() != Title) setWindowTitle(Title);
  // Without a track the caption has no place for the marker.
  setWindowModified(Modified && !FileName->text().isEmpty());
}
