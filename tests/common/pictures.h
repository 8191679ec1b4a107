// Small pictures and colour checks for the image preview tests.
#pragma once

#include <QByteArray>
#include <QColor>

namespace testpics {

// A 4 x 3 green GIF (Qt writes no GIF).
inline const QByteArray kGif = QByteArray::fromRawData(
    "\x47\x49\x46\x38\x39\x61\x04\x00\x03\x00\xf0\x00\x00\x00\xff\x00\x00\x00\x00\x21\xf9\x04\x00\x00\x00\x00"
    "\x00\x2c\x00\x00\x00\x00\x04\x00\x03\x00\x00\x02\x03\x84\x8f\x56\x00\x3b",
    44);

inline bool IsRed(QRgb C) { return qRed(C) > 200 && qGreen(C) < 60 && qBlue(C) < 60; }
inline bool IsGreen(QRgb C) { return qGreen(C) > 200 && qRed(C) < 60 && qBlue(C) < 60; }
inline bool IsBlue(QRgb C) { return qBlue(C) > 200 && qRed(C) < 60 && qGreen(C) < 60; }

}  // namespace testpics
