// The search dialog: title, artist and album boxes, a status line, and
// "Continue", which runs the search (getlyr.h) with the pickers and closes
// with the lyrics found. F12 opens the query in the web browser instead.
// The dialog searches the sources it was made with.
#pragma once

#include "lyricsclient/getlyr.h"
#include "lyricsclient/sources.h"

#include <QDialog>

#include <string>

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

  // Runs a search; without a sender (F12) opens the query in the browser.
  void GetLyricsBtnClick(QObject* Sender);
  // Key preview: F12 opens the query in the browser.
  void FormKeyDown(int Key);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  const TLyricsSources FSources;

  std::string QueryUrl() const;
  void ShowStatus(const std::string& Text) override;
  void ShowArtist(const std::string& Artist) override;
  std::string SelectArtist(const std::vector<std::string>& Lines) override;
  std::string SelectTitle(const std::vector<std::string>& Lines) override;
  void ShowError(const std::string& Text) override;
};

}  // namespace lyrics
