// The search dialog.
#include "lyricsclient/getlyrdlg.h"

#include "lyricsclient/artsel.h"
#include "lyricsclient/getlyrparse.h"
#include "lyricsclient/hostbridge.h"
#include "lyricsclient/lrclibdlg.h"
#include "lyricsclient/songsel.h"
#include "platform/processseam.h"
#include "platform/uiseam.h"
#include "support/codepage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace lyrics {

namespace {

// Both convert through UTF-8 between the code page the search uses and Qt's strings.
QString FromAnsi(const std::string& Text) { return QString::fromStdString(AnsiToUtf8(Text)); }
std::string ToAnsi(const QString& Text) { return Utf8ToAnsi(Text.toStdString()); }

}  // namespace

TGetLyrics::TGetLyrics(const TLyricsSources& Sources, QWidget* Parent) : QDialog(Parent), FSources(Sources) {
  // The window title names the host of the site searched.
  setWindowTitle(QStringLiteral("Search Lyrics Server (%1)").arg(FromAnsi(FSources.Site.Host())));

  Panel1 = new QWidget(this);
  Label1 = new QLabel(QStringLiteral("Title"), Panel1);
  Label2 = new QLabel(QStringLiteral("Artist"), Panel1);
  Label3 = new QLabel(QStringLiteral("Album"), Panel1);
  Title = new QLineEdit(Panel1);
  Artist = new QLineEdit(Panel1);
  Album = new QLineEdit(Panel1);
  Label1->setBuddy(Title);
  Label2->setBuddy(Artist);
  Label3->setBuddy(Album);
  auto* Fields = new QGridLayout(Panel1);
  Fields->setContentsMargins(0, 0, 0, 0);
  Fields->addWidget(Label1, 0, 0);
  Fields->addWidget(Label2, 0, 1);
  Fields->addWidget(Label3, 0, 2);
  Fields->addWidget(Title, 1, 0);
  Fields->addWidget(Artist, 1, 1);
  Fields->addWidget(Album, 1, 2);

  Label4 = new QLabel(QStringLiteral("Hint: Try partial TITLE name without album and without artist if search fails."),
                      this);
  Label4->setWordWrap(true);
  Status = new QLabel(this);
  Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // the text never resizes the dialog
  Status->setFrameShape(QFrame::StyledPanel);
  Status->setFrameShadow(QFrame::Sunken);

  GetLyricsBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Continue"), this);
  GetLyricsBtn->setDefault(true);
  BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(GetLyricsBtn);
  Buttons->addWidget(BitBtn3);

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(Panel1);
  Layout->addWidget(Label4);
  Layout->addWidget(Status);
  Layout->addStretch(1);
  Layout->addLayout(Buttons);

  setTabOrder(Title, Artist);
  setTabOrder(Artist, Album);
  // At least 430 by 215, larger when the layout asks for more; fixed so the user cannot resize it.
  setFixedSize(QSize(430, 215).expandedTo(sizeHint()));

  // The button is passed as sender; F12 passes nullptr, which is how GetLyricsBtnClick tells a
  // search from a browser request.
  connect(GetLyricsBtn, &QPushButton::clicked, this, [this] { GetLyricsBtnClick(GetLyricsBtn); });
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TGetLyrics::QueryUrl() const {
  return BuildQueryUrl(FSources.Site, ToAnsi(Title->text()), ToAnsi(Artist->text()), ToAnsi(Album->text()));
}

void TGetLyrics::GetLyricsBtnClick(QObject* Sender) {
  if (Searching()) {  // F12 while a search runs: the browser only
    if (!Sender) ui::Processes().OpenUrl(FromAnsi(QueryUrl()));
    return;
  }
  // Disabled first so a second click cannot start a second search; the F12 branch and SearchEnded
  // enable it again unless the dialog closes.
  GetLyricsBtn->setEnabled(false);
  const std::string Url = QueryUrl();
  if (!Sender) {
    ui::Processes().OpenUrl(FromAnsi(Url));
    GetLyricsBtn->setEnabled(true);
    return;
  }
  // Shared by both lambdas: the worker fills it and SearchEnded reads it on the GUI thread. Its
  // result starts as the dialog's current fields, so a search that sets nothing leaves them as
  // they were.
  auto Job = std::make_shared<TJob>();
  Job->Result = {LyricsText, FoundTitle, FoundArtist, FoundAlbum};
  FWorker.Start(
      [this, Site = FSources.Site, Url, Job](TNetWorker& Worker) {
        THostBridge Bridge(Worker, *this);
        Job->Outcome = GetLyricsFromServer(Bridge, Site, Url, Job->Result, TSearchControl{&Worker.Token()});
      },
      [this, Url, Job] { SearchEnded(Url, *Job); });
}

// The job's fields are copied back whatever the outcome.
void TGetLyrics::SearchEnded(const std::string& Url, const TJob& Job) {
  LyricsText = Job.Result.LyricsText;
  FoundTitle = Job.Result.FoundTitle;
  FoundArtist = Job.Result.FoundArtist;
  FoundAlbum = Job.Result.FoundAlbum;
  switch (Job.Outcome) {
    // No library or session: the query opens in the browser and the dialog closes as accepted.
    case SearchNoConnection:
      ui::Processes().OpenUrl(FromAnsi(Url));
      done(Accepted);
      break;
    case SearchDone:
      done(Accepted);
      break;
    // Any other outcome keeps the dialog open for another try.
    default:
      GetLyricsBtn->setEnabled(true);  // another try
      break;
  }
}

void TGetLyrics::AddSourceChoice() {
  // The box is added once; a second call does nothing.
  if (Source) return;
  Source = NewSourceBox(FSources, TLyricsSource::Site, this);
  auto* Row = new QHBoxLayout;
  auto* Caption = new QLabel(QStringLiteral("&Source"), this);
  Caption->setBuddy(Source);
  Row->addWidget(Caption);
  Row->addWidget(Source, 1);
  // Inserted at the top of the dialog's vertical layout; the fixed size is then worked out again
  // for the taller content.
  static_cast<QVBoxLayout*>(layout())->insertLayout(0, Row);
  setFixedSize(QSize(430, 215).expandedTo(sizeHint()));
  // Only index 0 closes the dialog, with kSwitchSource; other entries do nothing here.
  connect(Source, &QComboBox::activated, this, [this](int Index) {
    if (Index == 0) done(kSwitchSource);
  });
}

void TGetLyrics::done(int Result) {
  // Every close passes through here, since QDialog's accept and reject call done, so a running
  // search is cancelled whichever way the dialog closes.
  if (Searching()) FWorker.Cancel();
  QDialog::done(Result);
}

void TGetLyrics::FormKeyDown(int Key) {
  if (Key == Qt::Key_F12) GetLyricsBtnClick(nullptr);
}

// F12 is handled here and not passed on; every other key, Escape included, goes to QDialog.
void TGetLyrics::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_F12) {
    FormKeyDown(Event->key());
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

void TGetLyrics::ShowStatus(const std::string& Text) {
  // repaint rather than update, so the new text is drawn at once.
  Status->setText(FromAnsi(Text));
  Status->repaint();
}

void TGetLyrics::ShowArtist(const std::string& Text) {
  Artist->setText(FromAnsi(Text));
  Artist->repaint();
}

std::string TGetLyrics::SelectArtist(const std::vector<std::string>& Lines) {
  // The qualified name calls the free picker function, not this override.
  return lyrics::SelectArtist(Lines, this);
}

std::string TGetLyrics::SelectTitle(const std::vector<std::string>& Lines) { return lyrics::SelectTitle(Lines, this); }

void TGetLyrics::ShowError(const std::string& Text) {
  // The box is parented to this dialog, with one OK button.
  ui::Ui().MessageBox(this, FromAnsi(Text), ui::TMsgKind::Error, ui::TMsgButtons::OK);
}

void TGetLyrics::ShowWarning(const std::string& Text) {
  ui::Ui().MessageBox(this, FromAnsi(Text), ui::TMsgKind::Warning, ui::TMsgButtons::OK);
}

}  // namespace lyrics
