/*
 * Wraps file-system queries and changes, and picks unused file names. Failure shows as a null
 * value or false, except in the removal of old entries, which reports nothing. The search for a
 * free name runs from firstFreePathIn(), which turns names into paths, through firstFreeName() to
 * firstFreeNumberedName(), which counts upward. These three just ask the caller's test and create
 * nothing on disk.
 */
#include "base/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>

namespace quorvix {

QString getUserDocumentsDirectory(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return QString();
    if (!QDir().mkpath(path))
        return QString();
    return path;
}

QDateTime getDateOfItemAtPath(const QString &path) {
    if (path.isEmpty())
        return QDateTime();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QDateTime();
    return info.lastModified();
}

QString base64EncodedBookmark(const QUrl &fileUrl) {
    if (!fileUrl.isLocalFile())
        return QString();
    const QFileInfo info(fileUrl.toLocalFile());
    if (!info.exists())
        return QString();
    return QString::fromLatin1(info.absoluteFilePath().toUtf8().toBase64());
}

QUrl URLFromBase64EncodedBookmark(const QString &text) {
    if (text.isNull())
        return QUrl();
    // Standard base64; characters outside the alphabet are skipped.
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    // Text without any base64 character decodes to nothing, and a path cannot hold a zero byte.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return QUrl();
    const QString path = QString::fromUtf8(bytes);
    // fromUtf8() puts replacement characters in place of malformed bytes, so converting back
    // reveals them. The cleanPath() comparison refuses spellings such as "/a/../b" or a doubled
    // slash.
    if (path.toUtf8() != bytes || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return QUrl();
    if (!QFileInfo::exists(path))
        return QUrl();
    return QUrl::fromLocalFile(path);
}

bool replaceFileAtomically(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) == 0)
        return true;
    // EXDEV means that the two paths lie on different file systems, the one failure that a copy
    // can get round.
    if (errno != EXDEV)
        return false;
    // Being beside the target keeps the second rename on one file system. The UUID gives the copy
    // a name of its own, which matters because QFile::copy() does not overwrite.
    const QString part = to + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QFile::copy(from, part))
        return false;
    if (std::rename(QFile::encodeName(part).constData(), target.constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    // The source goes last, once the target holds the new contents. True tells that the target was
    // replaced, even if this removal fails.
    QFile::remove(from);
    return true;
}

bool somethingExistsAt(const QString &path) {
    // exists() looks through a link at its target, so a dangling link needs the isSymLink() test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

NumberedNames NumberedNames::beforeSuffix(const QString &fileName, bool spaced) {
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    return {info.completeBaseName(), suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, spaced};
}

QString NumberedNames::numbered(qint64 n) const {
    return QStringLiteral("%1%2(%3)%4")
        .arg(stem, spaced ? QStringLiteral(" ") : QString(), QString::number(n), tail);
}

QString firstFreeNumberedName(const NumberedNames &names, const NameTakenTest &taken) {
    // A limit of 3 tries 1 and 2, and a limit of 1 tries nothing. With 0 the loop ends only when
    // the test answers false.
    for (qint64 n = 1; names.limit == 0 || n < names.limit; ++n) {
        QString candidate = names.numbered(n);
        if (!taken(candidate))
            return candidate;
    }
    return QString();
}

QString firstFreeName(const QString &name, const NumberedNames &numbered, const NameTakenTest &taken) {
    return taken(name) ? firstFreeNumberedName(numbered, taken) : name;
}

QString firstFreePathIn(const QDir &folder, const QString &name, const NumberedNames &numbered,
                        const NameTakenTest &taken) {
    const QString free = firstFreeName(
        name, numbered, [&](const QString &candidate) { return taken(folder.filePath(candidate)); });
    // The null check matters because filePath() would turn an empty name into the path of the
    // folder itself.
    return free.isNull() ? QString() : folder.filePath(free);
}

void removeEntriesChangedBefore(const QDir &folder, const QStringList &nameFilters, OldEntryKind kind,
                                const QDateTime &cutoff) {
    const bool folders = kind == OldEntryKind::Folders;
    const QFileInfoList entries = folder.entryInfoList(nameFilters, (folders ? QDir::Dirs : QDir::Files) |
                                                                        QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Links are skipped first, since the date and type queries describe a link's target. An
        // entry changed exactly at the cutoff stays.
        if (entry.isSymLink() || entry.lastModified() >= cutoff)
            continue;
        if (folders && entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else if (!folders && entry.isFile())
            QFile::remove(entry.filePath());
    }
}

} // namespace quorvix
