#include "platform/widgets/qt_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "core/settings_files.h"
#include "platform/widgets/keyboard_locks.h"

QtPlatformServices::QtPlatformServices(QString settingsFolder)
    : m_settingsFolder(std::move(settingsFolder)) {}

QString QtPlatformServices::clipboardText() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void QtPlatformServices::setClipboardText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void QtPlatformServices::setClipboardGraph(const QImage& image, const QByteArray& svg) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return;
    auto* data = new QMimeData;  // the clipboard takes it over
    data->setImageData(image);
    data->setData(QStringLiteral("image/svg+xml"), svg);
    clipboard->setMimeData(data);
}

QString QtPlatformServices::settingsFolder() const {
    const QString folder = m_settingsFolder.isEmpty() ? defaultSettingsFolder() : m_settingsFolder;
    return ensureSettingsFolder(folder) ? folder : QString();
}

std::optional<KeyboardLocks> QtPlatformServices::keyboardLocks() const {
    return x11KeyboardLocks();
}

bool QtPlatformServices::openWithDesktop(const QString& path) {
    if (!QFileInfo::exists(path)) return false;
    // The desktop starts its opener and reports success whether a program
    // for the file's type exists or not (the opener then only complains on
    // standard error): where the desktop's file associations can be asked,
    // a file nothing is associated with counts as a failure.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!query.isEmpty()) {
        QProcess type;
        type.start(query, {QStringLiteral("query"), QStringLiteral("filetype"), path});
        if (type.waitForFinished(3000) && type.exitCode() == 0) {
            const QString mime = QString::fromLocal8Bit(type.readAllStandardOutput()).trimmed();
            QProcess handler;
            handler.start(query, {QStringLiteral("query"), QStringLiteral("default"), mime});
            if (!mime.isEmpty() && handler.waitForFinished(3000) &&
                QString::fromLocal8Bit(handler.readAllStandardOutput()).trimmed().isEmpty())
                return false;
        }
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
