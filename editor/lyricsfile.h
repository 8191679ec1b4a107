// Text and LRC files the editor imports: read whole within a size limit,
// never blocking on a pipe or a device, and their lines made to fit the
// lyrics box.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Larger files are refused before they are read (as versetag refuses them).
inline constexpr qint64 kMaxImportFile = 1 << 20;
// The longest line a tag keeps: longer ones read back cut.
inline constexpr int kMaxImportLine = 501;

enum class TImportRead {
  Read,      // Data holds the whole file
  Failed,    // missing, unreadable or a read error
  NotAFile,  // a folder, pipe, device or socket
  TooLarge,  // more than the limit
};

// Opens Name without blocking, refuses what is not a regular file or is
// larger than Limit, then reads it whole.
TImportRead ReadImportFile(const QString& Name, QByteArray& Data, qint64 Limit = kMaxImportFile);

// A text file's lines: UTF-8 (with or without byte-order mark), else bytes of
// the ANSI code page; ends CR LF, LF or CR; a last line counts when not empty.
QStringList TextFileLines(const QByteArray& Data);

// Cuts every line longer than Cap characters; returns how many were cut.
int CutLongLines(QStringList& Lines, int Cap = kMaxImportLine);

// Characters the lines take in a text box, each break counting two.
qint64 BoxLength(const QStringList& Lines);
