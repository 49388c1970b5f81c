#pragma once
// UiServices without windows for tests: every request is recorded, questions,
// file dialogs and the font and colour choosers are answered from scripts (an
// empty script answers Cancel, or a cancelled dialog). The main window
// "exists and is shown", so that the output log is kept. The same double
// stands for the desktop's dialogs (UserDialogs) when tests drive the windows.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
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
    struct ChooserCall {
        QWidget* owner;
        bool font;  //!< a font chooser (else a colour chooser)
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
    //! The font and colour choosers' answers: they change what they are given
    //! and return true for a choice; unset: the chooser is cancelled.
    std::function<bool(QFont&)> fontAnswer;
    std::function<bool(QColor&)> colorAnswer;

    // ---- what was asked ----
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<QuestionCall> questions;
    std::vector<StatusPaneCall> statusPanes;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<ChooserCall> choosers;
    std::vector<QWidget*> owners;   //!< the owner of each message box, question and file dialog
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

    void messageBox(QWidget* owner, const QString& text, const QString& caption,
                    MessageIcon icon) override {
        owners.push_back(owner);
        messageBoxes.push_back({text, caption, icon});
    }
    QuestionAnswer askYesNoCancel(QWidget* owner, const QString& text, const QString& caption,
                                  bool defaultCancel) override {
        owners.push_back(owner);
        questions.push_back({text, caption, defaultCancel});
        if (answers.empty()) return QuestionAnswer::Cancel;
        QuestionAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Answered from the same script: Yes is true, anything else false.
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override {
        const bool yes = askYesNoCancel(owner, text, caption, false) == QuestionAnswer::Yes;
        questions.back().withCancel = false;
        return yes;
    }
    void setStatusPaneText(int pane, const QString& text) override {
        statusPanes.push_back({pane, text});
    }
// g++ 12 at -O2 takes the copied std::optional<QString> for "maybe
// uninitialized" (a false positive of its flow analysis).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    std::optional<QString> chooseFile(QWidget* owner, const FileDialogRequest& request) override {
        owners.push_back(owner);
        fileDialogs.push_back(request);
        if (chosenFiles.empty()) return std::nullopt;
        std::optional<QString> f = chosenFiles.front();
        chosenFiles.pop_front();
        return f;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    bool chooseFont(QWidget* owner, QFont& font) override {
        choosers.push_back({owner, true});
        return fontAnswer && fontAnswer(font);
    }
    bool chooseColor(QWidget* owner, QColor& color) override {
        choosers.push_back({owner, false});
        return colorAnswer && colorAnswer(color);
    }

    // Texts of the message boxes shown so far, in order.
    QStringList messageTexts() const {
        QStringList out;
        for (const auto& m : messageBoxes) out << m.text;
        return out;
    }
};
