#pragma once

#include <QString>

namespace quorvix {

// Posted by an editor document, with itself as sender, after it switched to
// another map or to none.
inline const QString AfterChangingMindMapNotification = QStringLiteral("AfterChangingMindMapNotification");

// Posted by the main editor window, with itself as sender, when it is about to close.
inline const QString MainWindowWillCloseNotification = QStringLiteral("MainWindowWillCloseNotification");

// Posted once per process when the application starts to quit (no sender).
inline const QString WillTerminateNotification = QStringLiteral("Quorvix.WillTerminateNotification");

// Posts WillTerminateNotification the first time it is called in the process;
// later calls do nothing.
void postWillTerminateNotification();

} // namespace quorvix
