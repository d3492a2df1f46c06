#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "clouds/dropbox/dropbox_client.h"

namespace quorvix {

// The folder listings of this run: for each folder, the service's entries as
// the last complete online listing gave them. Keyed by the folder path in
// lower case without a trailing "/" ("/" stays "/"). Nothing of it is stored
// on disk; the service empties it at sign-out.
class DropboxBrowsingCache {
public:
    static QString normalizeKey(const QString &folder);
    // Keeps a copy of the folder's entries in place of any earlier listing.
    void put(const QString &folder, const QList<DropboxMetadata> &entries);
    // The folder's last listing, or null.
    const QList<DropboxMetadata> *get(const QString &folder) const;
    // The folder's last listing has an entry of that name (compared ignoring case).
    bool contains(const QString &folder, const QString &fileName) const;
    void remove(const QString &folder);
    // Forgets the folder's listing and those of every folder below it.
    void directoryDeleted(const QString &folder);
    void clear() { m_folderCache.clear(); }
    int count() const { return int(m_folderCache.size()); }

    static bool metadataContainsFilename(const QList<DropboxMetadata> &entries, const QString &fileName);

private:
    QHash<QString, QList<DropboxMetadata>> m_folderCache;
};

} // namespace quorvix
