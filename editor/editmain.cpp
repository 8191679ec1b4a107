// The main window's components, their layout on resize, the size limits and
// the page change.
#include "editor/editmain.h"

#include "controls/droplist.h"
#include "controls/edit.h"
#include "controls/enhimage.h"
#include "controls/memo.h"
#include "controls/tablist.h"
#include "editor/playingline.h"
#include "editor/tracktext.h"
#include "platform/profile.h"
#include "tags/tags.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Margins of the design, in pixels.
constexpr int kPageMargin = 6;                          // LyricsPanel, TagPanel ... inside their page
// Also the grid margin of the Tag panel, and the left and top offset of the Other Info and Images
// fields; FormResize repeats the same offset on the right.
constexpr int kFieldMargin = 8;                         // fields inside the Other Info and Images panels
// With kPageMargin 6 the page control sits 2 pixels below the name panel and 4 above the window's
// bottom, with 4 at its sides; UpdateSizeLimits adds the same two vertical numbers.
constexpr int kNBTop = 2, kNBBottom = kPageMargin - 2;  // around the page control

// Only a framed panel gets the sunken shadow; NoFrame panels stay flat.
QFrame* Panel(QWidget* Parent, const char* Name, QFrame::Shape Shape = QFrame::NoFrame) {
  auto* P = new QFrame(Parent);
  P->setObjectName(QLatin1String(Name));
  P->setFrameShape(Shape);
  if (Shape != QFrame::NoFrame) P->setFrameShadow(QFrame::Sunken);
  return P;
}

QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption) {
  auto* L = new QLabel(Caption, Parent);
  L->setObjectName(QLatin1String(Name));
  return L;
}

TEdit* Edit(QWidget* Parent, const char* Name, int MaxLength) {
  auto* E = new TEdit(Parent);
  E->setObjectName(QLatin1String(Name));
  E->SetMaxLength(MaxLength);
  return E;
}

}  // namespace

// The widgets must all exist before ConnectHandlers wires them, and FormCreate gets the arguments
// only after every widget is built and connected.
TEditForm::TEditForm(const QString& ProgDirArg, const QStringList& Args, QWidget* Parent)
    : QMainWindow(Parent), ProgDir(ProgDirArg) {
  setObjectName(QStringLiteral("EditForm"));
  setWindowTitle(QStringLiteral("Versemark"));
  CreateComponents();
  ConnectHandlers();
  FormCreate(Args);
}

// FormDestroy runs first; then the application-wide filter from InstallShortcutGuard is removed so
// no more events are routed to this window while it is destroyed.
TEditForm::~TEditForm() {
  FormDestroy();
  qApp->removeEventFilter(this);
}

// Builds the central column top to bottom: toolbar panel, file name panel, then the page control.
// The hidden marker, popup menu and timer are made last. setCentralWidget must come before
// CreateToolbar, which parents ButtonsPanel to centralWidget().
void TEditForm::CreateComponents() {
  auto* Central = new QWidget(this);
  Central->setObjectName(QStringLiteral("Client"));
  auto* Column = new QVBoxLayout(Central);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->setSpacing(0);
  setCentralWidget(Central);
  // Tracks and lyrics files may be dropped on the window (dropping.cpp).
  setAcceptDrops(true);

  CreateMenus();
  CreateToolbar();
  Column->addWidget(ButtonsPanel);

  TopPanel = Panel(Central, "TopPanel");
  auto* TopRow = new QVBoxLayout(TopPanel);
  TopRow->setContentsMargins(kPageMargin, 2, kPageMargin, 2);
  FileNamePanel = Panel(TopPanel, "FileNamePanel", QFrame::StyledPanel);
  // One text line plus 8 pixels high; the label inside is placed by hand at (6, 4), and FormResize
  // sets its width.
  FileNamePanel->setFixedHeight(fontMetrics().height() + 8);
  FileName = Label(FileNamePanel, "FileName", QString());
  FileName->setGeometry(6, 4, 100, fontMetrics().height());
  // Lets the path be selected with the mouse while the label takes no keyboard input.
  FileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
  TopRow->addWidget(FileNamePanel);
  Column->addWidget(TopPanel);

  NB = new QTabWidget(Central);
  NB->setObjectName(QStringLiteral("NB"));
  NB->setDocumentMode(false);
  auto* NBBox = new QVBoxLayout;
  NBBox->setContentsMargins(kPageMargin - 2, kNBTop, kPageMargin - 2, kNBBottom);
  NBBox->addWidget(NB);
  // Stretch 1: all extra height of the window goes to the page control.
  Column->addLayout(NBBox, 1);
  CreatePages();

  // Never shown; UpdateSizeLimits moves it to the client area's minimum height and reads its y
  // back.
  ScreenMarker = Label(Central, "ScreenMarker", QString());
  ScreenMarker->hide();

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // One tick per second; nothing here starts it.
  Timer1->setInterval(1000);
}

