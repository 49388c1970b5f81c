#pragma once
// PlatformServices on Qt: QMessageBox, QFileDialog, QClipboard, the XDG
// configuration folder and QDesktopServices.

#include "platform/platform_services.h"

class QtPlatformServices : public PlatformServices {
public:
    // `settingsFolder` empty: the per-user folder ($XDG_CONFIG_HOME/Junctiometer).
    explicit QtPlatformServices(QString settingsFolder = QString());

    void messageBox(QWidget* owner, const QString& text, const QString& caption,
                    MessageIcon icon) override;
    QuestionAnswer askYesNoCancel(QWidget* owner, const QString& text, const QString& caption,
                                  bool defaultCancel) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override;
    std::optional<QString> chooseFile(QWidget* owner, const FileDialogRequest& request) override;
    QString clipboardText() const override;
    void setClipboardText(const QString& text) override;
    void setClipboardGraph(const QImage& image, const QByteArray& svg) override;
    QString settingsFolder() const override;
    bool openWithDesktop(const QString& path) override;
    std::optional<KeyboardLocks> keyboardLocks() const override;

private:
    QString m_settingsFolder;
};
