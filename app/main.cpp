// The GUI program. The main window arrives with the application shell; until
// then the program opens an empty main window so that the build is complete.
#include <QApplication>
#include <QMainWindow>

#include <clocale>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // QApplication sets the C locale from the environment; numbers are always
    // written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Junctiometer"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Junctiometer"));
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
