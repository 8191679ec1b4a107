/*
 * Gathers the lyrics a track holds outside its Lyrics3 tag and decides what the Lyrics page shows.
 * ReadSideLyrics opens the track, passes a present ID3v2 tag to TakeID3v2Lyrics, and parses a
 * found ".lrc" file, read as UTF-8 or else the code page, into TSideLyrics. ChooseLyrics takes the
 * first place with lyrics and compares it with the Lyrics3 lines through SameLyrics, which puts
 * them into the tag's form with Lyrics3Form. SecondsStamps and HundredthsStamps convert bracketed
 * stamps between the two precisions.
 */
#include "editor/sidelyrics.h"

#include "editor/tracktext.h"
#include "support/codepage.h"
#include "tags/id3v2lyrics.h"
#include "tags/lrcsidecar.h"
#include "tags/lrctext.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace {

std::u16string_view Utf16(const QString& S) { return {QStringView(S).utf16(), std::size_t(S.size())}; }

// Lines of blanks alone count as empty. Only the trailing run is removed; empty lines in the
// middle stay.
void DropTrailingEmpty(QStringList& Lines) {
  while (!Lines.isEmpty() && Lines.back().trimmed().isEmpty()) Lines.removeLast();
}

// A CR before each LF is removed, so CR LF text and LF text give the same lines; a lone CR stays
// inside its line.
QStringList Utf8Lines(const std::string& Text) {
  QStringList Lines = QString::fromStdString(Text).split(QLatin1Char('\n'));
  for (QString& L : Lines)
    if (L.endsWith(QLatin1Char('\r'))) L.chop(1);
  DropTrailingEmpty(Lines);
  return Lines;
}

// The ".lrc" text as UTF-8: UTF-8 or else the code page.
std::string LrcUtf8(std::string Text) { return IsValidUtf8(Text) ? Text : AnsiToUtf8(Text); }

}  // namespace

void TakeID3v2Lyrics(const TID3v2Lyrics& Tag, TSideLyrics& Side) {
  const TUsltFrame* Uslt = nullptr;
  for (const TUsltFrame& F : Tag.Uslt)
    if (F.Description.empty()) Uslt = &F;
  // Uslt points into Tag, so it is used here while Tag lives.
  if (!Uslt && !Tag.Uslt.empty()) Uslt = &Tag.Uslt.front();
  Side.Uslt = Uslt ? Utf8Lines(Uslt->Text) : QStringList{};
  Side.Sylt.clear();
  for (const TSyltFrame& F : Tag.Sylt) {
    // Only the first SYLT frame that is usable, has content type 1 and has entries is taken; the
    // break skips the rest. An entry time of 12345 ms gives 1234 hundredths, truncated. Each LF
    // becomes a blank so that one entry stays one line.
    if (!F.Usable() || F.ContentType != 1 || F.Entries.empty()) continue;
    for (const TSyltEntry& E : F.Entries)
      Side.Sylt
          << QString::fromStdString(StampText(std::int32_t(E.Time / 10), TStampPrecision::Hundredths)) +
                 QString::fromStdString(E.Text).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    break;
  }
  DropTrailingEmpty(Side.Sylt);
}

TSideLyrics ReadSideLyrics(const std::string& TrackName) {
  TSideLyrics Side;
  // O_NONBLOCK keeps the open of something like a FIFO from blocking, and S_ISREG then skips
  // anything that is not a regular file.
  const int Fd = ::open(TrackName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd >= 0) {
    struct stat St {};
    TID3v2Lyrics Tag;
    if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && ReadID3v2Lyrics(Fd, St.st_size, Tag) && Tag.Present)
      TakeID3v2Lyrics(Tag, Side);
    ::close(Fd);
  }
  const std::string Lrc = FindLrcSidecar(TrackName);
  std::string Text, Why;
  if (!Lrc.empty() && ReadLrcSidecarFile(Lrc, Text, Why)) {
    const TLRCText Parsed = ParseLRC(LrcUtf8(std::move(Text)), {TStampFraction::Round});
    for (const std::string& L : Parsed.Lyrics) Side.Lrc << QString::fromStdString(L);
    DropTrailingEmpty(Side.Lrc);
    // LrcName is set only when the file was read, so an empty name means no ".lrc" lyrics.
    Side.LrcName = QFile::decodeName(QByteArray::fromStdString(Lrc));
  }
  return Side;
}

