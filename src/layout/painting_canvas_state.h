#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace quorvix {

class MindMapImage;
class MindMapNode;

// The state of one tool handle of the editing canvas.
struct ToolState {
    QPointF location; // offset added to the selected element's location
    bool visible = false;
    bool active = false; // being dragged
};

// One snapping guide line.
struct GuideLine {
    QPointF endPoint;
    QPointF anchor;
};

// The tool handles the canvas shows around the selected element.
class NodeCreatorTools {
public:
    virtual ~NodeCreatorTools() = default;
    virtual bool visible() const { return false; }
    virtual ToolState getCreatorTool() const { return {}; }
    virtual ToolState getAddSiblingTool() const { return {}; }
    virtual ToolState getCollapseTool() const { return {}; }
    virtual ToolState getActionBarTool() const { return {}; }
    virtual ToolState getNoteTool() const { return {}; }
    virtual ToolState getWordWrapTool() const { return {}; }
    virtual double wrapToolTop() const { return 0; }
    virtual ToolState getResizeTool() const { return {}; }
    virtual bool isResizingImage() const { return false; }
    virtual MindMapImage *attachedImage() const { return nullptr; }
    virtual MindMapNode *attachedNode() const { return nullptr; }
    virtual ToolState getResizeTopicTool() const { return {}; }
    virtual ToolState getRelinkRelationSourceTool() const { return {}; }
    virtual ToolState getRelinkRelationTargetTool() const { return {}; }
    virtual ToolState getHideTopicTool() const { return {}; }
    virtual ToolState getRotateTool() const { return {}; }
    virtual ToolState getUnlockPositionTool() const { return {}; }
};

// The snapping engine's current guide lines.
class SnapEngine {
public:
    virtual ~SnapEngine() = default;
    virtual QList<GuideLine> guideLines() const { return {}; }
};

// What the painter reads of the editing canvas for the editing aids. The canvas
// that is a map's node editor implements it beside MindMapNodeEditor.
class PaintingCanvasState {
public:
    virtual ~PaintingCanvasState() = default;
    virtual NodeCreatorTools *elementTools() const { return nullptr; }
    // The location of a tool: the selected element's location plus the tool's offset.
    virtual QPointF getElementToolLocation(const ToolState &tool) const { return tool.location; }
    virtual SnapEngine *getSnapEngine() const { return nullptr; }
    // The rubber-band rectangle's path; empty when no drag selection runs.
    virtual QPainterPath buildDragSelectorPath() const { return {}; }
};

} // namespace quorvix
