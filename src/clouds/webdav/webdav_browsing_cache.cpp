#include "clouds/webdav/webdav_browsing_cache.h"

namespace quorvix {

namespace {

QString webdavParentOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

} // namespace

QString WebDAVBrowsingCache::normalizeKey(const QString &path) {
    QString key = path.normalized(QString::NormalizationForm_C);
    if (key.size() >= 2 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

void WebDAVBrowsingCache::fileDeleted(const QString &path) {
    const auto found = m_folderCache.find(normalizeKey(webdavParentOf(path)));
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
    removeListings(normalizeKey(folder), folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
    remove(webdavParentOf(folder));
}

} // namespace quorvix
