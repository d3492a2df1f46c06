#include "store/store_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

bool writeStoreFileAtomically(const QString &path, const QByteArray &data, QuorvixError *error) {
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && file.write(data) != data.size())
        ok = false;
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        const QString reason = file.errorString();
        setError(
            error,
            QuorvixErrorWithDetails(
                StoreErrorWriteFailed,
                localizedString(QStringLiteral("store_error_cannot_write")).arg(QFileInfo(path).fileName()),
                reason));
    }
    return ok;
}

QByteArray readStoreFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QByteArray();
    // An empty file is still a file that was read.
    return data.isNull() ? QByteArray("") : data;
}

} // namespace quorvix
