/*
 * Writes copies of maps into a recovery folder and keeps a list of paths in the user defaults.
 * Both writing methods first get an unused path from freeRecoveryPath, then create the file and
 * return that path; a null string means failure. Neither touches the pending list, so a caller
 * that wants a copy reported later must pass the path to addPendingRecoveryFile itself.
 */
#include "app/map_recovery_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/slides_filer.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/atomic_file.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

// Paths saved under this key are found again by the same text; changing it would leave a stored
// list unreported.
const QString MapRecoveryFiles::PendingFilesKey = QStringLiteral("recovery.pendingFiles");

namespace {

void failRecoveryFile(QuorvixError *error, const QString &reason) {
    setLocalizedError(error, RecoveryFileWriteError, "recovery_file_write_error", QString(), reason);
}

// A free path in the folder for a copy named by the title: "<title> <time>.qvrx",
// with "(N)" when that name is taken; null (the error filled) without the folder.
QString freeRecoveryPath(const QString &directory, const QString &title, QuorvixError *error) {
    // mkpath also succeeds when the folder exists already, so this fails for an empty path or a
    // folder that cannot be made.
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        failRecoveryFile(error, directory);
        return QString();
    }
    // The time is written with dots because Windows does not allow colons in file names.
    const QString base = MindMap::exportFileName(title) + QLatin1Char(' ') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QDir dir(directory);
    QString path = dir.filePath(base + QStringLiteral(".qvrx"));
    // Two copies with the same title in the same second collide: the second gets "(2)" right after
    // the time, the third "(3)". Both values go into one arg call, so a "%2" inside the title is
    // not taken for a placeholder.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1(%2).qvrx").arg(base, QString::number(n)));
    return path;
}

// The container's path once the writer wrote it there, or null with the error filled.
QString writtenContainer(QvrxArchiveWriter &writer, const QString &path, QuorvixError *error) {
    // The caller's error pointer may be null, so the failure is caught in a local one first.
    QuorvixError writeError;
    if (writer.getArchiveData(&writeError).isNull()) {
        setError(error, writeError);
        return QString();
    }
    return path;
}

} // namespace

QString MapRecoveryFiles::writeRecoveryFile(MindMap *map, MapSlides *slides, const QString &directory,
                                            QuorvixError *error) {
    if (!map) {
        failRecoveryFile(error, directory);
        return QString();
    }
    const QString path = freeRecoveryPath(directory, map->title(), error);
    if (path.isNull())
        return QString();
    const QByteArray xml = map->dataOfType(MindMapFormatXml);
    // Without map data the copy would be worthless, so this counts as a failure before any
    // container is begun.
    if (xml.isEmpty()) {
        failRecoveryFile(error, QString());
        return QString();
    }

    QvrxArchiveWriter writer(path);
    writer.addMindMapDocumentData(xml);
    // Slides and pictures are optional parts; a map without them still gives a container with its
    // document.
    if (slides && slides->count() > 0)
        writer.addSlidesDocumentData(SlidesFiler::slidesDocumentData(slides));
    if (map->imageStore())
        writer.addCustomImages(map->collectReferencedImages(), map->imageStore().get());
    return writtenContainer(writer, path, error);
}

QString MapRecoveryFiles::keepFileData(const QByteArray &data, const QString &title, const QString &directory,
                                       QuorvixError *error) {
    const QString path = freeRecoveryPath(directory, title, error);
    if (path.isNull())
        return QString();
    // ZIP data is already a container, and wrapping it again would bury the map one level deeper.
    if (hasPKZIPSignature(data)) {
        QString reason;
        if (!writeFileAtomically(path, data, &reason)) {
            failRecoveryFile(error, reason);
            return QString();
        }
        return path;
    }
    QvrxArchiveWriter writer(path);
    writer.addMindMapDocumentData(data);
    return writtenContainer(writer, path, error);
}

void MapRecoveryFiles::addPendingRecoveryFile(const QString &path) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QStringList paths = defaults.stringListForKey(PendingFilesKey);
    // Noting the same path twice keeps one entry.
    if (!paths.contains(path))
        paths.append(path);
    defaults.setObject(PendingFilesKey, paths);
    // Flushed at once, since the process may end soon after a copy is noted.
    defaults.synchronize();
}

// Once the key is removed the returned list is the sole record of these paths, so the caller has
// to report them.
QStringList MapRecoveryFiles::takePendingRecoveryFiles() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QStringList paths = defaults.stringListForKey(PendingFilesKey);
    if (!paths.isEmpty())
        defaults.removeObjectForKey(PendingFilesKey);
    return paths;
}

} // namespace quorvix
