#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "clouds/kit/cloud_browsing_cache.h"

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
class WebDAVBrowsingCache : public CloudBrowsingCache<WebDAVBrowsingCache, WebDAVBrowsingItem> {
public:
    static QString normalizeKey(const QString &path);

    // A null folder keeps nothing.
    void put(const QString &folder, const QList<WebDAVBrowsingItem> &contents) {
        if (!folder.isNull())
            CloudBrowsingCache::put(folder, contents);
    }
    // The file leaves its parent's listing.
    void fileDeleted(const QString &path);
    // Forgets the folder's listing, those below it and its parent's.
    void directoryDeleted(const QString &path);
};

} // namespace quorvix
