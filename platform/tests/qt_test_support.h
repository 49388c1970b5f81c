#pragma once
// A GoogleTest fixture for tests that draw with Qt: fonts need a
// QGuiApplication, made once per test process on first use (headless: CTest
// sets QT_QPA_PLATFORM=offscreen). When another test of the same process
// already made a plain QCoreApplication, no GUI application can exist and the
// test is skipped with that reason (CTest runs each test in its own process).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <clocale>
#include <cstdlib>

namespace qttest {

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() != nullptr) return;
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    }
    void SetUp() override {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            GTEST_SKIP() << "a plain QCoreApplication exists in this process; fonts need a "
                            "QGuiApplication (run this test on its own, as CTest does)";
        }
    }
};

// A white image of the size, in the 32-bit format the program exports.
inline QImage whiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Pixels of an image region that are not white.
inline int inkCount(const QImage& image, QRect region) {
    region = region.intersected(image.rect());
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) ++n;
    return n;
}

// The smallest rectangle holding every pixel that is not white (null when none).
inline QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace qttest
