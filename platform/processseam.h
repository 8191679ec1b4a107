// Where the program hands something to the desktop without showing anything
// itself: starting another program and opening a web address or file URI in
// the desktop's own program for it.
//
// Everything that does goes through Processes(), so tests install a recording
// stand-in (SetProcessSeam) and nothing is started. Qt Core and Gui only: the
// player link uses it without any widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ui {

class TProcessSeam {
 public:
  virtual ~TProcessSeam() = default;

  // Opens a web address (or a file:// URI) in the desktop's program for it.
  virtual bool OpenUrl(const QString& Url) = 0;
  // Starts Program with Args (no shell) without waiting; true when it started.
  virtual bool StartProgram(const QString& Program, const QStringList& Args) = 0;
  // As StartProgram; *Pid gets the started process's id, 0 when it is not known.
  virtual bool StartProgramPid(const QString& Program, const QStringList& Args, qint64* Pid) {
    if (Pid) *Pid = 0;
    return StartProgram(Program, Args);
  }
};

// The seam in use: the real desktop unless a test installed another.
TProcessSeam& Processes();
// Installs Seam (not owned); nullptr restores the real desktop.
void SetProcessSeam(TProcessSeam* Seam);

// The real desktop: QProcess and QDesktopServices.
class TQtProcessSeam : public TProcessSeam {
 public:
  bool OpenUrl(const QString& Url) override;
  bool StartProgram(const QString& Program, const QStringList& Args) override;
  bool StartProgramPid(const QString& Program, const QStringList& Args, qint64* Pid) override;
};

}  // namespace ui
