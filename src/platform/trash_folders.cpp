#include "platform/trash_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvix {

namespace {

bool isBelow(const QString &path, const QString &folder) {
    if (folder.isEmpty())
        return false;
    const QString root = QDir::cleanPath(folder) + QLatin1Char('/');
    return path.startsWith(root);
}

} // namespace

bool TrashFolders::isInTrash(const QString &path) {
    if (path.isEmpty())
        return false;
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    if (!canonical.isEmpty())
        absolute = canonical;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) {
        const QString home = QDir(data).filePath(QStringLiteral("Trash"));
        const QString homeCanonical = QFileInfo(home).canonicalFilePath();
        if (isBelow(absolute, home) || isBelow(absolute, homeCanonical))
            return true;
    }
    // Trash folders at the top of other volumes.
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.startsWith(QLatin1String(".Trash-")) || part == QLatin1String(".Trash"))
            return true;
    }
    return false;
}

bool TrashFolders::moveToTrash(const QString &path, int code, const char *descriptionKey, QuorvixError *error,
                               QString *pathInTrash) {
    // Without the user's data folder the system's trash lookup can end in a
    // folder relative to the working directory: the home trash is made first.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(QDir(data).filePath(QStringLiteral("Trash")));
    QFile file(path);
    QString reason;
    if (!path.isEmpty() && file.moveToTrash()) {
        const QString moved = file.fileName();
        if (QDir::isAbsolutePath(moved) && isInTrash(moved)) {
            if (pathInTrash)
                *pathInTrash = moved;
            return true;
        }
        // Somewhere that is no trash: the file goes back where it was.
        QFile::rename(moved, path);
        reason = QStringLiteral("no trash folder for %1").arg(path);
    } else {
        reason = file.errorString();
    }
    setLocalizedError(error, code, descriptionKey, QFileInfo(path).fileName(), reason);
    return false;
}

} // namespace quorvix
