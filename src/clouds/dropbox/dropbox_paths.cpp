/*
 * Helpers for Dropbox path strings and for comparing the modification times of local files.
 */
#include "clouds/dropbox/dropbox_paths.h"

#include <QFile>

#include <cmath>

#include <sys/stat.h>

namespace quorvix {

// "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives an empty string.
QString dropboxParentFolder(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString(QLatin1String(""));
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

Timestamp dropboxFileTimestamp(const QString &path) {
    struct stat info {};
    // An empty path or a failed stat gives a null timestamp, which isPracticallyEqualTimestamp
    // matches with nothing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Timestamp();
    const double seconds = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
    return Timestamp::fromSecondsSinceReferenceDate(seconds - Timestamp::referenceMSecsSinceEpoch / 1000.0);
}

// Tolerates rounding in the conversion through double: times 0.0004 s apart are equal, 0.002 s
// apart are not.
bool isPracticallyEqualTimestamp(const Timestamp &date, const Timestamp &other) {
    return !date.isNull() && !other.isNull() &&
           std::abs(date.secondsSinceReferenceDate() - other.secondsSinceReferenceDate()) < 0.001;
}

} // namespace quorvix
