#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStorageInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

#include "base/data_helpers.h"
#include "platform/timestamp.h"

namespace quorvix {

class MindMapProvider;

// The steps every cloud's cache manager takes in its sweep over the cache
// folder: the budget, the maps open in an editor, the eviction of the least
// recently used copies, and the records and folders left without a copy.

// One entry of a cache folder as the file system describes it: a file or a
// folder, its size and when it was last modified.
struct CloudCacheEntry {
    QString name;
    bool isDirectory = false;
    qint64 size = 0;
    qint64 modifiedSeconds = 0; // since the epoch
    qint64 modifiedNanoseconds = 0;
};

// What a cache folder holds: its files and folders, its hidden ones (names
// beginning with "." besides "." and ".."; a save's scratch file, or the copy
// of a file so named) apart, and whether anything else is there too (a link,
// or an entry that could not be read).
struct CloudCacheFolderEntries {
    QList<CloudCacheEntry> entries;
    QList<CloudCacheEntry> hidden;
    bool othersSeen = false;
};

// Lists a folder of a cache in one pass, with one lstat per entry: a link is
// never followed, so nothing outside the cache is reached. None when the
// folder cannot be read.
std::optional<CloudCacheFolderEntries> listCloudCacheFolder(const QString &folder);

// Removes a folder of a cache with everything below it: never the cache's
// `root` itself, and a link is not followed out of the cache (it stays).
void removeCloudCacheFolder(const QString &folder, const QString &root);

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

// A copy the sweep finds no record for may hold the only copy of a map (the
// program stopped before its record was written, or the index could not be
// read): its map goes to the local store first, `name` (the file's own name)
// telling the user which, and the copy goes only once it is kept there. A
// copy that is not a map simply goes; one whose map cannot be kept stays.
// Answers whether the copy went.
bool removeUnrecordedCloudCopy(const MindMapProvider *provider, const QString &copyPath, const QString &name);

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

// One cached copy the sweep may evict: where it lies, the index key of its
// record, when it was last used and its size in bytes.
template <typename Date, typename Size> struct CloudFileTime {
    QString cachePath;
    QString key;
    Date access;
    Size size = 0;

    // Oldest use first (no date before any date); equal ones by key.
    bool operator<(const CloudFileTime &other) const {
        if (cloudAccessBefore(access, other.access))
            return true;
        if (cloudAccessBefore(other.access, access))
            return false;
        return key < other.key;
    }

private:
    static bool cloudAccessBefore(const Timestamp &a, const Timestamp &b) {
        return a.secondsSinceReferenceDate() < b.secondsSinceReferenceDate();
    }
    static bool cloudAccessBefore(const QDateTime &a, const QDateTime &b) { return a < b; }
};

// What every cloud's cache manager holds in its sweep over the cache folder:
// the maps open in an editor, the bytes that stay and the copies that may be
// evicted, over the service's file index and provider. The manager walks its
// folder (what names a copy there, when a copy changed here) between
// `beginSweep()` and `endSweep()` and tells each copy it finds to
// `copyStays()` or `copyMayGo()`.
template <typename FileInfoCache, typename Provider, typename FileTime> class CloudCacheManagerBase {
public:
    using Size = decltype(FileTime::size);
    // The volume's size in bytes, or a negative number when it cannot be read.
    using VolumeSize = std::function<qint64(const QString &path)>;

    // What the last sweep counted (bytes): the copies that stay and those that could go.
    Size modifiedFileSize() const { return m_modifiedFileSize; }
    Size recentFileSize() const { return m_recentFileSize; }
    const QList<FileTime> &recentFiles() const { return m_recentFiles; }

protected:
    CloudCacheManagerBase(FileInfoCache *fileInfo, Provider *provider)
        : m_fileInfo(fileInfo), m_provider(provider) {}

    // The counts back to zero, the maps open now noted (their ids in the
    // form `normalize` gives), and the index's marks cleared in one batch.
    void beginSweep(QString (*normalize)(const QString &id)) {
        cleanup();
        m_editorStorageIds = cloudEditorStorageIds(m_provider, normalize);
        m_modifiedFileSize = 0;
        m_recentFileSize = 0;
        m_fileInfo->beginUpdate();
        m_fileInfo->unmarkAll();
    }
    // The index written once; the lists let go.
    void endSweep() {
        m_fileInfo->endUpdate();
        cleanup();
    }
    void cleanup() {
        m_recentFiles.clear();
        m_editorStorageIds.clear();
    }
    bool isOpenInEditor(const QString &id) const { return m_editorStorageIds.contains(id); }
    void copyStays(Size size) { m_modifiedFileSize += size; }
    void copyMayGo(FileTime file) {
        m_recentFileSize += file.size;
        m_recentFiles.append(std::move(file));
    }
    // While the copies are over the budget, the oldest go with their records.
    void evictOverBudget(qint64 budget) {
        evictOldestCloudCopies(m_recentFiles, qint64(m_modifiedFileSize + m_recentFileSize) - budget,
                               [this](const FileTime &file) {
                                   QFile::remove(file.cachePath);
                                   m_fileInfo->remove(file.key);
                                   return qint64(file.size);
                               });
    }
    // The same within the budget of the volume that holds `root` (a fifteenth,
    // at most `maximum`); answers that budget.
    qint64 evictOverVolumeBudget(const QString &root, qint64 maximum) {
        const qint64 budget = cloudCacheBudget(volumeSizeOf(root), maximum);
        evictOverBudget(budget);
        return budget;
    }
    void removeStrayCacheItems() { removeUnmarkedCloudRecords(m_fileInfo); }
    // The walk of a folder of copies named after their records' ids, without
    // subfolders: `idOf(file)` is the id a file's name gives (empty: none) and
    // `isOwnCopy(record, name)` whether the file is its record's copy. A copy
    // no record describes goes (a map to the local store first), and so does
    // one that is not its record's; a record's copy is marked and stays or may
    // go. False when the folder cannot be listed.
    template <class IdOf, class IsOwnCopy>
    bool sweepFlatCacheFolder(const QString &folderPath, IdOf idOf, IsOwnCopy isOwnCopy) {
        const QDir folder(folderPath);
        if (folderPath.isEmpty() || !folder.exists() || !folder.isReadable())
            return false;
        const QFileInfoList files =
            folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &file : files) {
            const QString path = file.absoluteFilePath();
            const QString id = idOf(file);
            const auto record = id.isEmpty() ? nullptr : m_fileInfo->get(id);
            if (!record) {
                removeUnrecordedCloudCopy(m_provider, path, file.fileName());
                continue;
            }
            if (!isOwnCopy(*record, file.fileName())) {
                QFile::remove(path);
                continue;
            }
            record->setMarked(true);
            const Size size = Size(std::max<qint64>(0, file.size()));
            if (cloudCopyMustStay(*record, isOpenInEditor(id), path)) {
                copyStays(size);
                continue;
            }
            const QDateTime access =
                cloudCopyLastUse(file.lastModified().toUTC(), record->lastAccessed().toDateTime());
            copyMayGo({path, id, access, size});
        }
        return true;
    }
    // The walk of a cache folder whose folders mirror the service's, each
    // folder's subfolders before its files. `walk` names what differs:
    // `keyOf(folderKey, path, entry)`, an entry's key (null: it names no
    // record); `folderGone(key)`, the records under a folder that went for
    // being empty (never the root; with `walk.EmptyWithOthers` false a folder
    // holding anything else, a link, is not empty); `nameOf(entry)`, the name
    // a copy no record describes is kept under in the local store before it
    // goes; `mustStay(record, key, entry)`, whether a record's copy stays
    // whatever its age; and `fileTime(record, path, key, entry)`, the copy
    // that may go.
    // A hidden entry is walked only when the index names it (a file whose
    // name begins with a dot, or a folder holding such a file's record);
    // any other is left alone.
    template <class Walk>
    void sweepCacheTree(const QString &folder, const QString &folderKey, bool isRoot, const Walk &walk) {
        std::optional<CloudCacheFolderEntries> listing = listCloudCacheFolder(folder);
        if (!listing)
            return;
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        for (const CloudCacheEntry &entry : std::as_const(listing->hidden)) {
            const QString key = walk.keyOf(folderKey, prefix + entry.name, entry);
            if (!key.isNull() && (entry.isDirectory ? recordsBelow(key) : m_fileInfo->get(key) != nullptr))
                listing->entries.append(entry);
        }
        if (listing->entries.isEmpty() && (Walk::EmptyWithOthers || !listing->othersSeen)) {
            if (!isRoot) {
                walk.folderGone(folderKey);
                QDir().rmdir(folder);
            }
            return;
        }
        for (const CloudCacheEntry &entry : listing->entries) {
            if (entry.isDirectory)
                sweepCacheTree(prefix + entry.name, walk.keyOf(folderKey, prefix + entry.name, entry), false, walk);
        }
        for (const CloudCacheEntry &entry : listing->entries) {
            if (entry.isDirectory)
                continue;
            const QString path = prefix + entry.name;
            const QString key = walk.keyOf(folderKey, path, entry);
            const auto record = key.isNull() ? nullptr : m_fileInfo->get(key);
            if (!record) {
                removeUnrecordedCloudCopy(m_provider, path, walk.nameOf(entry));
                continue;
            }
            record->setMarked(true);
            if (walk.mustStay(*record, key, entry))
                copyStays(Size(entry.size));
            else
                copyMayGo(walk.fileTime(*record, path, key, entry));
        }
    }
    // Whether the index holds a record below the folder of that key.
    bool recordsBelow(const QString &folderKey) const {
        QString below = FileInfoCache::normalizeKey(folderKey);
        if (!below.endsWith(QLatin1Char('/')))
            below += QLatin1Char('/');
        for (const auto &item : m_fileInfo->itemsList()) {
            if (FileInfoCache::normalizeKey(item->cacheKey()).startsWith(below))
                return true;
        }
        return false;
    }
    // The size of the volume of the path, as set (tests measure another
    // volume) or as the file system says.
    void setVolumeSize(VolumeSize volumeSize) { m_volumeSize = std::move(volumeSize); }
    qint64 volumeSizeOf(const QString &path) const {
        if (m_volumeSize)
            return m_volumeSize(path);
        const QStorageInfo volume(path);
        return volume.isValid() ? volume.bytesTotal() : -1;
    }

    FileInfoCache *m_fileInfo;
    Provider *m_provider;
    Size m_modifiedFileSize = 0;
    Size m_recentFileSize = 0;
    QList<FileTime> m_recentFiles;
    QSet<QString> m_editorStorageIds;

private:
    VolumeSize m_volumeSize;
};

} // namespace quorvix
