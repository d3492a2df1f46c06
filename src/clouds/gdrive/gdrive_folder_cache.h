#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/kit/cloud_folder_cache.h"
#include "clouds/kit/cloud_parent_index.h"

namespace quorvix {

class GDriveFolderCache;

// One known Drive folder: its id, name and parent, and in memory the last
// listing of its children, trashed ones included; none before the first listing.
class GDriveFolderInfoItem : public CloudFolderInfoRecord<GDriveFolderCache, GDriveFolderInfoItem,
                                                          std::optional<QList<GDriveMetadata>>> {
public:
    GDriveFolderInfoItem(const QString &gdriveId, GDriveFolderCache *cache) // initWithGDriveId:cache:
        : CloudFolderInfoRecord(gdriveId, cache) {}

    QString gdriveId() const { return m_id; }
};

using GDriveFolderInfoItemPtr = std::shared_ptr<GDriveFolderInfoItem>;

// Reads and writes the folder cache file: the root "folder-cache" (with
// "root-id" once the real root id is known) and one "folder" per folder
// ("id", "title", "parent").
class GDriveFolderCacheFiler
    : public CloudFolderCacheFiler<GDriveFolderCacheFiler, GDriveFolderCache, GDriveFolderInfoItem> {
public:
    static constexpr const char *WriterName = "GDriveFolderCacheFiler.saveCache";
    static constexpr CloudIndexRoot Root{"folder-cache"};
    using CloudFolderCacheFiler::CloudFolderCacheFiler; // initWithCache:
};

// The program's picture of the Drive folder tree, kept in
// "gdrive-folder-cache.xml": every folder it has met with its name and first
// parent, and in memory each folder's last listing. Two folders always exist:
// the user's root ("My Drive"; id "root" until the account's real root id is
// known) and the virtual "Shared with Me" ("sharedWithMe"). Keys are the ids
// exactly as given. A change outside an update batch is written at once, a
// batch once at its outermost end when something changed. Main thread only.
class GDriveFolderCache : public CloudIdFolderCache<GDriveFolderCache, GDriveFolderInfoItem> {
public:
    using Ids = CloudExactIds;
    using Filer = GDriveFolderCacheFiler;

    static const QString RootId;           // "root"
    static const QString SharedWithMeId;   // "sharedWithMe"
    static const QString RootFolderName;   // "My Drive"
    static const QString SharedWithMeName; // "Shared with Me"
    static inline const QString &RootAlias = RootId;

    // Loads the file at once; loading writes nothing.
    explicit GDriveFolderCache(const QString &fileName); // initWithFileName:
    ~GDriveFolderCache();

    static QString normalizeKey(const QString &gdriveId) { return gdriveId; }
    // A null name or parent differs from every text, an empty one included.
    static bool sameFolderText(const QString &a, const QString &b) {
        return a == b && a.isNull() == b.isNull();
    }
    static bool givenText(const QString &text) { return !text.isNull(); }
    static QString metadataKey(const GDriveMetadata &metadata) { return metadata.gdriveId(); }
    static QString rootFolderName() { return RootFolderName; }
    void changed();

    bool hasRealGDriveRootFolderId() const { return hasRealRootFolderId(); }
    QString realGDriveRootFolderId() const { return realRootFolderId(); }
    // The first time: the root folder is re-keyed from "root" to the real id.
    void setRealGDriveRootFolderId(const QString &gdriveId) { setRealRootFolderId(gdriveId); }
    GDriveFolderInfoItem *sharedRootFolder() const { return m_sharedRootFolder.get(); }
    // My Drive and Shared with Me.
    QList<GDriveFolderInfoItem *> fixedFolders() const { return {rootFolder(), m_sharedRootFolder.get()}; }

    // A subfolder of that name (ignoring case), or null.
    GDriveFolderInfoItem *findSubFolder(const QString &name, const QString &parentFolderId) const;

    // "A/B" below My Drive (without it), "sharedWithMe/B" below Shared with Me; empty for an unknown id.
    QString buildFolderPath(const QString &gdriveId) const { return buildPath(gdriveId, false); }
    // The same with the shared root's name "Shared with Me".
    QString buildFolderPathDisplayName(const QString &gdriveId) const { return buildPath(gdriveId, true); }

    // A fresh listing of a folder (with files, or folders only).
    void updateFolder(GDriveFolderInfoItem *folder, const QList<GDriveMetadata> &metadata,
                      bool includesFiles);

private:
    friend CloudIdFolderCache;
    // The root folder has no parent; Shared with Me is made when missing.
    void rootsAssured();
    QString buildPath(const QString &gdriveId, bool displayNames) const;

    GDriveFolderInfoItemPtr m_sharedRootFolder;
    // Each folder's subfolders.
    CloudParentIndex<GDriveFolderInfoItem> m_childIndex;
};

} // namespace quorvix
