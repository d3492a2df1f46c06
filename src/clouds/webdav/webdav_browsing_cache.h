#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace quorvix {

// One row of a folder's last listing: a file or a folder of the server.
struct WebDAVBrowsingItem {
    QString path;     // DAV path
    QString fileName; // its last component
    bool isFolder = false;
    qint64 size = -1;
    QDateTime modified;
};

// The last listing of every folder the user opened, in memory only, so that
// a folder shows at once while its fresh listing is on its way, and so that a
// new name can be checked against what the server was last seen to hold.
// Keys are folder paths in composed form (NFC) without a trailing "/" ("/"
// stays "/").
class WebDAVBrowsingCache {
public:
    static QString normalizeKey(const QString &path);

    void put(const QString &folder, const QList<WebDAVBrowsingItem> &contents);
    // The folder's listing, or null when there is none.
    const QList<WebDAVBrowsingItem> *get(const QString &folder) const;
    void remove(const QString &folder);
    // The file leaves its parent's listing.
    void fileDeleted(const QString &path);
    // Forgets the folder's listing, those below it and its parent's.
    void directoryDeleted(const QString &path);
    void clear() { m_folderCache.clear(); }

private:
    QHash<QString, QList<WebDAVBrowsingItem>> m_folderCache;
};

} // namespace quorvix
