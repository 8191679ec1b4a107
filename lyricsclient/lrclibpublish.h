// "Publish to LRCLIB...": the dialog that shows exactly what will be sent
// (title, artist, album, length, the synced text "[mm:ss.00] text" and the
// plain text), and on "Publish" asks the service for a challenge, solves it
// on a worker thread with its progress shown and Cancel at hand, sends the
// lyrics and tells the service's answer.
//
// Refused before anything is sent: a track without title, artist, album or
// length, empty lyrics, and lyrics without any time stamp unless "Plain text
// only" is chosen.
//
//   lyrics::PublishToLrclib(this, Settings.Sources, {Title, Artist, Album, Seconds, Lines});
#pragma once

#include "lyricsclient/lrclib.h"
#include "lyricsclient/lrclibtext.h"
#include "lyricsclient/networker.h"
#include "lyricsclient/sources.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace lyrics {

// The track as the editor's pages hold it.
struct TPublishTrack {
  QString Title, Artist, Album;
  double Seconds = 0;  // 0 when unknown
  QStringList Lines;   // the lyrics box's lines
};

// Why the track cannot be published at all; empty when it can.
QString PublishRefusal(const TPublishTrack& Track);

class TLrclibPublish : public QDialog {
 public:
  TLrclibPublish(const TLyricsSources& Sources, const TPublishTrack& Track, QWidget* Parent = nullptr);

  QLineEdit *Title, *Artist, *Album, *Length;
  QTabWidget* Texts;
  QPlainTextEdit *Synced, *Plain;
  QCheckBox* PlainOnly;  // "Plain text only"
  QLabel* Status;
  QProgressBar* Progress;
  QPushButton *PublishBtn, *CancelBtn;

  // What a publish sends, as the dialog now stands.
  lrclib::TPublish Record() const;
  // Starts the publish (it goes on while the event loop runs); refuses when
  // no line has a stamp and PlainOnly is not checked.
  void PublishBtnClick();
  bool Publishing() const { return FWorker.Running(); }
  // Closing the dialog, whatever the way, cancels a running publish.
  void done(int Result) override;

 private:
  struct TJob {
    lrclib::TOutcome Outcome;
  };
  void Ended(const TJob& Job);
  void ShowTexts();

  const TLyricsSources FSources;
  lrclib::TPublish FRecord;  // both texts; Record() leaves out the synced one for plain only
  bool FAnyStamp = false;
  TNetWorker FWorker{this};  // destroyed (cancelled, joined) before the widgets
};

// The command: refuses as PublishRefusal says, else runs the dialog.
void PublishToLrclib(QWidget* Parent, const TLyricsSources& Sources, const TPublishTrack& Track);

}  // namespace lyrics
