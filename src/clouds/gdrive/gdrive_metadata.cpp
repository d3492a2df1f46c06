#include "clouds/gdrive/gdrive_metadata.h"

#include <QJsonArray>

namespace quorvix {

const QString GDriveMetadata::FolderMimeType = QStringLiteral("application/vnd.google-apps.folder");

GDriveMetadata::GDriveMetadata(const QString &gdriveId, const QString &extension)
    : m_gdriveId(gdriveId), m_extension(extension) {
    if (!extension.isEmpty())
        m_itemType = extensionToItemType(extension);
}

GDriveMetadata GDriveMetadata::folder(const QString &gdriveId) {
    GDriveMetadata metadata;
    metadata.m_gdriveId = gdriveId;
    metadata.m_itemType = FileListItemType::Folder;
    return metadata;
}

void GDriveMetadata::setExtension(const QString &extension) {
    if (extension == m_extension)
        return;
    m_extension = extension;
    m_itemType = extension.isEmpty() ? FileListItemType::Other : extensionToItemType(extension);
}

GDriveMetadata GDriveMetadata::fromDriveFile(const QJsonObject &file) {
    const QString id = file.value(QStringLiteral("id")).toString();
    const bool isFolder = file.value(QStringLiteral("mimeType")).toString() == FolderMimeType;
    GDriveMetadata metadata =
        isFolder ? folder(id) : GDriveMetadata(id, file.value(QStringLiteral("fileExtension")).toString());
    metadata.m_name = file.value(QStringLiteral("name")).toString();
    const QJsonValue trashed = file.value(QStringLiteral("trashed"));
    if (trashed.isBool())
        metadata.m_trashed = trashed.toBool();
    const QJsonArray parents = file.value(QStringLiteral("parents")).toArray();
    if (!parents.isEmpty())
        metadata.m_parentIdentifier = parents.first().toString();
    if (isFolder)
        return metadata;
    metadata.m_md5Checksum = file.value(QStringLiteral("md5Checksum")).toString();
    const QString modified = file.value(QStringLiteral("modifiedTime")).toString();
    if (!modified.isEmpty())
        metadata.m_modifiedTime = QDateTime::fromString(modified, Qt::ISODateWithMs);
    // Drive sends 64-bit numbers as text.
    const QJsonValue size = file.value(QStringLiteral("size"));
    bool ok = false;
    const qint64 bytes = size.isString() ? size.toString().toLongLong(&ok) : qint64(size.toDouble(-1));
    if (ok || (size.isDouble() && bytes >= 0))
        metadata.m_fileSize = bytes;
    return metadata;
}

} // namespace quorvix