void TEditForm::CreateMenus() {
  // Adds a named action to Menu with any number of shortcuts; an empty list leaves it without one.
  auto Item = [this](QMenu* Menu, const char* Name, const QString& Caption, const QList<QKeySequence>& Keys = {}) {
    QAction* A = Menu->addAction(Caption);
    A->setObjectName(QLatin1String(Name));
    A->setShortcuts(Keys);
    return A;
  };
  File1 = menuBar()->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  Open1 = Item(File1, "Open1", QStringLiteral("&Open"), {QKeySequence(Qt::Key_F3)});
  Save1 = Item(File1, "Save1", QStringLiteral("&Save"), {QKeySequence(Qt::Key_F2)});
  Reload1 = Item(File1, "Reload1", QStringLiteral("Reload"), {QKeySequence(Qt::Key_F5)});
  RecentFiles1 = File1->addMenu(QStringLiteral("&Recent Files"));
  RecentFiles1->setObjectName(QStringLiteral("RecentFiles1"));
  NextTrack1 =
      Item(File1, "NextTrack1", QStringLiteral("&Next Track in Folder"), {QKeySequence(Qt::ALT | Qt::Key_PageDown)});
  PrevTrack1 =
      Item(File1, "PrevTrack1", QStringLiteral("Pre&vious Track in Folder"), {QKeySequence(Qt::ALT | Qt::Key_PageUp)});
  File1->addSeparator();
  OpenPlayingmp31 = Item(File1, "OpenPlayingmp31", QStringLiteral("Open &Playing mp3"));
  StartPlugin1 = Item(File1, "StartPlugin1", QStringLiteral("&Execute Plugin"), {QKeySequence(Qt::ALT | Qt::Key_P)});
  File1->addSeparator();
  Setup1 = Item(File1, "Setup1", QStringLiteral("&Preferences"));
  File1->addSeparator();
  Exit1 = Item(File1, "Exit1", QStringLiteral("E&xit"), {QKeySequence(Qt::ALT | Qt::Key_X)});

  Edit1 = menuBar()->addMenu(QStringLiteral("&Edit"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Copy1 = Item(Edit1, "Copy1", QStringLiteral("&Copy"), {QKeySequence(Qt::CTRL | Qt::Key_Insert)});
  Paste1 = Item(Edit1, "Paste1", QStringLiteral("&Paste"), {QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
  Delete1 = Item(Edit1, "Delete1", QStringLiteral("&Delete"), {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
  SelectAll1 = Item(Edit1, "SelectAll1", QStringLiteral("Se&lect All"), {QKeySequence(Qt::CTRL | Qt::Key_A)});
  Edit1->addSeparator();
  PastePlayTime1 =
      Item(Edit1, "PastePlayTime1", QStringLiteral("Paste Play Time"), {QKeySequence(Qt::CTRL | Qt::Key_T)});
  // Ctrl+Enter, Ctrl+Return, and Ctrl with the keypad's Enter, which reports the keypad modifier
  // and would otherwise not equal the first sequence.
  ReplacePlayTime1 = Item(Edit1, "ReplacePlayTime1", QStringLiteral("Replace Play Time"),
                          {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return),
                           QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter))});
  DeletePlayTimeAltD1 =
      Item(Edit1, "DeletePlayTimeAltD1", QStringLiteral("Delete Play Time"), {QKeySequence(Qt::CTRL | Qt::Key_D)});
  DeleteALLtimestamps1 = Item(Edit1, "DeleteALLtimestamps1", QStringLiteral("Delete ALL timestamps"));
  Edit1->addSeparator();
  ShiftTimeStamps1 = Item(Edit1, "ShiftTimeStamps1", QStringLiteral("Shift Time Stamps..."),
                          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
  SyncFromHere1 =
      Item(Edit1, "SyncFromHere1", QStringLiteral("Sync from Here"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)});
  SyncFromHere1->setEnabled(false);  // while a player reports a position
  Edit1->addSeparator();
  TSClickMode = Item(Edit1, "TSClickMode", QStringLiteral("TimeStamp click mode"), {QKeySequence(Qt::ALT | Qt::Key_T)});
  // Checkable, so it holds an on/off state alongside the checkable TimestampModeBtn.
  TSClickMode->setCheckable(true);

  Lyrics1 = menuBar()->addMenu(QStringLiteral("&Lyrics"));
  Lyrics1->setObjectName(QStringLiteral("Lyrics1"));
  Import1 = Item(Lyrics1, "Import1", QStringLiteral("&Import from text File"));
  ImportLRC = Item(Lyrics1, "ImportLRC", QStringLiteral("Import from LRC file"));
  Export1 = Item(Lyrics1, "Export1", QStringLiteral("E&xport to text File"));
  ExportLRC = Item(Lyrics1, "ExportLRC", QStringLiteral("Export to LRC file"));
  Lyrics1->addSeparator();
  GetfromLyricsServer1 =
      Item(Lyrics1, "GetfromLyricsServer1", QStringLiteral("Get from Internet Server"), {QKeySequence(Qt::Key_F12)});
  PublishLrclib1 = Item(Lyrics1, "PublishLrclib1", QStringLiteral("Publish to LRCLIB..."));
  // The shortcuts work in every part of the window, menus closed.
  for (QMenu* M : {File1, Edit1, Lyrics1}) addActions(M->actions());
}

// Each toolbar button is a child of ButtonsPanel. NoFocus means a click leaves the keyboard focus
// where it was, in the lyrics for instance.
void TEditForm::CreateToolbar() {
  ButtonsPanel = Panel(centralWidget(), "ButtonsPanel");
  auto Button = [this](const char* Name, const char* Icon, const QString& Hint) {
    auto* B = new QToolButton(ButtonsPanel);
    B->setObjectName(QLatin1String(Name));
    // Icons come from the resource path ":/icons/<Icon>.svg".
    B->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(Icon))));
    B->setToolTip(Hint);
    B->setAutoRaise(true);
    B->setFocusPolicy(Qt::NoFocus);
    return B;
  };
  LoadListBtn = Button("LoadListBtn", "open", QStringLiteral("Read Track ID & Lyrics"));
  SaveListBtn = Button("SaveListBtn", "save", QStringLiteral("Save Track ID & Lyrics"));
  BtnPlay = Button("BtnPlay", "play", QStringLiteral("Play Track or Selections"));
  BtnPause = Button("BtnPause", "pause", QStringLiteral("Pause Play"));
  btnStop = Button("btnStop", "stop", QStringLiteral("Stop Play"));
  btnPrev = Button("btnPrev", "prev", QStringLiteral("Play Prev Track"));
  btnNext = Button("btnNext", "next", QStringLiteral("Play Next Track"));
  TimestampModeBtn = Button("TimestampModeBtn", "clickmode", QStringLiteral("Click Timestamp mode"));
  TimestampModeBtn->setCheckable(true);
  TimeStampBtn = Button("TimeStampBtn", "stamp", QStringLiteral("Replace/Add Current Play TimeStamp"));
  DeleteBtn = Button("DeleteBtn", "unstamp", QStringLiteral("Delete TimeStamp"));
  FollowBtn = Button("FollowBtn", "follow", QStringLiteral("Follow: keep the playing line in view"));
  FollowBtn->setCheckable(true);
  ServerBtn = Button("ServerBtn", "server", QStringLiteral("Get lyrics from internet server"));
  LyricsBtn = Button("LyricsBtn", "plugin", QStringLiteral("Execute Plugin"));

  // Sizes a bold readout once, from Widest and not from the text shown later: with a text height
  // h, the panel is h + 8 high and Widest's width + 14 wide, and the label is inset 2 pixels on
  // every side (h + 4 high).
  auto Display = [this](const char* PanelName, const char* LabelName, QFrame*& P, QLabel*& L, const QString& Widest,
                        const QString& Initial) {
    P = Panel(ButtonsPanel, PanelName, QFrame::StyledPanel);
    L = Label(P, LabelName, Initial);
    L->setAlignment(Qt::AlignCenter);
    QFont F = L->font();
    F.setBold(true);
    L->setFont(F);
    const QFontMetrics M(F);
    P->resize(M.horizontalAdvance(Widest) + 14, M.height() + 8);
    L->setGeometry(2, 2, P->width() - 4, P->height() - 4);
  };
  Display("TimePanel", "PlayOfs", TimePanel, PlayOfs, QStringLiteral("000:00"), QStringLiteral("00:00"));
  PlayOfs->setToolTip(QStringLiteral("Play position"));
  Display("LenPanel", "PlayLen", LenPanel, PlayLen, QStringLiteral("000:00"), QStringLiteral("00:00"));
  PlayLen->setToolTip(QStringLiteral("Track length"));
  // Sized to its own caption; it stands before the lyrics size readout.
  LyricsSizeLabel = Label(ButtonsPanel, "LyricsSizeLabel", QStringLiteral("Lyrics"));
  LyricsSizeLabel->adjustSize();
  Display("LyricsSizePanel", "Lyricssize", LyricsSizePanel, Lyricssize, QStringLiteral("000000"), QStringLiteral("0"));
  Lyricssize->setToolTip(QStringLiteral("Characters in the lyrics"));
}

