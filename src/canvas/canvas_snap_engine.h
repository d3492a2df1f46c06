#pragma once

#include <QPointF>

#include "layout/painting_canvas_state.h"

namespace quorvix {

class MindMap;
class MindMapNode;

// The canvas's snapping of a single dragged topic, and the guide lines of the
// last snap for the painter. This base leaves every point where it is.
class CanvasSnapEngine : public SnapEngine {
public:
    virtual QPointF snap(MindMap *, MindMapNode * /*refNode*/, const QPointF &point) { return point; }
    virtual void cancelGuideLines() {}
};

} // namespace quorvix
