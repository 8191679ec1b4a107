// Start-up and shut-down, the settings, fonts and colours, always on top,
// toolbar scaling and window placement.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "dialogs/appicon.h"
#include "dialogs/companion.h"
#include "editor/fonttext.h"
#include "editor/playingline.h"
#include "lyricsclient/wininet.h"
#include "platform/profile.h"
#include "platform/uiseam.h"
#include "player/winamp.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/tags.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Design size of the toolbar buttons and of the play glyph.
constexpr int kDesignBtnW = 30, kDesignBtnH = 26;
constexpr int kGlyphSize = 14;
// Left of the first button and of the time display in the design.
constexpr int kDesignLeft = 2;

int Round(double V) { return static_cast<int>(std::lround(V)); }

int DesignLeft(int Index) { return kDesignLeft + Index * (kDesignBtnW + Round(kDesignBtnW * 4.0 / 30)); }

QSize ScreenSize(const QWidget* W) {
  QScreen* S = W->screen() ? W->screen() : QGuiApplication::primaryScreen();
  return S ? S->geometry().size() : QSize(1024, 768);
}

}  // namespace

void TEditForm::RefuseNonUtf8Name(const QString& Name) {
  ui::Ui().MessageBox(this,
                      QStringLiteral("Cannot open %1: its name is not UTF-8 text, which Versemark cannot use. "
                                     "Rename the file.")
                          .arg(Name),
                      ui::TMsgKind::Error, ui::TMsgButtons::OK);
}

void TEditForm::FormCreate(const QStringList& Args) {
  // The lyrics page in front, the program's icon on the window.
  NB->setCurrentWidget(LyricsPage);
  setWindowIcon(VersemarkIcon());
  // The program's folder, and the companion program beside it. A folder name
  // that is not UTF-8 does not survive as text: the settings file is named by
  // the folder's bytes, and the companion, which is started by a text name,
  // is not offered (the button's tip names the folder).
  std::string ProgDirBytes;
  if (ProgDir.isEmpty()) {
    ProgDirBytes = ProgramFolder();
    if (IsValidUtf8(ProgDirBytes)) ProgDirBytes.clear();
    ProgDir = QCoreApplication::applicationDirPath();
  }
  ProgDir = QDir(ProgDir).absolutePath();
  if (!ProgDir.endsWith(QLatin1Char('/'))) ProgDir += QLatin1Char('/');
  ConvLib.SetProgramDir(ProgDir);
  CompanionPath = ProgDirBytes.empty() ? FindCompanion(ProgDir) : QString();
  LyricsBtn->setEnabled(!CompanionPath.isEmpty());
  if (!ProgDirBytes.empty())
    LyricsBtn->setToolTip(QStringLiteral("The companion cannot be started from %1: the folder's name is not UTF-8 text")
                              .arg(QFile::decodeName(QByteArray::fromStdString(ProgDirBytes))));
  // The settings file (beside the program, or in the user's configuration
  // folder when the program's folder cannot be written).
  IniFile = std::make_unique<TProfileFile>(SettingsFilePath(
      ProgDirBytes.empty() ? QFile::encodeName(ProgDir).toStdString() : ProgDirBytes, kSettingsFileName));
  // The player's playlist file goes to a folder of the user's own. The
  // players are asked about now, so their state is known by the first command.
  WinampDir = DefaultWinampDir();
  FindWinamp();
  // The settings read, then applied to fonts, colours and always on top.
  ReadSettings();
  ApplySettings();
  // The tag store, kept for the whole run.
  TagFile = std::make_unique<TMP3TagWriteFile>();
  // The genre list sorted by name, each name carrying its number.
  Genre->clear();
  auto& Genres = TagFile->Genres();
  std::sort(Genres.begin(), Genres.end(), [](const TGenreItem& A, const TGenreItem& B) {
    return QString::fromStdString(A.Name).compare(QString::fromStdString(B.Name), Qt::CaseInsensitive) < 0;
  });
  for (const auto& G : Genres) Genre->addItem(QString::fromStdString(G.Name), int(G.Number));
  Genre->setCurrentIndex(-1);

  EnablePages(false);
  Modified = false;
  // Commands that need no track.
  for (QAction* A : {Open1, OpenPlayingmp31, StartPlugin1, Setup1, Exit1, DeleteALLtimestamps1}) A->setEnabled(true);
  LoadListBtn->setEnabled(true);
  // The track named on the command line; a missing file is ignored, a name
  // that lost bytes on its way into text (not UTF-8) is named as refused.
  if (!Args.isEmpty() && ExistFile(QFile::encodeName(Args.first()).toStdString()))
    LoadTrack(Args.first());
  else if (!Args.isEmpty() && Args.first().contains(QChar::ReplacementCharacter))
    RefuseNonUtf8Name(Args.first());
  // Without one, the pages kept when the editor was last ended by a signal.
  if (FileName->text().isEmpty()) OfferNewestRecovery();
  // Toolbar scaled to the screen, then the window placed.
  const QSize Screen = ScreenSize(this);
  ScaleToolbar(Screen.width(), Screen.height());
  PlaceWindow(Screen.width(), Screen.height());
  Timer1->start();
}

