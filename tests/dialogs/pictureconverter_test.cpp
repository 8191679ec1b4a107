// The converter module and its loader: previews of real files through the
// real module, broken modules, and a failed load tried again.
#include "dialogs/pictureconverter.h"

#include "common/pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testpics::IsBlue;
using testpics::IsGreen;
using testpics::IsRed;
using testpics::kGif;

// Every test gets a fresh temporary folder with the sample files. Conv is only given the module's
// file name, not loaded, so each test decides when loading happens.
class Converter : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage Red(40, 30, QImage::Format_RGB32);
    Red.fill(Qt::red);
    ASSERT_TRUE(Red.save(Path("photo.jpg"), "JPG"));
    // The same JPEG under an upper-case ".JPEG" checks that the extension is matched without
    // regard to case.
    ASSERT_TRUE(Red.save(Path("photo.JPEG"), "JPG"));
    ASSERT_TRUE(Red.save(Path("photo.png"), "PNG"));
    ASSERT_TRUE(Red.save(Path("photo.bmp"), "BMP"));
    Write("anim.gif", kGif);
    Write("corrupt.jpg", QByteArray("\xff\xd8\xff\xe0") + " this is not a picture");
    // The GIF signature followed by a single byte gives a file that ends long before any header is
    // complete.
    Write("corrupt.gif", QByteArray("GIF89a\x01"));
    Write("notes.txt", QByteArray("text"));
    QByteArray Huge = kGif;  // claims 65535 x 65535 pixels
    // In a GIF header, bytes 6 to 9 hold the logical screen width and height as two little-endian
    // 16-bit values, so each becomes 65535.
    Huge[6] = Huge[7] = Huge[8] = Huge[9] = char(0xFF);
    Huge[32] = Huge[33] = Huge[34] = Huge[35] = char(0xFF);
    Write("huge.gif", Huge);
    // The preview test ends by expecting Loaded(), so LoadPreviewPicture loads the module on first
    // use.
    Conv.SetFileName(QStringLiteral(JPGBMP_MODULE));
  }
  QString Path(const char* Name) const { return Dir.filePath(QLatin1String(Name)); }
  // ASSERT_TRUE in a void helper only leaves the helper; the calling test carries on with the file
  // missing.
  void Write(const char* Name, const QByteArray& Data) {
    QFile F(Path(Name));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Data);
  }

  QTemporaryDir Dir;
  TConverterLib Conv;
};

struct TPreviewRow {
  const char* File;
  // Colour tests the centre pixel, for example (20, 15) for the 40 x 30 pictures.
  QSize Size;  // invalid: an empty preview
  bool (*Colour)(QRgb);
};

// JPEG and GIF go through the converter module; PNG needs none (see the failed-load test).
// Missing, corrupt and unknown-extension files all give a null image rather than an error.
TEST_F(Converter, PreviewsByExtension) {
  const TPreviewRow Rows[] = {
      {"photo.jpg", {40, 30}, IsRed}, {"photo.JPEG", {40, 30}, IsRed}, {"anim.gif", {4, 3}, IsGreen},
      {"photo.png", {40, 30}, IsRed}, {"photo.bmp", {40, 30}, IsRed},  {"corrupt.jpg", {}, nullptr},
      {"corrupt.gif", {}, nullptr},   {"missing.jpg", {}, nullptr},    {"missing.png", {}, nullptr},
      {"notes.txt", {}, nullptr},
  };
  for (const TPreviewRow& R : Rows) {
    const QImage Img = LoadPreviewPicture(Path(R.File), Conv);
    if (!R.Size.isValid()) {
      EXPECT_TRUE(Img.isNull()) << R.File;
      continue;
    }
    ASSERT_FALSE(Img.isNull()) << R.File;
    EXPECT_EQ(Img.size(), R.Size) << R.File;
    EXPECT_TRUE(R.Colour(Img.pixel(Img.width() / 2, Img.height() / 2))) << R.File;
  }
  EXPECT_TRUE(Conv.Loaded());
}

// An image entry may name a FIFO that anyone made (/tmp/cover.png): the
// preview and the converter module refuse it at once, through links too.
TEST_F(Converter, FifosGiveAnEmptyPreview) {
  // The link targets are relative, so they resolve inside the temporary folder where the links are
  // made.
  for (const char* Name : {"fifo.png", "fifo.jpg", "fifo.gif", "fifo.bmp"})
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(Name)).constData(), 0600), 0) << Name;
  ASSERT_EQ(::symlink("fifo.png", QFile::encodeName(Path("link.png")).constData()), 0);
  ASSERT_EQ(::symlink("fifo.jpg", QFile::encodeName(Path("link.jpg")).constData()), 0);
  const TPreviewRow Rows[] = {
      {"fifo.png", {}, nullptr}, {"fifo.jpg", {}, nullptr}, {"fifo.gif", {}, nullptr},
      {"fifo.bmp", {}, nullptr}, {"link.png", {}, nullptr}, {"link.jpg", {}, nullptr},
  };
  for (const TPreviewRow& R : Rows) EXPECT_TRUE(LoadPreviewPicture(Path(R.File), Conv).isNull()) << R.File;
  EXPECT_TRUE(Conv.Loaded());
  // A picture still reads after them.
  EXPECT_FALSE(LoadPreviewPicture(Path("photo.jpg"), Conv).isNull());
}

TEST_F(Converter, APictureClaimingAHugeSizeIsRefusedQuickly) {
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_TRUE(LoadPreviewPicture(Path("huge.gif"), Conv).isNull());
  // 65535 x 65535 is about 4.3 billion pixels; finishing within 5 seconds means the size is
  // refused before any decoding on that scale.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
}

