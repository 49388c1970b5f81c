/*
 * Holds the recent paths in memory, newest first, and maps index i to the settings key "File"
 * followed by i+1 inside one group. load filters what is stored, and save rewrites the whole
 * group.
 */
#include "core/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("Recent File List");

QString keyOf(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

}  // namespace

QString RecentFileList::at(int index) const {
    return index >= 0 && index < size() ? m_entries.at(index) : QString();
}

void RecentFileList::add(const QString& path) {
    // A path already in the list is not moved; add puts a second copy of it first.
    m_entries.prepend(path);
    while (m_entries.size() > kSize) m_entries.removeLast();
}

void RecentFileList::remove(int index) {
    if (index >= 0 && index < size()) m_entries.removeAt(index);
}

void RecentFileList::load(QSettings& settings) {
    m_entries.clear();
    settings.beginGroup(kGroup);
    QStringList stored;
    for (int i = 0; i < kScanLimit; ++i) {
        QString value = settings.value(keyOf(i)).toString();
        // Reading stops at the first missing or empty key, so stored File1 and File3 without File2
        // load only File1.
        if (value.isEmpty()) break;
        stored << value;
    }
    settings.endGroup();
    if (stored.size() >= kTooMany) return;
    for (const QString& path : stored) {
        if (m_entries.size() >= kSize) break;
        if (QFileInfo::exists(path)) m_entries << path;
    }
}

void RecentFileList::save(QSettings& settings) const {
    settings.beginGroup(kGroup);
    settings.remove(QString());
    for (int i = 0; i < size(); ++i) settings.setValue(keyOf(i), m_entries.at(i));
    settings.endGroup();
}
