/*
 * Builds the preferences dialog with three tabs, lets the editor pre-fill it and read it back
 * through getter and setter pairs, and handles its buttons. The constructor creates the tabs and
 * runs the three page builders, then gives every page the size of the largest. On the Options
 * page, a Tag from 1 to 3 ties each font button to a colour panel, and FontButton() and
 * ColorPanel() map a Tag back to these widgets for the setters and handlers. accept() keeps the
 * dialog open while a server address does not parse, and "Add Now" writes the Edit Lyrics registry
 * keys first and then the desktop entry made from them.
 */
#include "dialogs/edsetup.h"

#include "appinfo.h"
#include "dialogs/appicon.h"
#include "dialogs/editlyricscommand.h"
#include "platform/desktopentry.h"
#include "platform/processseam.h"
#include "platform/registry.h"
#include "platform/uiseam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// This text fills the disabled box on the Credits page; its four lines, wrapped, have to fit the
// box's nine-line height because that box does not scroll.
const char* const kAcknowledgements =
    "Built on Qt 6, libcurl, CLI11 and nlohmann-json; tested with GoogleTest.\n"
    "Playback runs through MPRIS over D-Bus, with mpv and its MPRIS plug-in.\n"
    "The tags are ID3v1 and Lyrics3 v2.00, read at the end of MP3 files by media players for "
    "decades.\n"
    "Thanks to everyone who synchronises lyrics line by line and tells us what went wrong.";

}  // namespace

TSetupForm::TSetupForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("SetupForm"));
  setWindowTitle(QStringLiteral("Versemark Preferences"));
  // ProgramPath stays empty when there is no application object, and Button1Click then refuses to
  // write a command.
  if (QCoreApplication::instance()) ProgramPath = QCoreApplication::applicationFilePath();
  // IconName is written into the desktop entry that Button1Click exports.
  IconName = QString::fromLatin1(VersemarkIconName());
  setWindowIcon(VersemarkIcon());

  NB = new QTabWidget(this);
  NB->setObjectName(QStringLiteral("NB"));
  Display = new QWidget;
  Display->setObjectName(QStringLiteral("Display"));
  Players = new QWidget;
  Players->setObjectName(QStringLiteral("Players"));
  Credits = new QWidget;
  Credits->setObjectName(QStringLiteral("Credits"));
  NB->addTab(Display, QStringLiteral("Options"));
  NB->addTab(Players, QStringLiteral("Players"));
  NB->addTab(Credits, QStringLiteral("Credits"));
  // The pages are built before the size step below, because that step reads their size hints.
  BuildOptionsPage();
  BuildPlayersPage();
  BuildCreditsPage();
  // Every page takes the room of the largest, so the dialog keeps its size
  // when the page changes.
  const QSize PageSize = Display->sizeHint().expandedTo(Credits->sizeHint()).expandedTo(Players->sizeHint());
  for (QWidget* Page : {Display, Players, Credits}) Page->setMinimumSize(PageSize);
  NB->setCurrentWidget(Display);

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"));
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"));
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(BitBtn1);
  Buttons->addWidget(BitBtn2);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(NB);
  Main->addLayout(Buttons);
  // A fixed dialog border: the layout decides the size, the user cannot change it.
  Main->setSizeConstraint(QLayout::SetFixedSize);
}

