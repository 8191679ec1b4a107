#include "player/fileuri.h"

#include "support/strutil.h"

#include <QByteArray>

#include <unistd.h>

namespace player {

namespace {

std::string CurrentDir() {
  std::string Dir(4096, '\0');
  if (!getcwd(Dir.data(), Dir.size())) return "/";
  Dir.resize(Dir.find('\0'));
  return Dir;
}

bool IsHex(char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

// True when Text cannot be a percent-encoded URI: it holds blanks, bytes above
// 127 or a "%" that starts no escape.
bool PlainlyUnencoded(const QByteArray& Text) {
  for (qsizetype I = 0; I < Text.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (C <= ' ' || C >= 0x7F) return true;
    if (C == '%' && (I + 2 >= Text.size() || !IsHex(Text[I + 1]) || !IsHex(Text[I + 2]))) return true;
  }
  return false;
}

}  // namespace

QString FileUri(std::string_view FileName) {
  std::string Path(FileName);
  if (Path.empty() || Path[0] != '/') Path = CurrentDir() + (CurrentDir() == "/" ? "" : "/") + Path;
  const QByteArray Bytes(Path.data(), static_cast<qsizetype>(Path.size()));
  return QStringLiteral("file://") + QString::fromLatin1(Bytes.toPercentEncoding("/"));
}

std::string LocalPathOfUri(const QString& Uri) {
  QByteArray Text = Uri.toUtf8();
  if (!Text.left(5).toLower().startsWith("file:")) return {};
  Text.remove(0, 5);
  if (Text.startsWith("//")) {
    const qsizetype Slash = Text.indexOf('/', 2);
    if (Slash < 0) return {};
    const QByteArray Host = Text.mid(2, Slash - 2).toLower();
    if (!Host.isEmpty() && Host != "localhost") return {};  // a file on another machine
    Text.remove(0, Slash);
  }
  if (!Text.startsWith('/')) return {};

  const std::string Raw = Text.toStdString();
  // As a URI: a query or fragment ends the path; escapes give the bytes.
  QByteArray Path = Text;
  for (char Stop : {'?', '#'})
    if (const qsizetype At = Path.indexOf(Stop); At >= 0) Path.truncate(At);
  const std::string Decoded = QByteArray::fromPercentEncoding(Path).toStdString();
  if (Decoded == Raw || Decoded.find('\0') != std::string::npos) return Raw;
  if (ExistFile(Decoded)) return Decoded;
  if (ExistFile(Raw)) return Raw;
  return PlainlyUnencoded(Text) ? Raw : Decoded;
}

}  // namespace player