void TEditForm::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  Timer1->stop();
  // A player started here has no window of its own: it ends with the editor.
  WinampCloseStarted();
  // The image converter is released with the images page's code.
  ConvLib.Unload();
  // The network library of the lyrics search is let go.
  lyrics::UnbindWinInet();
  // The track open at exit becomes the newest recent file.
  if (!FileName->text().isEmpty()) AddRecent(FileName->text());
  // The tag store closes.
  TagFile.reset();
  // The window's bounds without the window manager's frame, so that they
  // come back the same at the next start.
  Settings.Screen_x = x();
  Settings.Screen_y = y();
  Settings.Screen_xs = width();
  Settings.Screen_ys = height();
  // The settings written back; the settings file closes.
  WriteSettings();
  IniFile.reset();
}

bool TEditForm::FormCloseQuery() { return FEnding || ConfirmSave(); }

void TEditForm::Exit1Click() { close(); }

void TEditForm::ReadSettings() {
  const TProfileText Ini = IniFile->Load();
  ::ReadSettings(Ini, Settings);
  BuildRecentMenu();
}

void TEditForm::WriteSettings() {
  // Written in one replace of the file; a failure is not reported. A value
  // that cannot stand in the file stops the pass there: the keys before it
  // are still written.
  TProfileText Ini = IniFile->Load();
  ::WriteSettings(Ini, Settings);
  IniFile->Save(Ini);
}

void TEditForm::ApplySettings() {
  // The fonts of the lyrics, information and author boxes. A font text that
  // names no font leaves the font as designed; an empty one is filled in.
  TFont F = WidgetFont(Lyrics);
  if (!Settings.Font.empty()) {
    TextToFont(F, Settings.Font);
    SetWidgetFont(Lyrics, F);
  } else {
    Settings.Font = FontToText(F);
  }
  TFont F2 = WidgetFont(ExtraInfo);
  if (!Settings.Font2.empty()) {
    TextToFont(F2, Settings.Font2);
    SetWidgetFont(ExtraInfo, F2);
  } else {
    Settings.Font2 = FontToText(WidgetFont(Lyrics));
  }
  TFont F3 = WidgetFont(LyricsAuthor);
  if (!Settings.Font3.empty()) {
    TextToFont(F3, Settings.Font3);
    SetWidgetFont(LyricsAuthor, F3);
  } else {
    Settings.Font3 = FontToText(F3);
  }
  // The tag fields take the author box's font.
  const TFont Fields = WidgetFont(LyricsAuthor);
  for (QWidget* W : std::initializer_list<QWidget*>{Title, Artist, Album, Year, Genre, Comment})
    SetWidgetFont(W, Fields);
  // Background colours: lyrics, information, then the author box and fields.
  SetWidgetColor(Lyrics, Settings.Color1);
  SetWidgetColor(ExtraInfo, Settings.Color2);
  for (QWidget* W : std::initializer_list<QWidget*>{LyricsAuthor, Title, Artist, Album, Year, Genre, Comment})
    SetWidgetColor(W, Settings.Color3);
  // The position display wide enough for the stamps' form.
  const bool Centis = Settings.Precision == TStampPrecision::Hundredths;
  const int TimeW =
      PlayOfs->fontMetrics().horizontalAdvance(Centis ? QStringLiteral("000:00.00") : QStringLiteral("000:00")) + 14;
  if (TimePanel->width() != TimeW) {
    TimePanel->resize(TimeW, TimePanel->height());
    PlayOfs->setGeometry(2, 2, TimePanel->width() - 4, TimePanel->height() - 4);
    LayoutToolbarPanels(ServerBtn->x() - DesignLeft(11));
  }
  PlayingLine->SetPrecision(Settings.Precision);
  // Always on top as set.
  SetOnTop(Settings.OnTop);
  // The tag fields' font sets how low the window may go.
  UpdateSizeLimits();
}

