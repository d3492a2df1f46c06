#pragma once

#include <QString>

#include "clouds/kit/cloud_paths.h"
#include "platform/timestamp.h"

namespace quorvix {

// The folder of a Dropbox path: "/" for a file in the root, "" for a path without "/".
QString dropboxParentFolder(const QString &path);
// The modification date of a local file to the nanosecond the file system
// keeps (a cached copy counts as changed as soon as this date moves); null
// when the file does not exist.
Timestamp dropboxFileTimestamp(const QString &path);
// Both dates exist and lie less than a millisecond apart.
bool isPracticallyEqualTimestamp(const Timestamp &date, const Timestamp &other);

} // namespace quorvix
