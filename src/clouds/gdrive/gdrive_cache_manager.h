#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "clouds/kit/cloud_id_drive_cache_manager.h"

namespace quorvix {

class GDriveFileInfoCache;
class GDriveFolderCache;
class GDriveProvider;

// One local copy that may be evicted: the later of its file's modification
// date and its record's last access decides, oldest first, equal dates by
// the Drive id (its key).
using GDriveFileTime = CloudFileTime<QDateTime, qint64>;

// Keeps the Google Drive cache folder and the two indexes in step and within
// a budget: files that belong to no record are deleted (a map without a
// record goes to the local store first, and stays when it cannot), records without a
// local copy are dropped, the least recently used copies that Drive still
// holds unchanged are evicted while the folder is over its budget, and folders
// that no longer hang under My Drive or Shared with Me leave the folder cache.
// A copy open in an editor, never uploaded, kept offline or changed locally is
// never evicted. When the folder cannot be listed nothing is deleted or
// dropped. A run is synchronous and writes each index at most once. Main thread only.
class GDriveCacheManager : public CloudIdDriveCacheManager<GDriveFileInfoCache, GDriveFolderCache, GDriveProvider,
                                                            GDriveFileTime> {
public:
    using CloudIdDriveCacheManager::CloudIdDriveCacheManager; // initWithFileInfo:folderCache:provider:
    // The budget of a volume of that many bytes (none: unknown).
    static qint64 budgetForVolumeSize(std::optional<qint64> volumeSize);

    // The budget of the volume that holds the cache folder; a function set
    // here answers in its place (a caller with its own limit).
    qint64 cacheBudget() const;
    void setBudgetFunction(std::function<qint64()> budget) { m_budgetFunction = std::move(budget); }

    using CloudCacheManagerBase::cleanup;
    // Answers false when the folder could not be listed.
    bool collectFilesInDirectory(const QString &folderPath);
    void processFiles();
    using CloudCacheManagerBase::removeStrayCacheItems;
    // One run.
    void cleanupCache();

private:
    std::function<qint64()> m_budgetFunction;
};

} // namespace quorvix
