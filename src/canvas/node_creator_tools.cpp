/*
 * Places the handle tools around the selected map element, finds which one is under the pointer
 * and turns a press, drag and release on it into an edit of the map. attachToSelection stores each
 * tool's position as an offset from the element's location and then decides which tools show. A
 * gesture runs beginToolMove, moveActiveToolTo any number of times, then endToolMove or
 * cancelToolMove. These calls share the active tool, the drag flag, the undo snapshot taken at the
 * press and the layout lock. resetActiveState clears that state, so code that still needs some of
 * it must copy it first.
 */
#include "canvas/node_creator_tools.h"

#include <QGuiApplication>
#include <QLineF>

#include <cmath>
#include <numbers>

#include "canvas/snap_engine.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_listeners.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "model/node_icon.h"
#include "model/word_wrap_state.h"
#include "platform/string_table.h"
#include "styles/node_style.h"

namespace quorvix {

namespace {

// Half the side of a tool's square hit area. Spacings below build on it: centres 2 * R + 4 apart
// leave a gap of 4 between two tools.
constexpr double R = nodeToolsRadius;

// The integer nearest to x, halves away from zero.
double roundAway(double x) {
    return std::round(x);
}

double squaredDistance(const QPointF &a, const QPointF &b) {
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

double length(const QPointF &v) {
    return std::sqrt(v.x() * v.x() + v.y() * v.y());
}

// The element's own type tag decides the cast, so a null element or one of another kind gives null
// and callers can test the result directly.
MindMapNode *asNode(MindMapElement *e) {
    return e && e->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(e) : nullptr;
}

MindMapText *asText(MindMapElement *e) {
    return e && e->elementType() == ElementTypeText ? static_cast<MindMapText *>(e) : nullptr;
}

MindMapImage *asImage(MindMapElement *e) {
    return e && e->elementType() == ElementTypeImage ? static_cast<MindMapImage *>(e) : nullptr;
}

// Cross links and parent relations share the MindMapRelation base, so both kinds pass here.
MindMapRelation *asRelation(MindMapElement *e) {
    return e && (e->elementType() == ElementTypeCrossLink || e->elementType() == ElementTypeParentRelation)
               ? static_cast<MindMapRelation *>(e)
               : nullptr;
}

// A branch, its topic first, then depth first in child order.
QList<MindMapNode *> branchOf(MindMapNode *top) {
    QList<MindMapNode *> list;
    if (top)
        top->collectNodeAndChildrenInArray(list);
    return list;
}

// The picture a resize works on: the free image, or the topic's embedded picture.
QSizeF pictureImageSize(MindMapElement *e) {
    if (MindMapImage *image = asImage(e))
        return image->image().size();
    if (MindMapNode *node = asNode(e); node && node->embeddedImage())
        return node->embeddedImage()->image().size();
    // A default QSizeF is -1 by -1, so the larger side comes out negative and the callers' m > 0
    // checks skip the scaling.
    return {};
}

} // namespace

NodeCreatorTools::NodeCreatorTools(MindMapNodeEditor *nodeEditor) : m_nodeEditor(nodeEditor) {
    for (ElementToolState &tool : m_tools)
        tool.visible = true;
    // Descending divisors give ascending scales: 300 / 300 = 1, 300 / 270 = 1.11, up to 300 / 96 =
    // 3.125. getScalePreset depends on that ascending order.
    static constexpr std::array<double, ToolCount> divisors{300, 270, 240, 210, 180, 160, 145,
                                                            130, 120, 112, 106, 100, 96};
    for (size_t i = 0; i < divisors.size(); ++i)
        m_scalePresets[i] = 300.0 / divisors[i];
}

NodeCreatorTools::~NodeCreatorTools() = default;

// Null without an editor. The other methods reach the map through here and must allow for that.
MindMap *NodeCreatorTools::mindMap() const {
    return m_nodeEditor ? m_nodeEditor->mindMap() : nullptr;
}

// The editor can offer a snap engine only if it also implements PaintingCanvasState. Either cast
// may fail, so the result can be null and callers test it.
SnapEngine *NodeCreatorTools::getSnapEngine() const {
    auto *canvas = dynamic_cast<PaintingCanvasState *>(m_nodeEditor);
    return canvas ? dynamic_cast<SnapEngine *>(canvas->getSnapEngine()) : nullptr;
}

// queryKeyboardModifiers asks the platform for the keys held right now, where keyboardModifiers
// would report the state as of the last event received.
bool NodeCreatorTools::shiftKeyHeld() const {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// ---- attached element -------------------------------------------------------------------

namespace {

// The map's selected element of one kind; none without a map.
template <typename Element> Element *selectedIn(const MindMap *map, Element *(MindMap::*selected)() const) {
    return map ? (map->*selected)() : nullptr;
}

} // namespace

MindMapElement *NodeCreatorTools::attachedElement() const {
    return selectedIn(mindMap(), &MindMap::selectedElement);
}

MindMapNode *NodeCreatorTools::attachedNode() const {
    return selectedIn(mindMap(), &MindMap::selectedNode);
}

MindMapImage *NodeCreatorTools::attachedImage() const {
    return selectedIn(mindMap(), &MindMap::selectedImage);
}

MindMapRelation *NodeCreatorTools::attachedRelation() const {
    return selectedIn(mindMap(), &MindMap::selectedRelation);
}

NodeGroup *NodeCreatorTools::attachedNodeGroup() const {
    return selectedIn(mindMap(), &MindMap::selectedNodeGroup);
}

// ---- states -------------------------------------------------------------------------------

ElementToolState NodeCreatorTools::getToolStateAtIndex(NodeToolIndex index) const {
    if (index < 0 || index >= ToolCount)
        return ElementToolState();
    ElementToolState state = m_tools[size_t(index)];
    state.active = index == m_activeTool;
    return state;
}

void NodeCreatorTools::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (m_nodeEditor)
        m_nodeEditor->mindMapChanged();
}

QPointF NodeCreatorTools::toolLocation(NodeToolIndex index) const {
    return getElementToolLocation(getToolStateAtIndex(index), attachedElement());
}

// Tests squares of side 2 * R around the tool centres. Left and top edges count, right and bottom
// edges do not, so two squares that touch never both match. Where squares overlap, the lower index
// wins.
NodeToolIndex NodeCreatorTools::hitTest(const QPointF &p) const {
    MindMapElement *e = attachedElement();
    if (!m_visible || !e)
        return noToolIndex;
    const QPointF l = e->location();
    for (NodeToolIndex i = 0; i < ToolCount; ++i) {
        const ElementToolState &t = m_tools[size_t(i)];
        if (!t.visible)
            continue;
        const double left = l.x() + t.offset.x() - R, top = l.y() + t.offset.y() - R;
        if (p.x() >= left && p.x() < left + 2 * R && p.y() >= top && p.y() < top + 2 * R)
            return i;
    }
    return noToolIndex;
}

// ---- placement ------------------------------------------------------------------------------

void NodeCreatorTools::attachToSelection() {
    MindMapElement *e = attachedElement();
    switch (e ? e->elementType() : ElementTypeNone) {
    case ElementTypeNode: {
        auto *node = static_cast<MindMapNode *>(e);
        const QSizeF size = node->size();
        const double hw = size.width() / 2;
        const double d = double(node->collapseMarkerDirection());
        // The collapse marker direction is a factor, so its sign picks the side. For a topic 100
        // wide and direction 1, x0 is 57: the creator tool goes to 57 and the collapse tool to
        // -57.
        const double x0 = d * (hw + 7);
        setOffset(creatorToolIndex, {x0, 0});
        setOffset(collapseToolIndex, {-x0, 0});
        // Near the left edge on a wide topic, but at least R + 2 from the centre. The note tool
        // mirrors this at -ax, so on a narrow topic the two centres still stay 2 * R + 4 apart.
        const double ax = std::min(2 * R - hw, -(R + 2));
        const double ay = -7 - size.height() / 2;
        setOffset(actionBarToolIndex, {ax, ay});
        setOffset(noteToolIndex, {-ax, ay});
        setOffset(addSiblingToolIndex, {ax, -ay});
        // When ax is above -15.4 the sibling tool sits close to the middle, so the rotate tool
        // drops 16 further to clear it. For a height of 40, ay is -27, giving 43 in that case, and
        // otherwise 27, which is raised to the minimum of 30.
        double v = ax > -15.4 ? 16 - ay : -ay;
        v = std::max(v, 30.0);
        setOffset(rotateToolIndex, {0, v});
        // Kept as the radius of the circle on which rotateBranch moves this tool.
        m_rotateToolVOffset = v;
        if (MindMapNode::topicHasCollapseHideTools()) {
            setOffset(hideTopicToolIndex, {x0, 0});
            setOffset(creatorToolIndex, {-x0, 0});
            // An expanded topic with children shows its collapse tool at -x0, so the creator tool
            // moves one tool width and a gap further out. For a collapsed topic the creator tool
            // is hidden, and without children the collapse tool is, so no shift is needed there.
            if (!node->collapsed() && node->childCount() > 0)
                setOffset(creatorToolIndex, {-x0 - d * (2 * R + 4), 0});
        } else if (s_topicHasResizeTool) {
            // The resize tool takes the place next to the topic, and the creator tool moves
            // outwards by one tool width plus 4.
            setOffset(resizeTopicToolIndex, {x0, 0});
            setOffset(creatorToolIndex, {x0 + d * (2 * R + 4), 0});
        }
        if (node->hasEmbeddedImage())
            attachEmbeddedImageResizeTool(node);
        attachWrapTool(node);
        break;
    }
    case ElementTypeGroup: {
        const QRectF b = e->bounds();
        setOffset(creatorToolIndex, {std::min(2 * R - b.width() / 2, -(R + 2)), -7 - b.height() / 2});
        break;
    }
    case ElementTypeImage: {
        const QRectF b = e->bounds();
        const double hw = b.width() / 2, hh = b.height() / 2;
        const QPointF bar(std::min(-5.0, 7 - hw), -7 - hh);
        setOffset(actionBarToolIndex, bar);
        setOffset(resizeToolIndex, {hw + 4, -7 - hh});
        setOffset(unlockPositionToolIndex, bar + QPointF(20, 0));
        break;
    }
    case ElementTypeText: {
        const QRectF b = e->bounds();
        setOffset(actionBarToolIndex, {std::min(-5.0, 7 - b.width() / 2), -7 - b.height() / 2});
        attachWrapTool(e);
        break;
    }
    case ElementTypeCrossLink:
    case ElementTypeParentRelation:
        attachRelationTools(static_cast<MindMapRelation *>(e));
        break;
    default:
        break;
    }
    // resetActiveState refreshes the visibility itself, so both branches do it once. An active
    // gesture cannot continue here because the offsets it was moving have just been replaced.
    if (isActive())
        resetActiveState();
    else
        updateToolsVisibility();
}

// Puts the wrap tool under the right end of the text, at the lower of two heights: 4 below the
// element or 8 below the text. With an element bottom of 100 and a text bottom of 98, that is
// max(104, 106) = 106.
void NodeCreatorTools::attachWrapTool(MindMapElement *e) {
    QRectF tb;
    if (MindMapNode *node = asNode(e))
        tb = node->textBounds();
    else if (MindMapText *text = asText(e))
        tb = text->textBounds();
    else
        return;
    const QRectF b = e->bounds();
    const QPointF centre(tb.right() - 4, std::max(b.bottom() + 4, tb.bottom() + 8));
    // The bounds are in map coordinates, so the location is taken off to get an offset.
    setOffset(rightWrapToolIndex, centre - e->location());
    m_wrapToolTop = tb.top();
}

// Sits 4 left of and 7 below the picture's top right corner. measureImageResize adds (4, -7) to
// get back to that corner, so the two must change together.
void NodeCreatorTools::attachEmbeddedImageResizeTool(MindMapNode *node) {
    if (!node)
        return;
    const QRectF r = node->embeddedImageBounds();
    const QPointF l = node->location();
    setOffset(resizeToolIndex, {r.right() - l.x() - 4, r.top() - l.y() + 7});
}

void NodeCreatorTools::attachRelationTools(MindMapRelation *relation) {
    if (!relation)
        return;
    const QPointF l = relation->location();
    const RelationPath &p = relation->relationPath();
    setOffset(actionBarToolIndex, {0, 0});
    if (MindMapNode *source = relation->sourceNode())
        setOffset(relinkRelationSourceToolIndex,
                  (p.isNull() ? QPointF() : p.calcSourceArrowPosition(source->bounds()).point) - l);
    MindMapNode *target = relation->targetNode();
    if (!target)
        return;
    if (relation->elementType() == ElementTypeCrossLink) {
        setOffset(relinkRelationTargetToolIndex,
                  (p.isNull() ? QPointF() : p.calcTargetArrowPosition(target->bounds()).point) - l);
        return;
    }
    // A hidden target offers no outline to aim at, so the tool goes to the end of the path, where
    // a click shows the topic again.
    if (target->isHidden()) {
        setOffset(hideTopicToolIndex, p.endPoint() - l);
        return;
    }
    // Shrinking the target by 4 on each side puts the tool slightly inside its edge. The minimum
    // of 1 keeps a very small topic from giving a rectangle of negative size.
    QRectF r = target->bounds().adjusted(4, 4, -4, -4);
    r.setWidth(std::max(r.width(), 1.0));
    r.setHeight(std::max(r.height(), 1.0));
    QPointF offset = p.calcTargetArrowPosition(r).point - l;
    // The action bar tool is at offset (0, 0), so a spot within about 8.85 of it is given up for
    // the path's end. An offset of (6, 6) gives 72 and is replaced, while (9, 0) gives 81 and
    // stays.
    if (offset.x() * offset.x() + offset.y() * offset.y() < 78.4)
        offset = p.endPoint() - l;
    setOffset(hideTopicToolIndex, offset);
}

// Derives every tool's visibility afresh from the selection and the read-only state. This also
// brings back the tools that a drag has hidden.
void NodeCreatorTools::updateToolsVisibility() {
    MindMap *map = mindMap();
    const bool ro = m_nodeEditor && m_nodeEditor->isReadOnly();
    m_readOnly = ro;
    const bool multi = map && map->hasMultipleSelection();
    MindMapNode *topic = attachedNode();
    // Group, image and text are null when read-only, and the relation is null in a multiple
    // selection, so some conditions below leave out a check that is already settled here.
    NodeGroup *group = ro ? nullptr : attachedNodeGroup();
    MindMapImage *image = ro ? nullptr : attachedImage();
    MindMapText *text = ro || !map ? nullptr : map->selectedTextElement();
    MindMapRelation *relation = multi ? nullptr : attachedRelation();
    const bool single = !multi;
    const bool hasChildren = topic && topic->childCount() > 0;

    auto show = [&](NodeToolIndex i, bool v) { m_tools[size_t(i)].visible = v; };
    show(creatorToolIndex, !ro && single && ((topic && !topic->collapsed()) || group));
    show(rightWrapToolIndex, !ro && single &&
                                 ((topic && WordWrapState::isTextWrappable(topic->text())) ||
                                  (text && WordWrapState::isTextWrappable(text->text()))));
    // Has no single-selection condition of its own, so it stays for several selected topics,
    // images or texts. A relation was already ruled out in that case.
    show(actionBarToolIndex, !ro && (relation || topic || image || text));
    // In a read-only map the note tool remains only where there is a note to look at.
    show(noteToolIndex, single && topic && (!ro || topic->hasNote()));
    show(addSiblingToolIndex, !ro && single && topic && topic->parent());
    show(resizeToolIndex, !ro && single &&
                              ((image && !image->image().isNull()) ||
                               (topic && topic->hasEmbeddedImage() && !topic->embeddedImage()->image().isNull())));
    show(collapseToolIndex, single && hasChildren);
    show(relinkRelationSourceToolIndex, relation && !ro);
    show(relinkRelationTargetToolIndex, relation && relation->elementType() == ElementTypeCrossLink && !ro);
    show(hideTopicToolIndex, (relation && relation->elementType() == ElementTypeParentRelation) ||
                                 (MindMapNode::topicHasCollapseHideTools() && single && topic && topic->isVisible()));
    // Turning a branch sets topic locations directly, so it is offered only where the layout is
    // free and not automatic, and where visible children exist to be turned.
    show(rotateToolIndex, !ro && single && hasChildren && !topic->collapsed() && !topic->isAutoLayout() &&
                              topic->layoutMode() == LayoutFree);
    show(resizeTopicToolIndex, s_topicHasResizeTool && !ro && single && topic);
    show(unlockPositionToolIndex, !ro && image && image->shouldShowUnlockTool());
}

// The flag pairs each unlock with the one lock taken when a drag starts. A second call does
// nothing, which lets cancelToolMove call it before resetActiveState does.
void NodeCreatorTools::endLayoutLock() {
    if (!m_layoutLocked)
        return;
    m_layoutLocked = false;
    if (MindMap *map = mindMap())
        map->unlockAutoLayout();
}

// Ends the gesture without committing or rolling back anything. The undo snapshot is merely
// forgotten here, so callers that want to push or cancel it must take the token first, and must
// also read the drag flag and tool location before calling.
void NodeCreatorTools::resetActiveState() {
    m_activeTool = noToolIndex;
    endLayoutLock();
    if (SnapEngine *snap = getSnapEngine())
        snap->cancelGuideLines();
    m_currentRotation = 0;
    m_dragging = false;
    m_undoState = QByteArray();
    // Needed after clearing the active tool, because a drag hides the other tools.
    updateToolsVisibility();
    if (MindMap *map = mindMap())
        map->setDropTarget(nullptr);
}

// ---- press ----------------------------------------------------------------------------------

bool NodeCreatorTools::isClickOnlyTool(NodeToolIndex index) const {
    switch (index) {
    case actionBarToolIndex:
    case noteToolIndex:
    case collapseToolIndex:
    case hideTopicToolIndex:
    case unlockPositionToolIndex:
        return true;
    case creatorToolIndex:
        return attachedNodeGroup() != nullptr;
    default:
        return false;
    }
}

// Auto-scroll applies to the drags that carry a tool to a place on the map, not to those that
// resize, wrap or rotate, and not before the drag threshold is passed.
bool NodeCreatorTools::supportsAutoScroll() const {
    return m_dragging && (m_activeTool == creatorToolIndex || m_activeTool == addSiblingToolIndex ||
                          m_activeTool == relinkRelationSourceToolIndex ||
                          m_activeTool == relinkRelationTargetToolIndex);
}

// Starts a gesture. Whatever an earlier one left behind is cleared first, then the values that
// later steps measure against are recorded, and for tools that change the map continuously an undo
// snapshot is taken before the first change.
void NodeCreatorTools::beginToolMove(NodeToolIndex tool, const QPointF &p) {
    resetActiveState();
    if (!m_visible || tool < 0 || tool >= ToolCount)
        return;
    m_activeTool = tool;
    m_dragStart = p;
    m_lastMovedLocation = p;
    // The distance from pointer to tool centre, added to later pointer positions so the tool does
    // not jump. A press at x = 103 on a tool centred at 100 gives -3.
    m_dragOffset = toolLocation(tool) - p;
    m_isResizingImage = false;
    MindMap *map = mindMap();
    MindMapElement *e = attachedElement();
    if (!map || !e)
        return;
    const int kind = e->elementType();
    // Whether the picture can be stored again from its source, at most `limit` large.
    auto reRenderDecision = [&](const ImageSource *source, qint64 limit) {
        // Without a usable source, or with Shift held, m_isResizingImage stays false and the drag
        // steps through the fixed scale presets instead.
        if (!source || shiftKeyHeld())
            return;
        ImageSource copy;
        copy.assign(source);
        if (!copy.validate())
            return;
        m_isResizingImage = true;
        m_maxImageSize = renditionLimit(limit, copy.getMaxDimension());
    };
    if (tool == rightWrapToolIndex && (kind == ElementTypeNode || kind == ElementTypeText)) {
        m_undoState = map->prepareDelayedUndoableOperation(QStringLiteral("undoable_op_word_wrap"));
        m_initialTextWidth = asNode(e) ? asNode(e)->textSize().width() : asText(e)->textSize().width();
    } else if (tool == resizeToolIndex && kind == ElementTypeImage) {
        MindMapImage *image = asImage(e);
        m_startImageScale = image->scale();
        // Half the diagonal, the same measure that measureImageResize takes during the drag, so
        // their ratio is the growth factor. Bounds of 80 by 60 give length(40, 30) = 50.
        m_startImageDistance = length(QPointF(image->bounds().width() / 2, image->bounds().height() / 2));
        m_undoState = map->imageTransformBegan();
        reRenderDecision(image->imageSource(), ThumbnailImageSizeLimit);
    } else if (tool == resizeToolIndex && kind == ElementTypeNode) {
        EmbeddedImage *picture = asNode(e)->embeddedImage();
        if (!picture)
            return;
        m_startImageScale = picture->scale();
        m_startImageDistance = length(QPointF(picture->size().width() / 2, picture->size().height() / 2));
        m_undoState = map->imageTransformBegan();
        reRenderDecision(picture->imageSource() ? &*picture->imageSource() : nullptr, MaximumEmbeddedImageSize);
    } else if (tool == rotateToolIndex && kind == ElementTypeNode) {
        startRotateBranch(asNode(e));
    } else if (tool == resizeTopicToolIndex && kind == ElementTypeNode) {
        m_undoState = map->prepareDelayedUndoableOperation(QStringLiteral("drag_to_resize_hint"));
    }
}

// ---- drag -----------------------------------------------------------------------------------

bool NodeCreatorTools::moveActiveToolTo(const QPointF &p) {
    if (!isActive())
        return false;
    // Recorded before the click-only check, because endToolMove uses it to tell a click from a
    // pointer that wandered off.
    m_lastMovedLocation = p;
    if (isClickOnlyTool(m_activeTool))
        return true;
    MindMapElement *e = attachedElement();
    MindMap *map = mindMap();
    if (!e || !map)
        return false;
    MindMapNode *node = asNode(e);
    // In an automatic layout a new sibling cannot be placed by hand. m_dragging stays false, so
    // the release adds it as a plain click would.
    if (m_activeTool == addSiblingToolIndex && node && node->isAutoLayout())
        return true;
    if (!m_dragging) {
        // Thresholds are squared distances: 5 units for most tools, 1 for the picture resize. A
        // move by (3, 3) gives 18 and is still a click, while (3, 4) gives 25 and starts the drag.
        const double threshold = m_activeTool == resizeToolIndex ? 1 : 25;
        if (squaredDistance(m_dragStart, p) < threshold)
            return true;
        m_dragging = true;
        for (NodeToolIndex i = 0; i < ToolCount; ++i)
            m_tools[size_t(i)].visible = i == m_activeTool;
        // These tools change an element's size at every step. Locking automatic layout keeps it
        // from reacting until endLayoutLock runs.
        if (m_activeTool == resizeToolIndex || m_activeTool == resizeTopicToolIndex ||
            m_activeTool == rightWrapToolIndex) {
            map->lockAutoLayout();
            m_layoutLocked = true;
        }
        if (m_activeTool == rightWrapToolIndex) {
            if (node) {
                node->wordWrappingStarted();
                // Read again after wrapping has started, so that the width the drag is measured
                // from is the one in effect at that moment.
                m_initialTextWidth = node->textSize().width();
            } else if (MindMapText *text = asText(e)) {
                text->wordWrappingStarted();
                m_initialTextWidth = text->textSize().width();
            }
        }
    }
    // From here on p is the pointer and q the centre of the tool.
    QPointF q = p + m_dragOffset;
    const QPointF l = e->location();
    if (asRelation(e)) {
        if (m_activeTool == relinkRelationSourceToolIndex || m_activeTool == relinkRelationTargetToolIndex) {
            setOffset(m_activeTool, q - l);
            if (m_nodeEditor)
                m_nodeEditor->relinkRelationToolMoved(m_activeTool == relinkRelationSourceToolIndex, q);
        }
        return true;
    }
    if (node && (m_activeTool == creatorToolIndex || m_activeTool == addSiblingToolIndex)) {
        // Snapping applies where locations are free. The snapped point becomes the tool's offset,
        // and endToolMove creates the topic at the tool's location, so the new topic lands on the
        // snapped point too.
        if (!node->isAutoLayout() && node->layoutMode() == LayoutFree)
            if (SnapEngine *snap = getSnapEngine())
                q = snap->snap(map, nullptr, q);
        setOffset(m_activeTool, q - l);
        if (m_nodeEditor)
            m_nodeEditor->createToolMoved(m_activeTool);
        return true;
    }
    if (m_activeTool == rightWrapToolIndex && (node || asText(e))) {
        wordWrapStep(e, p, q);
        return true;
    }
    if (m_activeTool == resizeToolIndex && (node || asImage(e))) {
        imageResizeStep(e, q);
        return true;
    }
    if (node && m_activeTool == rotateToolIndex) {
        rotateBranch(p, node);
        return true;
    }
    if (node && m_activeTool == resizeTopicToolIndex) {
        topicResizeStep(node, q);
        return true;
    }
    if (node) {
        setOffset(m_activeTool, q - l);
        if (m_nodeEditor)
            m_nodeEditor->createToolMoved(m_activeTool);
    }
    return true;
}

void NodeCreatorTools::wordWrapStep(MindMapElement *e, const QPointF &p, const QPointF &q) {
    // The pointer's travel counts twice because the text is centred and grows on both sides. From
    // an initial width of 120, a move of 15 to the right asks for 150.
    const qint64 w = qint64(roundAway(2 * (p.x() - m_dragStart.x()) + m_initialTextWidth));
    const QPointF l = e->location();
    setOffset(rightWrapToolIndex, q - l);
    QSizeF textSize;
    if (MindMapNode *node = asNode(e)) {
        const QRectF tb = node->textBounds();
        // The upper bound is raised to at least the minimum, since std::clamp requires its bounds
        // in order. The limited width places the tool only; the wrap width is set from the
        // unlimited value.
        const qint64 limited = std::clamp(w, node->minWrapWidth(), std::max(node->minWrapWidth(), node->maxWrapWidth()));
        node->setWrapWidth(w);
        // Places the tool at the right edge that the limited width would have around the text's
        // centre. When both widths are equal this is the text's right edge less 4. The bounds were
        // read before the new wrap width was set.
        setOffset(rightWrapToolIndex,
                  {tb.left() + (double(limited) + tb.width()) / 2 - 4 - l.x(), tb.bottom() + 8 - l.y()});
        textSize = node->textSize();
    } else if (MindMapText *text = asText(e)) {
        text->setWrapWidth(w);
        const qint64 limited = std::clamp(w, text->minWrapWidth(), std::max(text->minWrapWidth(), text->maxWrapWidth()));
        // Read after setWrapWidth, so that the tool follows the new number of lines.
        textSize = text->textSize();
        setOffset(rightWrapToolIndex, {double(limited / 2) - 4, textSize.height() / 2 + 8});
    }
    m_wrapToolTop = l.y() - textSize.height() / 2;
    if (m_nodeEditor)
        m_nodeEditor->mindMapChanged();
}

// Turns the tool centre into a distance from the picture's centre to its corner, and from that
// into a stored picture size. imageResizeStep uses it for the preview and applyFinalPicture for
// the result, which keeps the two in agreement. The rendition is meaningful only while
// m_isResizingImage is set, because the limit is set with it.
NodeCreatorTools::ImageResizeStep NodeCreatorTools::measureImageResize(MindMapElement *e, const QPointF &q) const {
    ImageResizeStep step;
    if (MindMapImage *image = asImage(e)) {
        const QRectF b = image->bounds();
        // Both minimums protect divisions: this one by the height and the later one by the aspect
        // itself.
        const double aspect = std::max(b.width() / std::max(b.height(), 0.1), 0.001);
        const QPointF v = q - image->location();
        // Takes off the 4 and 7 by which the tool stands outside the corner. The absolute values
        // make a drag across the centre act as its mirror image.
        const double ax = std::abs(v.x()) - 4, ay = std::abs(v.y()) - 7;
        // The side that reaches further decides, and the other follows the aspect ratio. For an 80
        // by 60 image with the tool at (64, -52), ax is 60 and ay is 45, which gives a distance of
        // 75 against 50 at the start, a factor of 1.5.
        const QPointF half = ax < aspect * ay ? QPointF(aspect * ay, ay) : QPointF(ax, ax / aspect);
        step.dist = length(half);
    } else if (MindMapNode *node = asNode(e)) {
        const QPointF c = node->embeddedImageBounds().center();
        step.dist = length(q + QPointF(4, -7) - c);
    }
    const QSizeF size = pictureImageSize(e);
    const double m = std::max(size.width(), size.height());
    if (step.dist > 0 && m > 0) {
        const double k = step.dist / std::max(m_startImageDistance, 1.0);
        // Continuing with a factor of 1.5 and a longer side of 400, 600 is wanted and
        // renditionSize makes it 608, if the limit allows.
        step.rendition = renditionSize(k * m, m_maxImageSize);
    }
    return step;
}

// Shows the new size in one of two ways. With a usable source it previews the picture size that
// will be stored on release; otherwise it snaps the scale to a preset.
void NodeCreatorTools::imageResizeStep(MindMapElement *e, const QPointF &q) {
    const ImageResizeStep step = measureImageResize(e, q);
    MindMapImage *image = asImage(e);
    MindMapNode *node = asNode(e);
    EmbeddedImage *embedded = node ? node->embeddedImage() : nullptr;
    if (!image && !embedded)
        return;
    if (m_isResizingImage) {
        const QSizeF size = pictureImageSize(e);
        const double m = std::max(size.width(), size.height());
        if (step.dist > 0 && m > 0) {
            // The stored picture is still the old one, so its scale is stretched to look like the
            // coming rendition. A rendition of 608 from 400 at a start scale of 1 gives 1.52.
            const double scale = double(step.rendition) / m * m_startImageScale;
            if (image)
                image->setDesignScale(scale);
            else
                embedded->setDesignScale(scale);
        }
    } else {
        // When nothing can be measured, 0 leads getScalePreset to the smallest preset.
        const double s = step.dist > 0 && m_startImageDistance > 0
                             ? step.dist / m_startImageDistance * m_startImageScale
                             : 0;
        if (image)
            image->setScale(getScalePreset(s));
        else
            embedded->setScale(getScalePreset(s));
    }
    // The tool returns to the corner of the resized picture instead of staying under the pointer,
    // so it shows the stepped size.
    if (image) {
        const QRectF b = image->bounds();
        setOffset(resizeToolIndex, {b.width() / 2 + 4, -(b.height() / 2 + 7)});
    } else {
        attachEmbeddedImageResizeTool(node);
    }
    if (m_nodeEditor)
        m_nodeEditor->mindMapChanged();
}

void NodeCreatorTools::topicResizeStep(MindMapNode *node, const QPointF &q) {
    const QPointF offset = q - node->location();
    setOffset(resizeTopicToolIndex, offset);
    NodeStyle *style = node->style();
    if (style) {
        const QSizeF required = node->requiredSize();
        // The tool stands 7 outside the topic's edge, and the topic is centred, hence less 7 and
        // then doubled. An offset of 87 gives 160.
        const double width = getSizePresetForSize(2 * std::max(std::abs(offset.x()) - 7, 0.0), required.width());
        const double height = getSizePresetForSize(2 * offset.y(), required.height());
        // Lives to the end of this block, so it spans both the width and the height change.
        StyleUpdateBatch batch(style);
        if (width > 0)
            style->changeMinWidth(width);
        else
            style->setPropCustomized(NodeStyle::MinWidthBit, false);
        if (height > 0)
            style->changeMinHeight(height);
        else
            style->setPropCustomized(NodeStyle::MinHeightBit, false);
    }
    if (m_nodeEditor)
        m_nodeEditor->mindMapChanged();
}

// A source dimension of 0 sets no bound of its own. Otherwise the smaller value wins, so a picture
// is not stored larger than its source.
qint64 NodeCreatorTools::renditionLimit(qint64 limit, qint64 sourceMaxDimension) {
    return sourceMaxDimension == 0 ? limit : std::min(limit, sourceMaxDimension);
}

qint64 NodeCreatorTools::renditionSize(double wanted, qint64 limit) {
    qint64 n = qint64(roundAway(wanted));
    // Rounds to the nearest multiple of 16: 100 becomes 96 and 104 becomes 112. Stepping keeps
    // small pointer moves from asking for a new size each time.
    n = 16 * qint64(std::floor((double(n) + 8) / 16));
    n = std::max<qint64>(n, 48);
    // The limit comes last, so it wins over both the minimum of 48 and the step of 16: with a
    // limit of 40 the result is 40.
    return std::min(n, limit);
}

// Rounds to the nearest 10, and returns 0 for a size under nine tenths of what the topic needs. A
// size of 87 becomes 90, which stands against a required 80 (limit 72) but gives 0 against 120
// (limit 108).
double NodeCreatorTools::getSizePresetForSize(double size, double requiredSize) {
    const double v = 10 * roundAway(std::abs(size) / 10);
    return v < 0.9 * requiredSize ? 0 : v;
}

// Compares with the midpoints between neighbouring presets to find the nearest one. For 1.2 the
// midpoints 1.06 and 1.18 are passed and 1.34 is not, so the result is 1.25. Values outside the
// range get the first or last preset.
double NodeCreatorTools::getScalePreset(double s) const {
    for (size_t i = 0; i + 1 < m_scalePresets.size(); ++i)
        if ((m_scalePresets[i] + m_scalePresets[i + 1]) / 2 > s)
            return m_scalePresets[i];
    return m_scalePresets.back();
}

// ---- rotation -------------------------------------------------------------------------------

void NodeCreatorTools::startRotateBranch(MindMapNode *node) {
    MindMap *map = mindMap();
    if (!map || !node)
        return;
    m_undoState = map->prepareDelayedUndoableOperation(QStringLiteral("undoable_op_rotate"));
    m_currentRotation = 0;
    // Remembers where each topic of the branch was at the press. rotateBranch turns these saved
    // points each time, so errors do not add up over a long drag.
    for (MindMapNode *u : branchOf(node))
        u->setDragOffset(u->location());
}

void NodeCreatorTools::rotateBranch(const QPointF &p, MindMapNode *t) {
    MindMap *map = mindMap();
    if (!map || !t)
        return;
    const QPointF c = t->location();
    const QPointF v = p + m_dragOffset - c;
    // This close to the centre the pointer gives no dependable direction.
    if (length(v) < 1)
        return;
    double a;
    // The angle is 0 straight down, where the tool rests, and grows towards the right. atan covers
    // half a turn only, so pi is added for a pointer above the centre. A pointer at (1, -1) gives
    // -pi/4 + pi = 3/4 pi.
    if (v.y() != 0) {
        a = double(std::atan(float(v.x() / v.y())));
        if (v.y() < 0)
            a += std::numbers::pi;
    } else {
        a = v.x() < 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    }
    const double step = std::numbers::pi / 48;
    // Steps of 3.75 degrees. Adding 0.4999 before rounding takes almost any fraction up to the
    // next step: 0.3 steps becomes 0.7999 and rounds to 1, while exactly 0 stays 0.
    const double rotated = step * roundAway(a / step + 0.4999);
    if (rotated == m_currentRotation)
        return;
    m_currentRotation = rotated;
    setOffset(rotateToolIndex, {m_rotateToolVOffset * double(std::sin(float(rotated))),
                                m_rotateToolVOffset * double(std::cos(float(rotated)))});
    // Brackets the location changes of the whole branch. The loop has no early return, so
    // endUpdate is always reached.
    map->beginUpdate();
    for (MindMapNode *u : branchOf(t)) {
        // The topic itself is the pivot, and topics under automatic layout get their place from
        // the layout.
        if (u == t || u->isAutoLayout())
            continue;
        const QPointF s = u->dragOffset();
        const double d = length(s - c);
        if (d <= 0)
            continue;
        double b;
        if (s.x() != c.x()) {
            b = double(std::atan(float((s.y() - c.y()) / (s.x() - c.x()))));
            if (s.x() < c.x())
                b += std::numbers::pi;
        } else {
            b = s.y() > c.y() ? std::numbers::pi / 2 : -std::numbers::pi / 2;
        }
        // This angle runs from the right towards the bottom, opposite to the tool's, so the
        // rotation is subtracted. A topic straight below the pivot has pi/2; a rotation of pi/2
        // brings it to 0, directly to the right.
        b -= rotated;
        u->setLocation(c + d * QPointF(std::cos(b), std::sin(b)));
    }
    map->endUpdate();
}

// ---- release and cancel -----------------------------------------------------------------------

void NodeCreatorTools::applyFinalPicture(MindMapElement *e) {
    MindMap *map = mindMap();
    MindMapImage *image = asImage(e);
    MindMapNode *node = asNode(e);
    EmbeddedImage *embedded = node ? node->embeddedImage() : nullptr;
    if (!map || (!image && !embedded))
        return;
    const ImageResizeStep step = measureImageResize(e, m_lastMovedLocation + m_dragOffset);
    if (step.dist > 0 && step.rendition > 0) {
        // The source is read only from the cache of picture sources, by its content key.
        QString file;
        if (image && image->imageSource())
            file = image->imageSource()->getCacheFileName();
        else if (embedded && embedded->imageSource())
            file = embedded->imageSource()->getCacheFileName();
        // Without a cached source file or an image store the name stays empty, and the element
        // keeps its present picture.
        const QString name = file.isEmpty() || !map->imageStore()
                                 ? QString()
                                 : map->imageStore()->importImageFromFile(file, int(step.rendition));
        if (!name.isEmpty()) {
            if (embedded) {
                embedded->setImageName(name);
            } else {
                // Read before the hash changes and set again afterwards, so the image's link
                // survives the replacement.
                const QString link = image->imageLink();
                // An image without a thumbnail takes the new picture as its main one. Otherwise
                // the main picture stays and only the thumbnail is replaced.
                if (image->thumbnailHash().isEmpty())
                    image->setImageHash(name, QString());
                else
                    image->setImageHash(image->imageHash(), name);
                image->setImageLink(link);
            }
        }
    }
    // The growth is now in the picture itself, so the scale returns to its start value: 608 at
    // scale 1 shows the same size as 400 at 1.52. This also runs when no new picture was stored.
    if (image)
        image->setScale(m_startImageScale);
    else
        embedded->setScale(m_startImageScale);
}

// Carries out the active tool's action and ends the gesture. The result is false only if there was
// none. Most cases follow one order: take what is needed from the gesture state, reset it, change
// the map, then place the tools anew.
bool NodeCreatorTools::endToolMove() {
    if (!isActive())
        return false;
    const NodeToolIndex tool = m_activeTool;
    // A click that strayed more than 4 units (16 squared) is dropped without action, though the
    // event still counts as handled.
    if (isClickOnlyTool(tool) && squaredDistance(m_dragStart, m_lastMovedLocation) > 16) {
        resetActiveState();
        return true;
    }
    MindMap *map = mindMap();
    MindMapElement *e = attachedElement();
    // Copied now because resetActiveState clears the flag before several cases need it.
    const bool dragged = m_dragging;
    auto changed = [this] {
        if (m_nodeEditor)
            m_nodeEditor->mindMapChanged();
    };
    switch (tool) {
    case creatorToolIndex:
        if (attachedNodeGroup()) {
            resetActiveState();
            if (m_nodeEditor)
                m_nodeEditor->enterGroupEditMode();
        } else if (!dragged) {
            resetActiveState();
            if (map)
                map->addChildNode();
            changed();
            attachToSelection();
        } else {
            // Read while the gesture's offset and selection still stand. Creating a topic can
            // change the selection, and attachToSelection replaces the offset.
            const QPointF at = toolLocation(tool);
            resetActiveState();
            if (m_nodeEditor)
                m_nodeEditor->createToolInvokedAt(at);
            attachToSelection();
        }
        break;
    case rightWrapToolIndex: {
        // Taken out of the member first, because resetActiveState would discard it.
        const QByteArray token = m_undoState;
        m_undoState = QByteArray();
        bool wasWrapping = true;
        if (MindMapNode *node = asNode(e)) {
            // Must be asked before wordWrappingEnded ends the wrapping state. False means the tool
            // was tapped and not dragged, so the snapshot is dropped and a hint shown instead of
            // adding an undo step.
            wasWrapping = node->isWordWrapping();
            node->wordWrappingEnded();
        } else if (MindMapText *text = asText(e)) {
            wasWrapping = text->isWordWrapping();
            text->wordWrappingEnded();
        }
        if (!wasWrapping) {
            resetActiveState();
            attachToSelection();
            changed();
            if (map && !token.isNull())
                map->clearDelayedUndoState();
            FeedbackCenter::feedbackCenter().showEditorNotification(
                localizedString(QStringLiteral("undoable_op_word_wrap")),
                localizedString(QStringLiteral("word_wrap_tool_tapped_hint")), 0, 4.0);
        } else {
            if (map)
                map->pushDelayedUndoableOperation(token);
            resetActiveState();
            attachToSelection();
            changed();
        }
        break;
    }
    case actionBarToolIndex:
        resetActiveState();
        if (m_nodeEditor)
            m_nodeEditor->invokeElementActionBar();
        break;
    case noteToolIndex:
        resetActiveState();
        if (map)
            map->editProperties();
        break;
    case addSiblingToolIndex:
        if (dragged) {
            const QPointF at = toolLocation(tool);
            resetActiveState();
            if (map)
                map->addSiblingNodeAtLocation(at);
        } else {
            resetActiveState();
            if (map)
                map->addSiblingNode();
        }
        changed();
        attachToSelection();
        break;
    case resizeToolIndex:
    case rotateToolIndex:
    case resizeTopicToolIndex:
        // Runs before the push below, so that the new picture and its scale belong to the same
        // undo step as the drag.
        if (tool == resizeToolIndex && dragged && m_isResizingImage)
            applyFinalPicture(e);
        if (dragged && map) {
            const QByteArray token = m_undoState;
            m_undoState = QByteArray();
            map->pushDelayedUndoableOperation(token);
        }
        resetActiveState();
        attachToSelection();
        changed();
        break;
    case collapseToolIndex:
        resetActiveState();
        if (map)
            map->toggleCollapsed();
        break;
    case relinkRelationSourceToolIndex:
    case relinkRelationTargetToolIndex:
        if (dragged) {
            const QPointF at = toolLocation(tool);
            resetActiveState();
            if (m_nodeEditor)
                m_nodeEditor->relinkRelationTo(tool == relinkRelationSourceToolIndex, at);
        } else {
            resetActiveState();
            changed();
        }
        attachToSelection();
        break;
    case hideTopicToolIndex: {
        MindMapNode *node = attachedNode();
        if (MindMapNode::topicHasCollapseHideTools() && node) {
            if (node->parent()) {
                resetActiveState();
                if (map)
                    map->hideTopic(node);
            } else {
                const QPointF at = toolLocation(tool);
                resetActiveState();
                if (m_nodeEditor)
                    m_nodeEditor->hideTopicToolLongPressed(at);
            }
        } else {
            // With a relation selected, the tool switches the topic at its end between hidden and
            // shown.
            resetActiveState();
            MindMapRelation *relation = attachedRelation();
            MindMapNode *child = relation ? relation->targetNode() : nullptr;
            if (map && child) {
                if (child->isHidden()) {
                    map->showTopic(child);
                } else {
                    map->hideTopic(child);
                    // Selecting the relation keeps it current after its target is hidden, so the
                    // tools are placed on it again and the next click can show the topic.
                    map->setSelectedElement(relation);
                }
            }
        }
        attachToSelection();
        break;
    }
    case unlockPositionToolIndex:
        resetActiveState();
        if (map)
            map->toggleImagePositionLocked();
        break;
    default:
        resetActiveState();
        break;
    }
    return true;
}

// Gives up the gesture and takes back what it did to the map. The layout lock is released before
// the earlier state is restored.
void NodeCreatorTools::cancelToolMove() {
    if (!isActive())
        return;
    const NodeToolIndex tool = m_activeTool;
    if (SnapEngine *snap = getSnapEngine())
        snap->cancelGuideLines();
    endLayoutLock();
    MindMap *map = mindMap();
    const bool changesMap = tool == rightWrapToolIndex || tool == resizeToolIndex || tool == rotateToolIndex ||
                            tool == resizeTopicToolIndex;
    if (changesMap && !m_undoState.isNull()) {
        const QByteArray token = m_undoState;
        m_undoState = QByteArray();
        // Resizing and rotating change nothing before the drag threshold, so dropping the snapshot
        // is enough. The wrap tool always goes through the full rollback.
        if (tool != rightWrapToolIndex && !m_dragging) {
            // Nothing changed: the snapshot is only dropped.
            if (map)
                map->clearDelayedUndoState();
        } else if (map) {
            if (tool == rightWrapToolIndex) {
                // Wrapping is ended on the element first, while it is still the one the gesture
                // worked on, and then the rollback restores the map.
                if (MindMapNode *node = asNode(attachedElement()))
                    node->wordWrappingEnded();
                else if (MindMapText *text = asText(attachedElement()))
                    text->wordWrappingEnded();
            }
            map->cancelDelayedUndoableOperation(token);
        }
    }
    // The gesture is still marked active at this point, so this call also ends it through
    // resetActiveState.
    attachToSelection();
    if (m_nodeEditor)
        m_nodeEditor->mindMapChanged();
}

} // namespace quorvix
