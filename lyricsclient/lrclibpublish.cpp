// Publishing the open track's lyrics to LRCLIB.
#include "lyricsclient/lrclibpublish.h"

#include "lyricsclient/powsolve.h"
#include "platform/uiseam.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

namespace lyrics {

namespace {

// Reads the bytes as UTF-8.
QString Q(const std::string& Utf8) { return QString::fromStdString(Utf8); }

QLineEdit* Shown(const QString& Text, QWidget* Parent) {
  auto* Box = new QLineEdit(Text, Parent);
  Box->setReadOnly(true);
  // The cursor at 0 shows the start of a long value instead of its end.
  Box->setCursorPosition(0);
  return Box;
}

QPlainTextEdit* ShownText(QWidget* Parent) {
  auto* Box = new QPlainTextEdit(Parent);
  Box->setReadOnly(true);
  Box->setLineWrapMode(QPlainTextEdit::NoWrap);
  return Box;
}

std::string Millions(double N) {
  char Text[32];
  // Example: 2345678 gives "2.3".
  std::snprintf(Text, sizeof Text, "%.1f", N / 1e6);
  return Text;
}

}  // namespace

// Names every missing field at once rather than only the first; an empty result means the track
// may be published.
QString PublishRefusal(const TPublishTrack& T) {
  QStringList Missing;
  if (T.Title.trimmed().isEmpty()) Missing << QStringLiteral("title");
  if (T.Artist.trimmed().isEmpty()) Missing << QStringLiteral("artist");
  if (T.Album.trimmed().isEmpty()) Missing << QStringLiteral("album");
  // Written as !(>= 1) so that a NaN length counts as missing too.
  if (!(T.Seconds >= 1)) Missing << QStringLiteral("length");
  if (!Missing.isEmpty())
    return QStringLiteral(
               "Publishing to LRCLIB needs the track's title, artist, album and length; "
               "this track has no %1.")
        .arg(Missing.join(QStringLiteral(", ")));
  bool Empty = true;
  // A track with no lines at all counts as empty as well.
  for (const QString& L : T.Lines) Empty = Empty && L.trimmed().isEmpty();
  if (Empty) return QStringLiteral("The lyrics are empty: there is nothing to publish.");
  return {};
}

TLrclibPublish::TLrclibPublish(const TLyricsSources& Sources, const TPublishTrack& Track, QWidget* Parent)
    : QDialog(Parent), FSources(Sources) {
  setWindowTitle(QStringLiteral("Publish to LRCLIB (%1)").arg(Q(FSources.Lrclib.Host())));
  setSizeGripEnabled(true);

  lrclib::TLines Lines;
  for (const QString& L : Track.Lines) Lines.push_back(L.toStdString());
  // PublishTexts turns the lines into the plain and synced texts to send and tells whether any
  // line has a time stamp.
  const lrclib::TPublishTexts Sent = lrclib::PublishTexts(Lines);
  FAnyStamp = Sent.AnyStamp;
  // Names are trimmed and the length is rounded to whole seconds (186.6 gives 187); the form shows
  // this record, and this record is what gets sent.
  FRecord = {Track.Title.trimmed().toStdString(),
             Track.Artist.trimmed().toStdString(),
             Track.Album.trimmed().toStdString(),
             static_cast<int>(std::lround(Track.Seconds)),
             Sent.Plain,
             Sent.Synced};

  auto* Intro = new QLabel(QStringLiteral("This is what LRCLIB will receive and show to everyone:"), this);
  Title = Shown(Q(FRecord.Title), this);
  Artist = Shown(Q(FRecord.Artist), this);
  Album = Shown(Q(FRecord.Album), this);
  Length = Shown(QStringLiteral("%1 (%2 s)").arg(Q(lrclib::MinutesText(FRecord.Seconds))).arg(FRecord.Seconds), this);
  auto* Form = new QFormLayout;
  Form->addRow(QStringLiteral("Title"), Title);
  Form->addRow(QStringLiteral("Artist"), Artist);
  Form->addRow(QStringLiteral("Album"), Album);
  Form->addRow(QStringLiteral("Length"), Length);

  Texts = new QTabWidget(this);
  Synced = ShownText(this);
  Plain = ShownText(this);
  Texts->addTab(Synced, QStringLiteral("Synced text"));
  Texts->addTab(Plain, QStringLiteral("Plain text"));
  PlainOnly = new QCheckBox(QStringLiteral("Plain text &only (send no synced lyrics)"), this);
  if (!FAnyStamp) PlainOnly->setToolTip(QStringLiteral("No line of the lyrics has a time stamp"));

  Status = new QLabel(this);
  Status->setWordWrap(true);
  Status->setTextFormat(Qt::PlainText);
  Progress = new QProgressBar(this);
  Progress->setRange(0, 100);
  Progress->hide();

  PublishBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Publish"), this);
  PublishBtn->setDefault(true);
  CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(PublishBtn);
  Buttons->addWidget(CancelBtn);

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(Intro);
  Layout->addLayout(Form);
  Layout->addWidget(Texts, 1);
  Layout->addWidget(PlainOnly);
  Layout->addWidget(Status);
  Layout->addWidget(Progress);
  Layout->addLayout(Buttons);
  resize(QSize(640, 560).expandedTo(sizeHint()));

  // Filled once here, then again each time "Plain text only" is toggled.
  ShowTexts();
  connect(PlainOnly, &QCheckBox::toggled, this, [this] { ShowTexts(); });
  connect(PublishBtn, &QPushButton::clicked, this, [this] { PublishBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

lrclib::TPublish TLrclibPublish::Record() const {
  lrclib::TPublish R = FRecord;
  // The preview and the request both come from here, so what is shown is what goes out.
  if (PlainOnly->isChecked()) R.Synced.clear();
  return R;
}

void TLrclibPublish::ShowTexts() {
  const lrclib::TPublish R = Record();
  Synced->setPlainText(Q(R.Synced));
  Synced->setPlaceholderText(FAnyStamp ? QStringLiteral("No synced lyrics will be sent")
                                       : QStringLiteral("No line has a time stamp: there are no synced lyrics"));
  Plain->setPlainText(Q(R.Plain));
  // The plain tab comes forward when nothing synced will be sent.
  Texts->setCurrentWidget(R.Synced.empty() ? Plain : Synced);
}

void TLrclibPublish::PublishBtnClick() {
  // A second click while the worker runs does nothing.
  if (Publishing()) return;
  if (!FAnyStamp && !PlainOnly->isChecked()) {
    ui::Ui().MessageBox(this,
                        QStringLiteral("No line of the lyrics has a time stamp. Choose \"Plain text only\" to "
                                       "publish them without timing."),
                        ui::TMsgKind::Error, ui::TMsgButtons::OK);
    return;
  }
  // Disabling the checkbox keeps the preview in step with the Record() the worker captures below.
  PublishBtn->setEnabled(false);
  PlainOnly->setEnabled(false);
  Progress->setValue(0);
  Progress->show();
  const QString Host = Q(FSources.Lrclib.Host());
  Status->setText(QStringLiteral("Asking %1 for a publish challenge ...").arg(Host));
  auto Job = std::make_shared<TJob>();
  // The worker asks for a challenge, solves it, then publishes; it touches widgets only through
  // W.Post, and Job carries the outcome to Ended.
  FWorker.Start(
      [this, Server = FSources.Lrclib, Record = Record(), Job, Host](TNetWorker& W) {
        const lrclib::TClient Client{Server, &W.Token(), {}};
        lrclib::TChallenge Challenge;
        // Stores the outcome and stops when it reports a failure.
        if (!(Job->Outcome = lrclib::RequestChallenge(Client, Challenge))) return;
        lrclib::TDigest Target;
        // The result can be ignored because ParseChallenge already refused any target that is not
        // 64 hexadecimal digits.
        lrclib::ParseTarget(Challenge.Target, Target);  // checked with the answer
        const double Expected = lrclib::ExpectedTries(Target);
        W.Post([this] { Status->setText(QStringLiteral("Solving the publish challenge ...")); });
        lrclib::TSolveControl Control;
        Control.Cancel = &W.Token();
        // hardware_concurrency may return 0, so at least one thread is used.
        Control.Threads = std::max(1u, std::thread::hardware_concurrency());
        // Captures W by reference; SolveChallenge calls it while the worker is still running.
        Control.Progress = [this, &W, Expected](std::uint64_t Tried) {
          W.Post([this, Tried, Expected] {
            // A solution may take longer than expected: the bar waits at 99.
            Progress->setValue(static_cast<int>(std::min(99.0, 100.0 * static_cast<double>(Tried) / Expected)));
            Status->setText(QStringLiteral("Solving the publish challenge: %1 of about %2 million hashes")
                                .arg(Q(Millions(static_cast<double>(Tried))), Q(Millions(Expected))));
          });
        };
        const auto Nonce = lrclib::SolveChallenge(Challenge.Prefix, Target, Control);
        // A missing nonce is reported as a cancellation.
        if (!Nonce) {
          Job->Outcome = {lrclib::TFailure::Cancelled, "Cancelled"};
          return;
        }
        W.Post([this, Host] {
          Progress->setValue(100);
          Status->setText(QStringLiteral("Sending the lyrics to %1 ...").arg(Host));
        });
        // The token sent is built from the challenge's prefix and the nonce that was found.
        Job->Outcome = lrclib::Publish(Client, Record, lrclib::PublishToken(Challenge.Prefix, *Nonce));
      },
      [this, Job] { Ended(*Job); });
}

void TLrclibPublish::Ended(const TJob& Job) {
  // On success the dialog closes with OK after the thank-you message.
  if (Job.Outcome) {
    Status->setText(QStringLiteral("Published."));
    ui::Ui().MessageBox(
        this,
        Q("Published to LRCLIB: " + lrclib::TrackText(FRecord.Title, FRecord.Artist, FRecord.Album) + ". Thank you!"),
        ui::TMsgKind::Information, ui::TMsgButtons::OK);
    accept();
    return;
  }
  // On failure the controls are enabled again and the dialog stays open, so the same record can be
  // tried again.
  Progress->hide();
  Status->setText(Q(Job.Outcome.Text));
  PublishBtn->setEnabled(true);
  PlainOnly->setEnabled(true);
  ui::Ui().MessageBox(this, Q(Job.Outcome.Text), ui::TMsgKind::Error, ui::TMsgButtons::OK);
}

void TLrclibPublish::done(int Result) {
  // Cancels first, so a running challenge or solve stops before the dialog closes.
  if (Publishing()) FWorker.Cancel();
  QDialog::done(Result);
}

void PublishToLrclib(QWidget* Parent, const TLyricsSources& Sources, const TPublishTrack& Track) {
  // A refused track gets a message and no dialog.
  if (const QString Why = PublishRefusal(Track); !Why.isEmpty()) {
    ui::Ui().MessageBox(Parent, Why, ui::TMsgKind::Error, ui::TMsgButtons::OK);
    return;
  }
  // The dialog lives on the stack only for the modal run.
  TLrclibPublish Dialog(Sources, Track, Parent);
  ui::Ui().ExecDialog(Dialog);
}

}  // namespace lyrics
