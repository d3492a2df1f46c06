/*
 * Finds and forgets folder listings by a key that ignores case and one trailing slash, so "/Maps/"
 * and "/maps" share a listing, and an empty path means the root.
 */
#include "clouds/dropbox/dropbox_browsing_cache.h"

namespace quorvix {

QString DropboxBrowsingCache::normalizeKey(const QString &folder) {
    QString key = folder.toLower();
    if (key.size() >= 2 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key.isEmpty() ? QStringLiteral("/") : key;
}

bool DropboxBrowsingCache::contains(const QString &folder, const QString &fileName) const {
    const QList<DropboxMetadata> *entries = get(folder);
    return entries && metadataContainsFilename(*entries, fileName);
}

void DropboxBrowsingCache::directoryDeleted(const QString &folder) {
    const QString key = normalizeKey(folder);
    // The prefix ends in "/", so deleting "/maps" also forgets "/maps/old" but leaves "/maps2"
    // alone; the root's key already ends in one.
    removeListings(key, key == QLatin1String("/") ? key : key + QLatin1Char('/'));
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
