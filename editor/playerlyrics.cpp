// The lyrics where other players look. On open, the ID3v2 tag's USLT and SYLT
// frames and the .lrc file are read beside the Lyrics3 tag: empty Lyrics3
// lyrics take theirs, different ones are offered by the notice above the
// lyrics box. On save, with the ID3v2 lyrics on, the USLT (and SYLT) frames
// are written with the tag area, all or nothing, and the Lyrics3 copy takes
// what the code page and its "[mm:ss]" stamps hold. With the .lrc file on,
// the file beside the track follows the save.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "editor/tracktext.h"
#include "platform/uiseam.h"
#include "support/codepage.h"
#include "tags/id3v2lyrics.h"
#include "tags/lrcsidecar.h"
#include "tags/tags.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>

namespace {

// The page's lines as the ID3v2 tag takes them: UTF-8, stamps with hundredths.
std::vector<std::string> FrameLines(const QStringList& Lines) {
  std::vector<std::string> Out;
  Out.reserve(std::size_t(Lines.size()));
  for (const QString& L : HundredthsStamps(Lines)) Out.push_back(L.toStdString());
  while (!Out.empty() && Out.back().empty()) Out.pop_back();
  return Out;
}

std::vector<std::string> Utf8Lines(const QStringList& Lines) {
  std::vector<std::string> Out;
  Out.reserve(std::size_t(Lines.size()));
  for (const QString& L : Lines) Out.push_back(L.toStdString());
  return Out;
}

}  // namespace

void TEditForm::HideLyricsNotice() {
  NoticeChoice = {};
  ShowingOther = false;
  if (LyricsNotice->isVisibleTo(LyricsPanel)) {
    LyricsNotice->hide();
    FormResize();
  }
}

void TEditForm::TakeSideLyrics(const std::string& Track, const QStringList& Lyrics3) {
  HideLyricsNotice();
  const TSideLyrics Side = ReadSideLyrics(Track);
  // What a .lrc file of ours would hold now: from the Lyrics3 lyrics, or from
  // the ID3v2 tag's, which keep hundredths and every script.
  LrcOurs.clear();
  TLrcSidecar Sidecar{Title->text().toStdString(),
                      Artist->text().toStdString(),
                      Album->text().toStdString(),
                      TrackLengthMs > 0 ? TrackLengthMs : -1,
                      {}};
  for (const QStringList* Lines : {&Lyrics3, &Side.Uslt}) {
    Sidecar.Lines = Utf8Lines(*Lines);
    LrcOurs.push_back(RenderLrcSidecar(Sidecar));
  }
  NoticeChoice = ChooseLyrics(Lyrics3, Side, Settings.Precision);
  if (NoticeChoice.Shown != Lyrics3) Lyrics->SetLines(NoticeChoice.Shown);
  if (NoticeChoice.Notice.isEmpty()) return;
  LyricsNoticeText->setText(NoticeChoice.Notice);
  LyricsNoticeBtn->setText(NoticeChoice.OtherLabel);
  LyricsNoticeBtn->setVisible(!NoticeChoice.OtherLabel.isEmpty());
  LyricsNotice->show();
  FormResize();
}

void TEditForm::LyricsNoticeBtnClick() {
  if (NoticeChoice.Other.isEmpty() || !Lyrics->isEnabled()) return;
  ShowingOther = !ShowingOther;
  const QStringList& Lines = ShowingOther ? NoticeChoice.Other : NoticeChoice.Shown;
  ReplaceLyrics(Lines);  // one undo step brings the text back
  LyricsNoticeText->setText(ShowingOther ? NoticeChoice.OtherNotice : NoticeChoice.Notice);
  LyricsNoticeBtn->setText(ShowingOther ? QStringLiteral("Show the Lyrics3 lyrics") : NoticeChoice.OtherLabel);
}

QString TEditForm::SaveTags(const TTrackText& Page, TTrackTags& Tags, int& Lost) const {
  Lost = 0;
  // Without the ID3v2 lyrics and with seconds, the page goes as it is.
  if (!Settings.ID3v2Lyrics && Settings.Precision == TStampPrecision::Seconds) return ToTrackTags(Page, Tags);
  TTrackText Copy = Page;
  if (Settings.ID3v2Lyrics)
    Copy.Lyrics = Lyrics3Form(Page.Lyrics, Settings.Precision, &Lost);  // the ID3v2 tag keeps the rest
  else
    Copy.Lyrics = SecondsStamps(Page.Lyrics);
  return ToTrackTags(Copy, Tags);
}

