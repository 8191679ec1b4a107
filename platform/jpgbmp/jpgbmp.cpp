// The converter module over Qt's image reader.
#include "platform/jpgbmp/jpgbmp.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <map>
#include <mutex>

#define JPGBMP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Pictures larger than this many pixels are refused (a small file may claim
// a huge size).
constexpr qint64 kMaxPixels = qint64(16384) * 16384;

std::mutex Lock;
std::map<int32_t, QImage> Bitmaps;
int32_t LastHandle = 0;

int32_t Convert(const char* FileName, const char* Format) {
  if (!FileName || !*FileName) return 0;
  // Opened without waiting and only as a regular file: a FIFO or a device
  // named by a tag must not hang whoever shows the picture.
  const int Fd = OpenRegularFile(FileName);
  if (Fd < 0) return 0;
  QFile File;
  if (!File.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(Fd);
    return 0;
  }
  QImageReader Reader(&File, Format);
  // The format is a hint: a picture with the wrong extension still reads.
  Reader.setDecideFormatFromContent(true);
  const QSize Size = Reader.size();
  if (Size.isValid() && qint64(Size.width()) * Size.height() > kMaxPixels) return 0;
  QImage Image = Reader.read();
  if (Image.isNull()) return 0;
  Image = Image.convertToFormat(QImage::Format_ARGB32);
  if (Image.isNull()) return 0;
  std::lock_guard<std::mutex> Guard(Lock);
  if (LastHandle == INT32_MAX) return 0;  // handles are never reused
  Bitmaps.emplace(++LastHandle, std::move(Image));
  return LastHandle;
}

}  // namespace

JPGBMP_EXPORT int32_t JpegToBmpHandle(const char* FileName) { return Convert(FileName, "jpeg"); }

JPGBMP_EXPORT int32_t GifToBmpHandle(const char* FileName) { return Convert(FileName, "gif"); }

JPGBMP_EXPORT int32_t BmpHandleInfo(int32_t Handle, TBmpInfo* Info) {
  std::lock_guard<std::mutex> Guard(Lock);
  const auto It = Bitmaps.find(Handle);
  if (It == Bitmaps.end() || !Info) return 0;
  const QImage& Image = It->second;
  Info->Width = Image.width();
  Info->Height = Image.height();
  Info->BytesPerLine = static_cast<int32_t>(Image.bytesPerLine());
  Info->Bits = Image.constBits();
  return 1;
}

JPGBMP_EXPORT void FreeBmpHandle(int32_t Handle) {
  std::lock_guard<std::mutex> Guard(Lock);
  Bitmaps.erase(Handle);
}
