#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>

#include "clouds/kit/cloud_item_metadata.h"

namespace quorvix {

// The program's own record of one drive item (file or folder) as the Graph
// answers it. Every OneDrive answer that carries an item becomes one of these
// before the caches, the synchroniser or the lister use it.
//
// Members of the Graph's drive-item JSON that are read: "id", "name", "size",
// "cTag", "eTag", "fileSystemInfo"."lastModifiedDateTime",
// "parentReference"."id", "folder" (present for folders), "deleted"
// (present for deleted items) and the content's digests in "file"."hashes"
// ("quickXorHash", "sha1Hash", "sha256Hash"); every other member is ignored.
class OneDriveMetadata : public CloudItemMetadata {
public:
    // A file record; the extension sets the item type.
    OneDriveMetadata(const QString &oneDriveId, const QString &extension); // initWithOneDriveId:extension:
    // A folder record (no extension, type folder).
    static std::shared_ptr<OneDriveMetadata> folder(const QString &oneDriveId); // initWithOneDriveFolderId:
    // A record of a drive item; an item with a "folder" member is a folder,
    // any other a file whose extension is that of its name.
    static std::shared_ptr<OneDriveMetadata> fromDriveItem(const QJsonObject &item); // initFromDriveItem:

    // Takes over the other's name, modification time, parent, cTag and eTag
    // where it has them, its size when greater than 0, its digests (forgotten
    // when only its cTag says the content changed), and its deleted mark
    // when set (a set mark is never cleared). Id, extension and type stay.
    void merge(const OneDriveMetadata &other);

    QString oneDriveId() const { return m_id; }
    // The item type follows: the type of the extension, "other" without one.
    void setExtension(const QString &extension);
    bool deleted() const { return m_deleted; }
    void setDeleted(bool deleted) { m_deleted = deleted; }
    // Changes whenever the content changes.
    QString cTag() const { return m_cTag; }
    void setCTag(const QString &cTag) { m_cTag = cTag; }
    // Changes whenever the item changes; sent back in If-Match to replace exactly this version.
    QString eTag() const { return m_eTag; }
    void setETag(const QString &eTag) { m_eTag = eTag; }
    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    // The digests of the content the Graph named (empty when it named none).
    QString quickXorHash() const { return m_quickXorHash; }
    QString sha1Hash() const { return m_sha1Hash; }
    QString sha256Hash() const { return m_sha256Hash; }
    void setHashes(const QString &quickXor, const QString &sha1, const QString &sha256) {
        m_quickXorHash = quickXor;
        m_sha1Hash = sha1;
        m_sha256Hash = sha256;
    }
    bool hasHashes() const {
        return !m_quickXorHash.isEmpty() || !m_sha1Hash.isEmpty() || !m_sha256Hash.isEmpty();
    }

private:
    bool m_deleted = false;
    QString m_cTag;
    QString m_eTag;
    qint64 m_size = 0;
    QString m_quickXorHash;
    QString m_sha1Hash;
    QString m_sha256Hash;
};

using OneDriveMetadataPtr = std::shared_ptr<OneDriveMetadata>;

} // namespace quorvix
