// The main window: toolbar, file name, the Lyrics, Tag, Other Info and Images
// pages, the menus and every command of the editor.
//
// One class over several files, one per concern:
//   editmain.cpp     components, layout on resize, size limits, page change
//   startup.cpp      start-up and shut-down, settings, fonts and colours,
//                    always on top, toolbar scaling, window placement
//   document.cpp     the open track: load, save, the save question, recent files
//   pages.cpp        Tag and Other Info pages, lyrics size, the Edit menu
//   importexport.cpp text and LRC import and export (the commands)
//   lyricsimport.cpp imports and search results into the lyrics box, within
//                    its limits, one undo step
//   reload.cpp       reading the track again (Reload, and after a refused save)
//   foldertracks.cpp the next and previous track of the folder
//   dropping.cpp     tracks dropped on the window, lyrics files on the Lyrics page
//   playback.cpp     player buttons, position display, the player's file
//   timestamps.cpp   time-stamp editing and click mode
//   shiftstamps.cpp  shifting the stamps, sync from here, the stamp delay,
//                    the playing line (its band: playingline.h) and Follow
//   imagespage.cpp   the Images page's commands and preview
//   companion.cpp    the companion program
//   search.cpp       the lyrics search and publish commands
//   preferences.cpp  the preferences command
//   recovery.cpp     ending by a signal, the unsaved pages kept and offered back
//   playerlyrics.cpp the lyrics where other players look: the ID3v2 tag and
//                    the .lrc file, read on open (the notice above the
//                    lyrics) and written on save
#pragma once

#include "dialogs/pictureconverter.h"
#include "editor/filecheck.h"
#include "editor/settings.h"
#include "editor/sidelyrics.h"
#include "platform/canvas.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TEdit;
class TFrameImage;
class TMemo;
class TMP3TagWriteFile;
class TPlayingLine;
class TProfileFile;
class TStringsTabLB;
class TTabLBHeader;
struct TRecovery;
struct TTrackTags;
struct TTrackText;

class TEditForm : public QMainWindow {
  Q_OBJECT
 public:
  // ProgDir: the program's folder, ending in "/" (where the settings file and
  // the companion program are looked for); empty takes the running program's.
  // Args: the command line after the program name.
  explicit TEditForm(const QString& ProgDir = {}, const QStringList& Args = {}, QWidget* Parent = nullptr);
  ~TEditForm() override;

  // ---- Components.
  QFrame* ButtonsPanel;
  QToolButton *LoadListBtn, *SaveListBtn, *BtnPlay, *BtnPause, *btnStop, *btnPrev, *btnNext, *TimestampModeBtn,
      *TimeStampBtn, *DeleteBtn, *ServerBtn, *LyricsBtn;
  QFrame* TimePanel;
  QLabel* PlayOfs;
  QFrame* LenPanel;
  QLabel* PlayLen;
  QLabel* LyricsSizeLabel;
  QFrame* LyricsSizePanel;
  QLabel* Lyricssize;
  QFrame* TopPanel;
  QFrame* FileNamePanel;
  QLabel* FileName;
  QTabWidget* NB;
  QWidget *LyricsPage, *TagPage, *CommentsPage, *ImagesPage;
  QFrame* LyricsPanel;
  // The line above the lyrics box saying where the shown lyrics come from,
  // with a button offering the other text; hidden when there is nothing to say.
  QFrame* LyricsNotice;
  QLabel* LyricsNoticeText;
  QPushButton* LyricsNoticeBtn;
  TMemo* Lyrics;
  QFrame* TagPanel;
  TEdit *Title, *Artist, *Album, *Year;
  QComboBox* Genre;
  TEdit* Comment;
  QLabel *TitleLabel, *ArtistLabel, *AlbumLabel, *Label4, *Label5, *Label3;
  QPlainTextEdit* Memo1;
  QFrame* CommentsPanel;
  TEdit* LyricsAuthor;
  QLabel* Label7;
  TMemo* ExtraInfo;
  QLabel* Label8;
  QFrame* ImagesPanel;
  TTabLBHeader* ImagesHeader;
  TStringsTabLB* ImagesSL;
  TFrameImage* Image;
  QPushButton *AddImgBtn, *EditImgBtn, *DeleteImgBtn, *MoveUpImgBtn, *MoveDownImgBtn;
  QLabel* ScreenMarker;
  QMenu *File1, *RecentFiles1, *Edit1, *Lyrics1;
  QAction *Open1, *Save1, *OpenPlayingmp31, *StartPlugin1, *Setup1, *Exit1;
  QAction *Reload1, *NextTrack1, *PrevTrack1;
  QAction *Copy1, *Paste1, *Delete1, *SelectAll1, *PastePlayTime1, *ReplacePlayTime1, *DeletePlayTimeAltD1,
      *DeleteALLtimestamps1, *TSClickMode;
  QAction *Import1, *ImportLRC, *Export1, *ExportLRC, *GetfromLyricsServer1;
  QAction* PublishLrclib1;  // "Publish to LRCLIB..."
  QMenu* PopupMenu1;
  QTimer* Timer1;
  QAction *ShiftTimeStamps1, *SyncFromHere1;
  QToolButton* FollowBtn;

