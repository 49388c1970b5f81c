/*
 * Grabs a widget into an image and hands it to writeImageBitmap; a status that already holds an
 * error is left as it is.
 */
#include "platform/widgets/widget_bitmap.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/bitmap_export.h"

void fl_export_bitmap(QWidget* window, const QString& path, ml_status& status) {
    if (status.code != 0) return;
    const QImage image = window ? window->grab().toImage() : QImage();
    // A null window and a failed grab both end here, with code 1.
    if (image.isNull()) {
        status.code = 1;
        ml_status_set_message(status, u"Insufficient memory");
        return;
    }
    writeImageBitmap(image, path, status);
}
