#pragma once

#include <QString>
#include <QVariantMap>

#include "model/mind_map_node.h"
#include "platform/notification_center.h"

namespace quorvix {

class MindMapViewer;

// What the viewer's source files share.
namespace viewer_shared {

// The smallest global scale; a stored value below it starts the view at 100 percent.
inline constexpr double MinGlobalScale = 0.25;

inline MindMapNode *asNode(MindMapElement *element) {
    return element && element->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(element)
                                                                : nullptr;
}

inline void post(const char *name, const MindMapViewer *viewer, const QVariantMap &info = {}) {
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name), viewer, info);
}

} // namespace viewer_shared

} // namespace quorvix
