#pragma once
// The bitmap export of a window: its client area as painted, written as a
// 32-bit bitmap file through writeImageBitmap (platform/bitmap_export.h).

#include <QString>

#include "libmath/ml_status.h"

class QWidget;

// Does nothing when the status already reports an error; "Insufficient memory"
// when the window cannot be grabbed, else as writeImageBitmap.
void fl_export_bitmap(QWidget* window, const QString& path, ml_status& status);
