/*
 * Builds item records from Graph JSON and folds newer records into older ones. Members absent from
 * the JSON leave null, zero or false behind, and merge() reads those values as "nothing said" and
 * keeps what it has. A record from a partial answer can therefore be merged without wiping known
 * values.
 */
#include "clouds/onedrive/onedrive_metadata.h"

#include <QFileInfo>
#include <QtDebug>

#include "clouds/common/cloud_files.h"

namespace quorvix {

OneDriveMetadata::OneDriveMetadata(const QString &oneDriveId, const QString &extension)
    : CloudItemMetadata(oneDriveId, FileListItemType::Other) {
    // The base starts with type Other; this call then sets the extension and type together.
    setExtension(extension);
}

std::shared_ptr<OneDriveMetadata> OneDriveMetadata::folder(const QString &oneDriveId) {
    auto record = std::make_shared<OneDriveMetadata>(oneDriveId, QString());
    record->makeFolder();
    return record;
}

std::shared_ptr<OneDriveMetadata> OneDriveMetadata::fromDriveItem(const QJsonObject &item) {
    const QString id = item.value(QStringLiteral("id")).toString();
    // An empty id is only logged: the caller still gets a record, never a null pointer.
    if (id.isEmpty())
        qWarning("--empty-onedrive-id-specified--");
    const QString name = item.value(QStringLiteral("name")).toString();
    std::shared_ptr<OneDriveMetadata> record;
    if (item.contains(QStringLiteral("folder"))) {
        record = folder(id);
    } else {
        const QString suffix = QFileInfo(name).suffix();
        // Only the last suffix counts: "Plan.v2.qvrx" gives "qvrx". An empty suffix becomes a null
        // string because setExtension() tests isNull(), not isEmpty().
        record = std::make_shared<OneDriveMetadata>(id, suffix.isEmpty() ? QString() : suffix);
    }
    record->m_name = name;
    // An unreadable size becomes 0, which merge() does not take over.
    record->m_size = cloudJsonByteCount(item.value(QStringLiteral("size")), false).value_or(0);
    record->m_cTag = item.value(QStringLiteral("cTag")).toString();
    record->m_eTag = item.value(QStringLiteral("eTag")).toString();
    const QJsonValue system = item.value(QStringLiteral("fileSystemInfo"));
    if (system.isObject()) {
        const QString modified = system.toObject().value(QStringLiteral("lastModifiedDateTime")).toString();
        // If neither format can read the text, the record holds an invalid time.
        QDateTime time = QDateTime::fromString(modified, Qt::ISODateWithMs);
        if (!time.isValid())
            time = QDateTime::fromString(modified, Qt::ISODate);
        record->m_modifiedTime = time;
    }
    const QJsonValue parent = item.value(QStringLiteral("parentReference"));
    if (parent.isObject())
        record->m_parentIdentifier = parent.toObject().value(QStringLiteral("id")).toString();
    // The member's presence alone marks the item as deleted; its value is not looked at.
    record->m_deleted = item.contains(QStringLiteral("deleted"));
    const QJsonObject hashes =
        item.value(QStringLiteral("file")).toObject().value(QStringLiteral("hashes")).toObject();
    record->setHashes(hashes.value(QStringLiteral("quickXorHash")).toString(),
                      hashes.value(QStringLiteral("sha1Hash")).toString(),
                      hashes.value(QStringLiteral("sha256Hash")).toString());
    return record;
}

void OneDriveMetadata::setExtension(const QString &extension) {
    setExtensionAndType(extension, extension.isNull(), FileListItemType::Other);
}

void OneDriveMetadata::merge(const OneDriveMetadata &other) {
    mergeNameAndPlace(other);
    // The digests are settled before m_cTag is overwritten, because the test needs the old value.
    // If the record holds "c1" and the other brings "c2" without digests, the old ones describe
    // former content and are cleared; with "c1" again they stay.
    if (other.hasHashes())
        setHashes(other.m_quickXorHash, other.m_sha1Hash, other.m_sha256Hash);
    else if (!other.m_cTag.isNull() && other.m_cTag != m_cTag)
        setHashes(QString(), QString(), QString());
    if (!other.m_cTag.isNull())
        m_cTag = other.m_cTag;
    if (!other.m_eTag.isNull())
        m_eTag = other.m_eTag;
    if (other.m_size > 0)
        m_size = other.m_size;
    if (other.m_deleted)
        m_deleted = true;
}

} // namespace quorvix
