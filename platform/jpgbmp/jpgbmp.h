/* The picture converter module (libjpgbmp.so): turns JPEG and GIF files into
 * bitmaps for the image preview. The editor loads it at run time on the first
 * JPEG or GIF preview and keeps it loaded; without it those previews stay
 * empty.
 *
 * A bitmap handle is a number greater than 0 naming a decoded picture that the
 * module holds until it is freed; 0 means the file could not be converted
 * (missing, unreadable, not a picture, too large). Whoever receives a handle
 * owns it: read it with BmpHandleInfo, then give it back with FreeBmpHandle.
 * Handles are never reused, so a handle freed twice or never issued is simply
 * unknown (BmpHandleInfo fails, FreeBmpHandle does nothing).
 *
 * Plain C interface; all functions may be called from any thread.
 */
#ifndef VERSEMARK_JPGBMP_H
#define VERSEMARK_JPGBMP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pixels of a bitmap: Height rows of Width 32-bit 0xAARRGGBB values (native
 * byte order), BytesPerLine apart; valid until the handle is freed. */
typedef struct TBmpInfo {
  int32_t Width;
  int32_t Height;
  int32_t BytesPerLine;
  const void* Bits;
} TBmpInfo;

/* FileName: zero-terminated path in the file system's encoding (UTF-8). */
int32_t JpegToBmpHandle(const char* FileName);
int32_t GifToBmpHandle(const char* FileName); /* the first frame */
/* 1 and *Info filled for a live handle, else 0. */
int32_t BmpHandleInfo(int32_t Handle, TBmpInfo* Info);
void FreeBmpHandle(int32_t Handle);

/* Function types for the run-time lookup. */
typedef int32_t (*TToBmpHandleFunc)(const char* FileName);
typedef int32_t (*TBmpHandleInfoFunc)(int32_t Handle, TBmpInfo* Info);
typedef void (*TFreeBmpHandleFunc)(int32_t Handle);

#ifdef __cplusplus
}
#endif

#endif
