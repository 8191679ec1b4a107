// Test helpers: a temporary XDG_DATA_HOME and whole-file reads.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

// Points XDG_DATA_HOME at a fresh temporary folder for the object's life.
class TXdgDataHome {
 public:
  // Dir is declared before FOld and FHad, so it already exists when the body points XDG_DATA_HOME
  // at it. FHad is kept apart from FOld so that a variable that was set but empty can be told from
  // one that was not set at all.
  TXdgDataHome() : FOld(qgetenv("XDG_DATA_HOME")), FHad(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", Dir.path().toUtf8());
  }
  ~TXdgDataHome() {
    // Puts back the earlier value, or removes the variable when it was unset before, so a test
    // leaves the environment as it found it.
    if (FHad)
      qputenv("XDG_DATA_HOME", FOld);
    else
      qunsetenv("XDG_DATA_HOME");
  }
  TXdgDataHome(const TXdgDataHome&) = delete;
  TXdgDataHome& operator=(const TXdgDataHome&) = delete;

  // Joins Rel onto the temporary folder with '/'; for example Path("a/b.txt") gives
  // "<dir>/a/b.txt".
  std::string Path(const char* Rel) const { return (Dir.path() + QLatin1Char('/') + QLatin1String(Rel)).toStdString(); }
  QTemporaryDir Dir;

 private:
  QByteArray FOld;
  bool FHad;
};

inline std::string ReadWhole(const std::string& Name) {
  QFile F(QString::fromStdString(Name));
  // A file that cannot be opened reads as the text "<missing>". Comparing it against expected
  // content then fails with a readable value rather than an empty string.
  if (!F.open(QIODevice::ReadOnly)) return "<missing>";
  return F.readAll().toStdString();
}

// True only when the file opened and every byte of Text was written. Truncate drops any longer
// earlier content.
inline bool WriteWhole(const std::string& Name, const std::string& Text) {
  QFile F(QString::fromStdString(Name));
  return F.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         F.write(Text.data(), qint64(Text.size())) == qint64(Text.size());
}
