#pragma once

#include <QString>

namespace quorvix {

// Posted by an editor document, with itself as sender, after it switched to
// another map or to none.
inline const QString AfterChangingMindMapNotification = QStringLiteral("AfterChangingMindMapNotification");

// Posted by the main editor window's controller, with itself as sender, when
// the window is about to close.
inline const QString MainWindowWillCloseNotification = QStringLiteral("MainWindowWillCloseNotification");

} // namespace quorvix
