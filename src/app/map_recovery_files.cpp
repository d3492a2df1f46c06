#include "app/map_recovery_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/slides_filer.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

const QString MapRecoveryFiles::PendingFilesKey = QStringLiteral("recovery.pendingFiles");

QString MapRecoveryFiles::writeRecoveryFile(MindMap *map, MapSlides *slides, const QString &directory,
                                            QuorvixError *error) {
    auto fail = [&](const QString &reason) {
        setLocalizedError(error, RecoveryFileWriteError, "recovery_file_write_error", QString(), reason);
        return QString();
    };
    if (!map || directory.isEmpty() || !QDir().mkpath(directory))
        return fail(directory);
    const QByteArray xml = map->dataOfType(MindMapFormatXml);
    if (xml.isEmpty())
        return fail(QString());
    // "<title> <time>.qvrx", with "(N)" when that name is taken.
    const QString base = map->exportFileName() + QLatin1Char(' ') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QDir dir(directory);
    QString path = dir.filePath(base + QStringLiteral(".qvrx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1(%2).qvrx").arg(base, QString::number(n)));

    QvrxArchiveWriter writer(path);
    writer.addMindMapDocumentData(xml);
    if (slides && slides->count() > 0)
        writer.addSlidesDocumentData(SlidesFiler::slidesDocumentData(slides));
    if (map->imageStore())
        writer.addCustomImages(map->collectReferencedImages(), map->imageStore().get());
    QuorvixError writeError;
    if (writer.getArchiveData(&writeError).isNull()) {
        setError(error, writeError);
        return QString();
    }
    return path;
}

void MapRecoveryFiles::addPendingRecoveryFile(const QString &path) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QStringList paths = defaults.stringListForKey(PendingFilesKey);
    if (!paths.contains(path))
        paths.append(path);
    defaults.setObject(PendingFilesKey, paths);
    defaults.synchronize();
}

QStringList MapRecoveryFiles::takePendingRecoveryFiles() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QStringList paths = defaults.stringListForKey(PendingFilesKey);
    if (!paths.isEmpty())
        defaults.removeObjectForKey(PendingFilesKey);
    return paths;
}

} // namespace quorvix
