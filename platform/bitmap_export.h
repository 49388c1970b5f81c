#pragma once
// Bitmap files of what a window or an image shows, through libfile's bitmap
// writer (fl_write_bitmap), at 32 bits per pixel. Qt's own BMP writer always
// writes 24 bits per pixel, so it cannot serve.

#include <QImage>
#include <QString>

#include "libmath/ml_status.h"

class QWidget;

// Writes `image` as a 32-bit bitmap file (blue, green, red, 0 per pixel).
// Follows the libmath status convention; failures leave the code set with
// "Insufficient memory" (the image cannot be converted), "Cannot create
// bitmap." (an empty image) or "Cannot open file.".
void writeImageBitmap(const QImage& image, const QString& path, ml_status& status);

// The bitmap export of a window: its client area as painted, written as a
// 32-bit bitmap file. Does nothing when the status already reports an error;
// "Insufficient memory" when the window cannot be grabbed, else as
// writeImageBitmap.
void fl_export_bitmap(QWidget* window, const QString& path, ml_status& status);
