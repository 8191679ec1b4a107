// The preferences command: the dialog shows the settings, OK stores them in
// the settings file and applies them to the window, Cancel changes nothing.
#include "editortest.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "dialogs/edsetup.h"
#include "editor/fonttext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>

namespace {

using edtest::EditorTest;

const char* const kIni =
    "; kept\n[Versemark]\nFont=15,255, I,DejaVu Serif\nFont3=11,-2147483640, B,DejaVu Sans\n"
    "Color1=65280\nColor2=-2147483633\nColor3=16711680\nOnTop=1\nScreen_xs=0\n";

bool OnTop(const QWidget* W) { return W->windowFlags() & Qt::WindowStaysOnTopHint; }

class PreferencesTest : public EditorTest {
 protected:
  // The next dialog is handed to Answer as a preferences dialog.
  void OnSetup(std::function<int(TSetupForm&)> Answer) {
    Fake.OnDialog = [Answer](QDialog& D) {
      auto* F = dynamic_cast<TSetupForm*>(&D);
      return F ? Answer(*F) : int(QDialog::Rejected);
    };
  }
};

TEST_F(PreferencesTest, DialogShowsTheSettingsAndOkStoresAndAppliesTheChanges) {
  WriteIni(kIni);
  Start();
  ShowActive();
  ASSERT_TRUE(OnTop(Form.get()));
  const TFont ExtraFont = WidgetFont(Form->ExtraInfo);

  const QFont Chosen(QStringLiteral("DejaVu Sans Mono"), 13);
  Fake.Fonts.push_back(Chosen);
  Fake.Colors.push_back(QColor(255, 0, 0));
  OnSetup([&](TSetupForm& D) {
    // Shown: always on top, the three fonts and colours.
    EXPECT_TRUE(D.AlwaysOnTop->isChecked());
    const TFont F1 = D.RowFont(1);
    EXPECT_EQ(F1.Font.family(), "DejaVu Serif");
    EXPECT_EQ(F1.Font.pointSize(), 15);
    EXPECT_TRUE(F1.Font.italic());
    EXPECT_EQ(F1.Color, 255);
    EXPECT_EQ(D.ColorSel->PanelFont().Font, F1.Font) << "the panel shows its row's font";
    // No font text for the extra information: the box's own font.
    EXPECT_EQ(FontToText(D.RowFont(2)), FontToText(ExtraFont));
    EXPECT_TRUE(D.RowFont(3).Font.bold());
    EXPECT_EQ(D.RowColor(1), 65280);
    EXPECT_EQ(D.RowColor(2), -2147483633);
    EXPECT_EQ(D.RowColor(3), 16711680);
    // Changed through the dialog's own controls and the desktop's dialogs.
    D.SetFontBtn->click();
    D.ColorSelMouseDown(D.ColorSel2);
    D.ColorSelMouseUp(D.ColorSel2);
    D.AlwaysOnTop->setChecked(false);
    return int(QDialog::Accepted);
  });
  Form->Setup1->trigger();
  ASSERT_EQ(Fake.DialogCount, 1);

  // Stored at once, in the settings and in the file.
  const std::string LyricsText = "13,255, ," + Chosen.family().toStdString();
  EXPECT_EQ(Form->Settings.Font, LyricsText);
  const TProfileText Ini = this->Ini();
  EXPECT_EQ(Ini.Read("Versemark", "Font", "?"), LyricsText);
  EXPECT_EQ(Ini.Read("Versemark", "Font2", "?"), FontToText(ExtraFont));
  EXPECT_EQ(Ini.Read("Versemark", "Font3", "?"), "11,-2147483640, B,DejaVu Sans");
  EXPECT_EQ(Ini.Read("Versemark", "Color1", "?"), "65280");
  EXPECT_EQ(Ini.Read("Versemark", "Color2", "?"), "255");
  EXPECT_EQ(Ini.Read("Versemark", "Color3", "?"), "16711680");
  EXPECT_EQ(Ini.Read("Versemark", "OnTop", "?"), "0");
  EXPECT_EQ(Ini.Lines().front(), "; kept");

  // Applied to the window.
  EXPECT_EQ(Form->Lyrics->font().family(), Chosen.family());
  EXPECT_EQ(Form->Lyrics->font().pointSize(), 13);
  EXPECT_FALSE(Form->Lyrics->font().italic());
  EXPECT_EQ(Form->Lyrics->palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0))
      << "the font keeps its colour";
  EXPECT_EQ(Form->ExtraInfo->palette().color(QPalette::Active, QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(Form->Title->palette().color(QPalette::Active, QPalette::Base), QColor(0, 0, 255));
  EXPECT_FALSE(OnTop(Form.get()));
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(PreferencesTest, OkTurnsAlwaysOnTopOn) {
  Start();
  ShowActive();
  OnSetup([](TSetupForm& D) {
    EXPECT_FALSE(D.OnTop());
    D.SetOnTop(true);
    return int(QDialog::Accepted);
  });
  Form->Setup1Click();
  EXPECT_TRUE(OnTop(Form.get()));
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Ini().Read("Versemark", "OnTop", "?"), "1");
}

// A larger font for the tag fields makes the Tag page taller, and the
// window's lowest height follows, so the fields are never cut off.
TEST_F(PreferencesTest, LargerFieldFontRaisesTheLowestWindowHeight) {
  Start();
  ShowActive();
  const int Before = Form->minimumHeight();
  OnSetup([](TSetupForm& D) {
    TFont F = D.RowFont(3);
    F.Font.setPointSize(28);
    D.SetRowFont(3, F);
    return int(QDialog::Accepted);
  });
  Form->Setup1Click();
  EXPECT_GT(Form->minimumHeight(), Before);
}

TEST_F(PreferencesTest, CancelChangesNothing) {
  WriteIni(kIni);
  Start();
  const std::string Before = edtest::ReadAll(IniName());
  const TEditorSettings Settings = Form->Settings;
  const QFont LyricsFont = Form->Lyrics->font();
  Fake.Fonts.push_back(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
  OnSetup([](TSetupForm& D) {
    D.SetFont3Btn->click();
    D.SetRowColor(1, 0);
    D.SetOnTop(false);
    return int(QDialog::Rejected);
  });
  Form->Setup1->trigger();
  EXPECT_EQ(Fake.FontDialogs.size(), 1u);
  EXPECT_EQ(edtest::ReadAll(IniName()), Before);
  EXPECT_EQ(Form->Settings.Font3, Settings.Font3);
  EXPECT_EQ(Form->Settings.Color1, Settings.Color1);
  EXPECT_TRUE(Form->Settings.OnTop);
  EXPECT_EQ(Form->Lyrics->font(), LyricsFont);
  EXPECT_TRUE(Form->Title->font().bold());
  EXPECT_TRUE(OnTop(Form.get()));
}

TEST_F(PreferencesTest, OkWithoutChangesKeepsTheFontsOfAFirstRun) {
  Start();
  const QFont Lyrics = Form->Lyrics->font(), Author = Form->LyricsAuthor->font();
  OnSetup([](TSetupForm&) { return int(QDialog::Accepted); });
  Form->Setup1->trigger();
  EXPECT_EQ(Form->Lyrics->font(), Lyrics);
  EXPECT_EQ(Form->LyricsAuthor->font(), Author);
  EXPECT_EQ(Ini().Read("Versemark", "Font", "?"), FontToText(WidgetFont(Form->Lyrics)));
  EXPECT_EQ(Ini().Read("Versemark", "Color1", "?"), "-2147483643");
}

}  // namespace
