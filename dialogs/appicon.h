// The program's icon: the installed theme icon, or the copy built into the
// program when the theme has none (a program run from the build folder).
#pragma once

#include <QIcon>

QIcon VersemarkIcon();
// The icon's name in the icon theme (also the desktop file's name).
const char* VersemarkIconName();
