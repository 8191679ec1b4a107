/*
 * Gives the program's icon: the theme icon named by the application id, or the SVG built in as a
 * resource when the theme has no such icon.
 */
#include "dialogs/appicon.h"

#include "appinfo.h"

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitIconResource() { Q_INIT_RESOURCE(appicon); }

const char* VersemarkIconName() { return VERSEMARK_APP_ID; }

QIcon VersemarkIcon() {
  InitIconResource();
  return QIcon::fromTheme(QStringLiteral(VERSEMARK_APP_ID), QIcon(QStringLiteral(":/versemark/versemark.svg")));
}
