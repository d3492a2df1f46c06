#include "clouds/dropbox/dropbox_browsing_cache.h"

namespace quorvix {

QString DropboxBrowsingCache::normalizeKey(const QString &folder) {
    QString key = folder.toLower();
    if (key.size() >= 2 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key.isEmpty() ? QStringLiteral("/") : key;
}

void DropboxBrowsingCache::put(const QString &folder, const QList<DropboxMetadata> &entries) {
    m_folderCache.insert(normalizeKey(folder), entries);
}

const QList<DropboxMetadata> *DropboxBrowsingCache::get(const QString &folder) const {
    const auto found = m_folderCache.constFind(normalizeKey(folder));
    return found == m_folderCache.cend() ? nullptr : &found.value();
}

bool DropboxBrowsingCache::contains(const QString &folder, const QString &fileName) const {
    const QList<DropboxMetadata> *entries = get(folder);
    return entries && metadataContainsFilename(*entries, fileName);
}

void DropboxBrowsingCache::remove(const QString &folder) {
    m_folderCache.remove(normalizeKey(folder));
}

void DropboxBrowsingCache::directoryDeleted(const QString &folder) {
    const QString key = normalizeKey(folder);
    const QString prefix = key == QLatin1String("/") ? key : key + QLatin1Char('/');
    for (auto it = m_folderCache.begin(); it != m_folderCache.end();) {
        if (it.key() == key || it.key().startsWith(prefix))
            it = m_folderCache.erase(it);
        else
            ++it;
    }
}

bool DropboxBrowsingCache::metadataContainsFilename(const QList<DropboxMetadata> &entries,
                                                    const QString &fileName) {
    for (const DropboxMetadata &entry : entries) {
        if (entry.name.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace quorvix
