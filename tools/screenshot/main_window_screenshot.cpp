// main_window_screenshot: saves a picture of the main window with a file open,
// for the documentation (docs/screenshot-main.png).
//   main_window_screenshot FILE OUTPUT.png
// The program starts as the desktop program does, with its settings in a
// temporary folder, opens FILE (a text file's import dialog is accepted with
// its defaults), shows the coordinates of a point of the graph in the status
// bar and saves the window. Under X11 the screen area of the window is taken
// (floating tool windows included); elsewhere (offscreen) the window draws
// itself.
#include <QApplication>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "core/document.h"
#include "core/headless_ui.h"
#include "graph/widgets/graph_view.h"
#include "platform/scripted_services.h"
#include "shell/widgets/document_windows.h"
#include "shell/widgets/icons.h"
#include "shell/widgets/import_ascii_dialogs.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/shell_application.h"

namespace {

// Waits `ms` milliseconds while the window paints.
void settle(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    while (timer.isActive()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 3) {
        std::fprintf(stderr, "usage: main_window_screenshot FILE OUTPUT.png\n");
        return 2;
    }
    initIconTheme();
    QTemporaryDir settings;
    ScriptedPlatformServices platform(settings.filePath(QStringLiteral("config/Junctiometer")));
    ShellApplication::Options options;
    options.recentFilesIni = settings.filePath(QStringLiteral("recent.ini"));
    // No question is asked while the picture is taken; if one were, it gets
    // the command line's fixed answer.
    HeadlessUi dialogs;
    ShellApplication shell(platform, dialogs, options);

    // The import dialog of a text file is accepted as it opens.
    QTimer acceptor;
    acceptor.setInterval(10);
    QObject::connect(&acceptor, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<ImportDropDialogWidget*>(QApplication::activeModalWidget()))
            d->accept();
    });
    acceptor.start();
    if (!shell.start({QString::fromLocal8Bit(argv[1])})) return 1;
    acceptor.stop();

    MainWindow* frame = shell.mainFrame();
    frame->setGeometry(QRect(0, 0, 1280, 800));
    settle(300);
    if (shell.app().documents().size() != 1) {
        std::fprintf(stderr, "main_window_screenshot: %s did not open\n", argv[1]);
        return 1;
    }
    Document* doc = shell.app().documents().front().get();
    DocumentWindows* windows = frame->windowsOf(doc);
    if (auto* view = windows && windows->graph ? qobject_cast<GraphView*>(windows->graph->widget())
                                               : nullptr) {
        const pl_rect area = doc->graph().image.area_px;
        const auto [x, y] = view->readoutAt(
            QPoint((area.left + 2 * area.right) / 3, (2 * area.top + area.bottom) / 3));
        emit view->readoutChanged(x, y);
    }
    settle(300);
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect g = frame->geometry();
        shot = frame->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height());
    } else {
        shot = frame->grab();
    }
    if (!shot.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "main_window_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    shell.shutdown();
    return 0;
}
