// The LRCLIB search dialog: the source, title, artist and album boxes and
// the track's length; "Search" lists up to 20 records in a table (artist,
// album, title, length, synced, instrumental) with the best one for the
// track selected; the preview shows the selected record's lyrics exactly as
// they would go into the lyrics box (synced when it has them, else plain);
// "Take Synced" and "Take Plain" close the dialog with them.
//
// The search runs on a worker thread (TNetWorker): the window paints and
// Cancel, Escape or closing stop the request at once. A failure is told in
// the status line and the dialog stays for another try. Nothing leaves the
// dialog until a preview is taken. Choosing the lyrics site in the source
// box closes the dialog with kSwitchSource (the command opens the site's).
#pragma once

#include "lyricsclient/lrclib.h"
#include "lyricsclient/networker.h"
#include "lyricsclient/sources.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace lyrics {

// The result of a search dialog closed to search the other source instead.
inline constexpr int kSwitchSource = 2;
// The lyrics box takes at most this many characters (line ends as CR LF).
inline constexpr std::size_t kMaxLyricsChars = 99999;

// The source box both search dialogs show: LRCLIB and, when it is named,
// the lyrics site.
QComboBox* NewSourceBox(const TLyricsSources& Sources, TLyricsSource Current, QWidget* Parent);

class TLrclibSearch : public QDialog {
 public:
  // TrackSeconds: the track's length (0 when unknown).
  TLrclibSearch(const TLyricsSources& Sources, double TrackSeconds, QWidget* Parent = nullptr);

  QComboBox* Source;
  QLineEdit *Title, *Artist, *Album;
  QLabel* Length;
  QPushButton* SearchBtn;  // default button
  QTableWidget* Table;
  QPlainTextEdit* Preview;
  QLabel* Status;
  QPushButton *TakeSyncedBtn, *TakePlainBtn, *CancelBtn;

  // Set when a preview was taken: the lines as the lyrics box gets them (in
  // what the code page holds) and the record's names (at most 255 characters).
  QStringList LyricsLines;
  QString FoundTitle, FoundArtist, FoundAlbum;

  // Starts a search (it goes on while the event loop runs).
  void SearchBtnClick();
  bool Searching() const { return FWorker.Running(); }
  const std::vector<lrclib::TRecord>& Records() const { return FRecords; }
  // The selected row, -1 when none.
  int Selected() const;
  // Takes the selected record's synced (or plain) lyrics and closes with OK,
  // unless they are refused (too long for the lyrics box).
  void Take(bool Synced);
  // Closing the dialog, whatever the way, cancels a running search.
  void done(int Result) override;

 private:
  struct TJob {
    lrclib::TOutcome Outcome;
    std::vector<lrclib::TRecord> Records;
  };
  void SearchEnded(TJob& Job);
  void ShowRecords();
  void ShowPreview();
  // The selected record's lines of one kind, through the code page; Lost
  // counts the characters the code page cannot hold.
  QStringList LinesOf(const lrclib::TRecord& Record, bool Synced, std::size_t& Lost) const;

  const TLyricsSources FSources;
  const double FTrackSeconds;
  std::vector<lrclib::TRecord> FRecords;
  TNetWorker FWorker{this};  // destroyed (cancelled, joined) before the widgets
};

}  // namespace lyrics
