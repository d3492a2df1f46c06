#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include "store/cloud/file_list_item.h"

namespace quorvix {

class MindMapSearchCache;

// What the services' listers share: the rows they make of folders, cached
// files and search matches, the names a listing may hold and the messages of
// a listing that failed. A service's lister says only what differs: how it
// asks for a folder's pages and reads them, and what identifies a file.

// The path without its trailing "/"s ("/" itself stays).
QString cloudPathWithoutTrailingSlash(const QString &path);
// A name a listing may hold: not empty, no "/" or NUL, not "." or "..".
bool isPlainCloudName(const QString &name);

// Which part of a row a lookup compares.
enum class CloudRowKey { Path, FileName };
// Whether a row's path or file name is `value` (compared as `sensitivity` says).
bool cloudRowsHold(const FileListItems &items, CloudRowKey key, const QString &value,
                   Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

// A folder's row.
FileListItemPtr cloudFolderRow(const QString &id, const QString &name);
// The row of an entry as the service listed it (a size below zero counts as none).
FileListItemPtr cloudListedRow(FileListItemType type, const QString &id, const QString &name,
                               const QDateTime &modified, qint64 size, bool offlineAvailable);
// The row of a file the index knows: its copy's size and date when the copy is a file.
FileListItemPtr cloudCachedFileRow(FileListItemType type, const QString &id, const QString &name,
                                   bool offlineAvailable, const QString &cachePath);

// A match the service's own search found: the map's search record (made with
// the title when new, or always retitled) marked as the service's match.
void addCloudSearchHit(MindMapSearchCache &cache, const QString &mapId, const QString &title,
                       bool retitleKnown = false);
// The rows of the maps the search cache matches, by name.
FileListItems cloudSearchMatchRows(MindMapSearchCache &cache, const QString &text, bool fullText);

// Tells the user a folder could not be listed, and why.
void showCloudListingError(const QString &reason);
// The same, kept in the feedback list with the service's icon.
void keepCloudListingError(const QString &reason, const QImage &icon);

} // namespace quorvix