// A five-column grid: the labels are in column 0, and the fields span columns 1 to 4, with column
// 4 taking the extra width.
QWidget* TEditForm::CreateTagPanel() {
  TagPanel = Panel(TagPage, "TagPanel");
  auto* Grid = new QGridLayout(TagPanel);
  Grid->setContentsMargins(kFieldMargin, kFieldMargin, kFieldMargin, kFieldMargin);
  Grid->setHorizontalSpacing(10);
  Grid->setVerticalSpacing(8);
  TitleLabel = Label(TagPanel, "TitleLabel", QStringLiteral("Title"));
  ArtistLabel = Label(TagPanel, "ArtistLabel", QStringLiteral("Artist"));
  AlbumLabel = Label(TagPanel, "AlbumLabel", QStringLiteral("Album"));
  Label4 = Label(TagPanel, "Label4", QStringLiteral("Year"));
  Label5 = Label(TagPanel, "Label5", QStringLiteral("Genre"));
  Label3 = Label(TagPanel, "Label3", QStringLiteral("Comment"));
  Title = Edit(TagPanel, "Title", 99);
  Artist = Edit(TagPanel, "Artist", 99);
  Album = Edit(TagPanel, "Album", 99);
  Year = Edit(TagPanel, "Year", 4);
  Comment = Edit(TagPanel, "Comment", 30);
  Genre = new TDropDownList(TagPanel);
  Genre->setObjectName(QStringLiteral("Genre"));
  Genre->setMaxVisibleItems(15);
  Genre->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // As wide as the widest caption a label can show ("Ext. Album" too), so
  // the fields do not move when a label turns into its extended form.
  int LabelWidth = 0;
  // Measured with the Title label's font; the 4 added pixels keep the widest caption from touching
  // its field.
  for (const char* Caption : {"Title", "Artist", "Album", "Ext. Title", "Ext. Artist", "Ext. Album", "Year", "Comment"})
    LabelWidth = std::max(LabelWidth, TitleLabel->fontMetrics().horizontalAdvance(QLatin1String(Caption)) + 4);
  for (QLabel* L : {TitleLabel, ArtistLabel, AlbumLabel, Label4, Label5, Label3}) {
    L->setMinimumWidth(LabelWidth);
    L->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  TitleLabel->setBuddy(Title);
  // Five zeros' width plus 16 pixels, one digit wider than the field's maximum length of 4.
  const int Digits = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16;
  Year->setFixedWidth(Digits);
  // At most 30 widths of "m" plus 16 pixels, matching the field's maximum length of 30.
  Comment->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('m')) * 30 + 16);

  Grid->addWidget(TitleLabel, 0, 0);
  Grid->addWidget(Title, 0, 1, 1, 4);
  Grid->addWidget(ArtistLabel, 1, 0);
  Grid->addWidget(Artist, 1, 1, 1, 4);
  Grid->addWidget(AlbumLabel, 2, 0);
  Grid->addWidget(Album, 2, 1, 1, 4);
  Grid->addWidget(Label4, 3, 0);
  Grid->addWidget(Year, 3, 1);
  // The genre shares the Year's row, in columns 2 to 4, after a 14-pixel gap. The trailing stretch
  // keeps the combo box at its content width.
  auto* GenreRow = new QHBoxLayout;
  GenreRow->setSpacing(10);
  GenreRow->addSpacing(14);
  GenreRow->addWidget(Label5);
  // Must follow the loop above, which gave Label5 the shared label width too; beside the Year it
  // needs only its own.
  Label5->setMinimumWidth(0);
  GenreRow->addWidget(Genre);
  GenreRow->addStretch(1);
  Grid->addLayout(GenreRow, 3, 2, 1, 3);
  Grid->addWidget(Label3, 4, 0);
  Grid->addWidget(Comment, 4, 1, 1, 4);
  // Tab goes through the fields as they stand: the genre after the year.
  QWidget::setTabOrder(Year, Genre);
  QWidget::setTabOrder(Genre, Comment);

  // A note made read-only by disabling it, with no frame or scroll bars, wrapped at its width and
  // fixed at four lines plus 8 pixels.
  Memo1 = new QPlainTextEdit(TagPanel);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setPlainText(
      QStringLiteral("NOTE: Applications that does not support lyrics3 tag will only show the first \n"
                     "30 chars from extended fields, and if changed using these applications, the \n"
                     "extended field will be eliminated."));
  Memo1->setEnabled(false);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setFixedHeight(fontMetrics().lineSpacing() * 4 + 8);
  // Base takes the window colour so the note blends into the panel. Text is a lighter shade of the
  // active window text, set for the Disabled group as well, since the memo is always disabled.
  QPalette P = Memo1->palette();
  for (auto Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    P.setColor(Group, QPalette::Base, P.color(Group, QPalette::Window));
    P.setColor(Group, QPalette::Text, P.color(QPalette::Active, QPalette::WindowText).lighter(140));
  }
  Memo1->setPalette(P);
  // Row 5 is a fixed 10-pixel gap before the note in row 6; row 7 stretches so every row stays at
  // the top.
  Grid->addItem(new QSpacerItem(1, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 0);
  Grid->addWidget(Memo1, 6, 0, 1, 5);
  Grid->setRowStretch(7, 1);
  Grid->setColumnStretch(4, 1);
  return TagPanel;
}

