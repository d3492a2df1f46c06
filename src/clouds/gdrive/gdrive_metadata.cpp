/*
 * Turns Drive's JSON file resources into the program's metadata records and folds a newer answer
 * into an older record. The JSON object is first read into local values, then a folder or a file
 * record is built from them, with the file-only fields filled last. Fields that Drive left out
 * stay null or unset, and merging relies on this to tell an unstated value from a stated one.
 */
#include "clouds/gdrive/gdrive_metadata.h"

#include <QJsonArray>
#include <QTimeZone>

#include "clouds/common/cloud_files.h"

namespace quorvix {

namespace {

// Drive's times are RFC 3339 in UTC with milliseconds ("2026-03-01T09:00:01.000Z");
// they are read directly, anything else through QDateTime's ISO reader.
QDateTime parseDriveTime(const QString &text) {
    // Accepts plain digits only, so a sign or a space fails the whole parse, and writes the value
    // only once the full run was read. It does no bounds check; the size test in the condition
    // below must come first.
    const auto digits = [&text](qsizetype at, qsizetype count, int *value) {
        int result = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            result = result * 10 + int(c - u'0');
        }
        *value = result;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // The size test guards the fixed positions after it, the last being 23. In
    // "2026-03-01T09:00:01.000Z" the year starts at 0, the hour "09" at 11 and the milliseconds
    // "000" at 20.
    if (text.size() == 24 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u'T' &&
        text.at(13) == u':' && text.at(16) == u':' && text.at(19) == u'.' && text.at(23) == u'Z' &&
        digits(0, 4, &year) && digits(5, 2, &month) && digits(8, 2, &day) && digits(11, 2, &hour) &&
        digits(14, 2, &minute) && digits(17, 2, &second) && digits(20, 3, &msec)) {
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, msec);
        // A well-formed but impossible date, such as month 13, falls through to the ISO reader,
        // which answers with an invalid QDateTime.
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, QTimeZone::utc());
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

} // namespace

const QString GDriveMetadata::FolderMimeType = QStringLiteral("application/vnd.google-apps.folder");

GDriveMetadata::GDriveMetadata(const QString &gdriveId, const QString &extension)
    : CloudItemMetadata(gdriveId, FileListItemType::None) {
    setExtensionAndType(extension, extension.isEmpty(), FileListItemType::None);
}

GDriveMetadata GDriveMetadata::folder(const QString &gdriveId) {
    GDriveMetadata metadata(gdriveId, QString());
    metadata.makeFolder();
    return metadata;
}

void GDriveMetadata::setExtension(const QString &extension) {
    // Null and empty strings compare equal, so clearing an extension that is already empty changes
    // nothing and does not turn the item type None into Other.
    if (extension != m_extension)
        setExtensionAndType(extension, extension.isEmpty(), FileListItemType::Other);
}

GDriveMetadata GDriveMetadata::fromDriveFile(const QJsonObject &file) {
    // One pass over the fields: a listing reads thousands of these.
    QString id, mimeType, extension, name, md5, modified, eTag;
    // Kept as raw JSON values because their kind matters below: trashed counts only as a boolean,
    // parents only as an array, and the size may come as text.
    QJsonValue trashed, parents, size;
    for (auto it = file.constBegin(); it != file.constEnd(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("id"))
            id = it.value().toString();
        else if (key == QLatin1String("name"))
            name = it.value().toString();
        else if (key == QLatin1String("mimeType"))
            mimeType = it.value().toString();
        else if (key == QLatin1String("fileExtension"))
            extension = it.value().toString();
        else if (key == QLatin1String("trashed"))
            trashed = it.value();
        else if (key == QLatin1String("parents"))
            parents = it.value();
        else if (key == QLatin1String("md5Checksum"))
            md5 = it.value().toString();
        else if (key == QLatin1String("modifiedTime"))
            modified = it.value().toString();
        else if (key == QLatin1String("size"))
            size = it.value();
        else if (key == QLatin1String("etag"))
            eTag = it.value().toString();
    }
    const bool isFolder = mimeType == FolderMimeType;
    GDriveMetadata metadata = isFolder ? folder(id) : GDriveMetadata(id, extension);
    metadata.m_name = name;
    if (trashed.isBool())
        metadata.m_trashed = trashed.toBool();
    const QJsonArray parentList = parents.toArray();
    if (!parentList.isEmpty())
        metadata.m_parentIdentifier = parentList.first().toString();
    // A folder returns before the checksum, tag, time and size, so these stay unset even when the
    // answer holds them.
    if (isFolder)
        return metadata;
    metadata.m_md5Checksum = md5;
    metadata.m_eTag = eTag;
    if (!modified.isEmpty())
        metadata.m_modifiedTime = parseDriveTime(modified);
    // Drive sends 64-bit numbers as text.
    metadata.m_fileSize = cloudJsonByteCount(size, true);
    return metadata;
}

void GDriveMetadata::merge(const GDriveMetadata &other) {
    mergeNameAndPlace(other);
    if (!other.m_md5Checksum.isNull())
        m_md5Checksum = other.m_md5Checksum;
    // The optionals are tested for presence, not for value: a stated size of 0 replaces an older
    // size, and a stated trashed of false replaces true, while an answer without the field keeps
    // the old value.
    if (other.m_fileSize)
        m_fileSize = other.m_fileSize;
    if (other.m_trashed)
        m_trashed = other.m_trashed;
}

} // namespace quorvix