QString SecondsStamps(const QString& Line) {
  QString Out;
  const std::u16string_view S = Utf16(Line);
  std::size_t Done = 0;
  // When there is no '[', indexOf gives -1, which as size_t exceeds S.size(), so the loop does not
  // run.
  for (std::size_t P = Line.indexOf(QLatin1Char('[')); P < S.size(); ++P) {
    if (S[P] != u'[') continue;
    const TStampTime T = StampAt(S, P, TStampPrecision::Hundredths);
    if (T.Precision != TStampPrecision::Hundredths) continue;
    TShiftCount Count;
    // The stamp is relabelled as Seconds and shifted by 0, so ShiftedCentis produces the rounded
    // seconds value. Count is not read afterwards.
    const TStampTime AsSeconds{T.Length, T.Centis, TStampPrecision::Seconds};
    Out += Line.mid(qsizetype(Done), qsizetype(P - Done));
    Out += QString::fromStdString(StampText(ShiftedCentis(AsSeconds, 0, Count), TStampPrecision::Seconds));
    Done = P + T.Length;
    // The scan resumes right after the rewritten stamp; the loop's ++P lands on Done.
    P = Done - 1;
  }
  if (Done == 0) return Line;
  return Out + Line.mid(qsizetype(Done));
}

QStringList SecondsStamps(const QStringList& Lines) {
  QStringList Out;
  Out.reserve(Lines.size());
  for (const QString& L : Lines) Out << SecondsStamps(L);
  return Out;
}

QStringList HundredthsStamps(const QStringList& Lines) {
  QStringList Out;
  Out.reserve(Lines.size());
  for (const QString& L : Lines) {
    QString Line = L;
    const std::u16string_view S = Utf16(L);
    // From the back, so the positions before stay.
    for (std::size_t P = S.size(); P-- > 0;)
      if (S[P] == u'[' && StampAt(S, P, TStampPrecision::Hundredths).Length == 7)
        Line.insert(qsizetype(P + 6), QStringLiteral(".00"));
    Out << Line;
  }
  return Out;
}

QStringList Lyrics3Form(const QStringList& Lines, TStampPrecision P, int* Lost) {
  QStringList Out;
  Out.reserve(Lines.size());
  std::size_t LostHere = 0;
  for (const QString& L : Lines) {
    std::size_t N = 0;
    // Hundredths stamps are rounded first, because the Lyrics3 tag holds only seconds. FromAnsi
    // turns the result back into text, showing what the tag would keep.
    const std::string Ansi = Utf8ToAnsi((P == TStampPrecision::Hundredths ? SecondsStamps(L) : L).toStdString(), &N);
    LostHere += N;
    Out << FromAnsi(Ansi);
  }
  if (Lost) *Lost = int(LostHere);
  return Out;
}

bool SameLyrics(const QStringList& Lyrics3, const QStringList& Other) {
  // Lyrics3 is already in the tag's form, so only Other is converted.
  QStringList A = Lyrics3, B = Lyrics3Form(Other, TStampPrecision::Hundredths);
  DropTrailingEmpty(A);
  DropTrailingEmpty(B);
  return A == B;
}

TLyricsChoice ChooseLyrics(const QStringList& Lyrics3, const TSideLyrics& Side, TStampPrecision P) {
  TLyricsChoice C;
  C.Shown = Lyrics3;
  const struct {
    const QStringList& Lines;
    QString Where;
  } Places[] = {{Side.Uslt, QStringLiteral("the ID3v2 tag (USLT)")},
                {Side.Sylt, QStringLiteral("the ID3v2 tag (SYLT)")},
                {Side.Lrc, QStringLiteral("the file %1").arg(QFileInfo(Side.LrcName).fileName())}};
  // The order of Places sets the priority: USLT, then SYLT, then ".lrc".
  const auto* Found =
      std::find_if(std::begin(Places), std::end(Places), [](const auto& Place) { return !Place.Lines.isEmpty(); });
  if (Found == std::end(Places)) return C;
  const QStringList Theirs = P == TStampPrecision::Seconds ? SecondsStamps(Found->Lines) : Found->Lines;
  QStringList Own = Lyrics3;
  DropTrailingEmpty(Own);
  // Lyrics3 lyrics that are empty, or only blank lines, take the other place's lines, and the page
  // counts as modified.
  if (Own.isEmpty()) {
    C.Shown = Theirs;
    C.Modified = true;
    C.Notice = QStringLiteral("Lyrics from %1: saving writes them to the Lyrics3 tag too.").arg(Found->Where);
    return C;
  }
  if (SameLyrics(Lyrics3, Found->Lines)) {
    // The same lyrics: the ID3v2 tag's keep what the code page and the
    // Lyrics3 stamps cannot.
    if (Found == std::begin(Places)) C.Shown = Theirs;
    return C;
  }
  C.Other = Theirs;
  C.Notice = QStringLiteral("%1 holds other lyrics than the Lyrics3 tag.").arg(Found->Where);
  // Where begins with "the", so the first letter of the notice is raised.
  C.Notice[0] = C.Notice[0].toUpper();
  C.OtherLabel = QStringLiteral("Show them");
  C.OtherNotice = QStringLiteral("Shown: the lyrics of %1; the Lyrics3 tag holds other lyrics.").arg(Found->Where);
  return C;
}