bool TEditForm::WriteTrack(const std::string& Name, const TTrackText& Page, const TTrackTags& Tags) {
  using TError = TMP3TagWriteFile::TSaveError;
  // Named afresh, the record holds no field of the last read: the page's
  // values are all stored. The tag store checks the file again under the
  // track's lock, so a change made since the load is caught too.
  auto Save = [&](TFrontTagBuilder* Front) {
    TagFile->SetFileName(Name);
    TagFile->SetExpectedIdentity(&FileState.Id);
    TagFile->SetFrontBuilder(Front);
    const bool Ok = SaveTrackTags(*TagFile, Tags);
    TagFile->SetFrontBuilder(nullptr);
    return Ok;
  };
  std::unique_ptr<TID3v2LyricsWriter> Writer;
  if (Settings.ID3v2Lyrics)
    Writer = std::make_unique<TID3v2LyricsWriter>(TID3v2LyricsUpdate{FrameLines(Page.Lyrics), Settings.SyncedFrame});
  if (Save(Writer.get())) return true;
  const TError Error = TagFile->LastSaveError();
  if (Writer && (Error == TError::Front || Error == TError::HardLinked || Error == TError::NoSpace)) {
    QString Why = QString::fromStdString(TagFile->LastSaveDetail());
    if (Why.isEmpty())
      Why = Error == TError::HardLinked ? QStringLiteral("the track has other names (hard links).")
            : Error == TError::NoSpace  ? QStringLiteral("its disk has too little room for a new copy of the track.")
                                        : QStringLiteral("the track's ID3v2 tag cannot be read completely.");
    const QString Question =
        QStringLiteral("The lyrics cannot be written to the ID3v2 tag: %1\nSave the Lyrics3 and ID3v1 tags alone ?")
            .arg(Why);
    if (ui::Ui().MessageBox(this, Question, ui::TMsgKind::Warning, ui::TMsgButtons::YesNo) != ui::TMsgResult::Yes)
      return false;
    if (Save(nullptr)) return true;
  }
  const bool Changed = TagFile->LastSaveError() == TError::Changed;
  // What blocked the save, where the store can tell (not an MP3 file, a
  // journal's name taken, ...).
  const std::string& Detail = TagFile->LastSaveDetail();
  SaveRefused(Changed ? QStringLiteral("File Changed since read ! Can't save changes !")
              : Detail.empty()
                  ? QStringLiteral("Unable to save Tag information !")
                  : QStringLiteral("Unable to save Tag information !\n%1: %2")
                        .arg(QFile::decodeName(QByteArray::fromStdString(Name)), QString::fromStdString(Detail)));
  return false;
}

void TEditForm::WriteLrcFile(const std::string& Name, const TTrackText& Page) {
  QStringList Lines = Page.Lyrics;
  while (!Lines.isEmpty() && Lines.back().trimmed().isEmpty()) Lines.removeLast();
  // No lyrics: no file to make (one there stays as it is).
  if (Lines.isEmpty()) return;
  const std::string Text =
      RenderLrcSidecar({Page.Title.toStdString(), Page.Artist.toStdString(), Page.Album.toStdString(),
                        TrackLengthMs > 0 ? TrackLengthMs : -1, Utf8Lines(Lines)});
  std::string File, Why;
  TLrcWriteResult R = WriteLrcSidecar(Name, Text, LrcOurs, false, File, Why);
  const QString Shown = QFile::decodeName(QByteArray::fromStdString(File));
  if (R == TLrcWriteResult::Foreign &&
      ui::Ui().MessageBox(this, QStringLiteral("%1 holds lyrics Versemark did not write. Replace it ?").arg(Shown),
                          ui::TMsgKind::Confirmation, ui::TMsgButtons::YesNo) == ui::TMsgResult::Yes)
    R = WriteLrcSidecar(Name, Text, LrcOurs, true, File, Why);
  if (R == TLrcWriteResult::Failed)
    ui::Ui().MessageBox(this,
                        QStringLiteral("The lyrics file %1 was not written: %2")
                            .arg(Shown.isEmpty() ? QStringLiteral(".lrc") : Shown, QString::fromStdString(Why)),
                        ui::TMsgKind::Warning, ui::TMsgButtons::OK);
  if (R == TLrcWriteResult::Written || R == TLrcWriteResult::Unchanged) LrcOurs = {Text};
}