// Four tabs in this order. The panels on them are not in layouts: they are placed by hand here and
// sized by FormResize.
void TEditForm::CreatePages() {
  auto Page = [this](const char* Name, const QString& Caption) {
    // Made without a parent; addTab reparents the page into NB.
    auto* W = new QWidget;
    W->setObjectName(QLatin1String(Name));
    NB->addTab(W, Caption);
    return W;
  };
  LyricsPage = Page("LyricsPage", QStringLiteral("Lyrics"));
  TagPage = Page("TagPage", QStringLiteral("Tag"));
  CommentsPage = Page("CommentsPage", QStringLiteral("Other Info"));
  ImagesPage = Page("ImagesPage", QStringLiteral("Images"));

  LyricsPanel = Panel(LyricsPage, "LyricsPanel");
  LyricsPanel->move(kPageMargin, kPageMargin);
  // Hidden at start; FormResize gives it height only while it is visible.
  LyricsNotice = Panel(LyricsPanel, "LyricsNotice", QFrame::StyledPanel);
  LyricsNoticeText = new QLabel(LyricsNotice);
  LyricsNoticeText->setObjectName(QStringLiteral("LyricsNoticeText"));
  LyricsNoticeBtn = new QPushButton(LyricsNotice);
  LyricsNoticeBtn->setObjectName(QStringLiteral("LyricsNoticeBtn"));
  auto* NoticeRow = new QHBoxLayout(LyricsNotice);
  NoticeRow->setContentsMargins(4, 1, 1, 1);
  NoticeRow->addWidget(LyricsNoticeText, 1);
  NoticeRow->addWidget(LyricsNoticeBtn);
  LyricsNotice->hide();
  Lyrics = new TMemo(LyricsPanel);
  Lyrics->setObjectName(QStringLiteral("Lyrics"));
  Lyrics->SetMaxLength(kMaxLyricsLength);
  Lyrics->move(0, 0);
  Lyrics->setContextMenuPolicy(Qt::CustomContextMenu);
  // Owned by the form and built on the Lyrics memo, so it lives as long as the window.
  PlayingLine = std::make_unique<TPlayingLine>(Lyrics);

  CreateTagPanel();
  TagPanel->move(kPageMargin, kPageMargin);

  // The Other Info fields are stacked by hand: each field starts one line height plus 4 pixels
  // below its label's top.
  const int LineH = fontMetrics().height();
  CommentsPanel = Panel(CommentsPage, "CommentsPanel");
  Label7 = Label(CommentsPanel, "Label7", QStringLiteral("Music / Lyrics Author(s)"));
  Label7->move(kFieldMargin, kFieldMargin);
  Label7->adjustSize();
  // Starts 200 pixels wide; FormResize stretches it to the panel's width.
  LyricsAuthor = Edit(CommentsPanel, "LyricsAuthor", 0);
  LyricsAuthor->move(kFieldMargin, Label7->y() + LineH + 4);
  LyricsAuthor->resize(200, LyricsAuthor->sizeHint().height());
  Label7->setBuddy(LyricsAuthor);
  Label8 = Label(CommentsPanel, "Label8", QStringLiteral("Extra Information"));
  Label8->move(kFieldMargin, LyricsAuthor->y() + LyricsAuthor->height() + 12);
  Label8->adjustSize();
  ExtraInfo = new TMemo(CommentsPanel);
  ExtraInfo->setObjectName(QStringLiteral("ExtraInfo"));
  // The information box has the same length limit as the lyrics.
  ExtraInfo->SetMaxLength(kMaxLyricsLength);
  ExtraInfo->move(kFieldMargin, Label8->y() + LineH + 4);

  ImagesPanel = Panel(ImagesPage, "ImagesPanel");
  ImagesHeader = new TTabLBHeader(ImagesPanel);
  ImagesHeader->setObjectName(QStringLiteral("ImagesHeader"));
  // The sections total 182 + 440 + 105 = 727 pixels. The 400-pixel width given here is only a
  // start, which FormResize replaces.
  ImagesHeader->Sections().AddSection(QStringLiteral("Filename"), 182);
  ImagesHeader->Sections().AddSection(QStringLiteral("Description"), 440);
  ImagesHeader->Sections().AddSection(QStringLiteral("Time"), 105);
  ImagesHeader->setGeometry(kFieldMargin, kFieldMargin, 400, LineH + 8);
  ImagesSL = new TStringsTabLB(ImagesPanel);
  ImagesSL->setObjectName(QStringLiteral("ImagesSL"));
  ImagesSL->setGeometry(kFieldMargin, ImagesHeader->y() + ImagesHeader->height(), 400, LineH * 8 + 8);
  ImagesSL->SetHeader(ImagesHeader);
  ImagesSL->Loaded();
  // The rows' text stands under the header's captions, which are indented
  // in their sections, not on the list's frame.
  const int Indent =
      ImagesHeader->x() + ImagesHeader->ClientRect().x() + HeaderCaptionIndent - ImagesSL->x() - ImagesSL->FrameWidth();
  // Columns 1 to 3 get this indent, never less than 2, and column 0 keeps its own. With the header
  // and the list both at x 8, a client offset of 1, a caption indent of 3 and a frame of 2, the
  // indent is 8 + 1 + 3 − 8 − 2 = 2.
  for (int K = 1; K <= 3; ++K) ImagesSL->ColumnIndent()[std::size_t(K)] = std::max(Indent, 2);
  int X = kFieldMargin;
  const int ButtonsTop = ImagesSL->y() + ImagesSL->height() + 6;
  // Lays the buttons out left to right on one row, each at least 80 pixels wide, advancing X by
  // the width plus 6.
  auto Button = [&](const char* Name, const QString& Caption, const QString& Hint, const char* Icon) {
    auto* B = new QPushButton(Caption, ImagesPanel);
    B->setObjectName(QLatin1String(Name));
    if (Icon) B->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(Icon))));
    if (!Hint.isEmpty()) B->setToolTip(Hint);
    const QSize S = B->sizeHint();
    B->setGeometry(X, ButtonsTop, std::max(S.width(), 80), S.height());
    X += B->width() + 6;
    return B;
  };
  AddImgBtn = Button("AddImgBtn", QStringLiteral("&Add"), {}, nullptr);
  EditImgBtn = Button("EditImgBtn", QStringLiteral("&Edit"), {}, nullptr);
  DeleteImgBtn = Button("DeleteImgBtn", QStringLiteral("&Delete"), {}, nullptr);
  // A wider gap of 18 pixels in all sets the two arrow buttons apart from Add, Edit and Delete.
  X += 12;
  MoveUpImgBtn = Button("MoveUpImgBtn", QString(), QStringLiteral("Move image up"), "up");
  MoveDownImgBtn = Button("MoveDownImgBtn", QString(), QStringLiteral("Move image down"), "down");
  // The arrows become a little wider than high (the Add button's height plus 8 by its height). The
  // Button lambda placed MoveDown from MoveUp's first width, so it has to be moved again.
  for (QPushButton* B : {MoveUpImgBtn, MoveDownImgBtn}) B->resize(AddImgBtn->height() + 8, AddImgBtn->height());
  MoveDownImgBtn->move(MoveUpImgBtn->x() + MoveUpImgBtn->width() + 6, ButtonsTop);
  // A scaled, centred preview just below the buttons; FormResize gives it the rest of the panel.
  Image = new TFrameImage(ImagesPanel);
  Image->setObjectName(QStringLiteral("Image"));
  Image->SetScaleStyle(ssScale);
  Image->SetCenter(true);
  Image->move(kFieldMargin, ButtonsTop + AddImgBtn->height() + 8);
}

