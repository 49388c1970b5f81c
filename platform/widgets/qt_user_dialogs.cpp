/*
 * Puts UserDialogs on Qt widgets, each run modally with exec and parented to the owner given.
 * Every message box gets a spacer from widenForTitle before it opens, so its title shows whole.
 * currentUserDialogs picks the output log's services when there are any, else one shared plain
 * instance.
 */
#include "platform/widgets/qt_user_dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "core/output.h"
#include "platform/file_filter.h"
#include "platform/widgets/window_titles.h"

void QtUserDialogs::messageBox(QWidget* owner, const QString& text, const QString& caption,
                               MessageIcon icon) {
    // Any icon other than Warning or Error shows as Information.
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    if (icon == MessageIcon::Warning) qtIcon = QMessageBox::Warning;
    if (icon == MessageIcon::Error) qtIcon = QMessageBox::Critical;
    QMessageBox box(qtIcon, caption, text, QMessageBox::Ok, owner);
    // The spacer is added before exec, so the box's first layout already includes it.
    widenForTitle(box);
    box.exec();
}

QuestionAnswer QtUserDialogs::askYesNoCancel(QWidget* owner, const QString& text,
                                             const QString& caption, bool defaultCancel) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    widenForTitle(box);
    box.setDefaultButton(defaultCancel ? QMessageBox::Cancel : QMessageBox::Yes);
    // Escape and closing the window both give Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return QuestionAnswer::Yes;
        case QMessageBox::No:
            return QuestionAnswer::No;
        // Cancel, Escape and a closed window all land here.
        default:
            return QuestionAnswer::Cancel;
    }
}

bool QtUserDialogs::askYesNo(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    widenForTitle(box);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and closing answer No, so they return false.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtUserDialogs::chooseFile(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner);
    dialog.setNameFilter(qtFileFilter(request.filter));
    // A file that need not exist is chosen in save mode even for an Open request.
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
                             // "PNG Image (*.png)" captures "png". "Images (*.png *.jpg)" does not
                             // match, so the default extension comes back.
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
    // A name holding "*" is a pattern, not a file, so it is not preselected.
    if (!request.initialName.isEmpty() && !request.initialName.contains(u'*'))
        dialog.selectFile(QDir(folder).filePath(request.initialName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // Uses the extension of the file type chosen last, else the default.
    return withDefaultExtension(files.first(), extension);
}

bool QtUserDialogs::chooseFont(QWidget* owner, QFont& font) {
    bool ok = false;
    // When the dialog is cancelled, ok stays false and font keeps its value.
    const QFont chosen = QFontDialog::getFont(&ok, font, owner);
    if (ok) font = chosen;
    return ok;
}

bool QtUserDialogs::chooseColor(QWidget* owner, QColor& color) {
    const QColor chosen = QColorDialog::getColor(color, owner);
    // A cancelled colour dialog gives an invalid colour, which leaves color unchanged.
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}

UserDialogs& currentUserDialogs() {
    static QtUserDialogs plain;
    OutputLog* log = currentOutputLog();
    UiServices* ui = log ? log->services() : nullptr;
    // Casts the output log's UiServices to UserDialogs; plain is used only when there is no log or
    // it has no services.
    return ui ? static_cast<UserDialogs&>(*ui) : plain;
}
