// The main window's caption: the open track's file name and the product,
// with the desktop's modified marker while the track has unsaved changes.
#pragma once

#include <QString>

// "song.mp3[*] — Versemark" ("[*]" is where Qt shows the marker), or the
// product name without a track.
QString EditorWindowTitle(const QString& TrackPath);
