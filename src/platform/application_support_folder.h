#pragma once

#include <QString>

namespace quorvix {

// The user's folder for the program's own small files (icon order, emoji list,
// icon history): $QUORVIX_DATA_ROOT when set, else the application's data
// location. Nothing is created here.
QString applicationSupportFolder();

} // namespace quorvix
