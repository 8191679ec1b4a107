// The values of the editor's pages and their way into and out of the tag
// store, whose text is in the ANSI code page. Nothing is lost on the way in:
// a value with characters the code page cannot hold is refused by name.
#pragma once

#include "tags/tags.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TTrackText {
  QString Title, Artist, Album, Year, Comment, LyricsAuthor;
  std::uint8_t Genre = kNoGenre;
  QStringList Lyrics, Info, Images;
};

QString FromAnsi(const std::string& Ansi);
QStringList FromAnsi(const TStrings& Lines);

// Ansi: Text in the code page; false when a character could not be held.
bool ToAnsi(const QString& Text, std::string& Ansi);

// The fields and lists the tag store holds after a load.
TTrackText ReadTrackText(const TMP3TagFile& Tag, const TStrings& Lyrics, const TStrings& Info,
                         const TStrings& Images);

// Names the track FileName in the tag store, then puts Text into its fields
// and the three lists (fields cut to 255 characters, the author to 250). When
// a value holds a character the code page cannot store, nothing is changed
// and the field's name is returned ("Title", "Lyrics", ...); empty on success.
QString WriteTrackText(const TTrackText& Text, const std::string& FileName, TMP3TagWriteFile& Tag,
                       TStrings& Lyrics, TStrings& Info, TStrings& Images);

// The error box's text for a field that the code page cannot store.
QString CodePageRefusal(const QString& Field);
