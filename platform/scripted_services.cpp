#include "platform/scripted_services.h"

#include "core/settings_files.h"

void ScriptedPlatformServices::messageBox(QWidget*, const QString& text, const QString& caption,
                                          MessageIcon icon) {
    messageBoxes.push_back({text, caption, icon});
}

QuestionAnswer ScriptedPlatformServices::askYesNoCancel(QWidget*, const QString& text,
                                                        const QString& caption,
                                                        bool defaultCancel) {
    questions.push_back({text, caption, defaultCancel});
    if (answers.empty()) return QuestionAnswer::Cancel;
    const QuestionAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedPlatformServices::askYesNo(QWidget* owner, const QString& text,
                                        const QString& caption) {
    const bool yes = askYesNoCancel(owner, text, caption, false) == QuestionAnswer::Yes;
    questions.back().withCancel = false;
    return yes;
}

std::optional<QString> ScriptedPlatformServices::chooseFile(QWidget*,
                                                            const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    if (chosenFiles.empty()) return std::nullopt;
    std::optional<QString> file = chosenFiles.front();
    chosenFiles.pop_front();
    return file;
}

QString ScriptedPlatformServices::settingsFolder() const {
    return (!folder.isEmpty() && ensureSettingsFolder(folder)) ? folder : QString();
}

bool ScriptedPlatformServices::openWithDesktop(const QString& path) {
    openedPaths << path;
    return openSucceeds;
}

QStringList ScriptedPlatformServices::messageTexts() const {
    QStringList out;
    for (const MessageBoxCall& m : messageBoxes) out << m.text;
    return out;
}

void ScriptedPlatformServices::clearRecords() {
    messageBoxes.clear();
    questions.clear();
    fileDialogs.clear();
    openedPaths.clear();
}
