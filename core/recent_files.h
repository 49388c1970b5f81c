#pragma once
// The recent-file list of the File menu: at most four paths, the latest first.
// It is kept in the per-user settings of the maker ("Quindral") under the
// group "Recent File List", keys "File1" to "File4".
//
// The list itself takes any path; the application decides which ones it
// offers (Application::addToRecentFileList passes on only ".ivm" paths).

#include <QString>
#include <QStringList>

class QSettings;

inline constexpr char APP_MAKER_KEY[] = "Quindral";
inline constexpr char APP_NAME[] = "Junctiometer";

class RecentFileList {
public:
    static constexpr int kSize = 4;        //!< entries shown in the menu
    static constexpr int kTooMany = 9;     //!< a stored list this long is discarded on loading
    static constexpr int kScanLimit = 64;  //!< stored keys looked at when loading

    const QStringList& entries() const { return m_entries; }
    int size() const { return static_cast<int>(m_entries.size()); }
    // The entry at `index`, empty when out of range.
    QString at(int index) const;
    // True when an entry equals `path` exactly (letter case counts).
    bool contains(const QString& path) const { return m_entries.contains(path); }

    // Puts `path` first; the list keeps its first four entries.
    void add(const QString& path);
    // Removes the entry at `index` (nothing when out of range).
    void remove(int index);
    void clear() { m_entries.clear(); }

    // Loads the stored list: "File1", "File2", ... in order while present.
    // A list of 9 or more entries is emptied; entries whose files no longer
    // exist are dropped; at most four are kept.
    void load(QSettings& settings);
    // Stores the list (stale keys removed).
    void save(QSettings& settings) const;

    // For the loading rule's tests and for callers that keep the list elsewhere.
    void setEntries(const QStringList& entries) { m_entries = entries; }

private:
    QStringList m_entries;
};
