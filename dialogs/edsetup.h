// The preferences dialog "Versemark Preferences": the three fonts and
// background colours of the editor's text areas, always-on-top, the stamp
// delay and precision, the lyrics sources (LRCLIB's address, the lyrics site's,
// and where F12 starts), where else a save writes the lyrics (page
// "Players": the ID3v2 tag, a ".lrc" file), the
// file-manager command "Edit Lyrics" for MP3 files, and the credits.
//
// The dialog keeps no state of its own: the editor fills the controls before
// showing it and reads them back after OK (RunPreferences). The fonts live in
// the font buttons, the colours in the colour panels; rows are tied by the
// button's tag (1 lyrics, 2 extra information, 3 identification fields).
// "Add Now" takes effect at once, whether the dialog ends with OK or Cancel.
#pragma once

#include "dialogs/preferencecontrols.h"
#include "lyricsclient/sources.h"
#include "platform/canvas.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;

class TSetupForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSetupForm(QWidget* Parent = nullptr);

  // Components, by their names.
  QTabWidget* NB;
  QWidget* Display;  // page "Options"
  QCheckBox* AlwaysOnTop;
  QSpinBox* StampDelayEdit;      // "Stamp delay (ms)", 0 .. 1000
  QComboBox* StampPrecisionBox;  // "Stamp precision": 0 seconds, 1 hundredths
  QGroupBox* Fonts;
  TFontButton* SetFontBtn;  // tag 1
  TColorPanel* ColorSel;
  TFontButton* SetFont2Btn;  // tag 2
  TColorPanel* ColorSel2;
  TFontButton* SetFont3Btn;  // tag 3
  TColorPanel* ColorSel3;
  QGroupBox* LyricsSources;
  QLineEdit* LrclibServer;  // empty: https://lrclib.net
  QLineEdit* LyricsServer;  // empty: no lyrics site
  QComboBox* StartSource;   // 0 LRCLIB, 1 the lyrics site
  QGroupBox* GroupBox1;
  QPushButton* Button1;
  QWidget* Players;  // page "Players"
  QCheckBox* ID3v2LyricsBox;
  QCheckBox* SyncedFrameBox;  // enabled with ID3v2LyricsBox
  QCheckBox* LrcFileBox;
  QLabel* RewriteNote;  // what a first ID3v2 save does
  QWidget* Credits;     // page "Credits"
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  TLinkLabel* Label1;
  QPlainTextEdit* Memo1;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Cancel

  // ---- What RunPreferences fills and reads back.
  bool OnTop() const;
  void SetOnTop(bool Value);
  int StampDelay() const;
  void SetStampDelay(int Ms);
  bool Hundredths() const;
  void SetHundredths(bool Value);
  // The "Players" page: ID3v2 lyrics, the SYLT frame, the ".lrc" file.
  struct TPlayerLyrics {
    bool ID3v2 = false, Synced = true, LrcFile = false;
    bool operator==(const TPlayerLyrics&) const = default;
  };
  TPlayerLyrics PlayerLyrics() const;
  void SetPlayerLyrics(const TPlayerLyrics& Value);
  // Row 1..3 (the buttons' tags); nullptr for any other number.
  TFontButton* FontButton(int Tag) const;
  TColorPanel* ColorPanel(int Tag) const;
  // The row's font: the button's; setting it sets the panel's too.
  TFont RowFont(int Tag) const;
  void SetRowFont(int Tag, const TFont& Font);
  TColor RowColor(int Tag) const;
  void SetRowColor(int Tag, TColor Color);
  // The lyrics sources as the boxes name them (addresses that are none give
  // the defaults; OK refuses them first).
  lyrics::TLyricsSources Sources() const;
  void SetSources(const lyrics::TLyricsSources& Sources);
  // OK: refuses an address that is no http or https address, naming it.
  void accept() override;

  // ---- For the shell integration.
  // The program the "Edit Lyrics" command starts (default: this program).
  QString ProgramPath;
  // Icon name of the desktop entry it writes.
  QString IconName;

  // ---- Handlers.
  void SetFontBtnClick(TFontButton* Sender);
  void ColorSelMouseDown(TColorPanel* Sender);
  void ColorSelMouseUp(TColorPanel* Sender);
  void Label1Click();
  void Button1Click();

 private:
  void BuildOptionsPage();
  void BuildPlayersPage();
  void BuildCreditsPage();
};

// The two messages of "Add Now".
inline constexpr const char* kShellAddedText =
    "Shell Integration was successfully added. Right click on an mp3 and select \"Edit Lyrics\" to activate.";
inline constexpr const char* kShellErrorText = "Error adding shell integration !";
