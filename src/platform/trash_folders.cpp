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

bool TrashFolders::moveToTrash(const QString &path, int code, const char *descriptionKey,
                               QuorvixError *error) {
    QFile file(path);
    if (!path.isEmpty() && file.moveToTrash())
        return true;
    setLocalizedError(error, code, descriptionKey, QFileInfo(path).fileName(), file.errorString());
    return false;
}

} // namespace quorvix
