#pragma once

#include <QPointF>

#include "layout/painting_canvas_state.h"

namespace quorvix {

class MindMapNodeEditor;

// The index of an element tool handle; -1 when none.
using NodeToolIndex = qint64;
inline constexpr NodeToolIndex noToolIndex = -1;
inline constexpr NodeToolIndex creatorToolIndex = 0;
inline constexpr NodeToolIndex rightWrapToolIndex = 1;
inline constexpr NodeToolIndex actionBarToolIndex = 2;
inline constexpr NodeToolIndex noteToolIndex = 3;
inline constexpr NodeToolIndex addSiblingToolIndex = 4;
inline constexpr NodeToolIndex resizeToolIndex = 5;
inline constexpr NodeToolIndex collapseToolIndex = 6;
inline constexpr NodeToolIndex relinkRelationSourceToolIndex = 7;
inline constexpr NodeToolIndex relinkRelationTargetToolIndex = 8;
inline constexpr NodeToolIndex hideTopicToolIndex = 9;
inline constexpr NodeToolIndex rotateToolIndex = 10;
inline constexpr NodeToolIndex resizeTopicToolIndex = 11;
inline constexpr NodeToolIndex unlockPositionToolIndex = 12;

// The tool handles around the selected element as the canvas drives them: it
// re-attaches them to the selection, shows or hides them, tests every press
// against them first and hands a hit to a tool drag. The painter reads the
// handles through NodeCreatorTools. This base places no handle, so nothing is
// ever hit; the handles themselves come with the element tools.
class ElementTools : public NodeCreatorTools {
public:
    explicit ElementTools(MindMapNodeEditor *nodeEditor) : m_nodeEditor(nodeEditor) {}

    MindMapNodeEditor *nodeEditor() const { return m_nodeEditor; }

    // Process-wide: whether topics show the resize tool (the canvas mirrors its setting here).
    static bool topicHasResizeTool() { return s_topicHasResizeTool; }
    static void setTopicHasResizeTool(bool shown) { s_topicHasResizeTool = shown; }

    bool visible() const override { return m_visible; }
    // Stores the value; a change repaints the canvas.
    void setVisible(bool visible);

    virtual void attachToSelection() {}
    // The tool under a map point, or noToolIndex.
    virtual NodeToolIndex hitTest(const QPointF &) const { return noToolIndex; }
    // The map point of a tool's centre.
    virtual QPointF toolLocation(NodeToolIndex) const { return {}; }
    NodeToolIndex activeTool() const { return m_activeTool; }
    bool isActive() const { return m_activeTool != noToolIndex; }
    virtual bool isDragging() const { return false; }

    // The drag of one handle: begun at a map point, moved, then ended or cancelled.
    virtual bool supportsAutoScroll() const { return false; }
    virtual void beginToolMove(NodeToolIndex tool, const QPointF &) { m_activeTool = tool; }
    virtual void moveActiveToolTo(const QPointF &) {}
    virtual void endToolMove() { m_activeTool = noToolIndex; }
    virtual void cancelToolMove() { m_activeTool = noToolIndex; }

protected:
    MindMapNodeEditor *m_nodeEditor; // not owned
    NodeToolIndex m_activeTool = noToolIndex;
    bool m_visible = false;
    static inline bool s_topicHasResizeTool = false;
};

} // namespace quorvix
