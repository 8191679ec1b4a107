// A converter module with one entry point missing (FAKECONV_NOJPEG or
// FAKECONV_NOGIF); every conversion gives a 2 x 1 blue bitmap.
#include "platform/jpgbmp/jpgbmp.h"

#define FAKECONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const uint32_t Pixels[2] = {0xFF0000FFu, 0xFF0000FFu};
bool Live = false;
}  // namespace

#ifndef FAKECONV_NOJPEG
FAKECONV_EXPORT int32_t JpegToBmpHandle(const char*) {
  Live = true;
  return 7;
}
#endif
#ifndef FAKECONV_NOGIF
FAKECONV_EXPORT int32_t GifToBmpHandle(const char*) {
  Live = true;
  return 7;
}
#endif

FAKECONV_EXPORT int32_t BmpHandleInfo(int32_t Handle, TBmpInfo* Info) {
  if (Handle != 7 || !Live) return 0;
  *Info = TBmpInfo{2, 1, 8, Pixels};
  return 1;
}

FAKECONV_EXPORT void FreeBmpHandle(int32_t) { Live = false; }
