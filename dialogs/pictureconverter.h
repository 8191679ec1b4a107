// The picture converter module (platform/jpgbmp) as the images page uses it:
// looked for on the first JPEG or GIF preview, kept loaded for the rest of the
// run once found, looked for again on the next such preview when it was not.
//
// Where it is looked for, in order:
//   1. the program's folder + FileName          (the build tree)
//   2. the program's folder + "../lib/versemark/" + FileName, or wherever the
//      installed layout puts the package's library folder relative to the
//      program folder                            (an installed package)
//   3. FileName through the system's library search (LD_LIBRARY_PATH, ...)
// A FileName holding a "/" is loaded as it stands, and only that.
#pragma once

#include "platform/jpgbmp/jpgbmp.h"

#include <QImage>
#include <QString>

class TConverterLib {
 public:
  // The module's file name on this platform.
  static QString DefaultFileName() { return QStringLiteral("libjpgbmp.so"); }

  TConverterLib();
  ~TConverterLib();
  TConverterLib(const TConverterLib&) = delete;
  TConverterLib& operator=(const TConverterLib&) = delete;

  // Default: the running program's folder.
  void SetProgramDir(const QString& Dir) { FProgramDir = Dir; }
  // Default: DefaultFileName().
  void SetFileName(const QString& Name) { FFileName = Name; }

  // LoadConverter: true when the module is loaded, now or before. A module
  // without JpegToBmpHandle (or without the handle functions BmpHandleInfo and
  // FreeBmpHandle) is unloaded again and counts as not found; one without
  // GifToBmpHandle loads with GIF previews switched off.
  bool Load();
  // Unloads the module (at shut-down). Bitmaps already taken stay valid.
  void Unload();
  bool Loaded() const { return FHandle != nullptr; }
  // Path the module was loaded from (empty while not loaded).
  const QString& LoadedPath() const { return FLoadedPath; }

  // The entry points; null while not loaded, GifToBmp also when the module
  // has none.
  TToBmpHandleFunc JpegToBmp = nullptr;
  TToBmpHandleFunc GifToBmp = nullptr;

  // The picture of a handle the entry points returned, copied into a QImage
  // that the caller owns; the handle is freed. A null image for a handle of 0
  // or below, an unknown handle, or while no module is loaded.
  QImage TakeBitmap(int32_t Handle);

 private:
  bool TryLoad(const QString& Path);

  QString FProgramDir;
  QString FFileName;
  QString FLoadedPath;
  void* FHandle = nullptr;
  TBmpHandleInfoFunc FInfo = nullptr;
  TFreeBmpHandleFunc FFree = nullptr;
};

// The preview picture of an image file. JPG and JPEG (by the whole extension,
// any case) go through the converter's JpegToBmpHandle and GIF through its
// GifToBmpHandle, loading the converter on need; any other file is read by
// Qt's own image readers (BMP, PNG, ICO and whatever the installed plugins
// read). A null image when the picture cannot be shown, for whatever reason.
QImage LoadPreviewPicture(const QString& FileName, TConverterLib& Conv);
