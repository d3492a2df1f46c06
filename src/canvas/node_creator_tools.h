#pragma once

#include <QByteArray>
#include <QPointF>
#include <QtGlobal>

#include <array>

#include "layout/painting_canvas_state.h"

namespace quorvix {

class MindMap;
class MindMapElement;
class MindMapImage;
class MindMapNode;
class MindMapNodeEditor;
class MindMapRelation;
class NodeGroup;
class SnapEngine;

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

// The thirteen small handles around the selected element of one canvas: where
// each sits around each kind of element, which are shown, which one a press
// hits, and what a press, drag, release or cancel of each does to the map.
//
// The canvas (its node editor) re-attaches the handles whenever the selection
// changes while no tool is active, tests every press against them first and
// drives a hit through beginToolMove, moveActiveToolTo and endToolMove or
// cancelToolMove. A drag that changes the map prepares the map's delayed undo
// snapshot at the press, pushes it as one step at the release, and reloads the
// map from it when cancelled. Offsets are relative to the element's location
// (its centre), in map coordinates with y down.
class NodeCreatorTools : public INodeCreatorToolsAccess {
public:
    static constexpr qint64 ToolCount = 13;

    explicit NodeCreatorTools(MindMapNodeEditor *nodeEditor);
    ~NodeCreatorTools() override;
    NodeCreatorTools(const NodeCreatorTools &) = delete;
    NodeCreatorTools &operator=(const NodeCreatorTools &) = delete;

    MindMapNodeEditor *nodeEditor() const { return m_nodeEditor; }
    MindMap *mindMap() const;
    // The node editor's snap engine, when it has one.
    SnapEngine *getSnapEngine() const;

    // Process-wide: whether topics show the resize tool (the canvas mirrors its setting here).
    static bool topicHasResizeTool() { return s_topicHasResizeTool; }
    static void setTopicHasResizeTool(bool shown) { s_topicHasResizeTool = shown; }

    // ---- what the handles are attached to ----
    MindMapElement *attachedElement() const;
    MindMapNode *attachedNode() const override;
    MindMapImage *attachedImage() const override;
    MindMapRelation *attachedRelation() const;
    NodeGroup *attachedNodeGroup() const;

    // ---- states ----
    qint64 count() const { return ToolCount; }
    // A copy of one tool's state with `active` filled in; the all-zero state for
    // an index outside 0 ... 12.
    ElementToolState getToolStateAtIndex(NodeToolIndex index) const;
    ElementToolState getCreatorTool() const override { return getToolStateAtIndex(creatorToolIndex); }
    ElementToolState getWordWrapTool() const override { return getToolStateAtIndex(rightWrapToolIndex); }
    ElementToolState getActionBarTool() const override { return getToolStateAtIndex(actionBarToolIndex); }
    ElementToolState getNoteTool() const override { return getToolStateAtIndex(noteToolIndex); }
    ElementToolState getAddSiblingTool() const override { return getToolStateAtIndex(addSiblingToolIndex); }
    ElementToolState getResizeTool() const override { return getToolStateAtIndex(resizeToolIndex); }
    ElementToolState getCollapseTool() const override { return getToolStateAtIndex(collapseToolIndex); }
    ElementToolState getRelinkRelationSourceTool() const override {
        return getToolStateAtIndex(relinkRelationSourceToolIndex);
    }
    ElementToolState getRelinkRelationTargetTool() const override {
        return getToolStateAtIndex(relinkRelationTargetToolIndex);
    }
    ElementToolState getHideTopicTool() const override { return getToolStateAtIndex(hideTopicToolIndex); }
    ElementToolState getRotateTool() const override { return getToolStateAtIndex(rotateToolIndex); }
    ElementToolState getResizeTopicTool() const override { return getToolStateAtIndex(resizeTopicToolIndex); }
    ElementToolState getUnlockPositionTool() const override {
        return getToolStateAtIndex(unlockPositionToolIndex);
    }
    ElementToolState getActiveToolState() const { return getToolStateAtIndex(m_activeTool); }

