/*
 * Keeps the index of Drive files by id, derives the names of their local copies from those ids,
 * and finds records by folder and name. The index is loaded on construction and flushed on
 * destruction. Name lookups go through m_folderIndex, which is built from the records' parents, so
 * code that alters records has to invalidate it, either through changed() or directly as the
 * browsing update does.
 */
#include "clouds/gdrive/gdrive_file_info_cache.h"

#include <algorithm>

#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_metadata.h"

namespace quorvix {

namespace {

QString lowerHexOfUtf8(const QString &text) {
    return QString::fromLatin1(text.toUtf8().toHex());
}

} // namespace

// ---- GDriveFileInfoItem ----

GDriveFileInfoItem::GDriveFileInfoItem(const QString &gdriveId, const QString &extension)
    : CloudIdFileInfoRecord(gdriveId, extension, cacheFileNameFor(gdriveId, extension)) {}

bool GDriveFileInfoItem::isSafeExtension(const QString &extension) {
    if (extension.isEmpty() || extension.size() > 16)
        return false;
    for (const QChar c : extension) {
        const ushort u = c.unicode();
        // Only ASCII letters and digits pass, so an accented letter or a dot is refused: "tar.gz"
        // fails at its dot. A cache file name thus has at most one dot, and the id can be read
        // back from the part before it.
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

QString GDriveFileInfoItem::cacheFileNameFor(const QString &gdriveId, const QString &extension) {
    if (gdriveId.isEmpty())
        return QString();
    // Hexadecimal keeps ids that differ only in case apart on file systems that ignore case: "aB"
    // gives "6142" and "ab" gives "6162". With the extension "PNG", "aB" becomes "6142.PNG".
    const QString hex = lowerHexOfUtf8(gdriveId);
    return isSafeExtension(extension) ? hex + QLatin1Char('.') + extension : hex;
}

QString GDriveFileInfoItem::gdriveIdForCacheFileName(const QString &fileName) {
    // Undoes cacheFileNameFor for ASCII ids: "6142.PNG" is cut to "6142", giving the bytes 0x61
    // and 0x42, "aB". A byte from 0x80 up gives null.
    const std::optional<QByteArray> bytes = cloudBytesOfHexPairs(fileName.section(QLatin1Char('.'), 0, 0));
    // The id is ASCII text.
    if (!bytes || std::any_of(bytes->cbegin(), bytes->cend(), [](char byte) { return uchar(byte) >= 0x80; }))
        return QString();
    return QString::fromLatin1(*bytes);
}

QString GDriveFileInfoItem::thumbnailHash() const {
    return GDriveFileInfoCache::thumbnailHashForGDriveId(m_id);
}

// ---- GDriveFileInfoCache ----

GDriveFileInfoCache::GDriveFileInfoCache(const QString &fileName) : CloudIdFileInfoCache(fileName) {
    load();
}

GDriveFileInfoCache::~GDriveFileInfoCache() {
    // Flushed here because m_folderIndex is already destroyed when the base destructor runs.
    flush();
}

QString GDriveFileInfoCache::thumbnailHashForGDriveId(const QString &gdriveId) {
    return gdriveId.isEmpty() ? QString() : lowerHexOfUtf8(gdriveId);
}

QString GDriveFileInfoCache::metadataKey(const GDriveMetadata &metadata) {
    return metadata.gdriveId();
}

void GDriveFileInfoCache::changed() {
    m_folderIndex.invalidate();
    CloudFileInfoCache::changed();
}

GDriveFileInfoItemPtr GDriveFileInfoCache::update(const GDriveMetadata &metadata) {
    // The digest is set even when empty, which makes the record count as isNew().
    return recordTransfer(metadata,
                          [&](GDriveFileInfoItem &item) { item.setMd5Checksum(metadata.md5Checksum()); });
}

void GDriveFileInfoCache::updateBrowsingInfoWithMetadata(const QList<GDriveMetadata> &metadata) {
    // The loop changes records in place without calling changed() itself, and a new parent moves a
    // record to another folder, so the old grouping must not be used again.
    m_folderIndex.invalidate();
    beginUpdate();
    for (const GDriveMetadata &entry : metadata) {
        const GDriveFileInfoItemPtr item = get(entry.gdriveId());
        // The batch is marked only when a name or parent really differed, so a listing that
        // repeats what is known gives no reason to rewrite the index file.
        if (item && !entry.deleted() && item->updateBrowsingInfo(entry))
            batch().setModified(true);
    }
    endUpdate();
}

QList<GDriveFileInfoItemPtr> GDriveFileInfoCache::getFilesSharedWithMe() const {
    QList<GDriveFileInfoItemPtr> result;
    for (const GDriveFileInfoItemPtr &item : m_items) {
        if (item->parentId().isNull())
            result << item;
    }
    return result;
}

GDriveFileInfoItemPtr GDriveFileInfoCache::findFileName(const QString &name,
                                                        const QString &parentFolderId) const {
    // A file shared with the user that lies in none of the user's folders is
    // recorded without a parent, and is listed in Shared with Me.
    const bool sharedWithMe = parentFolderId == GDriveFolderCache::SharedWithMeId;
    const QString parent = sharedWithMe ? QString() : parentFolderId;
    return m_folderIndex.find(m_items, parent, [&](const GDriveFileInfoItem &item) {
        // Folder ids are compared exactly, names ignoring case: "Plan" finds "plan" in the same
        // folder, but not in one whose id differs only in case.
        const bool inFolder = sharedWithMe ? item.parentId().isEmpty() : item.parentId() == parentFolderId;
        return inFolder && item.name().compare(name, Qt::CaseInsensitive) == 0;
    });
}

// ---- GDriveFileInfoCacheFiler ----

// The attributes of a "file" in their order; id and extension make the record.
const CloudIndexField<GDriveFileInfoItem> GDriveFileInfoCacheFiler::Fields[7] = {
    cloudKeyField<GDriveFileInfoItem, &GDriveFileInfoItem::gdriveId>("id"),
    cloudKeyField<GDriveFileInfoItem, &GDriveFileInfoItem::extension>("ext"),
    cloudTextField<GDriveFileInfoItem, &GDriveFileInfoItem::md5Checksum, &GDriveFileInfoItem::setMd5Checksum>(
        "md5"),
    cloudAccessField<GDriveFileInfoItem>(),
    cloudOfflineField<GDriveFileInfoItem>(),
    cloudTextField<GDriveFileInfoItem, &GDriveFileInfoItem::name, &GDriveFileInfoItem::setName>("title"),
    cloudTextField<GDriveFileInfoItem, &GDriveFileInfoItem::parentId, &GDriveFileInfoItem::setParentId>(
        "parent"),
};

} // namespace quorvix
