/*
 * Loads the picture converter module with dlopen, binds its entry points, and turns the bitmap
 * handles it returns into QImages the caller owns. Load tries each candidate path through TryLoad,
 * which either binds every required entry point or closes the module again. TakeBitmap needs a
 * loaded module. Once one is loaded, it frees every positive handle it is given.
 * LoadPreviewPicture chooses between the converter and Qt's readers by extension.
 */
#include "dialogs/pictureconverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <dlfcn.h>
#include <unistd.h>

#include "platform/regularfile.h"

#ifndef VERSEMARK_PKGLIBDIR_FROM_BINDIR
// Relative to the program's folder; a build can define it to match its installed layout.
#define VERSEMARK_PKGLIBDIR_FROM_BINDIR "../lib/versemark"
#endif

TConverterLib::TConverterLib() : FFileName(DefaultFileName()) {
  // Without an application object the program folder stays empty, and Load skips the first two
  // places.
  if (QCoreApplication::instance()) FProgramDir = QCoreApplication::applicationDirPath();
}

TConverterLib::~TConverterLib() { Unload(); }

bool TConverterLib::TryLoad(const QString& Path) {
  // RTLD_NOW resolves all symbols at load, so a module with unresolved dependencies fails here
  // instead of at its first call. RTLD_LOCAL keeps its symbols out of later lookups.
  void* Handle = dlopen(QFile::encodeName(Path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle) return false;
  auto Jpeg = reinterpret_cast<TToBmpHandleFunc>(dlsym(Handle, "JpegToBmpHandle"));
  auto Info = reinterpret_cast<TBmpHandleInfoFunc>(dlsym(Handle, "BmpHandleInfo"));
  auto Free = reinterpret_cast<TFreeBmpHandleFunc>(dlsym(Handle, "FreeBmpHandle"));
  if (!Jpeg || !Info || !Free) {
    dlclose(Handle);
    return false;
  }
  FHandle = Handle;
  JpegToBmp = Jpeg;
  // GifToBmpHandle is optional; a null result only switches off GIF previews.
  GifToBmp = reinterpret_cast<TToBmpHandleFunc>(dlsym(Handle, "GifToBmpHandle"));
  FInfo = Info;
  FFree = Free;
  FLoadedPath = Path;
  return true;
}

bool TConverterLib::Load() {
  if (FHandle) return true;
  if (FFileName.isEmpty()) return false;
  if (FFileName.contains(QLatin1Char('/'))) return TryLoad(FFileName);
  if (!FProgramDir.isEmpty()) {
    const QDir Dir(FProgramDir);
    if (TryLoad(Dir.absoluteFilePath(FFileName))) return true;
    const QString Installed =
        QDir::cleanPath(Dir.absoluteFilePath(QStringLiteral(VERSEMARK_PKGLIBDIR_FROM_BINDIR "/") + FFileName));
    if (TryLoad(Installed)) return true;
  }
  // Last, the bare name goes through the dynamic loader's own search.
  return TryLoad(FFileName);
}

void TConverterLib::Unload() {
  if (FHandle) dlclose(FHandle);
  FHandle = nullptr;
  JpegToBmp = GifToBmp = nullptr;
  FInfo = nullptr;
  FFree = nullptr;
  FLoadedPath.clear();
}

QImage TConverterLib::TakeBitmap(int32_t Handle) {
  // Handles of 0 or below mean the conversion failed; nothing is freed for them.
  if (Handle <= 0 || !FHandle) return {};
  TBmpInfo Info{};
  QImage Result;
  // The stride must cover four bytes per pixel for ARGB32. It is compared in 64 bits so that a
  // large width cannot overflow.
  const bool Sane = FInfo(Handle, &Info) && Info.Bits && Info.Width > 0 && Info.Height > 0 &&
                    int64_t(Info.BytesPerLine) >= int64_t(Info.Width) * 4;
  if (Sane) {
    // The module keeps its pixels until the handle is freed: copy them first.
    Result =
        QImage(static_cast<const uchar*>(Info.Bits), Info.Width, Info.Height, Info.BytesPerLine, QImage::Format_ARGB32)
            .copy();
  }
  // Freed whether or not the info was usable, so a rejected handle does not stay allocated in the
  // module.
  FFree(Handle);
  return Result;
}

QImage LoadPreviewPicture(const QString& FileName, TConverterLib& Conv) {
  if (FileName.isEmpty()) return {};
  // The whole extension: everything after the last "." of the name part.
  const QString Name = FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
  // Example: "a.b.jpeg" gives "JPEG". "dir.x/file" has no dot after the last "/" and gives an
  // empty extension.
  const QString Ext = Dot < 0 ? QString() : Name.mid(Dot + 1).toUpper();
  const QByteArray Path = QFile::encodeName(FileName);
  if (Ext == QLatin1String("JPG") || Ext == QLatin1String("JPEG")) {
    // A JPEG without the module gives a null image; Qt's readers are not tried for it.
    if (!Conv.Load()) return {};
    return Conv.TakeBitmap(Conv.JpegToBmp(Path.constData()));
  }
  if (Ext == QLatin1String("GIF")) {
    if (!Conv.Load() || !Conv.GifToBmp) return {};
    return Conv.TakeBitmap(Conv.GifToBmp(Path.constData()));
  }
  // Only a regular file, opened without waiting: a FIFO named by a tag must
  // not hang the preview.
  const int Fd = OpenRegularFile(Path.constData());
  QFile File;
  if (Fd < 0) return {};
  // AutoCloseHandle hands the descriptor to File, which closes it when File is destroyed.
  if (!File.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(Fd);
    return {};
  }
  QImageReader Reader(&File);
  // The format is detected from the content; a read that fails gives a null image.
  return Reader.read();
}
