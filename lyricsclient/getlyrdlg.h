// The search dialog: title, artist and album boxes, a status line, and
// "Continue", which runs the search (getlyr.h) with the pickers and closes
// with the lyrics found. F12 opens the query in the web browser instead.
// The dialog searches the sources it was made with.
//
// The search runs on a worker thread (TNetWorker): the dialog keeps painting
// and its status line follows the search; the pickers and message boxes still
// open on the GUI thread, the search waiting for them (THostBridge). Cancel,
// Escape or closing the dialog stop the search at once: the request in
// flight is aborted and nothing of it is taken.
#pragma once

#include "lyricsclient/getlyr.h"
#include "lyricsclient/networker.h"
#include "lyricsclient/sources.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace lyrics {

class TGetLyrics : public QDialog, private TSearchHost {
 public:
  explicit TGetLyrics(const TLyricsSources& Sources, QWidget* Parent = nullptr);

  QWidget* Panel1;
  QLabel *Label1, *Label2, *Label3, *Label4;
  QLineEdit *Title, *Artist, *Album;
  QLabel* Status;
  QPushButton* GetLyricsBtn;  // "Continue", default button
  QPushButton* BitBtn3;       // Cancel

  // Results, in the code page; cleared when the dialog is made.
  std::string LyricsText;  // every line ended by CR LF; empty when none
  std::string FoundTitle, FoundArtist, FoundAlbum;

  // Starts a search (it goes on while the event loop runs); without a sender
  // (F12) opens the query in the browser.
  void GetLyricsBtnClick(QObject* Sender);
  // Key preview: F12 opens the query in the browser.
  void FormKeyDown(int Key);
  // A search was started and has neither ended nor been cancelled.
  bool Searching() const { return FWorker.Running(); }
  // Closing the dialog, whatever the way, cancels a running search.
  void done(int Result) override;
  // Adds the source box above the fields (the search command's dialog):
  // choosing LRCLIB there closes the dialog with kSwitchSource.
  void AddSourceChoice();
  QComboBox* Source = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  struct TJob {
    std::uint8_t Outcome = SearchNoTitle;
    TSearchResult Result;
  };

  const TLyricsSources FSources;
  TNetWorker FWorker{this};  // runs the search; destroyed (cancelled, joined) before the widgets

  std::string QueryUrl() const;
  // On the GUI thread when a search that was not cancelled returned.
  void SearchEnded(const std::string& Url, const TJob& Job);
  void ShowStatus(const std::string& Text) override;
  void ShowArtist(const std::string& Artist) override;
  std::string SelectArtist(const std::vector<std::string>& Lines) override;
  std::string SelectTitle(const std::vector<std::string>& Lines) override;
  void ShowError(const std::string& Text) override;
  void ShowWarning(const std::string& Text) override;
};

}  // namespace lyrics
