// junctiometer: the GUI program.
#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include <clocale>

#include "platform/widgets/qt_services.h"
#include "platform/widgets/qt_user_dialogs.h"
#include "shell/widgets/icons.h"
#include "shell/widgets/shell_application.h"

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("Junctiometer"));
    QApplication::setOrganizationName(QStringLiteral("Quindral"));
    QApplication::setApplicationVersion(QStringLiteral(JM_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("junctiometer"));
    QApplication qapp(argc, argv);
    // QApplication sets the C locale from the environment; numbers are always
    // written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    initIconTheme();

    QtPlatformServices platform;
    QtUserDialogs dialogs;
    ShellApplication shell(platform, dialogs);
    QObject::connect(&qapp, &QGuiApplication::commitDataRequest, &shell,
                     &ShellApplication::commitSession);
    if (!shell.start(QApplication::arguments().mid(1))) return 1;
    const int status = QApplication::exec();
    shell.shutdown();
    return status;
}