void TEditForm::SetOnTop(bool Flag) {
  Settings.OnTop = Flag;
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == Flag) return;
  const bool Shown = isVisible();
  const QRect Bounds = geometry();
  setWindowFlag(Qt::WindowStaysOnTopHint, Flag);
  // Changing the flag hides the window; show it again where it was.
  if (Shown) {
    setGeometry(Bounds);
    show();
  }
}

void TEditForm::ScaleToolbar(int ScreenW, int ScreenH) {
  // Button size from the 1024 x 768 design to this screen, at least 1.85
  // glyphs.
  int BtnH = Round(ScreenH * double(kDesignBtnH) / 768);
  int BtnW = Round(ScreenW * double(kDesignBtnW) / 1024);
  BtnH = std::max(BtnH, Round(1.85 * kGlyphSize));
  BtnW = std::max(BtnW, Round(1.85 * kGlyphSize));
  FBtnW = BtnW;
  FBtnH = BtnH;
  // The toolbar is 3 pixels higher than a button on each side.
  ButtonsPanel->setFixedHeight(BtnH + 6);
  // The buttons from left to right, 4/30 of a button's width apart.
  int X = kDesignLeft;
  const int Icon = std::max(kGlyphSize, Round(std::min(BtnW, BtnH) * 0.62));
  for (QToolButton* B : {LoadListBtn, SaveListBtn, BtnPlay, BtnPause, btnStop, btnPrev, btnNext, TimestampModeBtn,
                         TimeStampBtn, DeleteBtn, FollowBtn, ServerBtn, LyricsBtn}) {
    B->setGeometry(X, 3, BtnW, BtnH);
    B->setIconSize(QSize(Icon, Icon));
    X += BtnW + Round(BtnW * 4.0 / 30);
  }
  // The time and size displays move with the buttons.
  LayoutToolbarPanels(ServerBtn->x() - DesignLeft(11));
  UpdateSizeLimits();
}

void TEditForm::LayoutToolbarPanels(int D) {
  // The displays stand right of the last button in the design; moved with
  // the buttons, they never overlap it.
  const int Gap = 12;
  const int DesignTime = DesignLeft(12) + kDesignBtnW + Gap;
  D = std::max(D, LyricsBtn->x() + LyricsBtn->width() + Gap - DesignTime);
  int X = DesignTime + D;
  const int H = ButtonsPanel->height();
  auto Place = [&](QWidget* W, int Space) {
    W->move(X, (H - W->height()) / 2);
    X += W->width() + Space;
  };
  Place(TimePanel, 6);
  Place(LenPanel, 16);
  Place(LyricsSizeLabel, 6);
  Place(LyricsSizePanel, 0);
}

void TEditForm::PlaceWindow(int ScreenW, int ScreenH) {
  if (Settings.Screen_xs > 0) {
    move(Settings.Screen_x, Settings.Screen_y);
    resize(Settings.Screen_xs, Settings.Screen_ys);
  } else {
    move(ScreenW / 8, ScreenH / 8);
    resize((ScreenW / 8) * 7, (ScreenH / 8) * 6);
  }
}
