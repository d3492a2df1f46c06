#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/common/cloud_index_batch.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/kit/cloud_folder_cache.h"
#include "clouds/kit/cloud_index_records.h"

namespace quorvix {

class GDriveFolderCache;

// One known Drive folder: its id, name and parent, and in memory the last
// listing of its children.
class GDriveFolderInfoItem : public CloudFolderInfoRecord<GDriveFolderCache, GDriveFolderInfoItem> {
public:
    GDriveFolderInfoItem(const QString &gdriveId, GDriveFolderCache *cache) // initWithGDriveId:cache:
        : CloudFolderInfoRecord(gdriveId, cache) {}

    // Gives the folder another id without saving (the root folder re-keyed to the real root id).
    void changeRootGDriveId(const QString &gdriveId) { m_id = gdriveId; }
    // Replaces the listing; listings are never stored.
    void setItems(const std::optional<QList<GDriveMetadata>> &items) { m_items = items; }

    QString gdriveId() const { return m_id; }
    // The last listing of the children, trashed ones included; none before the first listing.
    const std::optional<QList<GDriveMetadata>> &items() const { return m_items; }

private:
    std::optional<QList<GDriveMetadata>> m_items;
};

using GDriveFolderInfoItemPtr = std::shared_ptr<GDriveFolderInfoItem>;

// Reads and writes the folder cache file: the root "folder-cache" (with
// "root-id" once the real root id is known) and one "folder" per folder
// ("id", "title", "parent").
class GDriveFolderCacheFiler : public CloudIndexFiler<GDriveFolderCacheFiler, GDriveFolderCache> {
public:
    static constexpr const char *WriterName = "GDriveFolderCacheFiler.saveCache";
    using CloudIndexFiler::CloudIndexFiler; // initWithCache:
    bool loadCacheFromData(const QByteArray &data);
    QByteArray buildDataFromCache() const;
};

// The program's picture of the Drive folder tree, kept in
// "gdrive-folder-cache.xml": every folder it has met with its name and first
// parent, and in memory each folder's last listing. Two folders always exist:
// the user's root ("My Drive"; id "root" until the account's real root id is
// known) and the virtual "Shared with Me" ("sharedWithMe"). Keys are the ids
// exactly as given. A change outside an update batch is written at once, a
// batch once at its outermost end when something changed. Main thread only.
class GDriveFolderCache {
public:
    static const QString RootId;           // "root"
    static const QString SharedWithMeId;   // "sharedWithMe"
    static const QString RootFolderName;   // "My Drive"
    static const QString SharedWithMeName; // "Shared with Me"

    // Loads the file at once; loading writes nothing.
    explicit GDriveFolderCache(const QString &fileName); // initWithFileName:
    ~GDriveFolderCache();
    GDriveFolderCache(const GDriveFolderCache &) = delete;
    GDriveFolderCache &operator=(const GDriveFolderCache &) = delete;

    QString fileName() const { return m_fileName; }
    static QString normalizeKey(const QString &gdriveId) { return gdriveId; }
    // A null name or parent differs from every text, an empty one included.
    static bool sameFolderText(const QString &a, const QString &b) {
        return a == b && a.isNull() == b.isNull();
    }
    QList<GDriveFolderInfoItemPtr> itemsList() const { return m_items.values(); }
    int count() const { return int(m_items.size()); }

    // Back to the two root folders, written at once (also without a real root id).
    void clear();
    void itemLoaded(const GDriveFolderInfoItemPtr &folder);
    void load();
    bool save();
    void changed();
    void beginUpdate() { m_batch.beginUpdate(); }
    void endUpdate() { m_batch.endUpdate(); }
    CloudIndexBatch &batch() { return m_batch; }

    bool hasRealGDriveRootFolderId() const { return !m_realGDriveRootFolderId.isEmpty(); }
    QString realGDriveRootFolderId() const { return m_realGDriveRootFolderId; }
    // The first time: the root folder is re-keyed from "root" to the real id.
    void setRealGDriveRootFolderId(const QString &gdriveId);
    QString rootFolderId() const;
    GDriveFolderInfoItem *rootFolder() const { return m_rootFolder.get(); }
    GDriveFolderInfoItem *sharedRootFolder() const { return m_sharedRootFolder.get(); }

    GDriveFolderInfoItem *get(const QString &gdriveId) const;
    // The folder with that id, made (without name or parent) when unknown; null for an empty id.
    GDriveFolderInfoItem *assureFolder(const QString &gdriveId);
    GDriveFolderInfoItem *getParentFolder(const GDriveFolderInfoItem *folder) const;
    QList<GDriveFolderInfoItem *> getSubFoldersForFolderId(const QString &gdriveId) const;
    // A subfolder of that name (ignoring case), or null.
    GDriveFolderInfoItem *findSubFolder(const QString &name, const QString &parentFolderId) const;
    bool folderNameExists(const QString &name, const QString &parentFolderId) const {
        return findSubFolder(name, parentFolderId) != nullptr;
    }
    // The folder's last listing holds an entry of that name (ignoring case).
    bool fileNameExists(const QString &name, const QString &parentFolderId) const;

    // "A/B" below My Drive (without it), "sharedWithMe/B" below Shared with Me; empty for an unknown id.
    QString buildFolderPath(const QString &gdriveId) const;
    // The same with the shared root's name "Shared with Me".
    QString buildFolderPathDisplayName(const QString &gdriveId) const;
    // The folder of a path below My Drive, components matched ignoring case;
    // with best match the deepest folder found, else null when one is missing.
    QString resolveFolderIdForFolderPath(const QString &path, bool bestMatch) const;

    // A fresh listing of a folder (with files, or folders only).
    void updateFolder(GDriveFolderInfoItem *folder, const QList<GDriveMetadata> &metadata,
                      bool includesFiles);
    // A folder was created, renamed or moved.
    void folderUpdated(const GDriveMetadata &metadata);
    // A file's entry in its parent's listing after an upload, a rename or a move.
    void updateFileMetadata(const GDriveMetadata &metadata);
    void folderDeleted(const QString &gdriveId);
    void fileDeleted(const QString &fileId, const QString &parentFolderId);
    void fileMoved(const GDriveMetadata &metadata, const QString &fromFolder, const QString &toFolder);

    // The folders that hang under neither root (their parent chain ends at
    // an unknown id or runs in a circle).
    QList<GDriveFolderInfoItem *> collectDisconnectedFolders();
    void resolveFolderState(GDriveFolderInfoItem *folder);

private:
    void internalClear();
    void assureRootFolders();
    QString buildPath(const QString &gdriveId, bool displayNames) const;
    // Each folder's subfolders, rebuilt after a change; a hint that lookups
    // check against the folders themselves.
    const QHash<QString, QList<std::weak_ptr<GDriveFolderInfoItem>>> &childIndex() const;

    QString m_fileName;
    QHash<QString, GDriveFolderInfoItemPtr> m_items;
    CloudIndexBatch m_batch;
    QString m_realGDriveRootFolderId;
    GDriveFolderInfoItemPtr m_rootFolder;
    GDriveFolderInfoItemPtr m_sharedRootFolder;
    mutable QHash<QString, QList<std::weak_ptr<GDriveFolderInfoItem>>> m_childIndex;
    mutable bool m_childIndexValid = false;
    mutable qsizetype m_childIndexCount = -1;
};

} // namespace quorvix
