#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace quorvix {

class MindMapElement;
class MindMapImage;
class MindMapNode;

// The half size of a tool handle: a handle is the 14 x 14 square around its centre.
inline constexpr double nodeToolsRadius = 7.0;

// The state of one tool handle of the editing canvas (a value).
struct ElementToolState {
    QPointF offset;       // the handle's centre relative to the attached element's location
    bool visible = false; // shown and hit-testable
    bool active = false;  // being pressed or dragged (set only in the copies the getters answer)
};

// The element's location plus the tool's offset; the zero point without an element.
QPointF getElementToolLocation(const ElementToolState &tool, MindMapElement *element);
// The handle's square: its centre grown by nodeToolsRadius on every side.
QRectF getElementToolBounds(const ElementToolState &tool, MindMapElement *element);

// One snapping guide line: the painter draws it from the anchor to the end point.
struct GuideLine {
    QPointF anchor;
    QPointF endPoint;
};

// What the painter reads of the canvas's element tools.
class INodeCreatorToolsAccess {
public:
    virtual ~INodeCreatorToolsAccess() = default;
    virtual bool visible() const { return false; }
    virtual ElementToolState getCreatorTool() const { return {}; }
    virtual ElementToolState getAddSiblingTool() const { return {}; }
    virtual ElementToolState getCollapseTool() const { return {}; }
    virtual ElementToolState getActionBarTool() const { return {}; }
    virtual ElementToolState getNoteTool() const { return {}; }
    virtual ElementToolState getWordWrapTool() const { return {}; }
    virtual double wrapToolTop() const { return 0; }
    virtual ElementToolState getResizeTool() const { return {}; }
    virtual bool isResizingImage() const { return false; }
    virtual MindMapImage *attachedImage() const { return nullptr; }
    virtual MindMapNode *attachedNode() const { return nullptr; }
    virtual ElementToolState getResizeTopicTool() const { return {}; }
    virtual ElementToolState getRelinkRelationSourceTool() const { return {}; }
    virtual ElementToolState getRelinkRelationTargetTool() const { return {}; }
    virtual ElementToolState getHideTopicTool() const { return {}; }
    virtual ElementToolState getRotateTool() const { return {}; }
    virtual ElementToolState getUnlockPositionTool() const { return {}; }
};

// What the painter reads of the canvas's snap engine: the guide lines of the last snap.
class IEditorSnapEngineAccess {
public:
    virtual ~IEditorSnapEngineAccess() = default;
    virtual qint64 getGuideLineCount() const { return 0; }
    virtual GuideLine getGuideLineAtIndex(qint64) const { return {}; }
};

// What the painter reads of the editing canvas for the editing aids. The canvas
// that is a map's node editor implements it beside MindMapNodeEditor.
class PaintingCanvasState {
public:
    virtual ~PaintingCanvasState() = default;
    virtual INodeCreatorToolsAccess *elementTools() const { return nullptr; }
    // The location of a tool: the selected element's location plus the tool's offset.
    virtual QPointF getElementToolLocation(const ElementToolState &tool) const { return tool.offset; }
    virtual IEditorSnapEngineAccess *getSnapEngine() const { return nullptr; }
    // The rubber-band rectangle's path; empty when no drag selection runs.
    virtual QPainterPath buildDragSelectorPath() const { return {}; }
};

} // namespace quorvix
