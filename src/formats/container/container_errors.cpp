#include "formats/container/container_errors.h"

#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

void setContainerError(QuorvixError *error, int code, const char *key, const QString &argument) {
    setLocalizedError(error, code, key, argument);
}

bool writeContainerFile(const QString &path, const QByteArray &data, QuorvixError *error) {
    QString reason;
    if (!path.isEmpty() && writeFileAtomically(path, data, &reason))
        return true;
    setLocalizedError(error, ContainerErrorWriteFailed, "container_error_cannot_write",
                      QFileInfo(path).fileName(), reason);
    return false;
}

} // namespace quorvix
