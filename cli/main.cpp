// junctiometer-cli: runs the program's analyses without windows.
#include <QCoreApplication>
#include <QGuiApplication>

#include <clocale>
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "cli/graphics_app.h"

namespace {

void printOverview(std::ostream& out) {
    out << "Usage: junctiometer-cli COMMAND [OPTIONS] [ARGS]\n\n"
           "Analyses current-voltage characteristics with the two-diode model.\n\n"
           "Commands:\n";
    for (const auto& [name, command] : cli::commandTable())
        out << "  " << name << std::string(name.size() < 10 ? 10 - name.size() : 1, ' ')
            << command.summary << "\n";
    out << "\nRun 'junctiometer-cli COMMAND --help' for a command's options; --version\n"
           "prints the program's version.\n"
           "Exit status: 0 success, 1 the job failed, 2 usage error.\n";
}

void printVersion(std::ostream& out) {
    out << "junctiometer-cli (Junctiometer) " << JM_VERSION << "\n";
}

// Qt's own diagnostics (such as the offscreen platform's note about a missing
// runtime folder) are not the program's messages: standard error carries only
// those. Critical and fatal ones still get through.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toLocal8Bit().constData() << "\n";
}

}  // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(qtMessages);
    // Drawing graphs needs fonts, which need a GUI application object; it is
    // made without a display (no window is ever shown).
    std::unique_ptr<QCoreApplication> app;
    if (cli::commandDrawsGraphs(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The application object sets the C locale from the environment; numbers
    // are always written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("Junctiometer"));

    if (argc < 2) {
        printOverview(std::cerr);
        return cli::kExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printOverview(std::cout);
        return cli::kExitOk;
    }
    if (name == "--version") {
        printVersion(std::cout);
        return cli::kExitOk;
    }
    auto& table = cli::commandTable();
    auto it = table.find(name);
    if (it == table.end()) {
        std::cerr << "junctiometer-cli: unknown command '" << name << "'\n";
        printOverview(std::cerr);
        return cli::kExitUsage;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        for (const auto& a : args) {
            if (a == "--") break;
            if (a == "--help" || a == "-h") {
                std::cout << it->second.usage;
                return cli::kExitOk;
            }
            if (a == "--version") {
                printVersion(std::cout);
                return cli::kExitOk;
            }
        }
        return it->second.run(args, std::cout, std::cerr);
    } catch (const cli::UsageError& e) {
        std::cerr << "junctiometer-cli " << name << ": " << e.message << "\n"
                  << "Run 'junctiometer-cli " << name << " --help' for usage.\n";
        return cli::kExitUsage;
    }
}
