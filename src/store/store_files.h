#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/atomic_file.h"
#include "platform/quorvix_error_codes.h"

namespace quorvix {

class MindMap;
struct QuorvixError;

// What tells a file's versions apart without reading it (size, modification
// time, the file itself). A missing file has size -1.
using StoreFileStamp = FileStamp;

// Replaces the file at the path with the data in one step (writeFileAtomically):
// on any failure the previous file stays as it was and *error (when asked for)
// says why with the system's reason; *written gets the new file's stamp.
bool writeStoreFileAtomically(const QString &path, const QByteArray &data, QuorvixError *error = nullptr,
                              StoreFileStamp *written = nullptr);

// Saves the map's document at the path the same way, streamed into the file as
// it is written; *sha1 (when asked for) gets the SHA-1 of the bytes written.
// With `flushedToDisk` false the file is put in place without waiting for the
// disk (see flushStoreFileToDiskMeanwhile()).
bool writeStoreMapDocument(const QString &path, MindMap *mindMap, QuorvixError *error = nullptr,
                           StoreFileStamp *written = nullptr, QByteArray *sha1 = nullptr,
                           bool flushedToDisk = true);

// Flushes a file put in place without waiting for the disk, and its folder's
// entry, on a thread of the shared pool while the caller goes on (the
// application object waits for the pool when it goes).
void flushStoreFileToDiskMeanwhile(const QString &path);

// Outcome of writing a file that must not exist yet.
using NewStoreFileResult = NewFileResult;

// Writes a new file at the path without ever replacing anything or following
// a link (createFileExclusively), carrying the modification date when it is valid;
// with FolderSync::Later the caller flushes the folder once its files are made.
NewStoreFileResult createNewStoreFile(const QString &path, const QByteArray &data,
                                      const QDateTime &modified = QDateTime(), QuorvixError *error = nullptr,
                                      FolderSync folderSync = FolderSync::Now);

// Whether anything has the name, a link (dangling or not) included.
bool storePathIsTaken(const QString &path);

StoreFileStamp storeFileStamp(const QString &path);

// Moves a file that cannot be read aside, beside it ("<name>.unreadable", then
// "<name>.unreadable-1", …, never over an earlier one); answers the new path,
// null when it stays.
QString setStoreFileAside(const QString &path);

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
