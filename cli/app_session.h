#pragma once
// The application of the commands that run File-menu actions (import,
// export): a Application without windows (its user interface is HeadlessUi), its
// output log recording what the GUI would show and installed for the calling
// thread, and its settings either
// the built-in defaults or those of a folder named with --settings (read,
// never written).

#include <QDir>
#include <QString>
#include <string>

#include "cli/cli.h"
#include "core/application.h"
#include "core/headless_ui.h"

namespace cli {

class AppSession {
public:
    AppSession() : m_scope(&m_app.outputLog()) { m_app.outputLog().setServices(&m_ui); }

    Application& app() { return m_app; }
    HeadlessUi& ui() { return m_ui; }

    // The settings: built-in defaults, or the folder of `--settings DIR`
    // ("options.par" and "plotdef.par"; either may be missing or invalid, as at
    // the GUI's start). UsageError when the folder does not exist.
    void loadSettings(const Args& args) {
        if (auto folder = args.value("--settings")) {
            const QString path = QString::fromStdString(*folder);
            if (folder->empty() || !QDir(path).exists())
                throw UsageError{"--settings: no such folder: " + *folder};
            m_app.setSettingsFolder(path);
        }
        m_app.loadSettings();
        m_app.loadDefaultGraph();
    }

    // The last message shown in a box (UTF-8): the failure's own text.
    std::string failureText() const { return m_ui.lastMessage(); }

private:
    HeadlessUi m_ui;
    Application m_app;
    ScopedOutputLog m_scope;
};

// The delimiter named by --delimiter: tab, semicolon or space.
inline char16_t parseDelimiter(const std::string& name) {
    if (name == "tab") return 9;
    if (name == "semicolon") return 59;
    if (name == "space") return 32;
    throw UsageError{"--delimiter must be tab, semicolon or space: " + name};
}

}  // namespace cli
