/*
 * Looks beside the editor for the companion by trying each candidate file name in turn, and starts
 * it with one track path passed as an argument list.
 */
#include "dialogs/companion.h"

#include "platform/processseam.h"

#include <QDir>
#include <QFileInfo>

QStringList CompanionFileNames() { return {QStringLiteral("canto"), QStringLiteral("CANTO.EXE")}; }

QString FindCompanion(const QString& ProgramDir) {
  if (ProgramDir.isEmpty()) return {};
  const QDir Dir(ProgramDir);
  for (const QString& Name : CompanionFileNames()) {
    const QFileInfo Info(Dir.absoluteFilePath(Name));
    // The first match wins, so "canto" is taken before "CANTO.EXE" when both exist.
    if (Info.isFile()) return Info.absoluteFilePath();
  }
  return {};
}

bool StartCompanion(const QString& Companion, const QString& Track) {
  if (Companion.isEmpty() || Track.isEmpty()) return false;
  return ui::Processes().StartProgram(Companion, {Track});
}
