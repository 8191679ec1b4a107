// The values of the editor's pages and their way into and out of the tag
// store, whose text is in the ANSI code page. Nothing is lost on the way in:
// a value with characters the code page cannot hold is refused by name.
#pragma once

#include "tags/tracktags.h"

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

// The page values of a track's tags.
TTrackText ReadTrackText(const TTrackTags& Tags);

// Text as the tag store's value (the store cuts fields to what it holds), to
// be saved as a version 2.00 tag. When a value holds a character the code page
// cannot store, Tags is not changed and the field's name is returned
// ("Title", "Lyrics", ...); empty on success.
QString ToTrackTags(const TTrackText& Text, TTrackTags& Tags);

// The error box's text for a field that the code page cannot store.
QString CodePageRefusal(const QString& Field);
