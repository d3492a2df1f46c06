#include "clouds/webdav/webdav_browsing_cache.h"

#include <QStringList>

namespace quorvix {

namespace {

QString parentOf(const QString &path) {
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

void WebDAVBrowsingCache::put(const QString &folder, const QList<WebDAVBrowsingItem> &contents) {
    if (folder.isNull())
        return;
    m_folderCache.insert(normalizeKey(folder), contents);
}

const QList<WebDAVBrowsingItem> *WebDAVBrowsingCache::get(const QString &folder) const {
    const auto found = m_folderCache.constFind(normalizeKey(folder));
    return found == m_folderCache.constEnd() ? nullptr : &found.value();
}

void WebDAVBrowsingCache::remove(const QString &folder) {
    m_folderCache.remove(normalizeKey(folder));
}

void WebDAVBrowsingCache::fileDeleted(const QString &path) {
    const auto found = m_folderCache.find(normalizeKey(parentOf(path)));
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
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    remove(folder);
    const QStringList keys = m_folderCache.keys();
    for (const QString &key : keys) {
        if (key.startsWith(prefix))
            m_folderCache.remove(key);
    }
    remove(parentOf(folder));
}

} // namespace quorvix
