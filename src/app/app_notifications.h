#pragma once

#include <QString>

#include "window/shell/window_notifications.h"

namespace quorvix {

// Posted once per process when the application starts to quit (no sender).
inline const QString WillTerminateNotification = QStringLiteral("Quorvix.WillTerminateNotification");

// Posts WillTerminateNotification the first time it is called in the process;
// later calls do nothing.
void postWillTerminateNotification();

} // namespace quorvix
