/*
 * Shows or hides the element tools, notifying the node editor only on a real change.
 */
#include "canvas/element_tools.h"

#include "model/mind_map_listeners.h"

namespace quorvix {

void ElementTools::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (m_nodeEditor)
        m_nodeEditor->mindMapChanged();
}

} // namespace quorvix