// Several controls share a slot. The load and save buttons run Open1Click and Save1Click, and
// ServerBtn runs the same lookup as F12.
void TEditForm::ConnectHandlers() {
  connect(Open1, &QAction::triggered, this, &TEditForm::Open1Click);
  connect(Save1, &QAction::triggered, this, &TEditForm::Save1Click);
  connect(Reload1, &QAction::triggered, this, &TEditForm::Reload1Click);
  connect(NextTrack1, &QAction::triggered, this, &TEditForm::NextTrack1Click);
  connect(PrevTrack1, &QAction::triggered, this, &TEditForm::PrevTrack1Click);
  connect(OpenPlayingmp31, &QAction::triggered, this, &TEditForm::OpenPlayingmp31Click);
  connect(StartPlugin1, &QAction::triggered, this, &TEditForm::StartPlugin1Click);
  connect(Setup1, &QAction::triggered, this, &TEditForm::Setup1Click);
  connect(Exit1, &QAction::triggered, this, &TEditForm::Exit1Click);
  connect(RecentFiles1, &QMenu::triggered, this, &TEditForm::RecentClick);
  connect(Copy1, &QAction::triggered, this, &TEditForm::Copy1Click);
  connect(Paste1, &QAction::triggered, this, &TEditForm::Paste1Click);
  connect(Delete1, &QAction::triggered, this, &TEditForm::Delete1Click);
  connect(SelectAll1, &QAction::triggered, this, &TEditForm::SelectAll1Click);
  connect(PastePlayTime1, &QAction::triggered, this, &TEditForm::TimeStampBtnClick);
  connect(ReplacePlayTime1, &QAction::triggered, this, &TEditForm::ReplacePlayTime1Click);
  connect(DeletePlayTimeAltD1, &QAction::triggered, this, &TEditForm::DeletePlayTimeAltD1Click);
  connect(DeleteALLtimestamps1, &QAction::triggered, this, &TEditForm::DeleteALLtimestamps1Click);
  connect(TSClickMode, &QAction::triggered, this, &TEditForm::TSClickModeClick);
  connect(ShiftTimeStamps1, &QAction::triggered, this, &TEditForm::ShiftTimeStamps1Click);
  connect(SyncFromHere1, &QAction::triggered, this, &TEditForm::SyncFromHere1Click);
  connect(Import1, &QAction::triggered, this, &TEditForm::Import1Click);
  connect(ImportLRC, &QAction::triggered, this, &TEditForm::ImportLRCClick);
  connect(Export1, &QAction::triggered, this, &TEditForm::Export1Click);
  connect(ExportLRC, &QAction::triggered, this, &TEditForm::ExportLRCClick);
  connect(GetfromLyricsServer1, &QAction::triggered, this, &TEditForm::GetfromLyricsServer1Click);
  connect(PublishLrclib1, &QAction::triggered, this, &TEditForm::PublishLrclib1Click);

  connect(LoadListBtn, &QToolButton::clicked, this, &TEditForm::Open1Click);
  connect(SaveListBtn, &QToolButton::clicked, this, &TEditForm::Save1Click);
  connect(BtnPlay, &QToolButton::clicked, this, &TEditForm::BtnPlayClick);
  connect(BtnPause, &QToolButton::clicked, this, &TEditForm::BtnPauseClick);
  connect(btnStop, &QToolButton::clicked, this, &TEditForm::btnStopClick);
  connect(btnPrev, &QToolButton::clicked, this, &TEditForm::btnPrevClick);
  connect(btnNext, &QToolButton::clicked, this, &TEditForm::btnNextClick);
  connect(TimestampModeBtn, &QToolButton::clicked, this, &TEditForm::TimestampModeBtnClick);
  connect(TimeStampBtn, &QToolButton::clicked, this, &TEditForm::ReplacePlayTime1Click);
  connect(DeleteBtn, &QToolButton::clicked, this, &TEditForm::DeleteBtnClick);
  connect(FollowBtn, &QToolButton::clicked, this, &TEditForm::FollowBtnClick);
  connect(ServerBtn, &QToolButton::clicked, this, &TEditForm::GetfromLyricsServer1Click);
  connect(LyricsBtn, &QToolButton::clicked, this, &TEditForm::LyricsBtnClick);

  connect(NB, &QTabWidget::currentChanged, this, &TEditForm::NBChange);
  connect(Title, &QLineEdit::textChanged, this, &TEditForm::TitleChange);
  connect(Artist, &QLineEdit::textChanged, this, &TEditForm::ArtistChange);
  connect(Album, &QLineEdit::textChanged, this, &TEditForm::AlbumChange);
  // Year, Comment, LyricsAuthor, Genre and ExtraInfo mark the track modified directly. Title,
  // Artist, Album and Lyrics go through their own handlers.
  for (TEdit* E : {Year, Comment, LyricsAuthor}) connect(E, &QLineEdit::textChanged, this, &TEditForm::FieldChange);
  connect(Genre, &QComboBox::currentIndexChanged, this, &TEditForm::FieldChange);
  connect(ExtraInfo, &QPlainTextEdit::textChanged, this, &TEditForm::FieldChange);
  connect(Lyrics, &QPlainTextEdit::textChanged, this, &TEditForm::LyricsChange);
  connect(LyricsNoticeBtn, &QPushButton::clicked, this, &TEditForm::LyricsNoticeBtnClick);
  connect(Lyrics, &QWidget::customContextMenuRequested, this, [this] { PopupMenu1Popup(); });
  connect(Timer1, &QTimer::timeout, this, &TEditForm::Timer1Timer);

  // ImagesSL reports through callback members, not signals; both lambdas forward to the form's
  // handlers.
  ImagesSL->OnChange = [this](QObject* Sender, std::int32_t OldItem, std::int32_t NewItem) {
    ImagesSLChange(Sender, OldItem, NewItem);
  };
  ImagesSL->OnDblClick = [this](QObject*) { ImagesSLDblClick(); };
  connect(AddImgBtn, &QPushButton::clicked, this, &TEditForm::AddImgBtnClick);
  connect(EditImgBtn, &QPushButton::clicked, this, &TEditForm::EditImgBtnClick);
  connect(DeleteImgBtn, &QPushButton::clicked, this, &TEditForm::DeleteImgBtnClick);
  connect(MoveUpImgBtn, &QPushButton::clicked, this, &TEditForm::MoveUpImgBtnClick);
  connect(MoveDownImgBtn, &QPushButton::clicked, this, &TEditForm::MoveDownImgBtnClick);

  // Key presses of Year and ImagesSL, every event of the lyrics viewport, and the resizes of
  // LyricsPage all pass through eventFilter.
  Year->installEventFilter(this);
  ImagesSL->installEventFilter(this);
  Lyrics->viewport()->installEventFilter(this);
  LyricsPage->installEventFilter(this);
  // Last, once every widget exists: from here on, events for every object in the application reach
  // eventFilter.
  InstallShortcutGuard();
}

