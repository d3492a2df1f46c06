#pragma once

#include <QByteArray>
#include <QString>

namespace quorvix {

// The ids of OneDrive files: a Graph item id as the drive answers it, or, for
// a file made here and never uploaded, "/new/" followed by a GUID. Ids compare
// ignoring case everywhere.
inline const QString OneDriveNewIdPrefix = QStringLiteral("/new/");

// The id begins with "/new/" (exact, case-sensitive).
bool isNewOneDriveId(const QString &fileId);
// A new-file id with a fresh GUID.
QString makeNewOneDriveId();

// Whether an id from the drive (or from the index file) may become part of a
// local file name: a Graph item id of letters, digits, "!", "-", "_" and "."
// (no ".." and no leading "."), at most 256 characters, or "/new/" followed by
// such a text. "/", "\", NUL and everything else are refused.
bool isSafeOneDriveFileId(const QString &fileId);
// A file name extension that may end a local file name: 1 to 64 characters
// without "/", "\", "." or NUL.
bool isSafeOneDriveExtension(const QString &extension);

// The lower-cased id with "." and the extension; null for an empty or unsafe
// id or extension. A new-file id's name begins "/new/": under the cache root
// such a copy lies in the sub-folder "new".
QString oneDriveCacheFileName(const QString &fileId, const QString &extension);
// The name a file's thumbnail is kept under: the lower-cased item id, or for a
// new-file id the lower-case hexadecimal SHA-1 of the lower-cased id; null for an empty id.
QString oneDriveThumbnailHash(const QString &fileId);

// A file name or a folder path percent-encoded for use inside a Graph address
// ("/" between folders stays as it is).
QString percentEncodeGraphPath(const QString &path);

} // namespace quorvix
