#pragma once

#include <QString>

namespace quorvix {

// Names of the notifications the style registry and the style sheets post.
inline const QString QuorvixStyleFontsChangeNotification =
    QStringLiteral("QuorvixStyleFontsChangeNotification");
inline const QString styleSheetAddedNotification = QStringLiteral("styleSheetAddedNotification");
inline const QString styleSheetChangedNotification = QStringLiteral("styleSheetChangedNotification");
inline const QString styleSheetRemovedNotification = QStringLiteral("styleSheetRemovedNotification");
inline const QString StyleSheetOptionsChangedNotification =
    QStringLiteral("StyleSheetOptionsChangedNotification");

} // namespace quorvix
