#pragma once

#include "clouds/kit/cloud_cache_sweep.h"

namespace quorvix {

// The cache manager of a drive known by item ids: the sweep of its cached
// copies over the file index, and the folder cache, from which the folders
// that no longer hang under the drive's fixed folders go. Both drives keep
// their copies within the same budget: a fifteenth of the volume, at most
// `MaximumCacheSize` (also when the volume's size cannot be read).
template <class FileInfoCache, class FolderCache, class Provider, class FileTime>
class CloudIdDriveCacheManager : public CloudCacheManagerBase<FileInfoCache, Provider, FileTime> {
public:
    static constexpr qint64 MaximumCacheSize = 100663296; // 96 MiB

    CloudIdDriveCacheManager(FileInfoCache *fileInfo, FolderCache *folderCache, Provider *provider)
        : CloudCacheManagerBase<FileInfoCache, Provider, FileTime>(fileInfo, provider), m_folderCache(folderCache) {}

    // The folders that hang under none of the fixed folders leave the folder cache.
    void cleanupFolderCache() { removeDisconnectedCloudFolders(m_folderCache); }

protected:
    FolderCache *m_folderCache;
};

} // namespace quorvix
