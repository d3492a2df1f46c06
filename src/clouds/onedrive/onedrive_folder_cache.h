#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include "clouds/kit/cloud_folder_cache.h"
#include "clouds/onedrive/onedrive_metadata.h"

namespace quorvix {

class OneDriveFolderCache;

// One OneDrive folder as far as known: its id, name and parent, and, for a
// folder listed in this run, its children.
class OneDriveFolderInfoItem
    : public CloudFolderInfoRecord<OneDriveFolderCache, OneDriveFolderInfoItem, QList<OneDriveMetadataPtr>> {
public:
    OneDriveFolderInfoItem(const QString &oneDriveId, OneDriveFolderCache *cache) // initWithOneDriveId:cache:
        : CloudFolderInfoRecord(oneDriveId, cache) {}

    QString oneDriveId() const { return m_id; }
};

using OneDriveFolderInfoItemPtr = std::shared_ptr<OneDriveFolderInfoItem>;

// Reads and writes "onedrive-folder-cache.xml": the root "folder-cache" (with
// "root-id" once known) and one "folder" per folder ("id", "title", "parent").
class OneDriveFolderCacheFiler
    : public CloudFolderCacheFiler<OneDriveFolderCacheFiler, OneDriveFolderCache, OneDriveFolderInfoItem> {
public:
    static constexpr const char *WriterName = "OneDriveFolderCacheFiler.saveCache";
    static constexpr qint64 MaximumFileSize = 64 * 1024 * 1024;
    static constexpr CloudIndexRoot Root{"folder-cache", true};
    using CloudFolderCacheFiler::CloudFolderCacheFiler;
};

// Every OneDrive folder the application has seen, keyed by the id lower-cased
// and decomposed: names, parents, paths and, for folders listed in this run,
// their children. The drive's root is "root" (the Graph's alias) until the
// real id of the root item is known; the root folder always exists and is
// named "onedrive_title". Folders (without children) are kept in
// "onedrive-folder-cache.xml", rewritten whole and atomically after a change
// outside a batch, or once at the end of the outermost batch. Main thread only.
class OneDriveFolderCache : public CloudIdFolderCache<OneDriveFolderCache, OneDriveFolderInfoItem> {
public:
    using Ids = CloudCaseInsensitiveIds;
    using Filer = OneDriveFolderCacheFiler;
    static inline const QString RootAlias = QStringLiteral("root");

    explicit OneDriveFolderCache(const QString &fileName); // initWithFileName:

    static QString normalizeKey(const QString &id);
    static bool sameFolderText(const QString &a, const QString &b) { return a == b; }
    static bool givenText(const QString &text) { return !text.isEmpty(); }
    static QString metadataKey(const OneDriveMetadata &metadata) { return metadata.oneDriveId(); }
    static QString rootFolderName();

    bool hasRealOneDriveRootFolderId() const { return hasRealRootFolderId(); }
    QString realOneDriveRootFolderId() const { return realRootFolderId(); }
    // A new real root id re-keys the root folder (its name, parent, children
    // and the folders under it stay); the same id again changes nothing.
    void setRealOneDriveRootFolderId(const QString &id) { setRealRootFolderId(id); }

    OneDriveFolderInfoItem *findSubFolder(const QString &name, const QString &parentFolderId) const {
        return name.isEmpty() ? nullptr : CloudIdFolderCache::findSubFolder(name, parentFolderId);
    }
    // Only a folder listed in this run knows its files.
    bool fileNameExists(const QString &name, const QString &folderId) const {
        return !name.isEmpty() && CloudIdFolderCache::fileNameExists(name, folderId);
    }
    // The folder of a path of names below the root; with bestMatch the deepest
    // existing folder on the path, else none when a folder is missing.
    QString resolveFolderIdForFolderPath(const QString &path, bool bestMatch) const {
        return path.isEmpty() ? QString() : CloudIdFolderCache::resolveFolderIdForFolderPath(path, bestMatch);
    }

    void updateFolder(OneDriveFolderInfoItem *folder, const QList<OneDriveMetadataPtr> &metadata);
};

} // namespace quorvix
