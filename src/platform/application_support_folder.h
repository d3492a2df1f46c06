#pragma once

#include <QString>

namespace quorvix {

// The user's folder for the program's own small files (icon order, emoji list,
// icon history): $QUORVIX_DATA_ROOT when set, else the application's data
// location. Nothing is created here.
QString applicationSupportFolder();

// The folder of a store shared with other programs: the one the user setting `settingKey` names,
// else `subfolder` of the user's shared data location. Nothing is created here.
QString sharedDataFolder(const QString &settingKey, const QString &subfolder);

} // namespace quorvix
