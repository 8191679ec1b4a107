// The preferences command: the dialog filled from the settings, and after OK
// the settings stored and applied.
#include "editor/editmain.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "dialogs/edsetup.h"
#include "editor/fonttext.h"
#include "platform/uiseam.h"

void TEditForm::Setup1Click() { RunPreferences(); }

void TEditForm::RunPreferences() {
  TSetupForm Dialog(this);
  // Filled from the settings. Each row starts from its box's font, so a font
  // text that names no font shows (and keeps) the font the box has.
  Dialog.SetOnTop(Settings.OnTop);
  Dialog.SetStampDelay(Settings.StampDelay);
  Dialog.SetHundredths(Settings.Precision == TStampPrecision::Hundredths);
  Dialog.SetPlayerLyrics({Settings.ID3v2Lyrics, Settings.SyncedFrame, Settings.LrcFile});
  const struct {
    QWidget* Box;
    const std::string* Text;
  } Rows[] = {{Lyrics, &Settings.Font}, {ExtraInfo, &Settings.Font2}, {LyricsAuthor, &Settings.Font3}};
  int Tag = 1;
  for (const auto& Row : Rows) {
    TFont F = WidgetFont(Row.Box);
    TextToFont(F, *Row.Text);
    Dialog.SetRowFont(Tag++, F);
  }
  Dialog.SetRowColor(1, Settings.Color1);
  Dialog.SetRowColor(2, Settings.Color2);
  Dialog.SetRowColor(3, Settings.Color3);
  Dialog.SetSources(Settings.Sources);
  // Only OK stores the choices, writes the settings and applies them.
  if (ui::Ui().ExecDialog(Dialog) != QDialog::Accepted) return;
  Settings.OnTop = Dialog.OnTop();
  Settings.StampDelay = Dialog.StampDelay();
  Settings.Precision = Dialog.Hundredths() ? TStampPrecision::Hundredths : TStampPrecision::Seconds;
  const TSetupForm::TPlayerLyrics Places = Dialog.PlayerLyrics();
  Settings.ID3v2Lyrics = Places.ID3v2;
  Settings.SyncedFrame = Places.Synced;
  Settings.LrcFile = Places.LrcFile;
  Settings.Font = FontToText(Dialog.RowFont(1));
  Settings.Font2 = FontToText(Dialog.RowFont(2));
  Settings.Font3 = FontToText(Dialog.RowFont(3));
  Settings.Color1 = Dialog.RowColor(1);
  Settings.Color2 = Dialog.RowColor(2);
  Settings.Color3 = Dialog.RowColor(3);
  Settings.Sources = Dialog.Sources();
  // The source keys are the preferences' alone: written here, not with the rest.
  TProfileText Ini = IniFile->Load();
  if (WriteSourceSettings(Ini, Settings.Sources)) IniFile->Save(Ini);
  WriteSettings();
  ApplySettings();
}
