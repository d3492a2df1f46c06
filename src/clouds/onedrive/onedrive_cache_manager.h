#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

#include "clouds/kit/cloud_id_drive_cache_manager.h"

namespace quorvix {

class OneDriveFileInfoCache;
class OneDriveFolderCache;
class OneDriveProvider;

// One cached file that may be evicted; its key is the id from the file
// name, lower-cased, and its date when the file counts as last used.
using OneDriveFileTime = CloudFileTime<QDateTime, quint64>;

// Keeps the OneDrive cache within its budget in one pass (the service's
// periodic clean-up): files that no record describes are deleted (in the
// cache root and in "new", where a record must still be new; a map without a
// record goes to the local store first, and stays when it cannot), records whose
// file is gone are dropped, and the least recently used copies are evicted
// until the cached bytes fit the budget (a fifteenth of the volume, at most
// 96 MiB). Maps open in an editor, never uploaded, available offline or
// changed here are never evicted, but their bytes count. Folders whose
// parents no longer reach the root leave the folder cache. Main thread only.
class OneDriveCacheManager : public CloudIdDriveCacheManager<OneDriveFileInfoCache, OneDriveFolderCache,
                                                              OneDriveProvider, OneDriveFileTime> {
public:
    using CloudIdDriveCacheManager::CloudIdDriveCacheManager;

    // The budget of a volume of that many bytes (negative: unknown).
    static quint64 budgetForVolumeSize(qint64 totalBytes);
    // Tests measure another volume; the default asks the file system.
    using CloudCacheManagerBase::setVolumeSize;

    void cleanupCache();

private:
    void collectFilesInDirectory(const QString &directory);
    void collectNewFilesInDirectory(const QString &directory);
};

} // namespace quorvix
