#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/quorvix_error_codes.h"

namespace quorvix {

struct QuorvixError;

// Replaces the file at the path with the data in one step (write to a
// temporary file beside it, then rename): on any failure the previous file
// stays as it was and *error (when asked for) says why.
bool writeStoreFileAtomically(const QString &path, const QByteArray &data, QuorvixError *error = nullptr);

// Outcome of writing a file that must not exist yet.
enum class NewStoreFileResult {
    Created, // the file now holds the data
    Exists,  // something (a file, a folder, a link, even a dangling one) has the name
    Failed,  // nothing could be written; nothing is left at the path
};

// Writes a new file at the path without ever replacing anything or following
// a link: the bytes go to an unnamed file in the folder (or, where the system
// has none, a hidden file beside it, removed afterwards), which is then linked
// under the name (refused when the name is taken). The new file carries
// the modification date when it is valid. Where the file system cannot link,
// the file is created exclusively and written in place instead.
NewStoreFileResult createNewStoreFile(const QString &path, const QByteArray &data,
                                      const QDateTime &modified = QDateTime(), QuorvixError *error = nullptr);

// Whether anything has the name, a link (dangling or not) included.
bool storePathIsTaken(const QString &path);

// What tells a file's versions apart without reading it: its size and its
// modification time in nanoseconds. A missing file has size -1.
struct StoreFileStamp {
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const StoreFileStamp &other) const = default;
};

StoreFileStamp storeFileStamp(const QString &path);

// The names in a folder (not below it) that end in "." and the extension,
// exactly, after at least one other character; sorted. Nothing is checked
// beyond the name: a reader of the files finds out what they are.
QStringList storeFileNamesWithExtension(const QString &folder, const QString &extension);

struct StoreFolderEntry {
    QString name;
    StoreFileStamp stamp;
};
// The same names with the stamps of the files, in one pass over the folder.
QList<StoreFolderEntry> storeFolderEntriesWithExtension(const QString &folder, const QString &extension);

// The whole file, or a null QByteArray when it cannot be read (an empty file
// gives empty, not null, data). The stamp of what was read, when asked for.
QByteArray readStoreFile(const QString &path, StoreFileStamp *stamp = nullptr);

} // namespace quorvix
