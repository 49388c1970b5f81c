// The program on a screen of 1600 x 1000 pixels scaled by 1.75, headless: the
// main window fits the screen.

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "core/recording_services.h"
#include "platform/scripted_services.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/shell_application.h"

class ScaledScreenTest : public QObject {
    Q_OBJECT

private slots:
    // 800 x 600 device-independent pixels would be 1400 x 1050 pixels: the
    // window opens inside the screen instead, and may still be made as
    // small as 600 x 450 device-independent pixels.
    void mainWindowFitsTheScreen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->devicePixelRatio(), 1.75);
        const QRect available = screen->availableGeometry();
        QVERIFY(available.height() < 600);  // 1000 pixels at 1.75

        QTemporaryDir dir;
        ScriptedPlatformServices platform(dir.filePath(QStringLiteral("config/Junctiometer")));
        ShellApplication::Options options;
        options.recentFilesIni = dir.filePath(QStringLiteral("recent.ini"));
        RecordingServices dialogs;
        ShellApplication shell(platform, dialogs, options);
        QVERIFY(shell.start({}));
        MainWindow* frame = shell.mainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QVERIFY2(available.contains(frame->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                                .arg(frame->frameGeometry().width())
                                .arg(frame->frameGeometry().height())
                                .arg(frame->frameGeometry().x())
                                .arg(frame->frameGeometry().y())));
        QCOMPARE(frame->minimumSize(), QSize(600, 450).boundedTo(available.size()));
    }
};

int main(int argc, char** argv) {
    // The screen: 1600 x 1000 pixels, every length scaled by 1.75.
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(R"({"screens": [{"name": "scaled", "x": 0, "y": 0, "width": 1600, "height": 1000,
                   "logicalDpi": 96}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "1.75");
    QApplication app(argc, argv);
    ScaledScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "scaled_screen_test.moc"
