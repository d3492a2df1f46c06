#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include "clouds/common/cloud_index_batch.h"
#include "clouds/kit/cloud_folder_cache.h"
#include "clouds/kit/cloud_index_records.h"
#include "clouds/onedrive/onedrive_metadata.h"

namespace quorvix {

class OneDriveFolderCache;

// One OneDrive folder as far as known: its id, name and parent, and, for a
// folder listed in this run, its children.
class OneDriveFolderInfoItem : public CloudFolderInfoRecord<OneDriveFolderCache, OneDriveFolderInfoItem> {
public:
    OneDriveFolderInfoItem(const QString &oneDriveId, OneDriveFolderCache *cache) // initWithOneDriveId:cache:
        : CloudFolderInfoRecord(oneDriveId, cache) {}

    // Replaces the id (the cache re-keys the folder itself; not a change of the cache).
    void changeRootOneDriveId(const QString &id) { m_id = id; }
    OneDriveFolderInfoItem *getOneDriveRootFolder() const;
    // The children of the last listing (not a change of the cache).
    void setItems(const QList<OneDriveMetadataPtr> &items) { m_items = items; }

    QString oneDriveId() const { return m_id; }
    const QList<OneDriveMetadataPtr> &items() const { return m_items; }

private:
    QList<OneDriveMetadataPtr> m_items;
};

using OneDriveFolderInfoItemPtr = std::shared_ptr<OneDriveFolderInfoItem>;

// Reads and writes "onedrive-folder-cache.xml": the root "folder-cache" (with
// "root-id" once known) and one "folder" per folder ("id", "title", "parent").
class OneDriveFolderCacheFiler : public CloudIndexFiler<OneDriveFolderCacheFiler, OneDriveFolderCache> {
public:
    static constexpr const char *WriterName = "OneDriveFolderCacheFiler.saveCache";
    static constexpr qint64 MaximumFileSize = 64 * 1024 * 1024;
    using CloudIndexFiler::CloudIndexFiler;
    bool loadCacheFromData(const QByteArray &data);
    QByteArray buildDataFromCache() const;
};

// Every OneDrive folder the application has seen, keyed by the id lower-cased
// and decomposed: names, parents, paths and, for folders listed in this run,
// their children. The drive's root is "root" (the Graph's alias) until the
// real id of the root item is known; the root folder always exists and is
// named "onedrive_title". Folders (without children) are kept in
// "onedrive-folder-cache.xml", rewritten whole and atomically after a change
// outside a batch, or once at the end of the outermost batch. Main thread only.
class OneDriveFolderCache {
public:
    static inline const QString RootAlias = QStringLiteral("root");

    explicit OneDriveFolderCache(const QString &fileName); // initWithFileName:
    OneDriveFolderCache(const OneDriveFolderCache &) = delete;
    OneDriveFolderCache &operator=(const OneDriveFolderCache &) = delete;

    QString fileName() const { return m_fileName; }
    static QString normalizeKey(const QString &id);
    static bool sameFolderText(const QString &a, const QString &b) { return a == b; }
    QList<OneDriveFolderInfoItemPtr> itemsList() const { return m_items.values(); }
    int count() const { return int(m_items.size()); }
    void itemLoaded(const OneDriveFolderInfoItemPtr &folder);

    void load();
    bool save();
    void changed();
    // Only the root folder is left (alias "root"); the file is rewritten.
    void clear();
    void beginUpdate() { m_batch.beginUpdate(); }
    void endUpdate() { m_batch.endUpdate(); }
    int saveCount() const { return m_batch.saveCount(); }

    bool hasRealOneDriveRootFolderId() const { return !m_realRootId.isEmpty(); }
    QString realOneDriveRootFolderId() const { return m_realRootId; }
    // A new real root id re-keys the root folder (its name, parent, children
    // and the folders under it stay); the same id again changes nothing.
    void setRealOneDriveRootFolderId(const QString &id);
    QString rootFolderId() const;
    OneDriveFolderInfoItem *rootFolder() const { return m_rootFolder; }

    OneDriveFolderInfoItem *get(const QString &id) const;
    OneDriveFolderInfoItem *assureFolder(const QString &id);
    OneDriveFolderInfoItem *getParentFolder(const OneDriveFolderInfoItem *folder) const;
    OneDriveFolderInfoItem *getParentFolderForId(const QString &id) const;
    QList<OneDriveFolderInfoItem *> getSubFoldersForFolderId(const QString &id) const;
    OneDriveFolderInfoItem *findSubFolder(const QString &name, const QString &parentFolderId) const;
    bool folderNameExists(const QString &name, const QString &parentFolderId) const {
        return findSubFolder(name, parentFolderId) != nullptr;
    }
    // Only a folder listed in this run knows its files.
    bool fileNameExists(const QString &name, const QString &folderId) const;
    // The names from below the root down to the folder joined by "/"; "" for the root and unknown ids.
    QString buildFolderPath(const QString &folderId) const;
    // The folder of a path of names below the root; with bestMatch the deepest
    // existing folder on the path, else none when a folder is missing.
    QString resolveFolderIdForFolderPath(const QString &path, bool bestMatch) const;

    void updateFolder(OneDriveFolderInfoItem *folder, const QList<OneDriveMetadataPtr> &metadata);
    void folderUpdated(const OneDriveMetadata &metadata);
    void updateFileMetadata(const OneDriveMetadataPtr &metadata);
    void folderDeleted(const QString &id);
    void fileDeleted(const QString &fileId, const QString &parentFolderId);
    void fileMoved(const OneDriveMetadataPtr &metadata, const QString &fromFolder, const QString &toFolder);
    // The folders whose chain of parents does not reach the root.
    QList<OneDriveFolderInfoItem *> collectDisconnectedFolders();

private:
    friend class OneDriveFolderCacheFiler;
    void internalClear();
    void assureRootFolder();
    OneDriveFolderInfoItemPtr makeFolder(const QString &id);
    void store(const OneDriveFolderInfoItemPtr &folder);

    QString m_fileName;
    QHash<QString, OneDriveFolderInfoItemPtr> m_items;
    CloudIndexBatch m_batch;
    OneDriveFolderInfoItem *m_rootFolder = nullptr;
    QString m_realRootId;
};

} // namespace quorvix
