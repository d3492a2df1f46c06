/*
 * Works out folder paths, letting an environment variable or a user setting take precedence over
 * Qt's standard locations.
 */
#include "platform/application_support_folder.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/user_defaults.h"

namespace quorvix {

QString applicationSupportFolder() {
    const QString fromEnv = qEnvironmentVariable("QUORVIX_DATA_ROOT");
    // A variable that is set but empty counts as unset.
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString sharedDataFolder(const QString &settingKey, const QString &subfolder) {
    const QString configured = UserDefaults::standardUserDefaults().stringForKey(settingKey);
    // A configured folder is returned as it stands, without the subfolder.
    if (!configured.isEmpty())
        return configured;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(subfolder);
}

} // namespace quorvix
