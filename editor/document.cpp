// The open track: load, save with its refusals, the save question, change
// tracking and the recent files.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "controls/tablist.h"
#include "editor/tracktext.h"
#include "platform/uiseam.h"
#include "player/winamp.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/tags.h"
#include "tags/tracklength.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <cerrno>

namespace {

std::string Bytes(const QString& Name) { return QFile::encodeName(Name).toStdString(); }
QString Text(const std::string& Name) { return QFile::decodeName(QByteArray::fromStdString(Name)); }

}  // namespace

std::string TEditForm::TrackName() const { return Bytes(FileName->text()); }

TTrackText TEditForm::PageText() const {
  TTrackText T;
  T.Title = Title->text();
  T.Artist = Artist->text();
  T.Album = Album->text();
  T.Year = Year->text();
  T.Comment = Comment->text();
  T.LyricsAuthor = LyricsAuthor->text();
  // No genre chosen: the tag's "no genre".
  T.Genre = Genre->currentIndex() >= 0 ? static_cast<std::uint8_t>(Genre->currentData().toInt()) : kNoGenre;
  T.Lyrics = Lyrics->Lines();
  T.Info = ExtraInfo->Lines();
  T.Images = ImagesSL->Items().ToStringList();
  return T;
}

void TEditForm::SetPageText(const TTrackText& T) {
  Lyrics->SetLines(T.Lyrics);
  ExtraInfo->SetLines(T.Info);
  ImagesSL->SetItems(T.Images);
  LyricsAuthor->setText(T.LyricsAuthor);
  Artist->setText(T.Artist);
  Album->setText(T.Album);
  Title->setText(T.Title);
  Comment->setText(T.Comment);
  Year->setText(T.Year);
  Genre->setCurrentIndex(Genre->findData(int(T.Genre)));
}

void TEditForm::LoadTrack(const QString& Name) {
  // The track being left becomes the newest recent file.
  if (!FileName->text().isEmpty()) AddRecent(FileName->text());
  // Empty pages, then the new name: the settings' folder, the tag store, the
  // name shown and the track's folder.
  ClearPages();
  const std::string N = Bytes(Name);
  Settings.Path() = JustDirectory(FullPathName(N));
  TagFile->SetFileName(N);
  FileName->setText(Text(FullPathName(N)));
  FileName->setToolTip(FileName->text());
  SetWinampTrack(TrackName());  // a player playing it is the one followed
  TrackDir = Text(JustDirectory(TrackName()));
  FileState = TFileState{};
  FileStamp = -1;
  TrackLengthMs = 0;
  UpdateWindowTitle();
  // A file that cannot be opened for writing shows its name and nothing else;
  // a name that lost bytes on its way into text is said to be the cause.
  if (!TagFile->OpenFile(false)) {
    if (errno == ENOENT && Name.contains(QChar::ReplacementCharacter)) RefuseNonUtf8Name(Name);
    return;
  }
  // The state before reading: a change made while reading refuses the save.
  FileState = TFileState::Of(N);
  FileStamp = FileState.Stamp;
  // With an ID3v1 tag, the Lyrics3 lists and the fields fill the pages,
  // drawn once when all are in.
  TTrackTags Tags;
  QStringList Lyrics3;
  if (ReadTrackTags(*TagFile, Tags)) {
    setUpdatesEnabled(false);
    const TTrackText Read = ReadTrackText(Tags);
    Lyrics3 = Read.Lyrics;
    SetPageText(Read);
    setUpdatesEnabled(true);
  }
  // File closed, pages on, the caret at the start of the lyrics.
  TagFile->CloseFile();
  // The length from the frame headers, for the length box and the lyrics search.
  if (TTrackLength Length; MP3TrackLength(N, Length)) TrackLengthMs = Length.Ms;
  // The lyrics of the ID3v2 tag and the .lrc file, against the Lyrics3 tag's.
  TakeSideLyrics(N, Lyrics3);
  EnablePages(true);
  Lyrics->SetSelStart(0);
  NB->setCurrentWidget(LyricsPage);
  Lyrics->setFocus();
  Modified = false;
  // Lyrics taken from elsewhere are not in the Lyrics3 tag yet.
  if (NoticeChoice.Modified) FieldChange();
  OfferRecovery();
  UpdateWindowTitle();
}