  // ---- Own fields.
  std::unique_ptr<TMP3TagWriteFile> TagFile;
  bool Modified = false;
  std::int32_t FileStamp = 0;
  std::int32_t LastPos = 0;
  std::int32_t LastLen = 0;
  std::int32_t LastPosMs = 0;  // the position the last look found, in ms
  bool PlayerFound = false;    // whether the last look found a player
  // The open track's length from its MPEG frames; 0 when unknown.
  std::int64_t TrackLengthMs = 0;
  std::unique_ptr<TProfileFile> IniFile;
  // The picture converter with its entry points JpegToBmp and GifToBmp:
  // loaded on the first JPEG or GIF preview, unloaded at shut-down.
  TConverterLib ConvLib;
  QString TrackDir;       // folder of the open track, ending in "/"
  QString CompanionPath;  // the companion program, empty when not found
  std::int32_t ClickPoint = 0;
  bool ClickGuard = true;
  // The file as it was at the last load or save (FileStamp is its stamp).
  TFileState FileState;
  TEditorSettings Settings;
  QString ProgDir;

  // ---- Start-up, settings, layout (editmain.cpp, startup.cpp).
  void FormCreate(const QStringList& Args);
  void FormDestroy();
  bool FormCloseQuery();
  void ReadSettings();
  void WriteSettings();
  void ApplySettings();
  void SetOnTop(bool Flag);
  void FormResize();
  void NBChange(int Index);
  void Exit1Click();

  // ---- Track document (document.cpp).
  void LoadTrack(const QString& Name);
  bool SaveTrack();
  bool ConfirmSave();
  void ClearPages();
  void EnablePages(bool Flag);
  void FieldChange();
  void AddRecent(const QString& Name);
  void BuildRecentMenu();
  void RecentClick(QAction* Item);
  void Open1Click();
  void Save1Click();
  void OpenPlayingmp31Click();
  // The caption names the track and shows whether it is Modified.
  void UpdateWindowTitle();

  // ---- Tag and Other Info pages, Edit menu (pages.cpp).
  void TitleChange();
  void ArtistChange();
  void AlbumChange();
  bool YearKeyPress(QChar Key);  // false: the key is discarded
  void LyricsChange();
  void Copy1Click();
  void Paste1Click();
  void Delete1Click();
  void SelectAll1Click();

  // ---- Import and export (importexport.cpp).
  void Import1Click();
  void Export1Click();
  void ImportLRCClick();
  void ExportLRCClick();
  // The imports of a file named (lyricsimport.cpp); false when refused.
  bool ImportTextFile(const QString& Name);
  bool ImportLrcFile(const QString& Name);
  // Lines for the lyrics box: cut to what a tag keeps, refused with a
  // message naming What when too long; true when they went in.
  bool TakeLyrics(QStringList Lines, const QString& What);
  // The lyrics box's whole text replaced as one undo step.
  void ReplaceLyrics(const QStringList& Lines);

  // ---- Reading the track again (reload.cpp).
  void Reload1Click();
  // Reads the open track from its file; what was not saved is gone.
  void ReloadTrack();
  // The error box of a refused save; a track changed by another program is
  // offered for reading again.
  void SaveRefused(const QString& Text);

  // ---- The folder's tracks (foldertracks.cpp).
  void NextTrack1Click();
  void PrevTrack1Click();
  // Opens the track Step (+1 or -1) away in the folder, after the save question.
  void OpenFolderTrack(int Step);

  // ---- Drops (dropping.cpp).
  // A lyrics file dropped on the lyrics box's viewport; true when used up.
  bool LyricsDropEvent(QEvent* Event);

  // ---- Playback (playback.cpp).
  void BtnPlayClick();
  void BtnPauseClick();
  void btnStopClick();
  void btnPrevClick();
  void btnNextClick();
  void Timer1Timer();
  void ShowTimes();

  // ---- Time stamps (timestamps.cpp).
  void TimeStampBtnClick();
  void ReplacePlayTime1Click();
  void DeletePlayTimeAltD1Click();
  void DeleteBtnClick();
  void DeleteALLtimestamps1Click();
  void TSClickModeClick();
  void TimestampModeBtnClick();
  void LyricsMouseUp(Qt::MouseButton Button, int X, int Y);
  void PopupMenu1Popup();
  // Mouse events of the lyrics box's viewport; true when used up here.
  bool LyricsViewportEvent(QEvent* Event);

