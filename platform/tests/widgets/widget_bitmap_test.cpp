// The bitmap export of a window, headless.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "platform/widgets/widget_bitmap.h"

class WidgetBitmapTest : public QObject {
    Q_OBJECT

private slots:
    // The fixed 4×3 size sets how many pixels the file holds. Filling the background makes the
    // grab show the palette colour over the whole client area.
    void writesTheWindowAsPainted() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("w.bmp"));
        QWidget window;
        window.setFixedSize(4, 3);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(10, 20, 30));
        window.setPalette(palette);

        ml_status status{};
        fl_export_bitmap(&window, path, status);
        QCOMPARE(status.code, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // 54 header bytes, then 4 bytes for each of the 12 pixels: 54 + 48 = 102 bytes.
        QCOMPARE(bytes.size(), 54 + 4 * 3 * 4);
        // The first pixel follows the header at offset 54.
        QCOMPARE(bytes.mid(54, 4), QByteArray("\x1e\x14\x0a\x00", 4));
    }

    void failsWithoutAWindowOrAfterAnError() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("w.bmp"));
        ml_status status{};
        // A null window gives a null image, which reports the memory message with code 1.
        fl_export_bitmap(nullptr, path, status);
        QCOMPARE(status.code, 1);
        QVERIFY(ml_status_message(status) == u"Insufficient memory");

        QWidget window;
        window.resize(4, 3);
        // The status still holds code 1 from the call above, so this call returns at once and
        // writes no file.
        fl_export_bitmap(&window, path, status);  // the error is still pending
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(WidgetBitmapTest)
#include "widget_bitmap_test.moc"
