// The preferences dialog: its components, pre-fill and read-back, the font
// and colour choices through the dialog seam, the web link, and "Add Now".
#include "common/fakeui.h"
#include "common/faults.h"
#include "dialogs/edsetup.h"
#include "platform/desktopentry.h"
#include "platform/posixfile.h"
#include "common/xdgenv.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pairs a QFont with the colour a row's text is drawn in.
TFont MakeFont(const char* Family, int Points, bool Bold, TColor Colour) {
  QFont F(QString::fromLatin1(Family), Points);
  F.setBold(Bold);
  return TFont{F, Colour};
}

TEST(SetupForm, ComponentsByName) {
  TSetupForm F;
  EXPECT_EQ(F.windowTitle(), QStringLiteral("Versemark Preferences"));
  // The Options page, the Display widget, is shown first.
  EXPECT_EQ(F.NB->currentWidget(), F.Display);
  EXPECT_EQ(F.NB->tabText(0), QStringLiteral("Options"));
  EXPECT_EQ(F.NB->tabText(1), QStringLiteral("Players"));
  EXPECT_EQ(F.NB->tabText(2), QStringLiteral("Credits"));
  const std::pair<QString, QString> Captions[] = {
      {F.AlwaysOnTop->text(), "Always on top"},
      {F.Fonts->title(), "Fonts and Colors"},
      {F.SetFontBtn->text(), "Lyrics Font"},
      {F.SetFont2Btn->text(), "Extra Info Font"},
      {F.SetFont3Btn->text(), "ID Fields Font"},
      {F.ColorSel->Caption(), "Background"},
      {F.ColorSel3->Caption(), "Background"},
      {F.GroupBox1->title(), "Shell Integration"},
      {F.Button1->text(), "Add Now"},
      {F.Label4->text(), "Versemark v1.12"},
      {F.BitBtn1->text(), "OK"},
      {F.BitBtn2->text(), "Cancel"},
  };
  for (const auto& [Shown, Wanted] : Captions) EXPECT_EQ(Shown, Wanted);
  // FontButton maps rows 1 to 3 to the button carrying that Tag; any other row gives nullptr.
  for (int Tag = 1; Tag <= 3; ++Tag) EXPECT_EQ(F.FontButton(Tag)->Tag(), Tag);
  EXPECT_EQ(F.FontButton(4), nullptr);
  EXPECT_EQ(F.ColorSel->BevelInner(), bvRaised);
  // The credits text is shown but cannot be edited.
  EXPECT_FALSE(F.Memo1->isEnabled());
  EXPECT_FALSE(F.Memo1->toPlainText().isEmpty());
  // Label1 is styled as a link: hand cursor, blue text, and an https address.
  EXPECT_EQ(F.Label1->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(F.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(F.Label1->text().startsWith(QStringLiteral("https://")));
  EXPECT_FALSE(F.Label5->text().isEmpty());
  EXPECT_TRUE(F.Label6->text().contains(QLatin1Char('@')));
  EXPECT_TRUE(F.BitBtn1->isDefault());
  EXPECT_FALSE(F.windowIcon().pixmap(32, 32).isNull());  // the built-in copy without a theme
}

TEST(SetupForm, PreFillAndReadBack) {
  TSetupForm F;
  F.SetOnTop(true);
  const TFont Lyrics = MakeFont("DejaVu Serif", 14, true, clWindowText);
  F.SetRowFont(1, Lyrics);
  F.SetRowColor(1, clWindow);  // a system colour stays one
  F.SetRowColor(3, RGBColor(1, 2, 3));
  EXPECT_TRUE(F.OnTop());
  EXPECT_EQ(F.RowFont(1).Font, Lyrics.Font);
  // Rows pair buttons with panels: row 1 with ColorSel, 2 with ColorSel2, 3 with ColorSel3.
  // Setting a row's font also sets its panel's font.
  EXPECT_EQ(F.ColorSel->PanelFont().Font, Lyrics.Font);  // the panel follows its button
  EXPECT_EQ(F.RowColor(1), clWindow);
  // RowColor returns the system colour code itself, not a resolved RGB value, as the raw number
  // check pins.
  EXPECT_EQ(F.RowColor(1), -2147483643);
  EXPECT_EQ(F.RowColor(3), RGBColor(1, 2, 3));
  // A row outside 1 to 3 reads as clNoColor.
  EXPECT_EQ(F.RowColor(9), clNoColor);
}

TEST(SetupForm, FontChoiceSetsButtonAndPanelOfTheRow) {
  TFakeUi Fake;
  TSetupForm F;
  const TFont Old = MakeFont("DejaVu Sans", 10, false, RGBColor(200, 0, 0));
  for (int Tag = 1; Tag <= 3; ++Tag) F.SetRowFont(Tag, Old);
  const QFont New(QStringLiteral("DejaVu Serif"), 16);
  // The fake font dialog answers with this queued font.
  Fake.Fonts.push_back(New);
  QTest::mouseClick(F.SetFont2Btn, Qt::LeftButton);
  ASSERT_EQ(Fake.FontDialogs.size(), 1u);
  EXPECT_EQ(Fake.FontDialogs[0], Old.Font);  // opened on the row's font
  EXPECT_EQ(F.RowFont(2).Font, New);
  EXPECT_EQ(F.RowFont(2).Color, RGBColor(200, 0, 0));  // the font's colour stays
  EXPECT_EQ(F.ColorSel2->PanelFont().Font, New);
  EXPECT_EQ(F.RowFont(1).Font, Old.Font);  // other rows untouched
  EXPECT_EQ(F.ColorSel3->PanelFont().Font, Old.Font);

  // Cancel leaves button and panel as they were.
  F.SetFontBtnClick(F.SetFontBtn);
  EXPECT_EQ(Fake.FontDialogs.size(), 2u);
  EXPECT_EQ(F.RowFont(1).Font, Old.Font);
  EXPECT_EQ(F.ColorSel->PanelFont().Font, Old.Font);
}

// Records how the panel looked when the colour dialog opened.
struct TColourUi : TFakeUi {
  TColorPanel* Panel = nullptr;
  std::vector<TPanelBevel> BevelsSeen;
  // Records the panel's outer bevel at the moment the dialog opens, then answers as the plain fake
  // does.
  bool ChooseColor(QWidget* Parent, QColor& Color) override {
    if (Panel) BevelsSeen.push_back(Panel->BevelOuter());
    return TFakeUi::ChooseColor(Parent, Color);
  }
};

TEST(SetupForm, ColourPanelSinksWhilePressedThenChooses) {
  TColourUi Fake;
  TSetupForm F;
  Fake.Panel = F.ColorSel3;
  F.SetRowColor(3, RGBColor(10, 20, 30));
  Fake.Colors.push_back(QColor(200, 100, 50));

  // A left press lowers both bevels and opens nothing yet.
  QTest::mousePress(F.ColorSel3, Qt::LeftButton);
  EXPECT_EQ(F.ColorSel3->BevelInner(), bvLowered);
  EXPECT_EQ(F.ColorSel3->BevelOuter(), bvLowered);
  EXPECT_TRUE(Fake.ColorDialogs.empty());  // nothing opens before the release
  // The release raises the panel before the dialog opens, so the dialog sees a raised panel.
  QTest::mouseRelease(F.ColorSel3, Qt::LeftButton);
  EXPECT_EQ(F.ColorSel3->BevelInner(), bvRaised);
  ASSERT_EQ(Fake.ColorDialogs.size(), 1u);
  EXPECT_EQ(Fake.BevelsSeen, std::vector<TPanelBevel>{bvRaised});
  // The dialog opens on the row's current colour.
  EXPECT_EQ(Fake.ColorDialogs[0], QColor(10, 20, 30));
  EXPECT_EQ(F.RowColor(3), RGBColor(200, 100, 50));
  EXPECT_EQ(F.RowColor(1), clWindow);  // other rows untouched

  // Cancel keeps the colour, a system colour included.
  F.SetRowColor(3, clWindow);
  F.ColorSelMouseDown(F.ColorSel3);
  F.ColorSelMouseUp(F.ColorSel3);
  // For a system colour the dialog starts on the colour it resolves to, here the form palette's
  // Base.
  EXPECT_EQ(Fake.ColorDialogs[1], F.palette().color(QPalette::Base));
  EXPECT_EQ(F.RowColor(3), clWindow);

  // The right button does nothing.
  QTest::mouseClick(F.ColorSel3, Qt::RightButton);
  EXPECT_EQ(Fake.ColorDialogs.size(), 2u);
}

TEST(SetupForm, SizeStaysWhenThePageChanges) {
  TSetupForm F;
  F.show();
  // Lets the layout settle before the size is measured.
  QCoreApplication::processEvents();
  const QSize Options = F.size();
  F.NB->setCurrentWidget(F.Credits);
  QCoreApplication::processEvents();
  EXPECT_EQ(F.size(), Options);
  F.NB->setCurrentWidget(F.Display);
  QCoreApplication::processEvents();
  EXPECT_EQ(F.size(), Options);
}

TEST(SetupForm, WebAddressOpensInTheBrowser) {
  TFakeUi Fake;
  TSetupForm F;
  QTest::mouseClick(F.Label1, Qt::LeftButton);
  ASSERT_EQ(Fake.Urls.size(), 1u);
  // The link's own text is the address handed to the browser.
  EXPECT_EQ(Fake.Urls[0], F.Label1->text());
}

class SetupShell : public ::testing::Test {
 protected:
  TXdgDataHome Xdg;
  TFakeUi Fake;
  TSetupForm F;
  // Each test starts with an absolute program path; the failure tests replace it.
  void SetUp() override { F.ProgramPath = QStringLiteral("/opt/Versemark/versedit"); }
  std::string EntryFile() const { return Xdg.Path("applications/versemark-edit_lyrics.desktop"); }
};

TEST_F(SetupShell, AddNowReportsSuccessAndWritesTheEntry) {
  QTest::mouseClick(F.Button1, Qt::LeftButton);
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text,
            QStringLiteral("Shell Integration was successfully added. Right click on an mp3 and select "
                           "\"Edit Lyrics\" to activate."));
  // Success is an information message with only an OK button.
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Information);
  EXPECT_EQ(Fake.Messages[0].Buttons, ui::TMsgButtons::OK);
  const std::string Entry = ReadWhole(EntryFile());
  EXPECT_NE(Entry.find("Exec=\"/opt/Versemark/versedit\" %f\n"), std::string::npos) << Entry;
  EXPECT_NE(Entry.find("Icon=org.example.Versemark\n"), std::string::npos) << Entry;
  // The desktop database is brought up to date when its tool is there.
  const QString Update = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  // The database tool is started once, on the applications folder, but only when it is installed.
  if (!Update.isEmpty()) {
    ASSERT_EQ(Fake.Started.size(), 1u);
    EXPECT_EQ(Fake.Started[0], (QStringList{Update, Xdg.Dir.filePath(QStringLiteral("applications"))}));
  }
  // Again: the same files, the same message.
  const std::string Registry = ReadWhole(Xdg.Path("versemark/classes.reg"));
  // A second Add Now must rewrite identical files and report success again.
  F.Button1Click();
  ASSERT_EQ(Fake.Messages.size(), 2u);
  EXPECT_EQ(Fake.Messages[1].Kind, ui::TMsgKind::Information);
  EXPECT_EQ(ReadWhole(Xdg.Path("versemark/classes.reg")), Registry);
  EXPECT_EQ(ReadWhole(EntryFile()), Entry);
}

