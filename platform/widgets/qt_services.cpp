#include "platform/widgets/qt_services.h"

#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "core/settings_files.h"
#include "platform/file_filter.h"
#include "platform/widgets/keyboard_locks.h"
#include "platform/widgets/window_titles.h"

QtPlatformServices::QtPlatformServices(QString settingsFolder)
    : m_settingsFolder(std::move(settingsFolder)) {}

void QtPlatformServices::messageBox(QWidget* owner, const QString& text, const QString& caption,
                                    MessageIcon icon) {
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    if (icon == MessageIcon::Warning) qtIcon = QMessageBox::Warning;
    if (icon == MessageIcon::Error) qtIcon = QMessageBox::Critical;
    QMessageBox box(qtIcon, caption, text, QMessageBox::Ok, owner);
    widenForTitle(box);
    box.exec();
}

QuestionAnswer QtPlatformServices::askYesNoCancel(QWidget* owner, const QString& text,
                                                  const QString& caption, bool defaultCancel) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    widenForTitle(box);
    box.setDefaultButton(defaultCancel ? QMessageBox::Cancel : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return QuestionAnswer::Yes;
        case QMessageBox::No:
            return QuestionAnswer::No;
        default:
            return QuestionAnswer::Cancel;
    }
}

bool QtPlatformServices::askYesNo(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    widenForTitle(box);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPlatformServices::chooseFile(QWidget* owner,
                                                      const FileDialogRequest& request) {
    QFileDialog dialog(owner);
    dialog.setNameFilter(qtFileFilter(request.filter));
    const bool save = request.kind == FileDialogRequest::Kind::Save || !request.mustExist;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.defaultExtension.isEmpty()) dialog.setDefaultSuffix(request.defaultExtension);
    // Choosing a file type of one extension ("PNG Image (*.png)") makes that
    // the extension of a name typed without one.
    QString extension = request.defaultExtension;
    if (!extension.isEmpty()) {
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &extension, &request](const QString& filter) {
                             static const QRegularExpression single(
                                 QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)\\)$"));
                             const QRegularExpressionMatch m = single.match(filter);
                             extension = m.hasMatch() ? m.captured(1) : request.defaultExtension;
                             dialog.setDefaultSuffix(extension);
                         });
    }
    // The program asks its own overwrite question where it needs one.
    if (!request.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The dialog opens in the folder asked for, else in the user's home
    // folder (never in the current folder, which is the settings folder).
    const QString folder = !request.folder.isEmpty() && QFileInfo(request.folder).isDir()
                               ? request.folder
                               : QDir::homePath();
    dialog.setDirectory(folder);
    if (!request.initialName.isEmpty() && !request.initialName.contains(u'*'))
        dialog.selectFile(QDir(folder).filePath(request.initialName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return withDefaultExtension(files.first(), extension);
}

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