  // ---- Shifting and syncing the stamps, the playing line (shiftstamps.cpp).
  void ShiftTimeStamps1Click();
  void SyncFromHere1Click();
  void FollowBtnClick();
  // The stamp the stamping commands write for the position last looked up,
  // less the stamp delay.
  QString PlayTimeStamp() const;  // empty past 99:59, which no stamp holds
  // Says that Name (a file name whose bytes were not UTF-8, so lost some on
  // their way into text) cannot be opened.
  void RefuseNonUtf8Name(const QString& Name);
  bool PlayTimeStampable();  // else says so
  // The band on the line sung now; the sync command follows the player.
  void ShowPlayingLine();
  std::unique_ptr<TPlayingLine> PlayingLine;

  // ---- Images page (imagespage.cpp).
  void ImagesSLChange(QObject* Sender, std::int32_t OldItem, std::int32_t NewItem);
  void ImagesSLDblClick();
  bool ImagesSLKeyDown(int Key);  // true: the key was used
  void AddImgBtnClick();
  void EditImgBtnClick();
  void DeleteImgBtnClick();
  void MoveUpImgBtnClick();
  void MoveDownImgBtnClick();
  void EditImage(int Index);
  bool LoadConverter();
  // The preview of entry Index; an empty preview for no entry.
  void ShowImage(int Index);

  // ---- Companion program, lyrics search, preferences.
  void LyricsBtnClick();
  void StartPlugin1Click();
  void GetfromLyricsServer1Click();
  void PublishLrclib1Click();
  void Setup1Click();
  void RunPreferences();

  // The pages' values, and putting values into them.
  TTrackText PageText() const;
  void SetPageText(const TTrackText& Text);

  // ---- The lyrics where other players look (playerlyrics.cpp).
  // After a load: the ID3v2 tag's and the .lrc file's lyrics against the
  // Lyrics3 tag's (Lyrics3: the lines the page holds from it).
  void TakeSideLyrics(const std::string& Track, const QStringList& Lyrics3);
  // The notice's button: the other text, or back.
  void LyricsNoticeBtnClick();
  void HideLyricsNotice();
  // The page's values as the tag store saves them (the Lyrics3 form of the
  // lyrics); Lost counts characters the code page could not hold (then "?").
  QString SaveTags(const TTrackText& Page, TTrackTags& Tags, int& Lost) const;
  // Writes the tags with the ID3v2 lyrics when they are on; asks about
  // saving the tail alone when the ID3v2 tag cannot be written.
  bool WriteTrack(const std::string& Name, const TTrackText& Page, const TTrackTags& Tags);
  // With LrcFile on, after a save: the page's lyrics as the .lrc file beside
  // the track; one Versemark did not write last is replaced only when the
  // user says so.
  void WriteLrcFile(const std::string& Name, const TTrackText& Page);
  // What the track's lyrics render as a .lrc file, as loaded or last saved:
  // a file holding one of these is ours to replace.
  std::vector<std::string> LrcOurs;
  TLyricsChoice NoticeChoice;  // what the notice offers
  bool ShowingOther = false;   // the page shows NoticeChoice.Other

  // ---- Ending by a signal, the unsaved pages kept (recovery.cpp).
  // Ends as Exit does, without questions: unsaved pages go to a recovery file.
  void EndWithoutQuestions();
  // Keeps the pages in the track's recovery file when they are not saved.
  bool KeepRecovery();
  // After a load: offers the pages kept for this track, if any.
  void OfferRecovery();
  // At a start without a track: offers the pages kept last.
  void OfferNewestRecovery();

  // The toolbar buttons' size after scaling to a ScreenW x ScreenH screen.
  void ScaleToolbar(int ScreenW, int ScreenH);
  // Window bounds from the settings, or the default placement on the screen.
  void PlaceWindow(int ScreenW, int ScreenH);

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  void CreateComponents();
  void CreateMenus();
  void CreateToolbar();
  void CreatePages();
  QWidget* CreateTagPanel();
  void ConnectHandlers();
  void LayoutToolbarPanels(int D);
  void UpdateSizeLimits();
  int PageMinimumHeight() const;
  void ExtLabelRule(TEdit* Edit, QLabel* Label, const QString& Plain);
  void InstallShortcutGuard();
  // Moves every stamp of [From, To) of the document by Delta hundredths as
  // one undo step and tells of the stamps clamped at 00:00 or 99:59.
  void MoveStamps(int From, int To, std::int32_t Delta);
  // The file name label as bytes for the file layer.
  std::string TrackName() const;

  bool AskRestore(const TRecovery& R);
  void RestoreRecovery(const TRecovery& R);

  bool FDestroyed = false;
  bool FEnding = false;          // ending without questions
  bool FOfferingNewest = false;  // the load is for a recovery already answered
  int FBtnW = 30, FBtnH = 26;
};
