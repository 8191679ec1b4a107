// The editor's "Get from Internet Server" command (F12, ServerBtn): runs a
// search dialog pre-filled from the track and asks whether the found song's
// title, artist and album should replace the track's. GetFromLyricsServer is
// the lyrics site's search alone; SearchLyrics offers LRCLIB and the site.
//
//   if (auto R = lyrics::GetFromLyricsServer(this, Settings.Sources, Title->text(),
//                                            Artist->text(), Album->text(), FileName->text())) {
//     if (R->Tags) { Title->setText(R->Tags->Title); Album->setText(R->Tags->Album);
//                    Artist->setText(R->Tags->Artist); }
//     Lyrics->setPlainText(R->Lyrics);
//   }
#pragma once

#include "lyricsclient/sources.h"

#include <QString>

#include <optional>

class QWidget;

namespace lyrics {

struct TFoundTags {
  QString Title, Artist, Album;  // at most 255 code-page characters each
};

struct TSearchCommandResult {
  QString Lyrics;                  // every line ended by "\n"; never empty
  std::optional<TFoundTags> Tags;  // set when the user answered Yes
};

// Sources: where the dialog searches. Title, Artist, Album: the track's
// fields. FileNameText: the text of the window's file-name label (the track's
// path or name); when all three fields are empty the search starts with its
// name without folder and without everything from its first "." on. Returns nothing when the dialog was
// cancelled, found no lyrics, or the question was answered Cancel.
std::optional<TSearchCommandResult> GetFromLyricsServer(QWidget* Parent, const TLyricsSources& Sources,
                                                        const QString& Title, const QString& Artist,
                                                        const QString& Album, const QString& FileNameText);

// The track a search starts from: its fields, the file-name label's text and
// its length in seconds (0 when unknown).
struct TSearchTrack {
  QString Title, Artist, Album, FileNameText;
  double Seconds = 0;
};

// The editor's command with its choice of source: the dialog of the source
// Sources start with (LRCLIB, or the lyrics site when it is named and
// chosen), pre-filled as GetFromLyricsServer does; either dialog's source box
// switches to the other with the fields as they are. After lyrics were taken,
// the same question about the tags. Returns nothing when a dialog was
// cancelled, no lyrics were taken, or the question was answered Cancel.
std::optional<TSearchCommandResult> SearchLyrics(QWidget* Parent, const TLyricsSources& Sources,
                                                 const TSearchTrack& Track);

// The question asked before the tags are taken: four lines, cut to 255
// characters (code-page text in, UTF-8 out).
QString ImportTagsQuestion(const std::string& FoundArtist, const std::string& FoundTitle,
                           const std::string& FoundAlbum);

}  // namespace lyrics
