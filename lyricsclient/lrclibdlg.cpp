// The LRCLIB search dialog.
#include "lyricsclient/lrclibdlg.h"

#include "lyricsclient/lrclibmatch.h"
#include "lyricsclient/lrclibtext.h"
#include "platform/uiseam.h"
#include "support/codepage.h"
#include "support/strutil.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace lyrics {

namespace {

QString Q(const std::string& Utf8) { return QString::fromStdString(Utf8); }

// UTF-8 through the code page and back: what the tag will hold.
std::string ThroughCodePage(const std::string& Utf8, std::size_t& Lost, std::size_t Cap = std::string::npos) {
  // Lost is added to, not set, so several calls can share one counter; Cap limits the code-page
  // bytes before they are converted back, which is how the tag's limit is measured.
  std::size_t L = 0;
  std::string Ansi = Utf8ToAnsi(Utf8, &L);
  Lost += L;
  if (Ansi.size() > Cap) Ansi = ShortStr(Ansi, Cap);
  return AnsiToUtf8(Ansi);
}

// Commas are inserted from the right, every third position, stopping before index 0: "1234567"
// gets one at index 4 and one at index 1, giving "1,234,567"; "123456" gives "123,456" without a
// leading comma.
std::string Thousands(std::size_t N) {
  std::string S = std::to_string(N);
  for (int I = static_cast<int>(S.size()) - 3; I > 0; I -= 3) S.insert(static_cast<std::size_t>(I), ",");
  return S;
}

// The order must match the header labels and the Cells array in ShowRecords; ColCount sizes both.
enum TColumn { ColArtist, ColAlbum, ColTitle, ColLength, ColSynced, ColInstrumental, ColCount };

// The names share the width; the short columns take what their texts need.
void SizeColumnsToFit(QHeaderView* Header) {
  for (int C : {ColArtist, ColAlbum, ColTitle}) Header->setSectionResizeMode(C, QHeaderView::Stretch);
  for (int C : {ColLength, ColSynced, ColInstrumental}) Header->setSectionResizeMode(C, QHeaderView::ResizeToContents);
}

}  // namespace

// Index 0 is LRCLIB and index 1 is the lyrics site; both the Source handler and the Current choice
// rely on that order. When no site is set, item 1 is disabled through the box's standard item
// model, so it cannot be picked.
QComboBox* NewSourceBox(const TLyricsSources& Sources, TLyricsSource Current, QWidget* Parent) {
  auto* Box = new QComboBox(Parent);
  Box->addItem(QStringLiteral("LRCLIB (%1)").arg(Q(Sources.Lrclib.Host())));
  Box->addItem(Sources.HasSite() ? QStringLiteral("Lyrics site (%1)").arg(Q(AnsiToUtf8(Sources.Site.Host())))
                                 : QStringLiteral("Lyrics site (none set in Preferences)"));
  if (!Sources.HasSite())
    if (auto* Model = qobject_cast<QStandardItemModel*>(Box->model())) Model->item(1)->setEnabled(false);
  Box->setCurrentIndex(Current == TLyricsSource::Site ? 1 : 0);
  return Box;
}

