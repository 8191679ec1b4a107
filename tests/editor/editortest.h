// Fixtures of the editor tests: a program folder and tracks in a temporary
// folder, tracks tagged through the real tag store, and the main window
// made, shown and destroyed as the program does it.
#pragma once

#include "common/fakeui.h"
#include "editor/editmain.h"
#include "platform/profile.h"
#include "tags/tracktags.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace edtest {

using ::TTrackTags;

inline std::string ReadAll(const QString& Name) {
  QFile F(Name);
  if (!F.open(QIODevice::ReadOnly)) return {};
  return F.readAll().toStdString();
}

inline void WriteAll(const QString& Name, const std::string& Bytes) {
  QFile F(Name);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
  F.write(Bytes.data(), qint64(Bytes.size()));
}

// An MP3-like file (a frame header and silence), tagged by the tag store
// when Tags is given.
inline void MakeTrack(const QString& Name, const TTrackTags* Tags = nullptr) {
  WriteAll(Name, std::string("\xFF\xFB\x90\x00", 4) + std::string(4096, '\0'));
  if (!Tags) return;
  TMP3TagWriteFile T;
  T.SetFileName(Name.toStdString());
  ASSERT_TRUE(SaveTrackTags(T, *Tags));
}

// What the tag store reads back from a track.
inline TTrackTags ReadTrack(const QString& Name) {
  TTrackTags R;
  TMP3TagWriteFile T;
  T.SetFileName(Name.toStdString());
  if (!T.OpenFile(true)) return R;
  ReadTrackTags(T, R);
  T.CloseFile();
  return R;
}

class EditorTest : public ::testing::Test {
 protected:
  QTemporaryDir Dir;
  TFakeUi Fake;
  std::unique_ptr<TEditForm> Form;

  QString ProgDir() const { return Dir.path() + QStringLiteral("/prog/"); }
  QString Path(const QString& Name) const { return Dir.path() + QLatin1Char('/') + Name; }
  QString IniName() const { return ProgDir() + QStringLiteral("PLUGIN.INI"); }

  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    ASSERT_TRUE(QDir().mkpath(ProgDir()));
  }
  void TearDown() override { Form.reset(); }

  void WriteIni(const std::string& Text) { WriteAll(IniName(), Text); }
  TProfileText Ini() const { return TProfileText(ReadAll(IniName())); }

  // Starts the window as the program does, with Args as its command line.
  TEditForm& Start(const QStringList& Args = {}) {
    Form = std::make_unique<TEditForm>(ProgDir(), Args);
    return *Form;
  }
  // Shows the window and makes it the active one (for focus and shortcuts).
  void ShowActive() {
    Form->show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  // Shut-down: the window is destroyed, which writes the settings.
  void Stop() { Form.reset(); }
};

}  // namespace edtest
