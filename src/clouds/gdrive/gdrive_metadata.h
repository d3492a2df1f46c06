#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

#include "clouds/kit/cloud_item_metadata.h"

namespace quorvix {

// The program's own copy of the fields of a Drive file or folder it relies on.
// Its parent identifier is the first of the file's parents; null for a file
// shared with the user.
class GDriveMetadata : public CloudItemMetadata {
public:
    // The MIME type of a folder.
    static const QString FolderMimeType; // "application/vnd.google-apps.folder"

    GDriveMetadata() : CloudItemMetadata(QString(), FileListItemType::None) {}
    // A file with these values (initWithGDriveId:extension:); without an
    // extension its item type stays None.
    GDriveMetadata(const QString &gdriveId, const QString &extension);
    // A folder: item type Folder, no extension (initAsFolder:).
    static GDriveMetadata folder(const QString &gdriveId);
    // From a Drive file resource (initWithDriveFile:): a folder by its MIME
    // type, else a file with its id and fileExtension; then name, trashed and
    // the first parent; for files also md5Checksum, modifiedTime and size.
    static GDriveMetadata fromDriveFile(const QJsonObject &file);

    QString gdriveId() const { return m_id; }
    // A different extension gives the item type of the new one (Other when cleared).
    void setExtension(const QString &extension);
    // Null when Drive did not say.
    std::optional<bool> trashed() const { return m_trashed; }
    void setTrashed(std::optional<bool> trashed) { m_trashed = trashed; }
    bool deleted() const { return m_trashed.value_or(false); }
    void setDeleted(bool deleted) { m_trashed = deleted; }
    QString md5Checksum() const { return m_md5Checksum; }
    void setMd5Checksum(const QString &md5) { m_md5Checksum = md5; }
    // The version tag Drive answered a read of the file with (its ETag);
    // null when the answer named none.
    QString eTag() const { return m_eTag; }
    std::optional<qint64> fileSize() const { return m_fileSize; }
    qint64 size() const { return m_fileSize.value_or(0); }
    void setSize(qint64 size) { m_fileSize = size; }
    // What another answer of the file gives replaces what this one holds.
    void merge(const GDriveMetadata &other);

private:
    std::optional<bool> m_trashed;
    QString m_md5Checksum;
    QString m_eTag;
    std::optional<qint64> m_fileSize;
};

} // namespace quorvix