bool TEditForm::SaveTrack() {
  const std::string Name = TrackName();
  const std::string Refusal = SaveRefusal(FileState, Name, Lyrics->Length());
  if (!Refusal.empty()) {
    SaveRefused(QString::fromStdString(Refusal));
    return false;
  }
  TTrackTags Tags;
  const TTrackText Page = PageText();
  int Lost = 0;
  const QString Field = SaveTags(Page, Tags, Lost);
  if (!Field.isEmpty()) {
    ui::Ui().MessageBox(this, CodePageRefusal(Field), ui::TMsgKind::Error, ui::TMsgButtons::OK);
    return false;
  }
  if (!WriteTrack(Name, Page, Tags)) return false;
  // The identity as the save left it, taken under the lock: a change by
  // another program right after the save still differs from it.
  FileState.Id = TagFile->SavedIdentity();
  FileState.Stamp = GetFileStamp(Name);
  FileStamp = FileState.Stamp;
  Modified = false;
  Save1->setEnabled(false);
  SaveListBtn->setEnabled(false);
  HideLyricsNotice();  // the Lyrics3 tag holds the page now
  UpdateWindowTitle();
  if (Settings.LrcFile) WriteLrcFile(Name, Page);
  if (Lost > 0)
    ui::Ui().MessageBox(this,
                        QStringLiteral("%1 characters of the lyrics are not in code page %2: the Lyrics3 tag holds "
                                       "\"?\" for them, the ID3v2 tag keeps them.")
                            .arg(Lost)
                            .arg(AnsiCodePage()),
                        ui::TMsgKind::Information, ui::TMsgButtons::OK);
  return true;
}

bool TEditForm::ConfirmSave() {
  if (!Modified) return true;
  switch (ui::Ui().MessageBox(this, QStringLiteral("ID Tag or Lyrics of current Track changed ! Save ?"),
                              ui::TMsgKind::Confirmation, ui::TMsgButtons::YesNoCancel)) {
    case ui::TMsgResult::Yes:
      // A failed save keeps the track open, so the edits are not lost.
      return SaveTrack();
    case ui::TMsgResult::No:
      return true;
    default:
      return false;
  }
}

void TEditForm::ClearPages() {
  for (TEdit* E : {Title, Artist, Album, Year, Comment, LyricsAuthor}) E->clear();
  Lyrics->clear();
  ExtraInfo->clear();
  ImagesSL->Items().Clear();
  ShowImage(-1);  // the list's clearing is no selection change: empty the preview too
  Genre->setCurrentIndex(-1);
  HideLyricsNotice();
  EnablePages(false);
  Modified = false;
  UpdateWindowTitle();
}

void TEditForm::EnablePages(bool Flag) {
  for (QWidget* W :
       std::initializer_list<QWidget*>{Title, Artist, Album, Year, Genre, Comment, Lyrics, LyricsAuthor, ExtraInfo})
    W->setEnabled(Flag);
  for (QAction* A : {Copy1, Paste1, Delete1, SelectAll1, PastePlayTime1, DeletePlayTimeAltD1, ReplacePlayTime1,
                     ShiftTimeStamps1, TSClickMode, GetfromLyricsServer1, PublishLrclib1, Import1, Export1, ImportLRC,
                     ExportLRC, Reload1, NextTrack1, PrevTrack1})
    A->setEnabled(Flag);
  for (QToolButton* B :
       {BtnPlay, BtnPause, btnStop, btnPrev, btnNext, TimeStampBtn, TimestampModeBtn, DeleteBtn, ServerBtn})
    B->setEnabled(Flag);
  // Without a track the empty lyrics box says how to start.
  Lyrics->setPlaceholderText(Flag ? QString() : QStringLiteral("Open a track with F3 or drop one here"));
  Save1->setEnabled(false);
  SaveListBtn->setEnabled(false);
}

void TEditForm::FieldChange() {
  Modified = true;
  if (!Save1->isEnabled()) Save1->setEnabled(true);
  if (!SaveListBtn->isEnabled()) SaveListBtn->setEnabled(true);
  if (!isWindowModified()) UpdateWindowTitle();
}

void TEditForm::AddRecent(const QString& Name) {
  if (::AddRecent(Settings, Bytes(Name))) BuildRecentMenu();
}

void TEditForm::BuildRecentMenu() {
  RecentFiles1->clear();
  bool Any = false;
  for (int I = 1; I <= kRecentCount; ++I) {
    if (Settings.Recent(I).empty()) continue;
    const QString Caption = Text(RecentCaption(I, Settings.Recent(I)));
    QString Shown = Caption;
    Shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction* A = RecentFiles1->addAction(Shown);
    A->setData(Caption);
    Any = true;
  }
  RecentFiles1->menuAction()->setEnabled(Any);
}

void TEditForm::RecentClick(QAction* Item) {
  const std::string Name = RecentCaptionName(Bytes(Item->data().toString()));
  if (Name.empty()) return;
  if (ConfirmSave()) LoadTrack(Text(Name));
}

void TEditForm::Open1Click() {
  if (!ConfirmSave()) return;
  ui::TFileDialogParams Params;
  Params.Title = QStringLiteral("Open MP3 Track");
  Params.Filter = QStringLiteral("MP3 Files|*.mp3;*.wav");
  Params.DefaultExt = QStringLiteral("mp3");
  Params.InitialDir = TrackDir;
  if (auto Name = ui::Ui().OpenFileName(this, Params)) LoadTrack(*Name);
}

void TEditForm::Save1Click() { SaveTrack(); }
