#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace quorvix {

// The folder listings of this run, in memory only: for each folder the
// entries of its last listing, so that a folder shows at once while its
// fresh listing is on its way and a new name can be checked against what the
// server was last seen to hold. `Cache` derives from it and gives
// `static QString normalizeKey(const QString &folder)`.
template <typename Cache, typename Entry> class CloudBrowsingCache {
public:
    // Keeps a copy of the folder's entries in place of any earlier listing.
    void put(const QString &folder, const QList<Entry> &entries) {
        m_folderCache.insert(Cache::normalizeKey(folder), entries);
    }
    // The folder's last listing, or null.
    const QList<Entry> *get(const QString &folder) const {
        const auto found = m_folderCache.constFind(Cache::normalizeKey(folder));
        return found == m_folderCache.cend() ? nullptr : &found.value();
    }
    void remove(const QString &folder) { m_folderCache.remove(Cache::normalizeKey(folder)); }
    void clear() { m_folderCache.clear(); }
    int count() const { return int(m_folderCache.size()); }

protected:
    // Forgets the listing of that key and those whose key starts with the prefix.
    void removeListings(const QString &key, const QString &prefix) {
        for (auto it = m_folderCache.begin(); it != m_folderCache.end();) {
            if (it.key() == key || it.key().startsWith(prefix))
                it = m_folderCache.erase(it);
            else
                ++it;
        }
    }

    QHash<QString, QList<Entry>> m_folderCache;
};

} // namespace quorvix
