#pragma once

#include <QString>

#include "window/shell/window_notifications.h"

namespace quorvix {

// Posted once per process when the application starts to quit (no sender).
inline const QString WillTerminateNotification = QStringLiteral("Quorvix.WillTerminateNotification");

// Posted when a quit (or the main window's close) that posted
// WillTerminateNotification does not happen after all: the application runs on.
inline const QString QuitCancelledNotification = QStringLiteral("Quorvix.QuitCancelledNotification");

// Posts WillTerminateNotification the first time it is called in the process;
// later calls do nothing until a quit is cancelled.
void postWillTerminateNotification();
// Posts QuitCancelledNotification when WillTerminateNotification was posted,
// so that the next quit posts it again; otherwise does nothing.
void postQuitCancelledNotification();

} // namespace quorvix
