/*
 * Carries the editor's page values to and from the tag store's ANSI text. Reading converts each
 * field and line list from the code page. Writing converts everything into a fresh record first,
 * so a refusal leaves the caller's tags as they were. It returns the first failing field's name,
 * which CodePageRefusal puts into the error text.
 */
#include "editor/tracktext.h"

#include "support/codepage.h"

#include <QByteArray>

QString FromAnsi(const std::string& Ansi) { return QString::fromStdString(AnsiToUtf8(Ansi)); }

QStringList FromAnsi(const TStrings& Lines) {
  QStringList Out;
  Out.reserve(static_cast<qsizetype>(Lines.size()));
  for (const auto& L : Lines) Out << FromAnsi(L);
  return Out;
}

bool ToAnsi(const QString& Text, std::string& Ansi) {
  std::size_t Lost = 0;
  // Lost counts the characters the code page could not hold; any count above zero refuses the
  // text.
  Ansi = Utf8ToAnsi(Text.toStdString(), &Lost);
  return Lost == 0;
}

TTrackText ReadTrackText(const TTrackTags& Tags) {
  TTrackText T;
  T.LyricsAuthor = FromAnsi(Tags.Author);
  T.Artist = FromAnsi(Tags.Artist);
  T.Album = FromAnsi(Tags.Album);
  T.Title = FromAnsi(Tags.Title);
  T.Comment = FromAnsi(Tags.Comment);
  T.Year = FromAnsi(Tags.Year);
  T.Genre = Tags.Genre;
  T.Lyrics = FromAnsi(Tags.Lyrics);
  T.Info = FromAnsi(Tags.Info);
  T.Images = FromAnsi(Tags.Images);
  return T;
}

namespace {

bool LinesToAnsi(const QStringList& Lines, TStrings& Out) {
  Out.clear();
  Out.reserve(static_cast<std::size_t>(Lines.size()));
  for (const auto& L : Lines) {
    std::string A;
    // One line the code page cannot hold refuses the whole list; Out may already hold the lines
    // before it.
    if (!ToAnsi(L, A)) return false;
    Out.push_back(std::move(A));
  }
  return true;
}

}  // namespace

QString ToTrackTags(const TTrackText& T, TTrackTags& Tags) {
  TTrackTags New;
  const struct {
    const QString& Value;
    std::string& Out;
    const char* Name;
  } Fields[] = {{T.Title, New.Title, "Title"},       {T.Artist, New.Artist, "Artist"},
                {T.Album, New.Album, "Album"},       {T.Year, New.Year, "Year"},
                {T.Comment, New.Comment, "Comment"}, {T.LyricsAuthor, New.Author, "Music / Lyrics Author(s)"}};
  // Fields are tried in table order and before the lists, so the name returned is the first one
  // that fails.
  for (const auto& F : Fields)
    if (!ToAnsi(F.Value, F.Out)) return QString::fromLatin1(F.Name);
  if (!LinesToAnsi(T.Lyrics, New.Lyrics)) return QStringLiteral("Lyrics");
  if (!LinesToAnsi(T.Info, New.Info)) return QStringLiteral("Extra Information");
  if (!LinesToAnsi(T.Images, New.Images)) return QStringLiteral("Images");
  New.Genre = T.Genre;
  New.Lyrics3Ver = 2;
  Tags = std::move(New);
  return {};
}

QString CodePageRefusal(const QString& Field) {
  return QStringLiteral("%1 has characters that code page %2 cannot store ! Can't save !")
      .arg(Field)
      .arg(AnsiCodePage());
}
