// Start-up and shut-down: settings file, placement, fonts and colours, the
// toolbar, the size limits, the commands' captions and the page change.
#include "editortest.h"

#include "controls/edit.h"
#include "controls/enhimage.h"
#include "controls/memo.h"
#include "controls/tablist.h"
#include "editor/fonttext.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

namespace {

using edtest::EditorTest;

// The primary screen's whole size, not its free work area. The default placement and the window's
// largest size are both derived from it.
QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }

// With no settings file, the window's size and place come from eighths of the screen. Each product
// divides first and then multiplies. For a 1366 by 768 screen that gives x 170 and y 96, a width
// of 170 * 7 = 1190 rather than 1195, and a height of 96 * 6 = 576.
TEST_F(EditorTest, FirstRunPlacesTheWindowAndWritesEveryKeyAtExit) {
  TEditForm& F = Start();
  const QSize S = Screen();
  EXPECT_EQ(F.x(), S.width() / 8);
  EXPECT_EQ(F.y(), S.height() / 8);
  EXPECT_EQ(F.width(), (S.width() / 8) * 7);
  EXPECT_EQ(F.height(), (S.height() / 8) * 6);
  EXPECT_FALSE(F.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(F.Settings.Color1, -2147483643);
  // Without a track the box is disabled: its colours are those of an enabled box.
  EXPECT_EQ(F.Lyrics->palette().color(QPalette::Active, QPalette::Base),
            QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
  EXPECT_EQ(F.windowTitle(), "Versemark");
  // Starting never creates the settings file; only the pass at exit writes it.
  EXPECT_FALSE(QFile::exists(IniName()));
  Stop();
  const TProfileText Ini = this->Ini();
  // The exit pass writes the keys in this fixed order. With no recent files set, no Recent key
  // appears at all.
  EXPECT_EQ(Ini.Keys("Versemark"),
            (std::vector<std::string>{"Screen_x", "Screen_y", "Screen_xs", "Screen_ys", "Path", "Font", "Font2",
                                      "Font3", "Color1", "Color2", "Color3", "OnTop"}));
  EXPECT_EQ(Ini.Read("Versemark", "Screen_x", "?"), std::to_string(S.width() / 8));
  EXPECT_EQ(Ini.Read("Versemark", "Font", "?"), "0");  // the default font text names no font
  EXPECT_EQ(Ini.Read("Versemark", "Color3", "?"), "-2147483643");
  EXPECT_EQ(Ini.Read("Versemark", "OnTop", "?"), "0");
}

// A recent file whose name holds a line break cannot stand in the file: the
// pass stops at its key, and every key written before it is kept.
TEST_F(EditorTest, AKeyThatCannotBeWrittenStopsThePassAfterTheKeysBeforeIt) {
  // Recent2 holds a line break, and Recent3 comes after it in the pass.
  Start();
  Form->Settings.Recent(1) = "/music/a.mp3";
  Form->Settings.Recent(2) = "/music/line\nbreak.mp3";
  Form->Settings.Recent(3) = "/music/c.mp3";
  Stop();
  const TProfileText Ini = this->Ini();
  // Recent3 is missing even though its name could be written, because the pass ends at Recent2.
  // Everything written before Recent2 is in the file.
  EXPECT_EQ(Ini.Keys("Versemark"),
            (std::vector<std::string>{"Screen_x", "Screen_y", "Screen_xs", "Screen_ys", "Path", "Font", "Font2",
                                      "Font3", "Color1", "Color2", "Color3", "OnTop", "Recent1"}));
  // The keys written before the failing one carry their real values, not placeholders.
  EXPECT_EQ(Ini.Read("Versemark", "Screen_xs", "?"), std::to_string((Screen().width() / 8) * 7));
}

// Two files are written in turn. The first gives all four bounds and they are used as they stand.
TEST_F(EditorTest, WindowBoundsFromTheSettingsUnlessTheWidthIsZero) {
  WriteIni("[Versemark]\nScreen_x=30\nScreen_y=40\nScreen_xs=700\nScreen_ys=500\n");
  Start();
  EXPECT_EQ(Form->geometry().topLeft(), QPoint(30, 40));
  EXPECT_EQ(Form->size(), QSize(700, 500));
  Stop();
  // A zero width throws away the whole stored placement, not just the width: x and height come
  // back to the screen-derived defaults, although Screen_x and Screen_ys were given.
  WriteIni("[Versemark]\nScreen_x=30\nScreen_y=40\nScreen_xs=0\nScreen_ys=500\n");
  Start();
  EXPECT_EQ(Form->x(), Screen().width() / 8);
  EXPECT_EQ(Form->height(), (Screen().height() / 8) * 6);
}

// Only the exact text 1 turns always-on-top on. Other values that read as true, and 2, leave it
// off.
TEST_F(EditorTest, OnlyOneSetsAlwaysOnTop) {
  for (const char* V : {"yes", "true", "2", "1"}) {
    WriteIni(std::string("[Versemark]\nOnTop=") + V + "\n");
    Start();
    EXPECT_EQ(bool(Form->windowFlags() & Qt::WindowStaysOnTopHint), std::string(V) == "1") << V;
    Stop();
  }
  // The loop ends on 1, so the file left by the last exit must hold OnTop=1 as it was read.
  EXPECT_EQ(Ini().Read("Versemark", "OnTop", "?"), "1");
}

// The file has a comment line, an unknown key and a second section. It also has empty Font and
// Font2 keys, while Font3 is absent.
TEST_F(EditorTest, EmptyFontKeysTakeTheLyricsFontAndOtherLinesStay) {
  WriteIni("; my notes\n[Versemark]\nFont=\nFont2=\nUnknown=kept\n[Other]\nA=1\n");
  Start();
  const std::string LyricsFont = FontToText(WidgetFont(Form->Lyrics));
  // An empty font key takes the lyrics box's own font text in its place, whereas the missing Font3
  // keeps its default of 0.
  EXPECT_EQ(Form->Settings.Font, LyricsFont);
  EXPECT_EQ(Form->Settings.Font2, LyricsFont);
  EXPECT_EQ(Form->Settings.Font3, "0");
  Stop();
  const TProfileText Ini = this->Ini();
  EXPECT_EQ(Ini.Read("Versemark", "Font", "?"), LyricsFont);
  EXPECT_EQ(Ini.Read("Versemark", "Font2", "?"), LyricsFont);
  // The exit pass rewrites only its own keys: unknown keys, other sections and comment lines
  // survive in place.
  EXPECT_EQ(Ini.Read("Versemark", "Unknown", "?"), "kept");
  EXPECT_EQ(Ini.Read("Other", "A", "?"), "1");
  EXPECT_EQ(Ini.Lines().front(), "; my notes");
}

// A font text holds a size, a colour, style letters and a family, in that order. The expectations
// below show the lyrics box taking its size, italic style and family from it, and its colour as
// the text colour. Font3 and Color3 go to the Tag and Comments fields. Color1 becomes the lyrics
// box's base and Color2 the extra-info box's base.
TEST_F(EditorTest, FontsAndColoursAreApplied) {
  WriteIni(
      "[Versemark]\nFont=15,255, I,DejaVu Serif\nFont3=11,-2147483640, B,DejaVu Sans\n"
      "Color1=65280\nColor2=-2147483633\nColor3=16711680\n");
  Start();
  // Without a track the fields are disabled: the colours set are those of
  // the enabled fields (the disabled look is the field look tests').
  const auto On = QPalette::Active;
  EXPECT_EQ(Form->Lyrics->font().pointSize(), 15);
  EXPECT_TRUE(Form->Lyrics->font().italic());
  EXPECT_EQ(Form->Lyrics->font().family(), "DejaVu Serif");
  EXPECT_EQ(Form->Lyrics->palette().color(On, QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(Form->Lyrics->palette().color(On, QPalette::Base), QColor(0, 255, 0));
  // System colours come from the palette: -2147483633 is the button face.
  EXPECT_EQ(Form->ExtraInfo->palette().color(On, QPalette::Base),
            QGuiApplication::palette().color(On, QPalette::Button));
  for (QWidget* W : std::initializer_list<QWidget*>{Form->Title, Form->Genre, Form->Comment, Form->LyricsAuthor}) {
    EXPECT_TRUE(W->font().bold()) << W->objectName().toStdString();
    EXPECT_EQ(W->font().pointSize(), 11) << W->objectName().toStdString();
    EXPECT_EQ(W->palette().color(On, QPalette::Base), QColor(0, 0, 255)) << W->objectName().toStdString();
  }
  // The genre list shows its colour on its face too, and the window colour
  // gives it back the style's face.
  EXPECT_EQ(Form->Genre->palette().color(On, QPalette::Button), QColor(0, 0, 255));
  // ApplySettings applies changed settings to the open window without a restart. Setting clWindow
  // as the field colour gives the genre list back the style's own button face.
  Form->Settings.Color3 = clWindow;
  Form->ApplySettings();
  EXPECT_EQ(Form->Genre->palette().color(On, QPalette::Button), QGuiApplication::palette().color(On, QPalette::Button));
}

// ScaleToolbar takes a screen size and lays the buttons out in one row at y 3, each Step apart
// from x 2. For 1024 by 768: buttons 30 by 26 and a step of 34, so the thirteenth button,
// LyricsBtn at index 12, starts at 2 + 12 * 34 = 410, and the panel is 26 + 6 = 32 high. At 2048
// by 1536 every figure doubles.
TEST_F(EditorTest, ToolbarScalesWithTheScreen) {
  Start();
  TEditForm& F = *Form;
  const std::vector<QToolButton*> Buttons{F.LoadListBtn, F.SaveListBtn, F.BtnPlay,          F.BtnPause,     F.btnStop,
                                          F.btnPrev,     F.btnNext,     F.TimestampModeBtn, F.TimeStampBtn, F.DeleteBtn,
                                          F.FollowBtn,   F.ServerBtn,   F.LyricsBtn};
  struct {
    int ScreenW, ScreenH, W, H, Step;
  } const Rows[] = {
      {1024, 768, 30, 26, 34}, {2048, 1536, 60, 52, 68}, {640, 480, 26, 26, 29} /* 1.85 times the glyph at least */};
  for (const auto& R : Rows) {
    F.ScaleToolbar(R.ScreenW, R.ScreenH);
    EXPECT_EQ(F.ButtonsPanel->height(), R.H + 6) << R.ScreenW;
    for (std::size_t I = 0; I < Buttons.size(); ++I) {
      EXPECT_EQ(Buttons[I]->geometry(), QRect(2 + int(I) * R.Step, 3, R.W, R.H)) << R.ScreenW << " button " << I;
      EXPECT_FALSE(Buttons[I]->icon().isNull());
    }
    // The displays stand right of the last button, in order.
    EXPECT_GT(F.TimePanel->x(), F.LyricsBtn->geometry().right());
    EXPECT_GT(F.LenPanel->x(), F.TimePanel->geometry().right());
    EXPECT_GT(F.LyricsSizeLabel->x(), F.LenPanel->geometry().right());
    EXPECT_GT(F.LyricsSizePanel->x(), F.LyricsSizeLabel->geometry().right());
    // The window's minimum width is the right edge of the last display plus a 3-pixel margin on
    // each side.
    EXPECT_EQ(F.minimumWidth(), F.LyricsSizePanel->x() + F.LyricsSizePanel->width() + 3 * 2);
  }
  // The window can never grow beyond the screen.
  EXPECT_EQ(F.maximumSize(), Screen());
  EXPECT_GT(F.minimumHeight(), F.menuBar()->sizeHint().height() + F.ButtonsPanel->height());
}

// An empty Key means the command has no shortcut at all.
TEST_F(EditorTest, CommandsCarryTheirCaptionsShortcutsAndHints) {
  Start();
  TEditForm& F = *Form;
  struct {
    QAction* Item;
    const char* Caption;
    const char* Key;
  } const Items[] = {
      {F.Open1, "&Open", "F3"},
      {F.Save1, "&Save", "F2"},
      {F.RecentFiles1->menuAction(), "&Recent Files", ""},
      {F.OpenPlayingmp31, "Open &Playing mp3", ""},
      {F.StartPlugin1, "&Execute Plugin", "Alt+P"},
      {F.Setup1, "&Preferences", ""},
      {F.Exit1, "E&xit", "Alt+X"},
      {F.Copy1, "&Copy", "Ctrl+Ins"},
      {F.Paste1, "&Paste", "Shift+Ins"},
      {F.Delete1, "&Delete", "Ctrl+Del"},
      {F.SelectAll1, "Se&lect All", "Ctrl+A"},
      {F.PastePlayTime1, "Paste Play Time", "Ctrl+T"},
      {F.ReplacePlayTime1, "Replace Play Time", "Ctrl+Enter"},
      {F.DeletePlayTimeAltD1, "Delete Play Time", "Ctrl+D"},
      {F.DeleteALLtimestamps1, "Delete ALL timestamps", ""},
      {F.TSClickMode, "TimeStamp click mode", "Alt+T"},
      {F.Import1, "&Import from text File", ""},
      {F.ImportLRC, "Import from LRC file", ""},
      {F.Export1, "E&xport to text File", ""},
      {F.ExportLRC, "Export to LRC file", ""},
      {F.GetfromLyricsServer1, "Get from Internet Server", "F12"},
  };
  for (const auto& I : Items) {
    EXPECT_EQ(I.Item->text(), I.Caption);
    EXPECT_EQ(I.Item->shortcut().toString(), I.Key) << I.Caption;
  }
  // Replace Play Time answers both Enter keys: Ctrl+Enter is its first shortcut and Ctrl+Return is
  // also among its shortcuts.
  EXPECT_TRUE(F.ReplacePlayTime1->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));
  // Without a track, only the load button is enabled; each other listed button stays off until a
  // track is open.
  struct {
    QToolButton* Button;
    const char* Hint;
    bool Enabled;
  } const Buttons[] = {
      {F.LoadListBtn, "Read Track ID & Lyrics", true},
      {F.SaveListBtn, "Save Track ID & Lyrics", false},
      {F.BtnPlay, "Play Track or Selections", false},
      {F.BtnPause, "Pause Play", false},
      {F.btnStop, "Stop Play", false},
      {F.btnPrev, "Play Prev Track", false},
      {F.btnNext, "Play Next Track", false},
      {F.TimestampModeBtn, "Click Timestamp mode", false},
      {F.TimeStampBtn, "Replace/Add Current Play TimeStamp", false},
      {F.DeleteBtn, "Delete TimeStamp", false},
      {F.ServerBtn, "Get lyrics from internet server", false},
      {F.LyricsBtn, "Execute Plugin", false},
  };
  for (const auto& B : Buttons) {
    EXPECT_EQ(B.Button->toolTip(), B.Hint);
    EXPECT_EQ(B.Button->isEnabled(), B.Enabled) << B.Hint;
  }
  // Without a track: the fields and the track's commands are off.
  for (QWidget* W : std::initializer_list<QWidget*>{F.Title, F.Artist, F.Album, F.Year, F.Genre, F.Comment, F.Lyrics,
                                                    F.LyricsAuthor, F.ExtraInfo})
    EXPECT_FALSE(W->isEnabled()) << W->objectName().toStdString();
  // Delete ALL timestamps stays enabled without a track, unlike the other editing commands.
  for (QAction* A : {F.Open1, F.OpenPlayingmp31, F.StartPlugin1, F.Setup1, F.Exit1, F.DeleteALLtimestamps1})
    EXPECT_TRUE(A->isEnabled()) << A->text().toStdString();
  for (QAction* A : {F.Save1, F.Copy1, F.Import1, F.GetfromLyricsServer1, F.RecentFiles1->menuAction()})
    EXPECT_FALSE(A->isEnabled()) << A->text().toStdString();
  // The image buttons and the image list are not tied to having a track: they stay enabled.
  for (QWidget* W : std::initializer_list<QWidget*>{F.AddImgBtn, F.EditImgBtn, F.DeleteImgBtn, F.MoveUpImgBtn,
                                                    F.MoveDownImgBtn, F.ImagesSL})
    EXPECT_TRUE(W->isEnabled()) << W->objectName().toStdString();
  EXPECT_EQ(F.MoveUpImgBtn->toolTip(), "Move image up");
  EXPECT_EQ(F.MoveDownImgBtn->toolTip(), "Move image down");
  EXPECT_EQ(F.AddImgBtn->text(), "&Add");
  EXPECT_EQ(F.PlayOfs->text(), "00:00");
  EXPECT_EQ(F.PlayLen->text(), "00:00");
  EXPECT_EQ(F.Lyricssize->text(), "0");
  // The genre list has 142 entries sorted by name, and each entry carries a number of its own. The
  // first entry's number is not its index 0.
  EXPECT_EQ(F.Genre->count(), 142);
  EXPECT_EQ(F.Genre->maxVisibleItems(), 15);
  EXPECT_EQ(F.Genre->itemText(0), "Acapella");
  EXPECT_EQ(F.Genre->itemData(0).toInt(), 123);
  EXPECT_EQ(F.NB->currentWidget(), F.LyricsPage);
}

// Any file of this name beside the program is enough to enable the companion button. Its content
// does not matter, and its full path is kept for launching.
TEST_F(EditorTest, CompanionButtonOnlyWhenTheProgramIsThere) {
  edtest::WriteAll(ProgDir() + "CANTO.EXE", "#!/bin/sh\n");
  Start();
  EXPECT_TRUE(Form->LyricsBtn->isEnabled());
  EXPECT_EQ(Form->CompanionPath, ProgDir() + "CANTO.EXE");
}

// Changing the page puts the focus on that page's first field.
TEST_F(EditorTest, PageChangeFocusesTheFirstField) {
  const QString Track = Path("t.mp3");
  edtest::MakeTrack(Track);
  Start({Track});
  ShowActive();
  EXPECT_EQ(QApplication::focusWidget(), Form->Lyrics);
  Form->NB->setCurrentWidget(Form->TagPage);
  EXPECT_EQ(QApplication::focusWidget(), Form->Title);
  Form->NB->setCurrentWidget(Form->CommentsPage);
  EXPECT_EQ(QApplication::focusWidget(), Form->LyricsAuthor);
  // Disabled fields take no focus.
  Form->ClearPages();
  Form->NB->setCurrentWidget(Form->TagPage);
  EXPECT_NE(QApplication::focusWidget(), Form->Title);
}

// qWait lets the queued layout run before the sizes are read.
TEST_F(EditorTest, ResizeKeepsThePagesFilled) {
  Start();
  ShowActive();
  Form->resize(900, 700);
  QTest::qWait(10);
  const QSize Page = Form->LyricsPage->size();
  // The lyrics panel fills its page with a 6-pixel margin on every side, and the Comments panel
  // matches it.
  EXPECT_EQ(Form->LyricsPanel->geometry(), QRect(6, 6, Page.width() - 12, Page.height() - 12));
  EXPECT_EQ(Form->Lyrics->size(), Form->LyricsPanel->size());
  EXPECT_EQ(Form->CommentsPanel->size(), Form->LyricsPanel->size());
  // The extra-info box keeps the same gap on its right as on its left, and a 6-pixel gap below.
  EXPECT_EQ(Form->ExtraInfo->geometry().right() + 1 + Form->ExtraInfo->x(), Form->CommentsPanel->width());
  EXPECT_EQ(Form->ExtraInfo->geometry().bottom() + 1 + 6, Form->CommentsPanel->height());
  // The images list is as wide as the panel less the left margin of the Comments fields, taken on
  // both sides.
  EXPECT_EQ(Form->ImagesSL->width(), Form->CommentsPanel->width() - 2 * Form->LyricsAuthor->x());
  EXPECT_EQ(Form->Image->geometry().right(), Form->ImagesSL->geometry().right());
  // The window is never made smaller than its limits, and at the smallest
  // the Tag page's fields and note are whole.
  Form->resize(100, 100);
  EXPECT_EQ(Form->size(), Form->minimumSize());
  Form->NB->setCurrentWidget(Form->TagPage);
  QTest::qWait(10);
  EXPECT_LE(Form->Memo1->geometry().bottom(), Form->TagPanel->height());
  EXPECT_LE(Form->TagPanel->geometry().bottom(), Form->TagPage->height());
  // ScreenMarker sits at the lowest point the layout needs. Adding the menu bar's height to its y
  // gives exactly the minimum height.
  EXPECT_EQ(Form->ScreenMarker->y() + Form->menuBar()->sizeHint().height(), Form->minimumHeight());
}

}  // namespace