void TSetupForm::BuildOptionsPage() {
  AlwaysOnTop = new QCheckBox(QStringLiteral("Always on top"));
  AlwaysOnTop->setObjectName(QStringLiteral("AlwaysOnTop"));

  Fonts = new QGroupBox(QStringLiteral("Fonts and Colors"));
  Fonts->setObjectName(QStringLiteral("Fonts"));
  auto* Grid = new QGridLayout(Fonts);
  Grid->setColumnStretch(1, 1);
  Grid->setHorizontalSpacing(12);
  // Each entry is one font row: its caption, the object names, and where to store the two widgets
  // made for it.
  const struct {
    const char* Caption;
    const char* ButtonName;
    const char* PanelName;
    TFontButton** Button;
    TColorPanel** Panel;
  } Rows[] = {
      {"Lyrics Font", "SetFontBtn", "ColorSel", &SetFontBtn, &ColorSel},
      {"Extra Info Font", "SetFont2Btn", "ColorSel2", &SetFont2Btn, &ColorSel2},
      {"ID Fields Font", "SetFont3Btn", "ColorSel3", &SetFont3Btn, &ColorSel3},
  };
  // Tag numbers the rows from 1 to 3; it serves as the button's tag, as the grid row plus one, and
  // as the key that FontButton() and ColorPanel() map back.
  int Tag = 1;
  // Each pass stores its widgets through the pointers in Rows, so SetFontBtn, ColorSel and the
  // other four members are all set once the loop ends.
  for (const auto& Row : Rows) {
    auto* Button = new TFontButton(QString::fromLatin1(Row.Caption), Tag);
    Button->setObjectName(QString::fromLatin1(Row.ButtonName));
    // The button gets 24 pixels more than its own size hint.
    Button->setMinimumWidth(Button->sizeHint().width() + 24);
    auto* Panel = new TColorPanel(QStringLiteral("Background"));
    Panel->setObjectName(QString::fromLatin1(Row.PanelName));
    Panel->setToolTip(QStringLiteral("Click to choose the background colour"));
    // Button is captured by value, so each click passes its own row's button to the handler.
    connect(Button, &QPushButton::clicked, this, [this, Button] { SetFontBtnClick(Button); });
    // Pressing only sinks the panel; releasing raises it again and opens the colour dialog.
    Panel->OnMouseDown = [this](TColorPanel* P) { ColorSelMouseDown(P); };
    Panel->OnMouseUp = [this](TColorPanel* P) { ColorSelMouseUp(P); };
    Grid->addWidget(Button, Tag - 1, 0);
    Grid->addWidget(Panel, Tag - 1, 1);
    *Row.Button = Button;
    *Row.Panel = Panel;
    ++Tag;
  }

  LyricsSources = new QGroupBox(QStringLiteral("Lyrics Sources"));
  LyricsSources->setObjectName(QStringLiteral("LyricsSources"));
  LrclibServer = new QLineEdit;
  LrclibServer->setObjectName(QStringLiteral("LrclibServer"));
  // SetSources shows a default server as an empty box, and the placeholder then shows
  // kDefaultLrclibBase.
  LrclibServer->setPlaceholderText(QString::fromLatin1(lyrics::lrclib::kDefaultLrclibBase));
  LyricsServer = new QLineEdit;
  LyricsServer->setObjectName(QStringLiteral("LyricsServer"));
  LyricsServer->setPlaceholderText(QStringLiteral("none"));
  StartSource = new QComboBox;
  StartSource->setObjectName(QStringLiteral("StartSource"));
  // Index 0 is LRCLIB and index 1 is the lyrics site; Sources() and SetSources() depend on this
  // order.
  StartSource->addItems({QStringLiteral("LRCLIB"), QStringLiteral("Lyrics site")});
  for (QLineEdit* Box : {LrclibServer, LyricsServer})
    Box->setMinimumWidth(Box->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 32);
  auto* SourceRows = new QFormLayout(LyricsSources);
  SourceRows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  SourceRows->addRow(QStringLiteral("LRCLIB address"), LrclibServer);
  SourceRows->addRow(QStringLiteral("Lyrics site address"), LyricsServer);
  SourceRows->addRow(QStringLiteral("Get from Internet Server starts with"), StartSource);

  GroupBox1 = new QGroupBox(QStringLiteral("Shell Integration"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* ShellText = new QLabel(QStringLiteral("Offer \"Edit Lyrics\" for MP3 files in the file manager."));
  ShellText->setWordWrap(true);
  Button1 = new QPushButton(QStringLiteral("Add Now"));
  Button1->setObjectName(QStringLiteral("Button1"));
  connect(Button1, &QPushButton::clicked, this, &TSetupForm::Button1Click);
  auto* Shell = new QHBoxLayout(GroupBox1);
  Shell->addWidget(ShellText, 1);
  Shell->addWidget(Button1);

  StampDelayEdit = new QSpinBox;
  StampDelayEdit->setObjectName(QStringLiteral("StampDelayEdit"));
  // The range is 0 to 1000 ms in steps of 10, and StampDelay() returns the value as it is.
  StampDelayEdit->setRange(0, 1000);
  StampDelayEdit->setSingleStep(10);
  StampDelayEdit->setToolTip(
      QStringLiteral("Taken off every time stamp you set while the track plays: people press the key "
                     "150\u2013250 ms after they hear a line."));
  auto* DelayLabel = new QLabel(QStringLiteral("Stamp &delay (ms)"));
  DelayLabel->setBuddy(StampDelayEdit);
  // The label shows the same tooltip as the spin box.
  DelayLabel->setToolTip(StampDelayEdit->toolTip());
  StampPrecisionBox = new QComboBox;
  StampPrecisionBox->setObjectName(QStringLiteral("StampPrecisionBox"));
  // Index 1 means hundredths and index 0 means seconds; Hundredths() and SetHundredths() work by
  // that index.
  StampPrecisionBox->addItems({QStringLiteral("seconds"), QStringLiteral("hundredths")});
  StampPrecisionBox->setToolTip(
      QStringLiteral("The form of the stamps you set: [mm:ss] or [mm:ss.xx]. The Lyrics3 tag always gets "
                     "[mm:ss]; the ID3v2 tag and the .lrc file keep the hundredths."));
  auto* PrecisionLabel = new QLabel(QStringLiteral("Stamp &precision"));
  PrecisionLabel->setBuddy(StampPrecisionBox);
  auto* DelayRow = new QHBoxLayout;
  DelayRow->addWidget(DelayLabel);
  DelayRow->addWidget(StampDelayEdit);
  DelayRow->addSpacing(16);
  DelayRow->addWidget(PrecisionLabel);
  DelayRow->addWidget(StampPrecisionBox);
  DelayRow->addStretch(1);

  auto* Page = new QVBoxLayout(Display);
  Page->addWidget(AlwaysOnTop);
  Page->addLayout(DelayRow);
  Page->addWidget(Fonts);
  Page->addWidget(LyricsSources);
  Page->addWidget(GroupBox1);
  Page->addStretch(1);
}

void TSetupForm::BuildPlayersPage() {
  ID3v2LyricsBox = new QCheckBox(QStringLiteral("Write the lyrics to the ID3v2 tag too (USLT), in any script"));
  ID3v2LyricsBox->setObjectName(QStringLiteral("ID3v2LyricsBox"));
  SyncedFrameBox = new QCheckBox(QStringLiteral("With time stamps, also as synced lyrics (SYLT)"));
  SyncedFrameBox->setObjectName(QStringLiteral("SyncedFrameBox"));
  LrcFileBox = new QCheckBox(QStringLiteral("Write a .lrc file beside the track"));
  LrcFileBox->setObjectName(QStringLiteral("LrcFileBox"));
  RewriteNote = new QLabel(QStringLiteral("A first ID3v2 save rewrites the whole file."));
  RewriteNote->setObjectName(QStringLiteral("RewriteNote"));
  auto* Intro = new QLabel(
      QStringLiteral("Most players read neither Lyrics3 nor ID3v1. A save can also put the lyrics where they look:"));
  Intro->setWordWrap(true);
  // The SYLT box is usable only while the USLT box is checked, and it starts disabled because the
  // USLT box starts unchecked.
  connect(ID3v2LyricsBox, &QCheckBox::toggled, SyncedFrameBox, &QWidget::setEnabled);
  SyncedFrameBox->setEnabled(false);
  auto* Page = new QVBoxLayout(Players);
  Page->addWidget(Intro);
  Page->addWidget(ID3v2LyricsBox);
  auto* Indented = new QHBoxLayout;
  Indented->addSpacing(24);
  Indented->addWidget(SyncedFrameBox);
  Page->addLayout(Indented);
  Page->addWidget(RewriteNote);
  Page->addSpacing(8);
  Page->addWidget(LrcFileBox);
  Page->addStretch(1);
}

void TSetupForm::BuildCreditsPage() {
  auto* Logo = new QLabel;
  // A 64x64 pixmap of the theme icon, or of the built-in icon.
  Logo->setPixmap(VersemarkIcon().pixmap(64, 64));
  Logo->setAlignment(Qt::AlignCenter);
  Label4 = new QLabel(QStringLiteral("Versemark v1.12"));
  Label4->setObjectName(QStringLiteral("Label4"));
  QFont Title = Label4->font();
  // The title is 1.6 times the label's point size and bold, so 9 pt becomes 14.4 pt.
  Title.setPointSizeF(Title.pointSizeF() * 1.6);
  Title.setBold(true);
  Label4->setFont(Title);
  QString Author = QStringLiteral(VERSEMARK_AUTHOR);
  Author[0] = Author[0].toLower();  // "The ... developers" inside the sentence
  Label5 = new QLabel(QStringLiteral("Written by %1").arg(Author));
  Label5->setObjectName(QStringLiteral("Label5"));
  Label6 = new QLabel(QStringLiteral("Contact: %1").arg(QStringLiteral(VERSEMARK_CONTACT)));
  Label6->setObjectName(QStringLiteral("Label6"));
  // The text is selectable so the contact can be copied.
  Label6->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Label1 = new TLinkLabel(QStringLiteral(VERSEMARK_HOMEPAGE));
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setToolTip(QStringLiteral("Open the web page in the browser"));
  // A click runs Label1Click, which opens the homepage.
  Label1->OnClick = [this] { Label1Click(); };
  for (QLabel* L : {Label4, Label5, Label6, static_cast<QLabel*>(Label1)}) L->setAlignment(Qt::AlignCenter);

  Memo1 = new QPlainTextEdit(QString::fromLatin1(kAcknowledgements));
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setEnabled(false);
  // Disabled, so nobody edits it; still drawn in the normal text colour, and
  // tall enough that nothing needs scrolling (a disabled box cannot scroll).
  QPalette MemoPal = Memo1->palette();
  // The disabled colours are copied from the active ones: the text keeps its normal colour, and
  // the background takes the window colour so the box blends into the page.
  MemoPal.setColor(QPalette::Disabled, QPalette::Text, MemoPal.color(QPalette::Active, QPalette::Text));
  MemoPal.setColor(QPalette::Disabled, QPalette::Base, MemoPal.color(QPalette::Active, QPalette::Window));
  Memo1->setPalette(MemoPal);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Nine line spacings high; for example, 16-pixel lines give a minimum of 144 pixels.
  Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 9);

  auto* Page = new QVBoxLayout(Credits);
  Page->addSpacing(4);
  Page->addWidget(Logo);
  Page->addWidget(Label4);
  Page->addSpacing(4);
  Page->addWidget(Label5);
  Page->addWidget(Label6);
  Page->addWidget(Label1);
  Page->addSpacing(8);
  // With stretch 1, the box takes all the height left on the page.
  Page->addWidget(Memo1, 1);
}

// ---- Pre-fill and read-back.

bool TSetupForm::OnTop() const { return AlwaysOnTop->isChecked(); }

void TSetupForm::SetOnTop(bool Value) { AlwaysOnTop->setChecked(Value); }

int TSetupForm::StampDelay() const { return StampDelayEdit->value(); }

void TSetupForm::SetStampDelay(int Ms) { StampDelayEdit->setValue(Ms); }

// Index 1 of the precision box is hundredths; any other index counts as seconds.
bool TSetupForm::Hundredths() const { return StampPrecisionBox->currentIndex() == 1; }

void TSetupForm::SetHundredths(bool Value) { StampPrecisionBox->setCurrentIndex(Value ? 1 : 0); }

// The braces fill the struct's members in declaration order from the USLT, SYLT and .lrc boxes.
TSetupForm::TPlayerLyrics TSetupForm::PlayerLyrics() const {
  return {ID3v2LyricsBox->isChecked(), SyncedFrameBox->isChecked(), LrcFileBox->isChecked()};
}

void TSetupForm::SetPlayerLyrics(const TPlayerLyrics& Value) {
  ID3v2LyricsBox->setChecked(Value.ID3v2);
  SyncedFrameBox->setChecked(Value.Synced);
  // The enabled state is set here directly, because setChecked emits toggled only when the state
  // changes, and a USLT box that is already in the requested state would not update the SYLT box.
  SyncedFrameBox->setEnabled(Value.ID3v2);
  LrcFileBox->setChecked(Value.LrcFile);
}

// Maps a row Tag from 1 to 3 to its font button; any other Tag gives null, and every caller in
// this file checks for that.
TFontButton* TSetupForm::FontButton(int Tag) const {
  switch (Tag) {
    case 1:
      return SetFontBtn;
    case 2:
      return SetFont2Btn;
    case 3:
      return SetFont3Btn;
    default:
      return nullptr;
  }
}

TColorPanel* TSetupForm::ColorPanel(int Tag) const {
  switch (Tag) {
    case 1:
      return ColorSel;
    case 2:
      return ColorSel2;
    case 3:
      return ColorSel3;
    default:
      return nullptr;
  }
}

// A Tag outside 1..3 gives a default TFont.
TFont TSetupForm::RowFont(int Tag) const {
  const TFontButton* B = FontButton(Tag);
  return B ? B->ChosenFont() : TFont{};
}

// The row's panel gets the same font, so it follows the button.
void TSetupForm::SetRowFont(int Tag, const TFont& Font) {
  if (TFontButton* B = FontButton(Tag)) B->SetChosenFont(Font);
  if (TColorPanel* P = ColorPanel(Tag)) P->SetPanelFont(Font);
}

TColor TSetupForm::RowColor(int Tag) const {
  const TColorPanel* P = ColorPanel(Tag);
  // A Tag outside 1..3 gives clNoColor.
  return P ? P->Color() : clNoColor;
}

void TSetupForm::SetRowColor(int Tag, TColor Color) {
  if (TColorPanel* P = ColorPanel(Tag)) P->SetColor(Color);
}

lyrics::TLyricsSources TSetupForm::Sources() const {
  lyrics::TLyricsSources S;
  // Text that does not parse becomes a default-constructed server or site; after OK this cannot
  // happen, because accept() keeps the dialog open until both boxes parse.
  S.Lrclib = lyrics::lrclib::ServerOf(LrclibServer->text().toStdString()).value_or(lyrics::lrclib::TServer{});
  S.Site = lyrics::LyricsSiteOf(LyricsServer->text().toStdString()).value_or(lyrics::TLyricsSite{});
  // Index 1 gives Site; index 0, or -1 with nothing selected, gives Lrclib.
  S.Start = StartSource->currentIndex() == 1 ? lyrics::TLyricsSource::Site : lyrics::TLyricsSource::Lrclib;
  return S;
}

void TSetupForm::SetSources(const lyrics::TLyricsSources& S) {
  // A default server is shown as an empty box, so the placeholder stands for it.
  LrclibServer->setText(S.Lrclib == lyrics::lrclib::TServer{} ? QString() : QString::fromStdString(S.Lrclib.Base));
  LyricsServer->setText(S.HasSite() ? QString::fromStdString(S.Site.Base) : QString());
  // The cursor goes back to the start so a long address shows its scheme and host first.
  for (QLineEdit* Box : {LrclibServer, LyricsServer}) Box->setCursorPosition(0);
  StartSource->setCurrentIndex(S.Start == lyrics::TLyricsSource::Site ? 1 : 0);
}

void TSetupForm::accept() {
  const struct {
    QLineEdit* Box;
    bool Ok;
  } Rows[] = {{LrclibServer, lyrics::lrclib::ServerOf(LrclibServer->text().toStdString()).has_value()},
              {LyricsServer, lyrics::LyricsSiteOf(LyricsServer->text().toStdString()).has_value()}};
  for (const auto& R : Rows)
    if (!R.Ok) {
      ui::Ui().MessageBox(this, QStringLiteral("\"%1\" is no http or https address !").arg(R.Box->text().trimmed()),
                          ui::TMsgKind::Error, ui::TMsgButtons::OK);
      R.Box->setFocus();
      // The dialog stays open on a bad address, and the user can correct it.
      return;
    }
  QDialog::accept();
}

// ---- Handlers.

void TSetupForm::SetFontBtnClick(TFontButton* Sender) {
  if (!Sender) return;
  // The font dialog starts from the current font and edits only Chosen.Font, in place.
  TFont Chosen = Sender->ChosenFont();
  // Cancel leaves the font as it was; the dialog chooses no colour, so the
  // font's colour stays.
  ui::Ui().ChooseFont(this, Chosen.Font);
  // The font is stored even after Cancel, when it equals the font the button already had.
  Sender->SetChosenFont(Chosen);
  // Sender->Tag() finds the panel of the same row, which takes the new font as well.
  if (TColorPanel* P = ColorPanel(Sender->Tag())) P->SetPanelFont(Chosen);
}

void TSetupForm::ColorSelMouseDown(TColorPanel* Sender) {
  // The panel sinks while the mouse is held down, and ColorSelMouseUp raises it again.
  if (Sender) Sender->SetBevels(bvLowered, bvLowered);
}

void TSetupForm::ColorSelMouseUp(TColorPanel* Sender) {
  if (!Sender) return;
  Sender->SetBevels(bvRaised, bvRaised);
  // The colour is converted with this dialog's palette as a second argument, and converted back
  // only when the colour dialog returns true.
  QColor C = ToQColor(Sender->Color(), palette());
  // After Cancel the value stays as it is, a system colour included.
  if (ui::Ui().ChooseColor(this, C)) Sender->SetColor(FromQColor(C));
}

void TSetupForm::Label1Click() { ui::Processes().OpenUrl(QStringLiteral(VERSEMARK_HOMEPAGE)); }

void TSetupForm::Button1Click() {
  bool Success = false;
  // The command names the program by text: a program whose file name is not
  // UTF-8 (or could not be found) cannot be named, and no command is written.
  const std::string Program = QFile::encodeName(ProgramPath).toStdString();
  // A U+FFFD in ProgramPath marks bytes of the file name that did not decode as text, and an empty
  // result means there was no path to encode.
  if (Program.empty() || ProgramPath.contains(QChar::ReplacementCharacter)) {
    ui::Ui().MessageBox(this,
                        QStringLiteral("Cannot add the command: the program's file %1 cannot be named in it (its "
                                       "name is not UTF-8 text, or it was not found).")
                            .arg(ProgramPath.isEmpty() ? QStringLiteral("(unknown)") : ProgramPath),
                        ui::TMsgKind::Error, ui::TMsgButtons::OK);
    return;
  }
  // The folder is read once, so the desktop entry and the later database update both use the same
  // one.
  const std::string AppsDir = UserApplicationsDir();
  try {
    TRegistry Reg(TRootKey::ClassesRoot);
    // AddShellIntegration returns false for a path that does not start with "/", and the desktop
    // entry is written only after the keys succeed.
    Success = AddShellIntegration(Reg, Program);
    // What file managers read: the desktop entry made from those keys.
    if (Success) Success = ExportShellIntegration(Reg, AppsDir, IconName.toStdString());
  } catch (const ERegistryError& E) {
    ui::Ui().MessageBox(this, QString::fromStdString(E.what()), ui::TMsgKind::Error, ui::TMsgButtons::OK);
    return;
  }
  if (Success) {
    const QString Update = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    // The database update runs only when the tool is found on PATH, and its result is not checked.
    if (!Update.isEmpty()) ui::Processes().StartProgram(Update, {QFile::decodeName(AppsDir.c_str())});
    ui::Ui().MessageBox(this, QString::fromLatin1(kShellAddedText), ui::TMsgKind::Information, ui::TMsgButtons::OK);
  } else {
    // This is reached when the keys or the desktop entry were not written.
    ui::Ui().MessageBox(this, QString::fromLatin1(kShellErrorText), ui::TMsgKind::Error, ui::TMsgButtons::OK);
  }
}
