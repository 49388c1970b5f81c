#pragma once
// Shared by the application tests: a shell double that records what was asked
// of the windows and can refuse frames, and an application with a recording
// user interface, its output log installed for the thread, and a settings
// folder of its own.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app_shell.h"
#include "core/doc_file.h"
#include "core/application.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "tests/support/test_support.h"

namespace apptest {

inline QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

class TestShell : public AppShell {
public:
    bool frameFails = false;
    int framesCreated = 0;
    int framesDestroyed = 0;
    int framesShown = 0;
    std::set<const Document*> withFrame;
    std::vector<const Document*> activated;
    QStringList announcements;
    std::optional<bool> dialogResult;      // runImportDialog's answer
    std::optional<bool> dropDialogResult;  // runImportDropDialog's answer
    int dialogs = 0;
    int dropDialogs = 0;
    int notesReloaded = 0;
    int performancesMarked = 0;

    bool createFrame(Document& doc) override {
        if (frameFails) return false;
        ++framesCreated;
        withFrame.insert(&doc);
        return true;
    }
    void destroyFrame(Document& doc) override {
        ++framesDestroyed;
        withFrame.erase(&doc);
    }
    void showFrame(Document&) override { ++framesShown; }
    bool activateDatasheet(Document& doc) override {
        if (!withFrame.count(&doc)) return false;
        activated.push_back(&doc);
        return true;
    }
    void announce(const QString& text) override { announcements << text; }
    std::optional<bool> runImportDialog(Document&) override {
        ++dialogs;
        return dialogResult;
    }
    std::optional<bool> runImportDropDialog(Document&, const QString&) override {
        ++dropDialogs;
        return dropDialogResult;
    }
    void markPerformances(Document& doc) override {
        ++performancesMarked;
        AppShell::markPerformances(doc);
    }
    void reloadNoteWindow(Document&) override { ++notesReloaded; }
};

struct AppEnvironment {
    jmtest::TempDir dir;
    TestShell shell;
    RecordingServices ui;
    std::unique_ptr<Application> app;
    std::unique_ptr<ScopedOutputLog> scope;

    AppEnvironment() { start(); }
    ~AppEnvironment() { stop(); }

    std::filesystem::path settings() const { return dir.path() / "settings"; }

    // A fresh application on the same settings folder.
    void start() {
        app = std::make_unique<Application>(&shell);
        app->outputLog().setServices(&ui);
        app->outputLog().setClock([] { return QTime(12, 34, 56); });
        scope = std::make_unique<ScopedOutputLog>(&app->outputLog());
        app->initInstance(qpath(settings()));
        // Text files are read directly unless a test asks for the dialog.
        app->options().import_dialog = 0;
    }
    void stop() {
        app.reset();
        scope.reset();
    }

    std::filesystem::path writeText(const std::string& name, const std::string& bytes) {
        auto path = dir.file(name);
        jmtest::writeFile(path, bytes);
        return path;
    }
    // A document file as File > Save writes a new document.
    std::filesystem::path writeDocument(const std::string& name) {
        Document doc(*app);
        EXPECT_TRUE(doc.onNewDocument());
        auto path = dir.file(name);
        EXPECT_EQ(writeDocumentFile(qpath(path), doc.data(), &doc.graph()), 1);
        doc.onCloseDocument();
        return path;
    }
    // The last message box's text (UTF-8, readable in failure messages).
    std::string lastBox() const {
        return ui.messageBoxes.empty() ? std::string() : ui.messageBoxes.back().text.toStdString();
    }
};

}  // namespace apptest
