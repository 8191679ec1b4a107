// Reading imported files within limits.
#include "editor/lyricsfile.h"

#include "platform/regularfile.h"
#include "support/codepage.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

// The buffer grows as reads go on rather than trusting the size taken at open, because the file
// may change meanwhile. Data is left empty for every result but Read.
TImportRead ReadImportFile(const QString& Name, QByteArray& Data, qint64 Limit) {
  Data.clear();
  // Opened without waiting: a pipe without a writer must not hang the editor.
  struct stat St {};
  const int Fd = OpenRegularFile(QFile::encodeName(Name).constData(), false, &St);
  // These two errors are reported as NotAFile; any other open failure is Failed.
  if (Fd < 0) return errno == EISDIR || errno == EINVAL ? TImportRead::NotAFile : TImportRead::Failed;
  TImportRead R = TImportRead::Read;
  if (St.st_size > Limit) {
    ::close(Fd);
    return TImportRead::TooLarge;
  }
  Data.resize(qsizetype(St.st_size));
  qint64 Got = 0;
  for (;;) {
    // One byte more than the limit tells a file that grew meanwhile.
    if (Got == Data.size()) {
      if (Got > Limit) break;
      // The buffer grows by up to 64 KiB but never past Limit + 1. With Limit 1048576 it stops at
      // 1048577, so one byte more marks the file too large.
      Data.resize(qsizetype(std::min<qint64>(Limit + 1, Got + 65536)));
    }
    const ssize_t N = ::read(Fd, Data.data() + Got, std::size_t(Data.size() - Got));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      R = TImportRead::Failed;
      break;
    }
    if (N == 0) break;
    Got += N;
  }
  ::close(Fd);
  if (R == TImportRead::Read && Got > Limit) R = TImportRead::TooLarge;
  // Only the bytes actually read are kept, so a file that shrank gives fewer than st_size.
  Data.resize(R == TImportRead::Read ? qsizetype(Got) : 0);
  return R;
}

QStringList TextFileLines(const QByteArray& Data) {
  std::string_view Raw(Data.constData(), std::size_t(Data.size()));
  QString Text;
  if (Raw.substr(0, 3) == "\xEF\xBB\xBF")
    Text = QString::fromUtf8(Raw.substr(3));
  else if (IsValidUtf8(Raw))
    Text = QString::fromUtf8(Raw);
  else
    Text = QString::fromStdString(AnsiToUtf8(Raw));
  Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList Lines = Text.split(QLatin1Char('\n'));
  // The final line break leaves an empty last element, which is dropped: "a\nb\n" gives two lines,
  // empty data none.
  if (!Lines.isEmpty() && Lines.back().isEmpty()) Lines.removeLast();
  return Lines;
}

int CutLongLines(QStringList& Lines, int Cap) {
  int Cut = 0;
  for (QString& L : Lines)
    if (L.size() > Cap) {
      L.truncate(Cap);
      ++Cut;
    }
  return Cut;
}

qint64 BoxLength(const QStringList& Lines) {
  qint64 N = 0;
  for (const QString& L : Lines) N += L.size() + 2;
  // With lines "ab" and "c", the sum is 4 + 3 = 7, less the absent last break: 5.
  return Lines.isEmpty() ? 0 : N - 2;
}