// ---- Layout.

void TEditForm::FormResize() {
  // The panel's width minus three times the label's x of 6, which is 18 pixels, and never below
  // zero.
  FileName->resize(std::max(0, FileNamePanel->width() - 3 * FileName->x()), FileName->height());
  // All pages share NB's size. With no current tab, the Lyrics page stands in for it.
  QWidget* Page = NB->currentWidget() ? NB->currentWidget() : LyricsPage;
  // The panel keeps its position of kPageMargin and gets the same margin on the right and at the
  // bottom: a 600 by 400 page gives a 588 by 388 panel.
  LyricsPanel->setGeometry(LyricsPanel->x(), LyricsPanel->y(), Page->width() - 2 * LyricsPanel->x(),
                           Page->height() - 2 * LyricsPanel->y());
  // The notice, when shown, takes a line at the top of the lyrics panel.
  const int NoticeH = LyricsNotice->isVisibleTo(LyricsPanel) ? LyricsNotice->sizeHint().height() : 0;
  LyricsNotice->setGeometry(0, 0, LyricsPanel->width(), NoticeH);
  Lyrics->setGeometry(0, NoticeH, LyricsPanel->width(), LyricsPanel->height() - NoticeH);
  // All three take TagPanel's position. CommentsPanel and ImagesPanel were never moved in
  // CreatePages, so this is where they get their place.
  for (QFrame* P : {TagPanel, CommentsPanel, ImagesPanel})
    P->setGeometry(TagPanel->x(), TagPanel->y(), LyricsPanel->width(), LyricsPanel->height());
  // Equal margins on both sides, each the field's own x of kFieldMargin.
  LyricsAuthor->resize(CommentsPanel->width() - 2 * LyricsAuthor->x(), LyricsAuthor->height());
  // Fills down to the panel's bottom, leaving LyricsPanel's y (kPageMargin) free below it;
  // PageMinimumHeight counts the same margin.
  ExtraInfo->setGeometry(ExtraInfo->x(), ExtraInfo->y(), CommentsPanel->width() - 2 * ExtraInfo->x(),
                         CommentsPanel->height() - ExtraInfo->y() - LyricsPanel->y());
  // The Images and Other Info panels have the same width, and ImagesSL shares LyricsAuthor's x, so
  // the list gets the same side margins. The header follows the list's x and width.
  ImagesSL->resize(CommentsPanel->width() - 2 * LyricsAuthor->x(), ImagesSL->height());
  ImagesHeader->setGeometry(ImagesSL->x(), ImagesHeader->y(), ImagesSL->width(), ImagesHeader->height());
  // Reaches the list's right edge and the bottom of the panel.
  Image->setGeometry(Image->x(), Image->y(), ImagesSL->x() + ImagesSL->width() - Image->x(),
                     LyricsPanel->height() - Image->y());
}