// Two conversions of one file get distinct, increasing handles. TakeBitmap frees a handle, so a
// second take gets nothing. Zero, negative, null and empty input all give no result.
TEST_F(Converter, HandlesAreOwnedOnceAndNeverReused) {
  ASSERT_TRUE(Conv.Load());
  const QByteArray File = QFile::encodeName(Path("photo.jpg"));
  const int32_t H1 = Conv.JpegToBmp(File.constData());
  const int32_t H2 = Conv.JpegToBmp(File.constData());
  ASSERT_GT(H1, 0);
  EXPECT_GT(H2, H1);
  EXPECT_FALSE(Conv.TakeBitmap(H1).isNull());
  EXPECT_TRUE(Conv.TakeBitmap(H1).isNull());  // taken: freed
  EXPECT_FALSE(Conv.TakeBitmap(H2).isNull());
  EXPECT_TRUE(Conv.TakeBitmap(0).isNull());
  EXPECT_TRUE(Conv.TakeBitmap(-5).isNull());
  EXPECT_EQ(Conv.JpegToBmp(nullptr), 0);
  EXPECT_EQ(Conv.JpegToBmp(""), 0);
}

TEST_F(Converter, FoundInTheProgramFolder) {
  const QFileInfo Module(QStringLiteral(JPGBMP_MODULE));
  TConverterLib Beside;
  // Only a program folder is set, so the default module name must be found beside the program.
  Beside.SetProgramDir(Module.absolutePath());  // default file name
  ASSERT_TRUE(Beside.Load());
  EXPECT_EQ(Beside.LoadedPath(), Module.absoluteFilePath());
  EXPECT_TRUE(Beside.GifToBmp != nullptr);
}

TEST_F(Converter, FoundInThePackageLibraryFolder) {
  // An installed layout: <prefix>/bin/versedit and <prefix>/lib/versemark/libjpgbmp.so.
  ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("prefix/bin")));
  ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("prefix/lib/versemark")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(JPGBMP_MODULE), Path("prefix/lib/versemark/libjpgbmp.so")));
  TConverterLib Installed;
  // From <prefix>/bin the loader also looks in ../lib/versemark.
  Installed.SetProgramDir(Path("prefix/bin"));
  ASSERT_TRUE(Installed.Load());
  EXPECT_EQ(Installed.LoadedPath(), Path("prefix/lib/versemark/libjpgbmp.so"));
}

TEST_F(Converter, AFailedLoadIsTriedAgainOnTheNextPreview) {
  TConverterLib Late;
  Late.SetProgramDir(Dir.path());  // no module there
  Late.SetFileName(QStringLiteral("libjpgbmp-none.so"));
  // A failed load is not remembered, so each later preview that needs the converter searches
  // again.
  EXPECT_TRUE(LoadPreviewPicture(Path("photo.jpg"), Late).isNull());
  EXPECT_TRUE(LoadPreviewPicture(Path("anim.gif"), Late).isNull());
  EXPECT_FALSE(Late.Loaded());
  EXPECT_FALSE(LoadPreviewPicture(Path("photo.png"), Late).isNull());  // needs no converter
  EXPECT_FALSE(Late.Loaded());

  // The module turns up (copied beside the program): the next preview finds it.
  ASSERT_TRUE(QFile::copy(QStringLiteral(JPGBMP_MODULE), Path("libjpgbmp-none.so")));
  EXPECT_FALSE(LoadPreviewPicture(Path("photo.jpg"), Late).isNull());
  EXPECT_TRUE(Late.Loaded());
  const QString Loaded = Late.LoadedPath();
  // Load on a module already loaded reports success and keeps the same path.
  EXPECT_TRUE(Late.Load());  // stays loaded
  EXPECT_EQ(Late.LoadedPath(), Loaded);
}

TEST_F(Converter, AModuleWithoutJpegEntryIsUnloaded) {
  TConverterLib Broken;
  Broken.SetFileName(QStringLiteral(FAKECONV_NOJPEG_MODULE));
  EXPECT_FALSE(Broken.Load());
  EXPECT_FALSE(Broken.Loaded());
  // Both entry points are cleared, not just the missing one, so nothing can call into an unloaded
  // module.
  EXPECT_TRUE(Broken.JpegToBmp == nullptr && Broken.GifToBmp == nullptr);
  EXPECT_TRUE(LoadPreviewPicture(Path("anim.gif"), Broken).isNull());
  // Unloaded again, not just forgotten.
  const QByteArray Name = QFile::encodeName(QStringLiteral(FAKECONV_NOJPEG_MODULE));
  // With RTLD_NOLOAD, dlopen returns null only when the library is no longer resident, which shows
  // it was closed.
  EXPECT_EQ(dlopen(Name.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(Converter, AModuleWithoutGifEntryOnlyLosesGif) {
  TConverterLib NoGif;
  NoGif.SetFileName(QStringLiteral(FAKECONV_NOGIF_MODULE));
  // Loading needs only the JPEG entry; a missing GIF entry just leaves GifToBmp null.
  ASSERT_TRUE(NoGif.Load());
  EXPECT_EQ(NoGif.GifToBmp, nullptr);
  EXPECT_TRUE(LoadPreviewPicture(Path("anim.gif"), NoGif).isNull());
  const QImage Jpeg = LoadPreviewPicture(Path("photo.jpg"), NoGif);
  // The fake module answers every conversion with its 2 x 1 bitmap, so this size shows the JPEG
  // went through the module.
  ASSERT_EQ(Jpeg.size(), QSize(2, 1));
  EXPECT_TRUE(IsBlue(Jpeg.pixel(1, 0)));
}

}  // namespace
