// Ending by a signal without questions, and the unsaved pages kept then and
// offered back when their track is opened again (editor/recoveryfile.h).
#include "editor/editmain.h"

#include "controls/edit.h"
#include "editor/recoveryfile.h"
#include "editor/tracktext.h"
#include "platform/uiseam.h"
#include "support/strutil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>

#include <ctime>

namespace {

// Each QString becomes its UTF-8 bytes; TextLines below turns such bytes back into QStrings, so a
// page survives the round trip through the record.
std::vector<std::string> Utf8Lines(const QStringList& Lines) {
  std::vector<std::string> Out;
  Out.reserve(static_cast<std::size_t>(Lines.size()));
  for (const QString& L : Lines) Out.push_back(L.toStdString());
  return Out;
}

QStringList TextLines(const std::vector<std::string>& Lines) {
  QStringList Out;
  for (const std::string& L : Lines) Out << QString::fromStdString(L);
  return Out;
}

// Copies the page into a record stamped with the current time in seconds; the genre byte widens to
// int.
TRecovery RecoveryOf(const TTrackText& T, const std::string& Track) {
  TRecovery R;
  R.Track = Track;
  R.KilledAt = static_cast<int64_t>(std::time(nullptr));
  R.Title = T.Title.toStdString();
  R.Artist = T.Artist.toStdString();
  R.Album = T.Album.toStdString();
  R.Year = T.Year.toStdString();
  R.Comment = T.Comment.toStdString();
  R.LyricsAuthor = T.LyricsAuthor.toStdString();
  R.Genre = T.Genre;
  R.Lyrics = Utf8Lines(T.Lyrics);
  R.Info = Utf8Lines(T.Info);
  R.Images = Utf8Lines(T.Images);
  return R;
}

// Rebuilds the page from a record; the cast back to a byte cannot cut the genre, because
// ParseRecovery refuses any genre outside 0..255.
TTrackText TextOf(const TRecovery& R) {
  TTrackText T;
  T.Title = QString::fromStdString(R.Title);
  T.Artist = QString::fromStdString(R.Artist);
  T.Album = QString::fromStdString(R.Album);
  T.Year = QString::fromStdString(R.Year);
  T.Comment = QString::fromStdString(R.Comment);
  T.LyricsAuthor = QString::fromStdString(R.LyricsAuthor);
  T.Genre = static_cast<std::uint8_t>(R.Genre);
  T.Lyrics = TextLines(R.Lyrics);
  T.Info = TextLines(R.Info);
  T.Images = TextLines(R.Images);
  return T;
}

// Track names are kept as raw bytes; decodeName turns them back into a QString in the file-name
// encoding.
QString NameOf(const std::string& Track) { return QFile::decodeName(QByteArray::fromStdString(Track)); }

}  // namespace

void TEditForm::EndWithoutQuestions() {
  // A second signal while ending does nothing; the pages are kept before close() and before the
  // flag is set.
  if (FEnding) return;
  KeepRecovery();
  FEnding = true;
  close();
  // Every loop ends, an open dialog's too; the window's destruction then
  // writes the settings and ends the player started here.
  QCoreApplication::exit(0);
}

bool TEditForm::KeepRecovery() {
  const std::string Track = TrackName();
  // Nothing is kept for an unchanged page or a page with no track; false then, and also when the
  // write fails.
  if (!Modified || Track.empty()) return false;
  return WriteRecovery(RecoveryFolder(), RecoveryOf(PageText(), Track));
}

bool TEditForm::AskRestore(const TRecovery& R) {
  // The C locale keeps the month names the same for every user; the time is shown in local time.
  const QString When = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(R.KilledAt), QStringLiteral("d MMM HH:mm"));
  const QString Text = QStringLiteral("Unsaved changes of %1 from %2 were kept. Restore them?")
                           .arg(QFileInfo(NameOf(R.Track)).fileName(), When);
  return ui::Ui().MessageBox(this, Text, ui::TMsgKind::Confirmation, ui::TMsgButtons::YesNo) == ui::TMsgResult::Yes;
}

void TEditForm::RestoreRecovery(const TRecovery& R) {
  SetPageText(TextOf(R));
  FieldChange();  // as they were: not saved
}

void TEditForm::OfferRecovery() {
  // While OfferNewestRecovery is loading its track, this returns at once; that caller does the
  // asking and restoring itself.
  if (FOfferingNewest) return;
  const std::string Folder = RecoveryFolder();
  const auto R = ReadRecovery(Folder, TrackName());
  if (!R) return;
  if (AskRestore(*R)) RestoreRecovery(*R);
  // Removed whether restored or declined, so the same record is never offered twice.
  RemoveRecovery(Folder, R->Track);
}

void TEditForm::OfferNewestRecovery() {
  const std::string Folder = RecoveryFolder();
  const auto R = NewestRecovery(Folder);
  if (!R || !ExistFile(R->Track)) return;  // a track not there now (a drive not mounted) waits
  if (AskRestore(*R)) {
    FOfferingNewest = true;
    LoadTrack(NameOf(R->Track));
    FOfferingNewest = false;
    // A disabled title means the load failed; returning here skips the removal, so the record
    // waits for a later start.
    if (!Title->isEnabled()) return;  // the track cannot be opened: kept for later
    RestoreRecovery(*R);
  }
  // Reached after a restore or a refusal; both use up the record.
  RemoveRecovery(Folder, R->Track);
}
