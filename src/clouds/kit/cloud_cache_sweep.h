#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "base/data_helpers.h"

namespace quorvix {

class MindMapProvider;

// The steps every cloud's cache manager takes in its sweep over the cache
// folder: the budget, the maps open in an editor, the eviction of the least
// recently used copies, and the records and folders left without a copy.

// A fifteenth of the volume, at most `maximum`; `maximum` when the size is unknown (negative).
qint64 cloudCacheBudget(qint64 volumeSize, qint64 maximum);

// The ids of the provider's maps open in an editor, each in the form `normalize` gives.
QSet<QString> cloudEditorStorageIds(const MindMapProvider *provider, QString (*normalize)(const QString &id));

// Whether the sweep keeps a copy whatever its age: open in an editor, never
// uploaded, kept offline, or changed here since the last transfer (its MD5,
// when it can be read, no longer the record's).
template <typename Record>
bool cloudCopyMustStay(const Record &record, bool openInEditor, const QString &copyPath) {
    if (openInEditor || record.isNew() || record.offlineAvailable())
        return true;
    const QString digest = md5HexStringOfFile(copyPath);
    return !digest.isNull() && digest.compare(record.md5Checksum(), Qt::CaseInsensitive) != 0;
}

// When a copy was last used: the later of its file's modification and its record's last access.
inline QDateTime cloudCopyLastUse(const QDateTime &modified, const QDateTime &lastAccessed) {
    return lastAccessed.isValid() && (!modified.isValid() || lastAccessed > modified) ? lastAccessed
                                                                                      : modified;
}

// While `excess` bytes are over the budget, the copies go oldest first (the
// files' own order): `evict` deletes one and answers the bytes it freed (0 for
// a copy that must stay after all).
template <typename FileTime, typename Evict>
void evictOldestCloudCopies(QList<FileTime> &files, qint64 excess, Evict evict) {
    if (excess <= 0)
        return;
    std::sort(files.begin(), files.end());
    for (const FileTime &file : std::as_const(files)) {
        excess -= evict(file);
        if (excess <= 0)
            break;
    }
}

// The records the sweep found no copy for go.
template <typename FileInfoCache> void removeUnmarkedCloudRecords(FileInfoCache *fileInfo) {
    const QStringList keys = fileInfo->getUnmarkedItemKeys();
    if (keys.isEmpty())
        return;
    fileInfo->beginUpdate();
    for (const QString &key : keys)
        fileInfo->remove(key);
    fileInfo->endUpdate();
}

// The folders that hang under no root of the folder cache go, in one write.
template <typename FolderCache> void removeDisconnectedCloudFolders(FolderCache *folderCache) {
    const auto disconnected = folderCache->collectDisconnectedFolders();
    if (disconnected.isEmpty())
        return;
    QStringList ids;
    for (const auto *folder : disconnected)
        ids << folder->folderId();
    folderCache->beginUpdate();
    for (const QString &id : std::as_const(ids))
        folderCache->folderDeleted(id);
    folderCache->endUpdate();
}

} // namespace quorvix
