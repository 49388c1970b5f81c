#pragma once
// PlatformServices on Qt: QClipboard, the XDG configuration folder and
// QDesktopServices. (The dialogs are QtUserDialogs, qt_user_dialogs.h.)

#include "platform/platform_services.h"

class QtPlatformServices : public PlatformServices {
public:
    // `settingsFolder` empty: the per-user folder ($XDG_CONFIG_HOME/Junctiometer).
    explicit QtPlatformServices(QString settingsFolder = QString());

    QString clipboardText() const override;
    void setClipboardText(const QString& text) override;
    void setClipboardGraph(const QImage& image, const QByteArray& svg) override;
    QString settingsFolder() const override;
    bool openWithDesktop(const QString& path) override;
    std::optional<KeyboardLocks> keyboardLocks() const override;

private:
    QString m_settingsFolder;
};
