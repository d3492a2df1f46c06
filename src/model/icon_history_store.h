#pragma once

#include <QList>
#include <QString>

namespace quorvix {

class IconProvider;

// Posted (object: the store) after the history changed, before it is saved.
inline const QString IconHistoryStoreChangedNotification =
    QStringLiteral("IconHistoryStoreChangedNotification");

// One recently picked icon: the provider that supplies it and its name.
class IconHistoryEntry {
public:
    IconHistoryEntry(IconProvider *provider, const QString &name) : m_provider(provider), m_name(name) {}
    // The same provider, and the provider counts both names as one icon.
    bool isEqualToProvider(const IconProvider *provider, const QString &name) const;
    IconProvider *provider() const { return m_provider; }
    const QString &name() const { return m_name; }

private:
    IconProvider *m_provider;
    QString m_name;
};

// The icons the user picked most recently from any picker, newest first, at
// most MaxEntries, kept in "icon-history.xml" in the application support
// folder. One process-wide instance, loaded from its file when made.
class IconHistoryStore {
public:
    static constexpr int MaxEntries = 36;

    static IconHistoryStore &instance();

    // A pick moves the icon to the front (or adds it there); a pick of the
    // front icon changes nothing.
    void iconPicked(IconProvider *provider, const QString &name);
    void limitNumberOfEntries();
    // Limits, announces and saves the history.
    void changed();
    static QString historyFilePath();
    // Reads the file; a missing or malformed one gives an empty history. Posts and writes nothing.
    void loadHistory();
    // Writes the history atomically; a failure is logged and reported through
    // the feedback centre.
    bool saveHistory();
    const QList<IconHistoryEntry> &items() const { return m_items; }

private:
    IconHistoryStore();

    QList<IconHistoryEntry> m_items;
};

} // namespace quorvix