int TEditForm::PageMinimumHeight() const {
  // Each page's lowest part, whole, below the parts that have fixed places:
  // the Tag page's fields and note, the lyrics box with its frame and scroll
  // arrows, the information box, the image preview a few lines high.
  const int Margins = 2 * kPageMargin;
  // Margins is 12: the panel's offset of kPageMargin above and the same below.
  const int Tag = Margins + TagPanel->layout()->minimumSize().height();
  const int LyricsBox = Margins + Lyrics->y() + Lyrics->minimumSizeHint().height();
  // The extra kPageMargin is the space that FormResize leaves under the information box.
  const int Info = Margins + ExtraInfo->y() + ExtraInfo->minimumSizeHint().height() + kPageMargin;
  const int Images = Margins + Image->y() + 3 * fontMetrics().height();
  // The tallest need wins, because all four pages share one page control.
  return std::max({Tag, LyricsBox, Info, Images});
}

void TEditForm::UpdateSizeLimits() {
  // The pages are never lower than their fields need.
  const int PageMin = PageMinimumHeight();
  // These are set before NB's minimum size hint is read below.
  for (QWidget* Page : {LyricsPage, TagPage, CommentsPage, ImagesPage}) Page->setMinimumHeight(PageMin);
  // The window: menu, toolbar, file name and the page control around the
  // pages, each at its smallest, counted here rather than taken from the
  // layouts, which keep what their parts needed when they were first asked.
  const int MenuH = menuBar()->sizeHint().height();
  // ButtonsPanel has no layout here, so its current height counts. The name panel's layout and the
  // page control give their minimums, and kNBTop and kNBBottom are the margins around the page
  // control.
  const int ClientMin = ButtonsPanel->height() + TopPanel->layout()->minimumSize().height() + kNBTop +
                        NB->minimumSizeHint().height() + kNBBottom;
  // The marker's y now holds ClientMin, so MinH comes to the menu height plus ClientMin.
  ScreenMarker->move(0, ClientMin);
  // The right edge of the lyrics size readout, plus three times the first button's left offset,
  // plus the toolbar panel's x. For example, a readout at x 500 that is 60 wide, a button at x 2
  // and the panel at 0 give 566.
  const int MinW = LyricsSizePanel->x() + LyricsSizePanel->width() + 3 * LoadListBtn->x() + ButtonsPanel->x();
  const int MinH = MenuH + ScreenMarker->y();
  setMinimumSize(MinW, MinH);
  // The window may never exceed its screen's full size.
  if (QScreen* S = screen()) setMaximumSize(S->geometry().size());
}