TLrclibSearch::TLrclibSearch(const TLyricsSources& Sources, double TrackSeconds, QWidget* Parent)
    : QDialog(Parent), FSources(Sources), FTrackSeconds(TrackSeconds) {
  setWindowTitle(QStringLiteral("Search Lyrics on LRCLIB (%1)").arg(Q(FSources.Lrclib.Host())));
  setSizeGripEnabled(true);

  Source = NewSourceBox(FSources, TLyricsSource::Lrclib, this);
  auto* SourceLabel = new QLabel(QStringLiteral("&Source"), this);
  SourceLabel->setBuddy(Source);
  Title = new QLineEdit(this);
  Artist = new QLineEdit(this);
  Album = new QLineEdit(this);
  Length = new QLabel(QStringLiteral("Track length: %1")
                          .arg(TrackSeconds > 0 ? Q(lrclib::MinutesText(TrackSeconds)) : QStringLiteral("unknown")),
                      this);
  SearchBtn = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Search"), this);
  // As the default button, Search runs when Enter is pressed in any of the three fields.
  SearchBtn->setDefault(true);

  auto* SourceRow = new QHBoxLayout;
  SourceRow->addWidget(SourceLabel);
  SourceRow->addWidget(Source, 1);
  SourceRow->addSpacing(24);
  SourceRow->addWidget(Length);
  auto* Fields = new QGridLayout;
  // The & marks each label's shortcut letter; setBuddy sends that shortcut's focus to the line
  // edit below the label.
  const char* Captions[] = {"&Title", "&Artist", "Al&bum"};
  QLineEdit* Boxes[] = {Title, Artist, Album};
  for (int I = 0; I < 3; ++I) {
    auto* L = new QLabel(QString::fromLatin1(Captions[I]), this);
    L->setBuddy(Boxes[I]);
    Fields->addWidget(L, 0, I);
    Fields->addWidget(Boxes[I], 1, I);
  }
  Fields->addWidget(SearchBtn, 1, 3);

  Table = new QTableWidget(0, ColCount, this);
  Table->setHorizontalHeaderLabels({QStringLiteral("Artist"), QStringLiteral("Album"), QStringLiteral("Title"),
                                    QStringLiteral("Length"), QStringLiteral("Synced"),
                                    QStringLiteral("Instrumental")});
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Whole rows and a single selection, so Selected can take the first selected item's row as the
  // record's index.
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->hide();
  SizeColumnsToFit(Table->horizontalHeader());
  Preview = new QPlainTextEdit(this);
  Preview->setReadOnly(true);
  Preview->setLineWrapMode(QPlainTextEdit::NoWrap);
  Preview->setPlaceholderText(QStringLiteral("The selected record's lyrics, as they would be inserted"));
  auto* Split = new QSplitter(Qt::Vertical, this);
  Split->addWidget(Table);
  Split->addWidget(Preview);
  Split->setStretchFactor(0, 2);
  Split->setStretchFactor(1, 3);

  Status = new QLabel(this);
  Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  Status->setFrameShape(QFrame::StyledPanel);
  Status->setFrameShadow(QFrame::Sunken);
  Status->setTextFormat(Qt::PlainText);

  TakeSyncedBtn =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Take S&ynced"), this);
  TakePlainBtn = new QPushButton(QStringLiteral("Take &Plain"), this);
  CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
  TakeSyncedBtn->setEnabled(false);
  TakePlainBtn->setEnabled(false);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(TakeSyncedBtn);
  Buttons->addWidget(TakePlainBtn);
  Buttons->addWidget(CancelBtn);

  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(SourceRow);
  Layout->addLayout(Fields);
  Layout->addWidget(Split, 1);
  Layout->addWidget(Status);
  Layout->addLayout(Buttons);
  // At least 800 by 600, larger if the layout needs it.
  resize(QSize(800, 600).expandedTo(sizeHint()));

  connect(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
  connect(TakeSyncedBtn, &QPushButton::clicked, this, [this] { Take(true); });
  connect(TakePlainBtn, &QPushButton::clicked, this, [this] { Take(false); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(Table, &QTableWidget::itemSelectionChanged, this, [this] { ShowPreview(); });
  // A double-click takes the synced lyrics when they can be taken, otherwise the plain ones; for
  // an instrumental record both buttons are off, so nothing happens.
  connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
    if (TakeSyncedBtn->isEnabled() || TakePlainBtn->isEnabled()) Take(TakeSyncedBtn->isEnabled());
  });
  // activated fires only on the user's choice, so setting the index in NewSourceBox does not close
  // the dialog; choosing the site ends it with kSwitchSource.
  connect(Source, &QComboBox::activated, this, [this](int Index) {
    if (Index == 1) done(kSwitchSource);
  });
}

void TLrclibSearch::SearchBtnClick() {
  // Only one search runs at a time; the Searching check and the disabled button both enforce this.
  if (Searching()) return;
  const lrclib::TSearchQuery Query{Title->text().trimmed().toStdString(), Artist->text().trimmed().toStdString(),
                                   Album->text().trimmed().toStdString()};
  if (Query.Title.empty() && Query.Artist.empty() && Query.Album.empty()) {
    Status->setText(QStringLiteral("Enter a title, an artist or an album to search for."));
    return;
  }
  SearchBtn->setEnabled(false);
  Status->setText(QStringLiteral("Searching %1 ...").arg(Q(FSources.Lrclib.Host())));
  // The worker fills the shared Job, and the finishing function then reads it. The server and the
  // query are copied into the worker's function, so the worker does not read the dialog's fields.
  auto Job = std::make_shared<TJob>();
  FWorker.Start(
      [Server = FSources.Lrclib, Query, Job](TNetWorker& W) {
        // Each search uses the worker's cancel token, so done can stop it, and uses the layer's
        // default limits.
        Job->Outcome = lrclib::Search(lrclib::TClient{Server, &W.Token(), {}}, Query, Job->Records);
      },
      [this, Job] { SearchEnded(*Job); });
}

void TLrclibSearch::SearchEnded(TJob& Job) {
  SearchBtn->setEnabled(true);
  // On failure only the status line changes: the previous records, table and selection stay.
  if (!Job.Outcome) {
    Status->setText(Q(Job.Outcome.Text));  // the last list stays
    return;
  }
  FRecords = std::move(Job.Records);
  ShowRecords();
  // An empty list is no failure of Search, so the not-found text is built here.
  if (FRecords.empty()) {
    Status->setText(Q("No lyrics on LRCLIB for " + lrclib::TrackText(Title->text().trimmed().toStdString(),
                                                                     Artist->text().trimmed().toStdString(),
                                                                     Album->text().trimmed().toStdString())));
    return;
  }
  const int Best = lrclib::BestRecord(FRecords, {Title->text().toStdString(), Artist->text().toStdString(),
                                                 Album->text().toStdString(), FTrackSeconds});
  // A new selection: the preview and the status line follow it.
  Table->clearSelection();
  Table->selectRow(Best);
  Table->setFocus();
}

void TLrclibSearch::ShowRecords() {
  // While columns size themselves, every cell set measures every row's text
  // again (the next cell's repaint runs the resize the last one asked for):
  // 20 rows took 10 ms. The columns keep their widths while filling and are
  // sized once after.
  Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // clearContents deletes the previous items; setRowCount then sizes the table to the new list.
  Table->clearContents();
  Table->setRowCount(static_cast<int>(FRecords.size()));
  for (std::size_t I = 0; I < FRecords.size(); ++I) {
    const lrclib::TRecord& R = FRecords[I];
    const int Row = static_cast<int>(I);
    const QString Cells[ColCount] = {Q(R.ArtistName),
                                     Q(R.AlbumName),
                                     Q(R.TrackName),
                                     Q(lrclib::MinutesText(R.Duration)),
                                     R.HasSynced() ? QStringLiteral("yes") : QStringLiteral("no"),
                                     R.IsInstrumental() ? QStringLiteral("yes") : QString()};
    for (int C = 0; C < ColCount; ++C) {
      auto* Item = new QTableWidgetItem(Cells[C]);
      // Length, Synced and Instrumental are centred: every column from ColLength on.
      if (C >= ColLength) Item->setTextAlignment(Qt::AlignCenter);
      if (C == ColLength && lrclib::DurationMatches(R.Duration, FTrackSeconds))
        Item->setToolTip(QStringLiteral("Within 2 s of the track's length"));
      Table->setItem(Row, C, Item);
    }
  }
  SizeColumnsToFit(Table->horizontalHeader());
}

// Returns -1 when nothing is selected; otherwise the row that indexes FRecords.
int TLrclibSearch::Selected() const {
  const QList<QTableWidgetItem*> Items = Table->selectedItems();
  return Items.isEmpty() ? -1 : Items.first()->row();
}

QStringList TLrclibSearch::LinesOf(const lrclib::TRecord& R, bool Synced, std::size_t& Lost) const {
  // Synced chooses which of the record's texts is split into lines; each line then passes through
  // the code page, and the lost characters are added to Lost.
  const lrclib::TLines Lines = Synced ? lrclib::SyncedToLines(R.SyncedLyrics) : lrclib::PlainToLines(R.PlainLyrics);
  QStringList Out;
  Out.reserve(static_cast<int>(Lines.size()));
  for (const std::string& L : Lines) Out << Q(ThroughCodePage(L, Lost));
  return Out;
}

void TLrclibSearch::ShowPreview() {
  const int I = Selected();
  // Both buttons are switched off first, so every early return leaves them off.
  TakeSyncedBtn->setEnabled(false);
  TakePlainBtn->setEnabled(false);
  // The bounds check guards against a row that has no record in FRecords.
  if (I < 0 || static_cast<std::size_t>(I) >= FRecords.size()) {
    Preview->clear();
    return;
  }
  const lrclib::TRecord& R = FRecords[static_cast<std::size_t>(I)];
  const QString Which = Q(lrclib::TrackText(R.TrackName, R.ArtistName)) + QStringLiteral(" (id %1)").arg(R.Id);
  if (R.IsInstrumental()) {
    Preview->setPlainText(QString());
    Preview->setPlaceholderText(QStringLiteral("Instrumental: no lyrics to insert"));
    Status->setText(Which + QStringLiteral(": instrumental, nothing to insert"));
    return;
  }
  std::size_t Lost = 0;
  Preview->setPlaceholderText(QString());
  // The preview shows the synced lyrics when the record has them, otherwise the plain ones, just
  // as a double-click would take them.
  Preview->setPlainText(LinesOf(R, R.HasSynced(), Lost).join(QLatin1Char('\n')));
  TakeSyncedBtn->setEnabled(R.HasSynced());
  TakePlainBtn->setEnabled(R.HasPlain());
  QString Text = Which + (R.HasSynced() ? QStringLiteral(": synced lyrics") : QStringLiteral(": plain lyrics only"));
  if (Lost > 0) Text += QStringLiteral("; %1 character(s) not in code page %2 show as ?").arg(Lost).arg(AnsiCodePage());
  Status->setText(Text);
}

void TLrclibSearch::Take(bool Synced) {
  const int I = Selected();
  // The same checks as the buttons' states are repeated here, because the double-click path also
  // reaches this method.
  if (I < 0 || static_cast<std::size_t>(I) >= FRecords.size()) return;
  const lrclib::TRecord& R = FRecords[static_cast<std::size_t>(I)];
  if (R.IsInstrumental() || !(Synced ? R.HasSynced() : R.HasPlain())) return;
  std::size_t Lost = 0;
  const QStringList Lines = LinesOf(R, Synced, Lost);
  std::size_t Chars = 0;
  // Code-page bytes plus two for each line end: three lines of 10 bytes count 36.
  for (const QString& L : Lines) Chars += Utf8ToAnsi(L.toStdString()).size() + 2;
  // Too long: the user is told, and the dialog stays open with nothing taken.
  if (Chars > kMaxLyricsChars) {
    ui::Ui().MessageBox(
        this,
        Q("The lyrics of " + lrclib::TrackText(R.TrackName, R.ArtistName) + " take " + Thousands(Chars) +
          " characters; the tag holds " + Thousands(kMaxLyricsChars) + ". Nothing was taken."),
        ui::TMsgKind::Error, ui::TMsgButtons::OK);
    return;
  }
  LyricsLines = Lines;
  // Each name is cut to kShortStrCap code-page bytes, which is what the tag can hold.
  FoundTitle = Q(ThroughCodePage(R.TrackName, Lost, kShortStrCap));
  FoundArtist = Q(ThroughCodePage(R.ArtistName, Lost, kShortStrCap));
  FoundAlbum = Q(ThroughCodePage(R.AlbumName, Lost, kShortStrCap));
  accept();
}

void TLrclibSearch::done(int Result) {
  // accept, reject and the source switch all end here, so a running search is cancelled before the
  // dialog closes.
  if (Searching()) FWorker.Cancel();
  QDialog::done(Result);
}

}  // namespace lyrics
