#pragma once

#include <QList>
#include <QString>

#include "clouds/dropbox/dropbox_client.h"
#include "clouds/kit/cloud_browsing_cache.h"

namespace quorvix {

// The folder listings of this run: for each folder, the service's entries as
// the last complete online listing gave them. Keyed by the folder path in
// lower case without a trailing "/" ("/" stays "/"). Nothing of it is stored
// on disk; the service empties it at sign-out.
class DropboxBrowsingCache : public CloudBrowsingCache<DropboxBrowsingCache, DropboxMetadata> {
public:
    static QString normalizeKey(const QString &folder);
    // The folder's last listing has an entry of that name (compared ignoring case).
    bool contains(const QString &folder, const QString &fileName) const;
    // Forgets the folder's listing and those of every folder below it.
    void directoryDeleted(const QString &folder);

    static bool metadataContainsFilename(const QList<DropboxMetadata> &entries, const QString &fileName);
};

} // namespace quorvix
