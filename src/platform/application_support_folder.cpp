#include "platform/application_support_folder.h"

#include <QStandardPaths>

namespace quorvix {

QString applicationSupportFolder() {
    const QString fromEnv = qEnvironmentVariable("QUORVIX_DATA_ROOT");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace quorvix
