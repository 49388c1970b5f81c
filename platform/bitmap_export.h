#pragma once
// Bitmap files of an image, through libfile's bitmap writer (fl_write_bitmap),
// at 32 bits per pixel. Qt's own BMP writer always writes 24 bits per pixel,
// so it cannot serve.

#include <QImage>
#include <QString>

#include "libmath/ml_status.h"

// Writes `image` as a 32-bit bitmap file (blue, green, red, 0 per pixel).
// Follows the libmath status convention; failures leave the code set with
// "Insufficient memory" (the image cannot be converted), "Cannot create
// bitmap." (an empty image) or "Cannot open file.".
void writeImageBitmap(const QImage& image, const QString& path, ml_status& status);
