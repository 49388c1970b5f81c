#pragma once
// The user interface of the program without windows (the command line, the
// headless analysis, the Python module): no window ever opens. The "main
// window" exists and is shown, so that the output log is kept as in the GUI;
// the messages the program would show in a box are kept in its words, and the
// caller that fails reports its failure's message (the command line on
// standard error). Nothing can be asked: a question with Cancel answers
// Cancel, one with Yes and No answers No (no file is replaced, no calculation
// stopped that way), and file dialogs, font and colour choosers are refused
// (the caller names its files).

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "core/services.h"

class HeadlessUi : public UiServices {
public:
    bool mainWindowExists() const override { return true; }
    bool mainWindowVisible() const override { return true; }
    QString mainWindowTitle() const override { return QStringLiteral("Junctiometer"); }
    bool ensureOutputWindow() override { return true; }
    void showOutputLog(const QString&) override {}
    void setStatusPaneText(int, const QString&) override {}

    void messageBox(QWidget*, const QString& text, const QString&, MessageIcon) override {
        m_messages << text;
    }
    QuestionAnswer askYesNoCancel(QWidget*, const QString&, const QString&, bool) override {
        return QuestionAnswer::Cancel;
    }
    bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> chooseFile(QWidget*, const FileDialogRequest&) override {
        return std::nullopt;
    }
    bool chooseFont(QWidget*, QFont&) override { return false; }
    bool chooseColor(QWidget*, QColor&) override { return false; }

    // The messages so far, in order.
    const QStringList& messages() const { return m_messages; }
    // The last message (UTF-8): a failure's own text; empty when none came.
    std::string lastMessage() const {
        return m_messages.isEmpty() ? std::string() : m_messages.back().toStdString();
    }

private:
    QStringList m_messages;
};
