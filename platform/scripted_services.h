#pragma once
// PlatformServices for tests: the clipboard is a string; the settings folder is
// the one given; "open" only records. (Messages, questions and file dialogs
// are RecordingServices' part, core/recording_services.h.)

#include <QStringList>

#include "platform/platform_services.h"

class ScriptedPlatformServices : public PlatformServices {
public:
    explicit ScriptedPlatformServices(QString settingsFolder = QString())
        : folder(std::move(settingsFolder)) {}

    // ---- scripts ----
    QString clipboard;
    QImage clipboardImage;   //!< the graph image last put on the clipboard
    QByteArray clipboardSvg;  //!< and its SVG document
    QString folder;
    bool openSucceeds = true;
    std::optional<KeyboardLocks> locks;  //!< what keyboardLocks() answers

    // ---- what was asked ----
    QStringList openedPaths;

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
};
