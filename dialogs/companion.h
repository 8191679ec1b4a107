// The companion program that "Execute Plugin" hands the open track to: a
// separate program beside the editor, "canto" (or "CANTO.EXE"), looked for
// once at start.
#pragma once

#include <QString>
#include <QStringList>

// File names the companion may have, in the order they are looked for.
QStringList CompanionFileNames();

// Full path of the companion in ProgramDir (a regular file named as above),
// or empty when there is none.
QString FindCompanion(const QString& ProgramDir);

// Starts the companion with the track's full path as its one argument,
// passed as an argument list (no shell, no command line to split), so blanks
// and quotes in the name stay part of it. Does nothing and returns false when
// Companion or Track is empty; otherwise returns whether it started (which the
// editor does not report).
bool StartCompanion(const QString& Companion, const QString& Track);
