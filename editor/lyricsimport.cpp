// Importing lyrics from text and LRC files (the Lyrics menu and files dropped
// on the Lyrics page) and taking a search's lyrics: files too large for the
// lyrics box are refused before they are read, lyrics that would not fit it
// are refused, lines longer than a tag keeps are cut with a note, and the
// lyrics box changes in one undo step.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "editor/lyricsfile.h"
#include "editor/tracktext.h"
#include "platform/uiseam.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/lrctext.h"
#include "tags/tags.h"

#include <QFile>
#include <QLabel>
#include <QTextCursor>

namespace {

void Tell(QWidget* Parent, const QString& Text, ui::TMsgKind Kind = ui::TMsgKind::Error) {
  ui::Ui().MessageBox(Parent, Text, Kind, ui::TMsgButtons::OK);
}

// The file's bytes, or a message saying why there are none.
bool ReadForImport(QWidget* Parent, const QString& Name, QByteArray& Data) {
  switch (ReadImportFile(Name, Data)) {
    case TImportRead::Read:
      return true;
    case TImportRead::TooLarge:
      Tell(Parent, QStringLiteral("%1 is larger than 1 MiB ! Can't import !").arg(Name));
      return false;
    default:
      Tell(Parent, QStringLiteral("Error loading lyrics from %1 !").arg(Name), ui::TMsgKind::Information);
      return false;
  }
}

// Lines for a box: false, with a message naming What, when they would not fit it.
bool FitsBox(QWidget* Parent, const QStringList& Lines, const QString& What) {
  if (BoxLength(Lines) <= kMaxLyricsLength) return true;
  Tell(Parent,
       QStringLiteral("%1 would be more than %2 characters long ! Can't import !").arg(What).arg(kMaxLyricsLength));
  return false;
}

QString CutNote(int Cut) {
  return QStringLiteral("%1 lines longer than %2 characters were cut.").arg(Cut).arg(kMaxImportLine);
}

}  // namespace

void TEditForm::ReplaceLyrics(const QStringList& Lines) {
  // One edit: one change event, and one undo step brings the old lyrics back.
  QTextCursor C(Lyrics->document());
  C.beginEditBlock();
  C.select(QTextCursor::Document);
  C.insertText(Lines.join(QLatin1Char('\n')));
  C.endEditBlock();
  Lyrics->SetSelStart(0);
}

bool TEditForm::TakeLyrics(QStringList Lines, const QString& What) {
  const int Cut = CutLongLines(Lines);
  if (!FitsBox(this, Lines, What)) return false;
  ReplaceLyrics(Lines);
  if (Cut > 0) Tell(this, CutNote(Cut), ui::TMsgKind::Information);
  return true;
}

bool TEditForm::ImportTextFile(const QString& Name) {
  QByteArray Data;
  if (!ReadForImport(this, Name, Data)) return false;
  return TakeLyrics(TextFileLines(Data), QStringLiteral("The lyrics from %1").arg(Name));
}

bool TEditForm::ImportLrcFile(const QString& Name) {
  // The tag store takes file names of up to 255 bytes.
  QByteArray Data;
  if (QFile::encodeName(Name).size() > qsizetype(kShortStrCap)) {
    Tell(this, QStringLiteral("Error loading lyrics from %1 !").arg(Name), ui::TMsgKind::Information);
    return false;
  }
  if (!ReadForImport(this, Name, Data)) return false;
  std::string Text = Data.toStdString();
  const std::size_t Lost = DecodeText(Text);
  const TLRCText Lrc = ParseLRC(Text);
  QStringList LyricLines = FromAnsi(Lrc.Lyrics), InfoLines = FromAnsi(Lrc.Info);
  const int Cut = CutLongLines(LyricLines) + CutLongLines(InfoLines);
  if (!FitsBox(this, LyricLines, QStringLiteral("The lyrics from %1").arg(Name)) ||
      !FitsBox(this, InfoLines, QStringLiteral("The information from %1").arg(Name)))
    return false;
  // The record's artist and title where they have a value, else the file's.
  TagFile->TakeLRCNames(Lrc);
  ReplaceLyrics(LyricLines);
  // A file without information lines leaves the Other Info page as it is.
  if (!InfoLines.isEmpty()) ExtraInfo->SetLines(InfoLines);
  Artist->setText(FromAnsi(TagFile->ID3Artist()));
  Title->setText(FromAnsi(TagFile->ID3Title()));
  if (Lost > 0)
    ui::Ui().MessageBox(this,
                        QStringLiteral("%1 characters of %2 are not in code page %3 and became \"?\" !")
                            .arg(Lost)
                            .arg(Name)
                            .arg(AnsiCodePage()),
                        ui::TMsgKind::Warning, ui::TMsgButtons::OK);
  QStringList Notes;
  if (Lrc.WordStamps > 0)
    Notes << QStringLiteral("%1 word time stamps were removed: a Lyrics3 line has none.").arg(Lrc.WordStamps);
  if (Cut > 0) Notes << CutNote(Cut);
  if (!Notes.isEmpty()) Tell(this, Notes.join(QLatin1Char('\n')), ui::TMsgKind::Information);
  return true;
}
