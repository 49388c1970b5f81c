/*
 * Gives tests a settings folder only when one was given and can be ensured, and records every
 * desktop open.
 */
#include "platform/scripted_services.h"

#include "core/settings_files.h"

QString ScriptedPlatformServices::settingsFolder() const {
    return (!folder.isEmpty() && ensureSettingsFolder(folder)) ? folder : QString();
}

bool ScriptedPlatformServices::openWithDesktop(const QString& path) {
    openedPaths << path;
    return openSucceeds;
}
