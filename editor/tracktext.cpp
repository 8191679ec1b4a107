#include "editor/tracktext.h"

#include "support/codepage.h"
#include "support/strutil.h"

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
  Ansi = Utf8ToAnsi(Text.toStdString(), &Lost);
  return Lost == 0;
}

TTrackText ReadTrackText(const TMP3TagFile& Tag, const TStrings& Lyrics, const TStrings& Info,
                         const TStrings& Images) {
  TTrackText T;
  T.LyricsAuthor = FromAnsi(Tag.LyricsAuthor());
  T.Artist = FromAnsi(Tag.ID3Artist());
  T.Album = FromAnsi(Tag.ID3Album());
  T.Title = FromAnsi(Tag.ID3Title());
  T.Comment = FromAnsi(Tag.ID3Comments());
  T.Year = FromAnsi(Tag.ID3Year());
  T.Genre = Tag.ID3Genre();
  T.Lyrics = FromAnsi(Lyrics);
  T.Info = FromAnsi(Info);
  T.Images = FromAnsi(Images);
  return T;
}

namespace {

bool LinesToAnsi(const QStringList& Lines, TStrings& Out) {
  Out.clear();
  Out.reserve(static_cast<std::size_t>(Lines.size()));
  for (const auto& L : Lines) {
    std::string A;
    if (!ToAnsi(L, A)) return false;
    Out.push_back(std::move(A));
  }
  return true;
}

}  // namespace

QString WriteTrackText(const TTrackText& T, const std::string& FileName, TMP3TagWriteFile& Tag,
                       TStrings& Lyrics, TStrings& Info, TStrings& Images) {
  std::string Title, Artist, Album, Comment, Year, Author;
  const struct {
    const QString& Value;
    std::string& Out;
    const char* Name;
  } Fields[] = {{T.Title, Title, "Title"},       {T.Artist, Artist, "Artist"},
                {T.Album, Album, "Album"},       {T.Year, Year, "Year"},
                {T.Comment, Comment, "Comment"}, {T.LyricsAuthor, Author, "Music / Lyrics Author(s)"}};
  for (const auto& F : Fields)
    if (!ToAnsi(F.Value, F.Out)) return QString::fromLatin1(F.Name);
  TStrings L, I, M;
  if (!LinesToAnsi(T.Lyrics, L)) return QStringLiteral("Lyrics");
  if (!LinesToAnsi(T.Info, I)) return QStringLiteral("Extra Information");
  if (!LinesToAnsi(T.Images, M)) return QStringLiteral("Images");

  Tag.SetFileName(FileName);
  Tag.SetID3Artist(ShortStr(Artist));
  Tag.SetID3Album(ShortStr(Album));
  Tag.SetID3Title(ShortStr(Title));
  Tag.SetID3Comments(ShortStr(Comment));
  Tag.SetID3Year(ShortStr(Year));
  Tag.SetLyricsAuthor(ShortStr(Author, kDescStringCap));
  Tag.SetID3Genre(T.Genre);
  Lyrics = std::move(L);
  Info = std::move(I);
  Images = std::move(M);
  return {};
}

QString CodePageRefusal(const QString& Field) {
  return QStringLiteral("%1 has characters that code page %2 cannot store ! Can't save !")
      .arg(Field)
      .arg(AnsiCodePage());
}
