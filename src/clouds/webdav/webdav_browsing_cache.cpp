/*
 * Keeps remembered folder listings in step with deletions, finding them by normalised path.
 */
#include "clouds/webdav/webdav_browsing_cache.h"

#include "clouds/webdav/webdav_cloud.h"

namespace quorvix {

QString WebDAVBrowsingCache::normalizeKey(const QString &path) {
    QString key = path.normalized(QString::NormalizationForm_C);
    // The length test keeps "/" whole, while "/Plans/" becomes "/Plans".
    if (key.size() >= 2 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

void WebDAVBrowsingCache::fileDeleted(const QString &path) {
    const auto found = m_folderCache.find(normalizeKey(WebDAVCloud::parentFolderId(path)));
    if (found == m_folderCache.end())
        return;
    QList<WebDAVBrowsingItem> &items = found.value();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).path == path) {
            items.removeAt(i);
            return;
        }
    }
}

void WebDAVBrowsingCache::directoryDeleted(const QString &path) {
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // The prefix ends in "/" so that deleting "/Plans" leaves "/Plans2" alone; the root already
    // ends in one and gets no second.
    removeListings(normalizeKey(folder), folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
    remove(WebDAVCloud::parentFolderId(folder));
}

} // namespace quorvix