    NodeToolIndex activeTool() const { return m_activeTool; }
    bool isActive() const { return m_activeTool != noToolIndex; }
    virtual bool isDragging() const { return m_dragging; }
    bool isResizingImage() const override { return m_isResizingImage; }
    double wrapToolTop() const override { return m_wrapToolTop; }
    double currentRotation() const { return m_currentRotation; }

    bool visible() const override { return m_visible; }
    // Stores a changed value and repaints the canvas.
    void setVisible(bool visible);

    // ---- placement and hit test ----
    // The tool under a map point (left and top edges in, right and bottom out;
    // the lower index wins), or noToolIndex.
    virtual NodeToolIndex hitTest(const QPointF &point) const;
    // The map point of a tool's centre.
    virtual QPointF toolLocation(NodeToolIndex index) const;
    // Places the handles around the focus element and refreshes their visibility.
    virtual void attachToSelection();
    void updateToolsVisibility();
    void attachWrapTool(MindMapElement *element);
    void attachEmbeddedImageResizeTool(MindMapNode *node);
    void attachRelationTools(MindMapRelation *relation);
    void endLayoutLock();
    // Back to rest: no active tool, no layout lock, no guide lines, no snapshot, no drop target.
    void resetActiveState();

    // ---- the drag of one handle ----
    virtual bool supportsAutoScroll() const;
    virtual void beginToolMove(NodeToolIndex tool, const QPointF &dragStart);
    // One pointer step; false when no tool is active or nothing is selected.
    virtual bool moveActiveToolTo(const QPointF &point);
    // The release; false when no tool was active.
    virtual bool endToolMove();
    virtual void cancelToolMove();

    bool isClickOnlyTool(NodeToolIndex index) const;
    // The image scale preset nearest above a scale (1.0 ... 3.125).
    double getScalePreset(double scale) const;
    // A minimum size in steps of 10; 0 (automatic) below 90 percent of what the content needs.
    static double getSizePresetForSize(double size, double requiredSize);
    // The largest re-rendered picture: the smaller of the limit and the source's
    // largest side, or the limit when the source's size is not known (0).
    static qint64 renditionLimit(qint64 limit, qint64 sourceMaxDimension);
    // A picture's rendition for a wanted size: the nearest multiple of 16 (halves
    // up), at least 48, never above the limit (a limit below 48 wins).
    static qint64 renditionSize(double wanted, qint64 limit);
    void startRotateBranch(MindMapNode *node);
    void rotateBranch(const QPointF &point, MindMapNode *node);

protected:
    // Whether Shift is held at this moment (a picture resize then keeps its rendition).
    virtual bool shiftKeyHeld() const;

private:
    struct ImageResizeStep {
        double dist = 0;
        qint64 rendition = 0;
    };
    void imageResizeStep(MindMapElement *element, const QPointF &q);
    ImageResizeStep measureImageResize(MindMapElement *element, const QPointF &q) const;
    void applyFinalPicture(MindMapElement *element);
    void wordWrapStep(MindMapElement *element, const QPointF &p, const QPointF &q);
    void topicResizeStep(MindMapNode *node, const QPointF &q);
    void setOffset(NodeToolIndex index, const QPointF &offset) { m_tools[size_t(index)].offset = offset; }

    std::array<ElementToolState, ToolCount> m_tools{};
    bool m_visible = false;
    bool m_readOnly = false;
    NodeToolIndex m_activeTool = noToolIndex;
    QPointF m_dragStart;
    QPointF m_dragOffset;
    QPointF m_lastMovedLocation;
    double m_startImageScale = 1;
    double m_startImageDistance = 0;
    qint64 m_maxImageSize = 0;
    bool m_dragging = false;
    bool m_isResizingImage = false;
    bool m_layoutLocked = false;
    QByteArray m_undoState;
    double m_initialTextWidth = 0;
    double m_wrapToolTop = 0;
    std::array<double, ToolCount> m_scalePresets{};
    double m_currentRotation = 0;
    double m_rotateToolVOffset = 0;
    MindMapNodeEditor *m_nodeEditor; // not owned: the canvas
    static inline bool s_topicHasResizeTool = false;
};

} // namespace quorvix
