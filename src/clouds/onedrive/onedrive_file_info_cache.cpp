/*
 * Keeps the index of known OneDrive files in memory and maps each record to its XML attributes.
 * Transfers go through update(), which sets the cTag and MD5 that later comparisons rest on, while
 * listings only touch names and parents or remove records. Loops that may change several records
 * sit between beginUpdate() and endUpdate(), and call changed() just for real changes, so that an
 * unchanged pass causes no write.
 */
#include "clouds/onedrive/onedrive_file_info_cache.h"

#include <QFileInfo>

#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "clouds/onedrive/onedrive_metadata.h"

namespace quorvix {

// ---- OneDriveFileInfoItem ----

OneDriveFileInfoItem::OneDriveFileInfoItem(const QString &oneDriveId, const QString &extension)
    : CloudIdFileInfoRecord(oneDriveId, extension, oneDriveCacheFileName(oneDriveId, extension)),
      m_isNew(isNewOneDriveId(oneDriveId)) {}

QString OneDriveFileInfoItem::thumbnailHash() const {
    return oneDriveThumbnailHash(m_id);
}

// ---- OneDriveFileInfoCache ----

OneDriveFileInfoCache::OneDriveFileInfoCache(const QString &fileName) : CloudIdFileInfoCache(fileName) {
    load();
}

OneDriveFileInfoCache::~OneDriveFileInfoCache() {
    flush();
}

QString OneDriveFileInfoCache::metadataKey(const OneDriveMetadata &metadata) {
    return metadata.oneDriveId();
}

// The extension is what follows the last dot, so "Plan.v2.qvrx" gives "qvrx"; a name without a dot
// gives none, and update() then returns no record. The null MD5 leaves the checksum unset, as
// nothing has been transferred yet. An existing file of the same name is not looked for here.
OneDriveFileInfoItemPtr OneDriveFileInfoCache::updateNewFile(const QString &fileName,
                                                             const QString &parentId) {
    OneDriveMetadata metadata(makeNewOneDriveId(), QFileInfo(fileName).suffix());
    metadata.setName(fileName);
    metadata.setParentIdentifier(parentId);
    return update(metadata, QString());
}

OneDriveFileInfoItemPtr OneDriveFileInfoCache::update(const OneDriveMetadata &metadata,
                                                      const QString &localMd5) {
    return recordTransfer(metadata, [&](OneDriveFileInfoItem &item) {
        item.setCTag(metadata.cTag());
        // Null means "not given" and keeps the recorded MD5; an empty but non-null string would
        // overwrite it.
        if (!localMd5.isNull())
            item.setMd5Checksum(localMd5);
    });
}

void OneDriveFileInfoCache::updateBrowsingInfoWithMetadata(
    const QList<std::shared_ptr<OneDriveMetadata>> &list) {
    beginUpdate();
    for (const auto &metadata : list) {
        if (!metadata)
            continue;
        // Records are keyed by the lower-cased id, so an id the drive spells "AB!12" has to be
        // looked up as "ab!12".
        const QString key = normalizeKey(metadata->oneDriveId());
        const OneDriveFileInfoItemPtr item = m_items.value(key);
        // A listing also names files that were never cached here; they get no record.
        if (!item)
            continue;
        // Only the record goes; a cached copy stays on disk until the cache sweep finds it without
        // a record.
        if (metadata->deleted()) {
            m_items.remove(key);
            changed();
        } else if (item->updateBrowsingInfo(*metadata)) {
            changed();
        }
    }
    endUpdate();
}

void OneDriveFileInfoCache::fileUnderRealRoot(const QString &rootId) {
    if (rootId.isEmpty())
        return;
    beginUpdate();
    // Parents change in place through the shared pointers and the keys stay as they are, so the
    // walk is not disturbed; as_const keeps the loop from detaching the container.
    for (const OneDriveFileInfoItemPtr &item : std::as_const(m_items)) {
        if (item->parentId().compare(OneDriveFolderCache::RootAlias, Qt::CaseInsensitive) == 0) {
            item->setParentId(rootId);
            changed();
        }
    }
    endUpdate();
}

// A linear search that ignores case in both name and folder id. When several records match, the
// container's order decides which one is returned.
OneDriveFileInfoItemPtr OneDriveFileInfoCache::findFileName(const QString &name,
                                                            const QString &folderId) const {
    for (const OneDriveFileInfoItemPtr &item : m_items) {
        if (item->parentId().compare(folderId, Qt::CaseInsensitive) == 0 &&
            item->name().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

// ---- OneDriveFileInfoCacheFiler ----

// The attributes of a "file" in their order; id and extension make the record.
const CloudIndexField<OneDriveFileInfoItem> OneDriveFileInfoCacheFiler::Fields[10] = {
    cloudKeyField<OneDriveFileInfoItem, &OneDriveFileInfoItem::oneDriveId>("id"),
    cloudKeyField<OneDriveFileInfoItem, &OneDriveFileInfoItem::extension>("ext"),
    cloudTextField<OneDriveFileInfoItem, &OneDriveFileInfoItem::md5Checksum,
                   &OneDriveFileInfoItem::setMd5Checksum>("md5"),
    cloudTextField<OneDriveFileInfoItem, &OneDriveFileInfoItem::cTag, &OneDriveFileInfoItem::setCTag>("ctag"),
    cloudAccessField<OneDriveFileInfoItem>(),
    cloudOfflineField<OneDriveFileInfoItem>(),
    cloudTextField<OneDriveFileInfoItem, &OneDriveFileInfoItem::name, &OneDriveFileInfoItem::setName>(
        "title"),
    cloudTextField<OneDriveFileInfoItem, &OneDriveFileInfoItem::parentId, &OneDriveFileInfoItem::setParentId>(
        "parent"),
    cloudUnkeptIdField<OneDriveFileInfoItem>(),
    cloudUnkeptVersionField<OneDriveFileInfoItem>(),
};

} // namespace quorvix
