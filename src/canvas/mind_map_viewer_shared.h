#pragma once

#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "model/mind_map_node.h"
#include "platform/notification_center.h"

namespace quorvix {

class MindMapViewer;

// What the viewer's source files share.
namespace viewer_shared {

// The smallest and largest global scale; a stored value below the smallest, or
// no number at all, starts the view at 100 percent, one above the largest at
// the largest.
inline constexpr double MinGlobalScale = 0.25;
inline constexpr double MaxGlobalScale = 4.0;

inline double startingGlobalScale(double stored) {
    return std::isfinite(stored) && stored >= MinGlobalScale ? std::min(stored, MaxGlobalScale) : 1.0;
}

inline MindMapNode *asNode(MindMapElement *element) {
    return element && element->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(element)
                                                                : nullptr;
}

inline void post(const char *name, const MindMapViewer *viewer, const QVariantMap &info = {}) {
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name), viewer, info);
}

} // namespace viewer_shared

} // namespace quorvix
