/*
 * Recognises and makes new-file ids, checks ids and extensions, and derives local names and Graph
 * paths from them. The functions keep no state. The two checks guard oneDriveCacheFileName, which
 * gives a null string instead of a name when either fails.
 */
#include "clouds/onedrive/onedrive_ids.h"

#include <QCryptographicHash>
#include <QUrl>

#include "base/data_helpers.h"

namespace quorvix {

namespace {

constexpr qsizetype MaximumIdLength = 256;

bool isSafeItemIdText(QStringView id) {
    if (id.isEmpty() || id.size() > MaximumIdLength || id.startsWith(QLatin1Char('.')) ||
        id.contains(QLatin1String("..")))
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                             u == '!' || u == '-' || u == '_' || u == '.';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

bool isNewOneDriveId(const QString &fileId) {
    return fileId.startsWith(OneDriveNewIdPrefix);
}

QString makeNewOneDriveId() {
    return OneDriveNewIdPrefix + createGUIDString();
}

bool isSafeOneDriveFileId(const QString &fileId) {
    // The prefix is cut off first because its slashes would fail the character check. "/new/"
    // alone leaves an empty text and is refused.
    if (isNewOneDriveId(fileId))
        return isSafeItemIdText(QStringView(fileId).mid(OneDriveNewIdPrefix.size()));
    return isSafeItemIdText(fileId);
}

bool isSafeOneDriveExtension(const QString &extension) {
    if (extension.isEmpty() || extension.size() > 64)
        return false;
    for (const QChar c : extension) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('.') || c.isNull())
            return false;
    }
    return true;
}

QString oneDriveCacheFileName(const QString &fileId, const QString &extension) {
    if (!isSafeOneDriveFileId(fileId) || !isSafeOneDriveExtension(extension))
        return QString();
    // Lower-casing gives ids that differ only in case one file: "AB!1" with "qvrx" becomes
    // "ab!1.qvrx". The extension keeps its case.
    return fileId.toLower() + QLatin1Char('.') + extension;
}

QString oneDriveThumbnailHash(const QString &fileId) {
    if (fileId.isEmpty())
        return QString();
    const QString lower = fileId.toLower();
    if (!isNewOneDriveId(fileId))
        return lower;
    // Hashing turns an id containing slashes into a flat name of 40 hexadecimal digits.
    return QString::fromLatin1(QCryptographicHash::hash(lower.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString percentEncodeGraphPath(const QString &path) {
    // "My Maps/a#b" becomes "My%20Maps/a%23b".
    return QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")));
}

} // namespace quorvix