// A program file whose name is not UTF-8 (it arrives with bytes lost) or is
// unknown cannot be named in a command: none is written, and the message
// names the file.
TEST_F(SetupShell, AProgramThatCannotBeNamedWritesNoCommand) {
  // U+FFFD stands for the lost bytes; an empty path stands for a program whose location is
  // unknown.
  for (const QString& Program : {QStringLiteral("/opt/caf\uFFFD/versedit"), QString()}) {
    // Messages are cleared each round so the single message checked belongs to this round.
    Fake.Messages.clear();
    F.ProgramPath = Program;
    F.Button1Click();
    ASSERT_EQ(Fake.Messages.size(), 1u);
    EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
    // An unknown program is named "(unknown)" in the message.
    EXPECT_TRUE(Fake.Messages[0].Text.contains(Program.isEmpty() ? QStringLiteral("(unknown)") : Program))
        << Fake.Messages[0].Text.toStdString();
    EXPECT_EQ(ReadWhole(EntryFile()), "<missing>");
    // Neither the registry file nor the entry is created.
    EXPECT_EQ(ReadWhole(Xdg.Path("versemark/classes.reg")), "<missing>");
  }
}

TEST_F(SetupShell, NoPlaceForTheRegistryIsAnError) {
  ASSERT_TRUE(WriteWhole(Xdg.Path("versemark"), "a file where the folder should be"));
  F.Button1Click();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  // A registry that cannot be saved gives this fixed message.
  EXPECT_EQ(Fake.Messages[0].Text, QStringLiteral("Error adding shell integration !"));
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
  EXPECT_EQ(ReadWhole(EntryFile()), "<missing>");
  // After the failure the database tool is not started.
  EXPECT_TRUE(Fake.Started.empty());
}

TEST_F(SetupShell, AValueThatCannotBeWrittenIsReportedAndTheDialogStays) {
  {
    // The block closes the registry so the file exists before the dialog acts.
    TRegistry Reg(TRootKey::ClassesRoot);  // ".mp3" there, without a class
    ASSERT_TRUE(Reg.OpenKey("\\.mp3", true));
  }
  {
    // While Guard is in scope a write is made to fail; the fault ends with the block.
    TFaultGuard Guard(faults::FailWrite(0));
    F.Button1Click();
  }
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
  // The message names the ".mp3" key whose value could not be written.
  EXPECT_TRUE(Fake.Messages[0].Text.contains(QStringLiteral(".mp3"))) << Fake.Messages[0].Text.toStdString();
  // No entry is written after the failed write.
  EXPECT_EQ(ReadWhole(EntryFile()), "<missing>");
}

}  // namespace
