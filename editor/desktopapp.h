// The editor as a desktop program: its names and icon for the desktop, and
// the desktop's own file dialogs where the desktop offers them through
// xdg-desktop-portal.
#pragma once

#include <QString>

#include <functional>

// What the portal choice looks at besides the files the variables name.
struct TDesktopProbe {
  std::function<QString(const char* Name)> Env;  // an environment variable, empty when not set
  QString QtPlugins;                             // where Qt's plugins are installed
};

// True when Qt should show its file dialogs through the desktop portal: no
// platform theme is chosen, a session bus is there, the portal service is
// installed with a backend that offers a file chooser, and Qt's portal
// theme plugin is installed.
bool PortalDialogsWanted(const TDesktopProbe& Probe);
// The probe of this process and machine.
TDesktopProbe SystemProbe();
// Before the application object is made: picks Qt's portal theme when
// PortalDialogsWanted says so (Qt takes the theme at start only).
void UsePortalDialogsWhereOffered();

// After the application object is made: the program's name, desktop entry
// and icon. No display name is set: Qt would append it to every window's
// caption, and the captions are the program's own texts.
void SetUpApplication();
