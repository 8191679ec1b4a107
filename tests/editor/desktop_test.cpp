// The editor as a desktop program: the caption names the track and shows
// unsaved changes, no caption gets the program's name appended, and Qt takes
// the desktop's portal dialogs only where a portal offers a file chooser.
#include "editortest.h"

#include "controls/edit.h"
#include "editor/desktopapp.h"
#include "editor/windowtitle.h"

#include <QAction>
#include <QWindow>

#include <map>

namespace {

using edtest::EditorTest;

// What the desktop shows as the window's caption.
QString Shown(TEditForm& F) { return F.windowHandle() ? F.windowHandle()->title() : QString(); }

TEST_F(EditorTest, CaptionNamesTheTrackAndShowsUnsavedChanges) {
  Start();
  ShowActive();
  EXPECT_EQ(Shown(*Form), "Versemark");
  // Edits without a track (the image list) leave the caption as it is.
  Form->FieldChange();
  EXPECT_EQ(Shown(*Form), "Versemark");

  const QString Track = Path("song.mp3");
  edtest::MakeTrack(Track);
  Form->LoadTrack(Track);
  EXPECT_EQ(Form->windowTitle(), QString::fromUtf8("song.mp3[*] \u2014 Versemark"));
  EXPECT_EQ(Shown(*Form), QString::fromUtf8("song.mp3 \u2014 Versemark"));
  QTest::keyClicks(Form->Title, "x");
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Shown(*Form), QString::fromUtf8("song.mp3* \u2014 Versemark"));
  Form->Save1->trigger();
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ(Shown(*Form), QString::fromUtf8("song.mp3 \u2014 Versemark"));
  // A file that cannot be read is still the one named.
  Form->LoadTrack(Path("gone.mp3"));
  EXPECT_EQ(Shown(*Form), QString::fromUtf8("gone.mp3 \u2014 Versemark"));
}

TEST(WindowTitle, FileNamesAreShownAsTheyStand) {
  struct {
    const char* Path;
    const char* Title;
  } const Rows[] = {
      {"", "Versemark"},
      {"/music/a.mp3", "a.mp3[*] \u2014 Versemark"},
      {"/music/Live [*] take.mp3", "Live [*][*] take.mp3[*] \u2014 Versemark"},
      {"/music/odd[*]", "odd[*][*][*] \u2014 Versemark"},
  };
  for (const auto& R : Rows)
    EXPECT_EQ(EditorWindowTitle(QString::fromUtf8(R.Path)), QString::fromUtf8(R.Title)) << R.Path;
  // Qt shows a doubled placeholder as one, and the last single one as the marker.
  QWidget W;
  W.setWindowTitle(EditorWindowTitle(QStringLiteral("/music/odd[*]")));
  W.setWindowModified(true);
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  EXPECT_EQ(W.windowHandle()->title(), QString::fromUtf8("odd[*]* \u2014 Versemark"));
}

// Qt appends a set display name to every window's caption ("Versemark
// Preferences — Versemark"); the program's captions are its own texts.
TEST(DesktopApp, NoDisplayNameIsAppendedToTheCaptions) {
  const QString Name = QCoreApplication::applicationName();
  SetUpApplication();
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName())
      << "no display name of its own";
  EXPECT_EQ(QGuiApplication::desktopFileName().isEmpty(), false);
  QCoreApplication::setApplicationName(Name);
}

class PortalTest : public ::testing::Test {
 public:
  QTemporaryDir Dir;
  std::map<std::string, QString> Vars;
  TDesktopProbe Probe;

  QString P(const QString& Rel) const { return Dir.filePath(Rel); }
  void Touch(const QString& Rel, const QByteArray& Text = {}) {
    QDir().mkpath(QFileInfo(P(Rel)).path());
    QFile F(P(Rel));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Text);
  }
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Touch("qt/platformthemes/libqxdgdesktopportal.so");
    Touch("share/dbus-1/services/org.freedesktop.portal.Desktop.service");
    Touch("share/xdg-desktop-portal/portals/gtk.portal",
          "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.gtk\n"
          "Interfaces=org.freedesktop.impl.portal.FileChooser;org.freedesktop.impl.portal.AppChooser;\n");
    Vars = {{"XDG_DATA_DIRS", P("share")}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}};
    Probe.QtPlugins = P("qt");
    Probe.Env = [this](const char* Name) {
      auto It = Vars.find(Name);
      return It == Vars.end() ? QString() : It->second;
    };
  }
};

TEST_F(PortalTest, PortalDialogsOnlyWhereAPortalOffersAFileChooser) {
  EXPECT_TRUE(PortalDialogsWanted(Probe));
  struct {
    const char* Name;
    std::function<void(PortalTest&)> Change;
  } const Rows[] = {
      {"a platform theme chosen", [](PortalTest& T) { T.Vars["QT_QPA_PLATFORMTHEME"] = "kde"; }},
      {"no session bus", [](PortalTest& T) { T.Vars.erase("DBUS_SESSION_BUS_ADDRESS"); }},
      {"no portal theme plugin",
       [](PortalTest& T) { QFile::remove(T.P("qt/platformthemes/libqxdgdesktopportal.so")); }},
      {"no portal service",
       [](PortalTest& T) { QFile::remove(T.P("share/dbus-1/services/org.freedesktop.portal.Desktop.service")); }},
      {"a backend without a file chooser",
       [](PortalTest& T) {
         T.Touch("share/xdg-desktop-portal/portals/gtk.portal",
                 "[portal]\nInterfaces=org.freedesktop.impl.portal.AppChooser;\n");
       }},
      {"no backend", [](PortalTest& T) { QFile::remove(T.P("share/xdg-desktop-portal/portals/gtk.portal")); }},
  };
  for (const auto& R : Rows) {
    SetUp();
    R.Change(*this);
    EXPECT_FALSE(PortalDialogsWanted(Probe)) << R.Name;
  }
  // The bus found through the runtime folder; the portal in the user's data folder.
  SetUp();
  Vars.erase("DBUS_SESSION_BUS_ADDRESS");
  Vars["XDG_RUNTIME_DIR"] = P("run");
  Touch("run/bus");
  EXPECT_TRUE(PortalDialogsWanted(Probe));
  QFile::remove(P("share/dbus-1/services/org.freedesktop.portal.Desktop.service"));
  Vars["XDG_DATA_HOME"] = P("home");
  Touch("home/dbus-1/services/org.freedesktop.portal.Desktop.service");
  EXPECT_TRUE(PortalDialogsWanted(Probe));
}

}  // namespace
