/*
 * Decides at start whether Qt should show its file dialogs through the xdg-desktop-portal platform
 * theme, then names the program for the desktop. PortalDialogsWanted checks, in order, the
 * environment, a session bus, Qt's portal theme plugin, and the XDG data folders for both the
 * portal service file and a backend that lists a file chooser. All of its inputs come from a
 * TDesktopProbe, and SystemProbe fills one from this process. UsePortalDialogsWhereOffered must
 * run before the application object exists, and SetUpApplication after.
 */
#include "editor/desktopapp.h"

#include "dialogs/appicon.h"
#include "platform/regularfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <unistd.h>

namespace {

const char* const kPortalService = "dbus-1/services/org.freedesktop.portal.Desktop.service";
const char* const kPortalBackends = "xdg-desktop-portal/portals";
const char* const kFileChooser = "org.freedesktop.impl.portal.FileChooser";
// A backend's description is a few lines; more is no description.
constexpr qint64 kMaxPortalFile = 64 * 1024;

// Folders are searched with the user's folder first (XDG_DATA_HOME, else HOME/.local/share), then
// XDG_DATA_DIRS, which falls back to two system folders when unset or empty. With only
// HOME=/home/u set, this gives /home/u/.local/share, /usr/local/share, /usr/share.
QStringList DataDirs(const TDesktopProbe& Probe) {
  QString Dirs = Probe.Env("XDG_DATA_DIRS");
  if (Dirs.isEmpty()) Dirs = QStringLiteral("/usr/local/share:/usr/share");
  QStringList L = Dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  QString Home = Probe.Env("XDG_DATA_HOME");
  if (Home.isEmpty() && !Probe.Env("HOME").isEmpty()) Home = Probe.Env("HOME") + QStringLiteral("/.local/share");
  if (!Home.isEmpty()) L.prepend(Home);
  return L;
}

bool HasSessionBus(const TDesktopProbe& Probe) {
  if (!Probe.Env("DBUS_SESSION_BUS_ADDRESS").isEmpty()) return true;
  const QString Runtime = Probe.Env("XDG_RUNTIME_DIR");
  return !Runtime.isEmpty() && QFileInfo::exists(Runtime + QStringLiteral("/bus"));
}

// A backend's file ("gtk.portal") lists the interfaces it implements on its
// "Interfaces=" line.
bool OffersFileChooser(const QString& Path) {
  const int Fd = OpenRegularFile(QFile::encodeName(Path).constData());  // never a FIFO's wait
  QFile F;
  if (Fd < 0) return false;
  if (!F.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(Fd);
    return false;
  }
  // A file over the limit is refused outright rather than read in part; F owns the descriptor and
  // closes it on every return from here.
  if (F.size() > kMaxPortalFile) return false;
  for (const QString& Line : QString::fromUtf8(F.read(kMaxPortalFile)).split(QLatin1Char('\n'))) {
    const QString L = Line.trimmed();
    if (!L.startsWith(QLatin1String("Interfaces="))) continue;
    // mid(11) drops the 11 characters of "Interfaces="; entries are split on ";" and trimmed
    // before comparing.
    for (const QString& I : L.mid(11).split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (I.trimmed() == QLatin1String(kFileChooser)) return true;
  }
  return false;
}

}  // namespace

bool PortalDialogsWanted(const TDesktopProbe& Probe) {
  if (!Probe.Env("QT_QPA_PLATFORMTHEME").isEmpty()) return false;  // the user's or the desktop's choice
  if (!HasSessionBus(Probe)) return false;
  if (!QFileInfo::exists(Probe.QtPlugins + QStringLiteral("/platformthemes/libqxdgdesktopportal.so"))) return false;
  bool Service = false, Chooser = false;
  for (const QString& Dir : DataDirs(Probe)) {
    Service = Service || QFileInfo::exists(Dir + QLatin1Char('/') + QLatin1String(kPortalService));
    // Once a chooser is found, later folders are only checked for the service file, so the two may
    // come from different folders.
    if (Chooser) continue;
    const QString Backends = Dir + QLatin1Char('/') + QLatin1String(kPortalBackends);
    for (const QString& Name : QDir(Backends).entryList({QStringLiteral("*.portal")}, QDir::Files, QDir::Name))
      if (OffersFileChooser(Backends + QLatin1Char('/') + Name)) {
        Chooser = true;
        break;
      }
  }
  return Service && Chooser;
}

TDesktopProbe SystemProbe() {
  TDesktopProbe P;
  P.Env = [](const char* Name) { return qEnvironmentVariable(Name); };
  P.QtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
  return P;
}

void UsePortalDialogsWhereOffered() {
  if (PortalDialogsWanted(SystemProbe())) qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
}

void SetUpApplication() {
  QApplication::setApplicationName(QStringLiteral("versedit"));
  // The desktop entry's name (without ".desktop"): the desktop takes the
  // window's icon and name from it.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(VersemarkIconName()));
  QApplication::setWindowIcon(VersemarkIcon());
}
