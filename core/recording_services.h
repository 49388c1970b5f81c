#pragma once
// UiServices without windows: every request is recorded, questions and file
// dialogs are answered from a script. Tests use it to see what the program
// asked for; the command line uses it as its headless user interface (a main
// window that "exists and is shown", so that the output log is kept).

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "core/services.h"

class RecordingServices : public UiServices {
public:
    struct MessageBoxCall {
        QString text;
        QString caption;
        MessageIcon icon;
    };
    struct QuestionCall {
        QString text;
        QString caption;
        bool defaultCancel;
        bool withCancel = true;  //!< false for a question with Yes and No only
    };
    struct StatusPaneCall {
        int pane;
        QString text;
    };

    // ---- state the double pretends to have ----
    bool windowExists = true;   //!< mainWindowExists()
    bool windowVisible = true;  //!< mainWindowVisible()
    QString windowTitle = QStringLiteral("Junctiometer");
    bool outputWindowCreatable = true;  //!< ensureOutputWindow() succeeds

    // ---- scripted answers (consumed in order; when empty: Cancel / cancelled) ----
    std::deque<QuestionAnswer> answers;
    std::deque<std::optional<QString>> chosenFiles;

    // ---- what was asked ----
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<QuestionCall> questions;
    std::vector<StatusPaneCall> statusPanes;
    std::vector<FileDialogRequest> fileDialogs;
    QString outputWindowText;       //!< last text shown in the output window
    int outputWindowCreations = 0;  //!< times the output window had to be created
    bool outputWindowOpen = false;

    bool mainWindowExists() const override { return windowExists; }
    bool mainWindowVisible() const override { return windowExists && windowVisible; }
    QString mainWindowTitle() const override { return windowTitle; }

    bool ensureOutputWindow() override {
        if (outputWindowOpen) return true;
        if (!outputWindowCreatable) return false;
        outputWindowOpen = true;
        ++outputWindowCreations;
        return true;
    }
    void showOutputLog(const QString& log) override { outputWindowText = log; }

    void messageBox(const QString& text, const QString& caption, MessageIcon icon) override {
        messageBoxes.push_back({text, caption, icon});
    }
    QuestionAnswer askYesNoCancel(const QString& text, const QString& caption,
                                  bool defaultCancel) override {
        questions.push_back({text, caption, defaultCancel});
        if (answers.empty()) return QuestionAnswer::Cancel;
        QuestionAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool askYesNo(const QString& text, const QString& caption) override {
        const bool yes = askYesNoCancel(text, caption, false) == QuestionAnswer::Yes;
        questions.back().withCancel = false;
        return yes;
    }
    void setStatusPaneText(int pane, const QString& text) override {
        statusPanes.push_back({pane, text});
    }
    std::optional<QString> chooseFile(const FileDialogRequest& request) override {
        fileDialogs.push_back(request);
        if (chosenFiles.empty()) return std::nullopt;
        std::optional<QString> f = chosenFiles.front();
        chosenFiles.pop_front();
        return f;
    }

    // Texts of the message boxes shown so far, in order.
    QStringList messageTexts() const {
        QStringList out;
        for (const auto& m : messageBoxes) out << m.text;
        return out;
    }
};
