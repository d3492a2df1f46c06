#pragma once

#include <QDateTime>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace quorvix {

// File and folder helpers.

// The user's folder of that kind (documents, application data...), created
// when missing; null when there is none or it cannot be made.
QString getUserDocumentsDirectory(QStandardPaths::StandardLocation location);

// The item's modification date; null when its attributes cannot be read.
QDateTime getDateOfItemAtPath(const QString &path);

// Remembered access to a file the user chose. Linux has no security-scoped
// bookmarks: the bookmark is the file's absolute path, kept as standard base64
// text without line breaks. Null when the URL is not an existing local file.
QString base64EncodedBookmark(const QUrl &fileUrl);

// The file URL of a bookmark made by base64EncodedBookmark(); an empty QUrl
// for null text, text that does not decode to an absolute, clean path, or a
// file that no longer exists. Characters outside the base64 alphabet are ignored.
QUrl URLFromBase64EncodedBookmark(const QString &text);

// Puts the file `from` in place of `to` without a moment in which neither
// exists: a rename on one file system, else a copy beside the target renamed
// over it (the source then goes). False when nothing was replaced.
bool replaceFileAtomically(const QString &from, const QString &to);

} // namespace quorvix
