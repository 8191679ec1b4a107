// The lyrics a track holds beside its Lyrics3 tag, where other players look:
// the ID3v2 tag's USLT and SYLT frames and a same-name ".lrc" file. Which text
// the Lyrics page shows on open, and the forms the lyrics take on a save.
//
// Pure functions on the page's lines, apart from ReadSideLyrics. Lines hold
// Unicode; the Lyrics3 tag holds the ANSI code page and "[mm:ss]" stamps.
#pragma once

#include "tags/stamptime.h"

#include <QString>
#include <QStringList>

#include <string>

struct TID3v2Lyrics;

// The other places' lyrics, each as LRC lines (empty: none there).
struct TSideLyrics {
  QStringList Uslt;  // the USLT text, line by line
  QStringList Sylt;  // the SYLT entries as "[mm:ss.xx]text" lines
  QStringList Lrc;   // the ".lrc" file's lyrics lines
  QString LrcName;   // that file's name (empty: none found)
};

// The USLT and SYLT lyrics of a read ID3v2 tag: the USLT frame a save would
// replace (the last with an empty description, else the first) and the
// first SYLT of lyrics in milliseconds. Trailing empty lines are dropped.
void TakeID3v2Lyrics(const TID3v2Lyrics& Tag, TSideLyrics& Side);

// Reads the track's ID3v2 tag (only the tag at its start) and its ".lrc"
// file (same name, any case of the extension). What cannot be read is left
// empty.
TSideLyrics ReadSideLyrics(const std::string& TrackName);

// Line with every "[mm:ss.xx]" stamp rounded to "[mm:ss]" (a half up).
QString SecondsStamps(const QString& Line);
QStringList SecondsStamps(const QStringList& Lines);
// Line with every "[mm:ss]" stamp written "[mm:ss.00]" (the LRC form of the
// ID3v2 tag and the ".lrc" file).
QStringList HundredthsStamps(const QStringList& Lines);

// The lyrics as the Lyrics3 tag holds them: stamps rounded to seconds when P
// is Hundredths, in the code page with "?" for what it cannot hold. Lost
// counts those characters.
QStringList Lyrics3Form(const QStringList& Lines, TStampPrecision P, int* Lost = nullptr);

// Whether Other holds the lyrics of Lyrics3 (the page's lines read from the
// Lyrics3 tag): equal once Other's stamps are rounded to seconds and its
// text is in the code page; trailing empty lines do not count.
bool SameLyrics(const QStringList& Lyrics3, const QStringList& Other);

// What the Lyrics page shows after a load.
struct TLyricsChoice {
  QStringList Shown;      // the page's lines
  QStringList Other;      // the text the notice offers instead (empty: none)
  QString Notice;         // the line above the page (empty: hidden)
  QString OtherLabel;     // the notice's button ("Show ..."), when Other is offered
  QString OtherNotice;    // the notice while Other is shown
  bool Modified = false;  // the page differs from the Lyrics3 tag's lyrics
};

// Lyrics3: the lines read from the Lyrics3 tag. Empty Lyrics3 lyrics take the
// first other place with lyrics (USLT, SYLT, ".lrc"); lyrics of both that
// differ are offered, never taken; equal USLT lyrics show USLT's (their
// Unicode and hundredths). Stamps shown as P writes them: with Seconds,
// hundredths are rounded.
TLyricsChoice ChooseLyrics(const QStringList& Lyrics3, const TSideLyrics& Side, TStampPrecision P);
