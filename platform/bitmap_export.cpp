#include "platform/bitmap_export.h"

#include <cstring>

#include "libfile/fl_bitmap.h"

namespace {

void fail(ml_status& status, std::u16string_view text) {
    status.code = 1;
    ml_status_set_message(status, text);
}

}  // namespace

void writeImageBitmap(const QImage& image, const QString& path, ml_status& status) {
    if (status.code != 0) return;
    if (image.isNull()) {
        fail(status, u"Cannot create bitmap.");
        return;
    }
    // 0xffRRGGBB words are blue, green, red, 0xff in memory; the file's fourth
    // byte is written as 0, as the screen's device-independent pixels have it.
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull()) {
        fail(status, u"Insufficient memory");
        return;
    }
    for (int y = 0; y < pixels.height(); ++y) {
        uchar* row = pixels.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x) row[4 * x + 3] = 0;
    }
    fl_raster raster;
    raster.width = pixels.width();
    raster.height = pixels.height();
    raster.bits_per_pixel = 32;
    raster.planes = 1;
    raster.pixels = pixels.constBits();
    raster.stride = pixels.bytesPerLine();
    const std::u16string name(reinterpret_cast<const char16_t*>(path.utf16()),
                              static_cast<size_t>(path.size()));
    fl_write_bitmap(name, raster, status);
}
