/*
 * Routes every hand-off to the desktop through one seam. Processes() returns the seam a test
 * installed, or otherwise a file-level TQtProcessSeam that passes each call straight to
 * QDesktopServices or QProcess::startDetached.
 */
#include "platform/processseam.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace ui {

namespace {
TQtProcessSeam RealSeam;
TProcessSeam* Current = nullptr;
}  // namespace

TProcessSeam& Processes() { return Current ? *Current : RealSeam; }

void SetProcessSeam(TProcessSeam* Seam) { Current = Seam; }

bool TQtProcessSeam::OpenUrl(const QString& Url) { return QDesktopServices::openUrl(QUrl(Url)); }

bool TQtProcessSeam::StartProgram(const QString& Program, const QStringList& Args) {
  return QProcess::startDetached(Program, Args);
}

bool TQtProcessSeam::StartProgramPid(const QString& Program, const QStringList& Args, qint64* Pid) {
  qint64 Id = 0;
  bool Started = QProcess::startDetached(Program, Args, QString(), &Id);
  // Pid gets 0 when the start failed, so a caller never reads a leftover id.
  if (Pid) *Pid = Started ? Id : 0;
  return Started;
}

}  // namespace ui
