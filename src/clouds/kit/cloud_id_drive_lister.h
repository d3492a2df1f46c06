#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "clouds/kit/cloud_lister_base.h"
#include "store/mind_map_search_cache.h"

namespace quorvix {

// The lister of a drive known by item ids (`Service` a CloudIdDriveService,
// `Provider` its CloudIdProvider): the rows of the drive's entries and of the
// index's records, the files made here and not uploaded yet, and the offline
// listing from the folder and file-info caches. The drive's lister gives the
// service and says how it asks for pages and searches.
template <class Service, class Provider> class CloudIdDriveLister : public CloudListerBase {
protected:
    using RecordPtr = typename Service::ItemPtr;

    // `namedEntriesOnly`: an entry without a name gives no row.
    CloudIdDriveLister(CloudListerDelegate *delegate, CloudListerManner manner, bool namedEntriesOnly)
        : CloudListerBase(delegate, manner), m_namedEntriesOnly(namedEntriesOnly) {}

    virtual Service *drive() const = 0;
    Provider *driveProvider() const { return drive()->driveProvider(); }
    // The records of the files an offline listing of m_folderId shows.
    virtual QList<RecordPtr> offlineRecords() const { return drive()->fileInfo()->getFilesInFolder(m_folderId, false); }

    // A record's row, with the size and date of its cached copy.
    FileListItemPtr recordRow(const RecordPtr &record) const {
        return cloudCachedFileRow(record->itemType(), record->cacheKey(), record->name(), record->offlineAvailable(),
                                  driveProvider()->cacheFilePathForCacheFileInfo(record.get()));
    }

    // The rows of the drive's entries (its metadata, or pointers to it) that
    // pass the filter, trashed ones left out, files with the record's offline
    // flag; the files not uploaded yet added, sorted.
    template <class Entries> FileListItems entryRows(const Entries &entries) const {
        const auto *fileInfo = drive()->fileInfo();
        FileListItems items = filteredRows(
            entries,
            [this](const auto &entry) {
                const auto *metadata = metadataOf(entry);
                return !metadata || metadata->deleted() || (m_namedEntriesOnly && metadata->name().isEmpty())
                           ? FileListItemType::None
                           : metadata->itemType();
            },
            [fileInfo](const auto &entry, FileListItemType type) {
                const auto *metadata = metadataOf(entry);
                const QString id = metadata->itemId();
                return cloudListedRow(type, id, metadata->name(), metadata->modifiedTime(), metadata->size(),
                                      type != FileListItemType::Folder && fileInfo->isOfflineAvailable(id));
            });
        finishRows(items);
        return items;
    }

    // Adds the files of m_folderId made here, not uploaded yet and not listed
    // (none at all when `onlyWithMaps` and maps do not pass the filter).
    void appendNewRecordRows(FileListItems &items, bool onlyWithMaps) const {
        if (onlyWithMaps && !passes(FileListItemType::MindMap))
            return;
        appendUnlistedRows(
            items, drive()->fileInfo()->getFilesInFolder(m_folderId, true), CloudRowKey::Path,
            driveProvider()->hasCaseSensitiveIds() ? Qt::CaseSensitive : Qt::CaseInsensitive,
            [](const RecordPtr &record) { return record->cacheKey(); },
            [this](const RecordPtr &record) { return passes(record->itemType()) ? recordRow(record) : FileListItemPtr(); });
    }

    // m_folderId's rows the caches know: its sub-folders and the files of
    // offlineRecords() that pass the filter, sorted; none when the folder
    // cache does not know the folder.
    std::optional<FileListItems> cachedRows() const {
        const auto *folders = drive()->folderCache();
        if (!folders->get(m_folderId))
            return std::nullopt;
        FileListItems items;
        for (const auto *sub : folders->getSubFoldersForFolderId(m_folderId))
            items.append(cloudFolderRow(sub->folderId(), sub->name()));
        for (const RecordPtr &record : offlineRecords()) {
            if (passes(record->itemType()))
                items.append(recordRow(record));
        }
        sortRows(items);
        return items;
    }

    // The rows of a search the drive answered with `entries`: each map
    // `mapOf(entry)` names (its id and title; none for an entry that is no
    // map) is a hit of the provider's fresh search cache, whose matches are
    // the rows.
    template <class Entries, class MapOf> FileListItems searchHitRows(const Entries &entries, MapOf mapOf) const {
        const std::shared_ptr<MindMapSearchCache> cache = driveProvider()->buildSearchCache();
        cache->resetNativeMatches();
        for (const auto &entry : entries) {
            if (const std::optional<std::pair<QString, QString>> map = mapOf(entry))
                addCloudSearchHit(*cache, map->first, map->second);
        }
        return searchRows(*cache);
    }

private:
    template <class Entry> static const auto *metadataOf(const Entry &entry) {
        if constexpr (requires { entry.get(); })
            return static_cast<const typename Entry::element_type *>(entry.get());
        else
            return &entry;
    }

    bool m_namedEntriesOnly;
};

} // namespace quorvix
