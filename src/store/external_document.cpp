/*
 * Holds a map file's bytes in memory and moves them between a file URL and the caller. Null and
 * empty data differ throughout: null means there is no document and is an error, while zero bytes
 * are valid content. Only local file URLs can be read or written.
 */
#include "store/external_document.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

QuorvixError noDataError() {
    return QuorvixErrorWithDetails(ExternalDocumentNoDataError, QStringLiteral("ExternalDocument read-error"),
                                   QStringLiteral("Data is nil"));
}

} // namespace

QByteArray ExternalDocument::dataOfType(QuorvixError *error) const {
    if (m_data.isNull())
        setError(error, noDataError());
    return m_data;
}

bool ExternalDocument::readFromData(const QByteArray &data, QuorvixError *error) {
    // Stored before the check, so a failed call also drops the data held until then.
    m_data = data;
    if (m_data.isNull()) {
        setError(error, noDataError());
        return false;
    }
    return true;
}

QByteArray ExternalDocument::readSourceData(const QUrl &url, FileStamp *stamp) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    QFile file(path);
    // The file type is tested before opening, which keeps folders and other special files out. On
    // this path the caller's stamp is left untouched.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("Error reading document:\n%1\n%2")
                                    .arg(url.toDisplayString(QUrl::PreferLocalFile), file.errorString());
        return QByteArray();
    }
    struct stat info {};
    // Taken from the open handle, so it describes the file being read even if another is renamed
    // over the path. Taken before the bytes, so a write during the read makes the file differ from
    // the stamp later.
    if (stamp)
        *stamp = ::fstat(file.handle(), &info) == 0 ? fileStampFromStat(info) : FileStamp();
    QByteArray data = file.readAll();
    // Reading no bytes can give a null array, which callers take for a failed read;
    // DocumentsStorage::unpackFile reports an empty file only when the result is not null.
    if (data.isNull())
        data = QByteArray("", 0);
    return data;
}

bool ExternalDocument::saveToURL(const QUrl &url, QuorvixError *error, FileStamp *written) const {
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (m_data.isNull()) {
        setError(error, noDataError());
        return false;
    }
    // The alert names the file, and says an older one stays only where there was one: a Save As
    // into a new file leaves nothing behind to be unchanged.
    const bool replacing = !path.isEmpty() && QFileInfo::exists(path);
    QString reason;
    // A URL that is not local left the path empty, so no write is tried and the reason stays
    // empty.
    if (!path.isEmpty() && writeFileAtomically(path, m_data, &reason, written))
        return true;
    const QString kept = localizedString(replacing ? QStringLiteral("files_save_failed_reason")
                                                   : QStringLiteral("files_save_new_failed_reason"));
    setLocalizedError(error, FilesErrorWriteFailed, "files_save_failed", QFileInfo(path).fileName(),
                      kept + QLatin1Char(' ') + reason);
    return false;
}

} // namespace quorvix