void TEditForm::resizeEvent(QResizeEvent* Event) {
  // The base class runs first, so the pages already have their new size when FormResize reads it.
  QMainWindow::resizeEvent(Event);
  FormResize();
}

void TEditForm::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  // Font and style changes alter every metric used above, so the limits are computed again.
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) UpdateSizeLimits();
}

// Puts the focus in the first field of the page that is now shown. The Images page has no such
// field.
void TEditForm::NBChange(int Index) {
  QWidget* Page = NB->widget(Index);
  QWidget* First = Page == LyricsPage     ? static_cast<QWidget*>(Lyrics)
                   : Page == TagPage      ? static_cast<QWidget*>(Title)
                   : Page == CommentsPage ? static_cast<QWidget*>(LyricsAuthor)
                                          : nullptr;
  // Without a track the fields are disabled, and the focus stays where it was.
  if (First && First->isEnabled()) First->setFocus();
}

// ---- Events.

void TEditForm::closeEvent(QCloseEvent* Event) {
  // FormCloseQuery decides; ignoring the event keeps the window open.
  if (FormCloseQuery())
    Event->accept();
  else
    Event->ignore();
}

// Gets events from the whole application (InstallShortcutGuard) as well as from the widgets
// registered in ConnectHandlers.
bool TEditForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride) {
    // Edits claim keys such as Ctrl+Ins, Shift+Ins, Ctrl+Del and Ctrl+A for
    // themselves; the window's commands take them first.
    auto* W = qobject_cast<QWidget*>(Watched);
    auto* Key = static_cast<QKeyEvent*>(Event);
    // Only widgets of this window; those of dialogs and other windows keep their keys.
    if (W && W->window() == this) {
      // Seq is the key exactly as pressed, including any keypad modifier.
      const QKeySequence Seq(Key->keyCombination());
      // Without the keypad modifier, a keypad key also matches a shortcut defined on the plain
      // key, for example Ctrl with the keypad's Delete against Ctrl+Del.
      const QKeySequence Plain(QKeyCombination(Key->modifiers() & ~Qt::KeypadModifier, Qt::Key(Key->key())));
      // Only enabled actions count: while a command is disabled, its key is left to the edit.
      for (QAction* A : actions())
        if (A->isEnabled())
          for (const QKeySequence& S : A->shortcuts())
            if (S == Seq || S == Plain) {
              // An ignored ShortcutOverride means the widget does not claim the key, so it goes on
              // to the window's shortcut. Returning true stops the override at this filter.
              Event->ignore();
              return true;
            }
    }
    // Other overrides go on to their widget unchanged, and no branch below sees a
    // ShortcutOverride.
    return false;
  }
  // A typed character reaches the Year field only when YearKeyPress accepts it, and returning true
  // drops the key. Keys without text, such as the arrows, always pass.
  if (Watched == Year && Event->type() == QEvent::KeyPress) {
    auto* Key = static_cast<QKeyEvent*>(Event);
    const QString T = Key->text();
    // The Delete key carries DEL as its text on X11, yet types no character.
    if (!T.isEmpty() && Key->key() != Qt::Key_Delete && !YearKeyPress(T[0])) return true;
  } else if (Watched == ImagesSL && Event->type() == QEvent::KeyPress) {
    // A key that ImagesSLKeyDown handles goes no further to the list.
    if (ImagesSLKeyDown(static_cast<QKeyEvent*>(Event)->key())) return true;
  } else if (Watched == Lyrics->viewport()) {
    // Drag events are tried first. LyricsDropEvent returns false for every other event type, which
    // then goes to LyricsViewportEvent.
    if (LyricsDropEvent(Event) || LyricsViewportEvent(Event)) return true;
  } else if (Watched == LyricsPage && Event->type() == QEvent::Resize) {
    // The page gets its size from the page control, and that can change apart from the window's
    // own resize, so the layout is redone here as well.
    FormResize();
  }
  // Anything not handled above goes on to its target.
  return QMainWindow::eventFilter(Watched, Event);
}

// The destructor removes this filter again.
void TEditForm::InstallShortcutGuard() { qApp->installEventFilter(this); }
