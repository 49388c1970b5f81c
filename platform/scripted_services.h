#pragma once
// PlatformServices for tests: nothing modal ever opens. Every request is
// recorded; questions and file dialogs are answered from scripts consumed in
// order (an empty script answers Cancel, or a cancelled dialog); the clipboard
// is a string; the settings folder is the one given; "open" only records.

#include <QStringList>
#include <deque>
#include <vector>

#include "platform/platform_services.h"

class ScriptedPlatformServices : public PlatformServices {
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

    explicit ScriptedPlatformServices(QString settingsFolder = QString())
        : folder(std::move(settingsFolder)) {}

    // ---- scripts ----
    std::deque<QuestionAnswer> answers;
    std::deque<std::optional<QString>> chosenFiles;
    QString clipboard;
    QImage clipboardImage;   //!< the graph image last put on the clipboard
    QByteArray clipboardSvg;  //!< and its SVG document
    QString folder;
    bool openSucceeds = true;
    std::optional<KeyboardLocks> locks;  //!< what keyboardLocks() answers

    // ---- what was asked ----
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<QuestionCall> questions;
    std::vector<FileDialogRequest> fileDialogs;
    QStringList openedPaths;

    void messageBox(QWidget* owner, const QString& text, const QString& caption,
                    MessageIcon icon) override;
    QuestionAnswer askYesNoCancel(QWidget* owner, const QString& text, const QString& caption,
                                  bool defaultCancel) override;
    // Answered from the same script: Yes is true, anything else false.
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override;
    std::optional<QString> chooseFile(QWidget* owner, const FileDialogRequest& request) override;
    QString clipboardText() const override { return clipboard; }
    void setClipboardText(const QString& text) override { clipboard = text; }
    void setClipboardGraph(const QImage& image, const QByteArray& svg) override {
        clipboard.clear();
        clipboardImage = image;
        clipboardSvg = svg;
    }
    QString settingsFolder() const override;
    bool openWithDesktop(const QString& path) override;
    std::optional<KeyboardLocks> keyboardLocks() const override { return locks; }

    // The texts of the message boxes shown so far, in order.
    QStringList messageTexts() const;
    // Forgets what was asked (the scripts stay).
    void clearRecords();
};
