#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace quorvix {

class OneDriveFileInfoCache;
class OneDriveFolderCache;
class OneDriveProvider;

// One cached file that may be evicted.
struct OneDriveFileTime {
    QString cachePath;
    QString oneDriveId; // from the file name, lower-cased
    QDateTime access;   // when the file counts as last used
    quint64 size = 0;
    // Earlier access first; equal access by id.
    bool operator<(const OneDriveFileTime &other) const;
};

// Keeps the OneDrive cache within its budget in one pass (the service's
// periodic clean-up): files that no record describes are deleted (in the
// cache root and in "new", where a record must still be new), records whose
// file is gone are dropped, and the least recently used copies are evicted
// until the cached bytes fit the budget (a fifteenth of the volume, at most
// 96 MiB). Maps open in an editor, never uploaded, available offline or
// changed here are never evicted, but their bytes count. Folders whose
// parents no longer reach the root leave the folder cache. Main thread only.
class OneDriveCacheManager {
public:
    static constexpr quint64 MaximumBudget = 100663296; // 96 MiB
    // Bytes of the volume holding `path`; negative when unknown.
    using VolumeSize = std::function<qint64(const QString &path)>;

    OneDriveCacheManager(OneDriveFileInfoCache *fileInfo, OneDriveFolderCache *folderCache,
                         OneDriveProvider *provider);

    // The budget of a volume of that many bytes (negative: unknown).
    static quint64 budgetForVolumeSize(qint64 totalBytes);
    // Tests measure another volume; the default asks the file system.
    void setVolumeSize(VolumeSize volumeSize) { m_volumeSize = std::move(volumeSize); }

    void cleanupCache();

    // Figures of the last pass.
    quint64 modifiedFileSize() const { return m_modifiedFileSize; }
    quint64 recentFileSize() const { return m_recentFileSize; }

private:
    void cleanup();
    void collectFilesInDirectory(const QString &directory);
    void collectNewFilesInDirectory(const QString &directory);
    void processFiles();
    void removeStrayCacheItems();
    void cleanupFolderCache();

    OneDriveFileInfoCache *m_fileInfo;
    OneDriveFolderCache *m_folderCache;
    OneDriveProvider *m_provider;
    VolumeSize m_volumeSize;
    quint64 m_modifiedFileSize = 0;
    quint64 m_recentFileSize = 0;
    QList<OneDriveFileTime> m_recentFiles;
    QSet<QString> m_editorStorageIds;
};

} // namespace quorvix
