/*
 * Binds a canvas widget to a map, keeps the canvas's modes and settings, and decides how much to
 * repaint. setMindMap() installs the widget and its listeners on the map and takes them back from
 * the map that leaves. Changes then come in through mindMapChanged() and selectedElementChanged(),
 * which work together so that a mere change of selection repaints a small area. The cross-link and
 * group-border modes hold their source weakly, share one feedback bar and begin with
 * cancelEditorModes(true), which clears what was going on before. Changes to the content are left
 * to the map's own commands.
 */
#include "canvas/mind_map_viewer.h"

#include <QPropertyAnimation>
#include <QScopedValueRollback>

#include "canvas/auto_focusser.h"
#include "canvas/drag_selector.h"
#include "canvas/element_mover.h"
#include "canvas/feedback_mode_view_controller.h"
#include "canvas/keyboard_handler.h"
#include "canvas/mind_map_viewer_shared.h"
#include "canvas/rearrange_marker_hit_tester.h"
#include "canvas/snap_engine.h"
#include "layout/mind_map_painter.h"
#include "model/cross_link.h"
#include "model/feedback_center.h"
#include "model/map_slide.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/node_group.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {

// One tick each 20 ms gives up to 50 drag steps a second.
constexpr int TickMilliseconds = 20;
const QString GlobalScaleKey = QStringLiteral("editorGlobalScaleFactor");
const QString HideToolKey = QStringLiteral("topicHasHideTool");
const QString ResizeToolKey = QStringLiteral("topicHasResizeTool");
const QString CenterConnectedKey = QStringLiteral("centerConnectedCentralThemes");
const QString SuppressDimmedKey = QStringLiteral("suppressDimmedElements");

} // namespace

// ---- creation -----------------------------------------------------------------------

MindMapViewer::MindMapViewer(QWidget *parent)
    : QWidget(parent), m_elementTools(std::make_unique<NodeCreatorTools>(this)),
      m_elementMover(std::make_unique<ElementMover>(this)),
      m_dragSelector(std::make_unique<DragSelector>(this)),
      m_keyboardHandler(std::make_unique<KeyboardHandler>(this)),
      m_autoFocusser(std::make_unique<AutoFocusser>(this)), m_snapEngine(std::make_unique<SnapEngine>()) {
    setObjectName(QStringLiteral("mapCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so the paint code has to fill each pixel it is asked
    // for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents, false);

    // The scale is built up in steps, each needing the one before: with a global factor of 1.25, a
    // monitor factor of 2 and a user factor of 0.5, the device factor is 2.5 and the final scale
    // 1.25.
    m_monitorScaleFactor = calcDeviceScaleFactor();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Narrowed to float as in settingChanged(), so the stored number reads the same at the start
    // and after a change.
    m_globalScaleFactor =
        viewer_shared::startingGlobalScale(double(float(defaults.doubleForKey(GlobalScaleKey))));
    m_deviceScaleFactor = m_globalScaleFactor * m_monitorScaleFactor;
    m_scaleFactor = m_deviceScaleFactor * m_userScaleFactor;
    applySettings();
    connect(&defaults, &UserDefaults::changed, this, &MindMapViewer::settingChanged);

    m_clearSelectionTimer.setSingleShot(true);
    connect(&m_clearSelectionTimer, &QTimer::timeout, this, &MindMapViewer::clearSelectionTimerTick);
    m_ignoreResetTimer.setSingleShot(true);
    connect(&m_ignoreResetTimer, &QTimer::timeout, this, [this] { m_ignoreMouseDown = false; });
    m_dragTimer.setInterval(TickMilliseconds);
    connect(&m_dragTimer, &QTimer::timeout, this, &MindMapViewer::dragTick);
    RearrangeMarkerHitTester::install();
    // A gesture's snapshot that does not read back leaves the map as it is; the user is told.
    NotificationCenter::defaultCenter().addObserver(
        MindMapUndoStateFailedNotification, nullptr,
        [this](const Notification &n) {
            // The observer is not tied to one map, so the notification is matched with the map
            // shown here; failures not marked as a gesture's are passed over.
            if (m_mindMap && n.object == m_mindMap && n.userInfo.value(QStringLiteral("gesture")).toBool())
                FeedbackCenter::feedbackCenter().showEditorMessage(
                    localizedString(QStringLiteral("undo_state_unreadable_error")), 2);
        },
        this);
}

// The observer goes first because its callback captures this object. The drag and the modes end
// while the map is still bound, and setMindMap(nullptr) then takes this widget off the map.
// Virtual calls from here reach the viewer's own versions, so a subclass has to end its in-place
// editing in its own destructor.
MindMapViewer::~MindMapViewer() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    m_stopAnimation = true;
    hideFeedbackModeView();
    if (m_drag.kind != DragKind::None)
        endDrag(true);
    cancelEditorModes(true);
    setMindMap(nullptr);
}

void MindMapViewer::applySettings() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The first call always writes the shared flags.
    m_topicHasHideTool = !defaults.boolForKey(HideToolKey);
    // The member was just set to the opposite value, so the setter cannot return early and the
    // flag shared by all topics is written.
    setTopicHasHideTool(defaults.boolForKey(HideToolKey));
    m_topicHasResizeTool = !defaults.boolForKey(ResizeToolKey);
    setTopicHasResizeTool(defaults.boolForKey(ResizeToolKey));
    // Needs no such preparation: this setter writes its shared flag before it compares the values.
    setCenterConnectedCentralThemes(defaults.boolForKey(CenterConnectedKey));
    setSuppressDimmedElements(defaults.boolForKey(SuppressDimmedKey));
}

// Each key updates its own setting; other keys are ignored. The setters return early on an equal
// value, so a repeated notification costs little.
void MindMapViewer::settingChanged(const QString &key) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (key == GlobalScaleKey)
        setEditorGlobalScaleFactor(float(defaults.doubleForKey(key)));
    else if (key == HideToolKey)
        setTopicHasHideTool(defaults.boolForKey(key));
    else if (key == ResizeToolKey)
        setTopicHasResizeTool(defaults.boolForKey(key));
    else if (key == CenterConnectedKey)
        setCenterConnectedCentralThemes(defaults.boolForKey(key));
    else if (key == SuppressDimmedKey)
        setSuppressDimmedElements(defaults.boolForKey(key));
}

void MindMapViewer::setElementTools(std::unique_ptr<NodeCreatorTools> tools) {
    // A null is ignored and the old tools stay, because m_elementTools is used without a test
    // throughout.
    if (tools)
        m_elementTools = std::move(tools);
}

void MindMapViewer::setSnapEngine(std::unique_ptr<SnapEngine> engine) {
    if (engine)
        m_snapEngine = std::move(engine);
}

void MindMapViewer::setKeyboardHandler(std::unique_ptr<KeyboardHandler> handler) {
    if (handler)
        m_keyboardHandler = std::move(handler);
}

void MindMapViewer::setAutoFocusser(std::unique_ptr<AutoFocusser> focusser) {
    // A focusser that already has a delegate keeps it; this canvas steps in just where there is
    // none.
    if (focusser && !focusser->delegate())
        focusser->setDelegate(this);
    if (focusser)
        m_autoFocusser = std::move(focusser);
}

INodeCreatorToolsAccess *MindMapViewer::elementTools() const {
    return m_elementTools.get();
}

QPointF MindMapViewer::getElementToolLocation(const ElementToolState &tool) const {
    // The member function hides the free one of the same name, so the call has to be qualified.
    return quorvix::getElementToolLocation(tool, m_mindMap ? m_mindMap->selectedElement() : nullptr);
}

IEditorSnapEngineAccess *MindMapViewer::getSnapEngine() const {
    return m_snapEngine.get();
}

QPainterPath MindMapViewer::buildDragSelectorPath() const {
    return m_dragSelector ? m_dragSelector->buildDragSelectorPath() : QPainterPath();
}

// ---- binding --------------------------------------------------------------------------

void MindMapViewer::setMindMap(MindMap *map) {
    if (map == m_mindMap)
        return;
    // A drag on the map that leaves ends as Escape ends it, while that map is still here: the
    // drag's tools hold it and would go on moving it, unseen, or after it is gone.
    if (m_drag.kind != DragKind::None)
        endDrag(true);
    // The pending scroll and the branch boxes belong to the map that leaves.
    m_scrollWhenShown = nullptr;
    m_rearrangeBranchBoxes.clear();
    // Has to run while m_mindMap is still the old map, as it commits the modeless editor there.
    cancelEditorModes(true);
    if (m_mindMap) {
        // Another canvas may have taken the map over since, so each hook is removed just where it
        // is still this canvas's own.
        if (m_mindMap->nodeEditor() == this)
            m_mindMap->setNodeEditor(nullptr);
        if (m_mindMap->modelessEditor() == m_modelessEditor)
            m_mindMap->setModelessEditor(nullptr);
        if (m_mindMap->hierarchyListener() == m_hierarchyListener)
            m_mindMap->setHierarchyListener(nullptr);
    }
    m_mindMap = map;
    m_visualAreaGeneration = 0;
    mapContentChanged();
    if (m_mindMap) {
        m_mindMap->setNodeEditor(this);
        m_mindMap->setModelessEditor(m_modelessEditor);
        m_mindMap->setHierarchyListener(m_hierarchyListener);
    }
    // Told after the binding is complete, and also for a null map, so that listeners do not go on
    // showing the old one.
    if (m_hierarchyListener)
        m_hierarchyListener->hierarchyChanged();
    if (m_modelessEditor)
        m_modelessEditor->afterChangingSelection(m_mindMap ? m_mindMap->selectedElement() : nullptr);
    update();
    emit mapChanged();
}

bool MindMapViewer::enabled() const {
    return m_mindMap && m_mindMap->enabled();
}

void MindMapViewer::setModelessEditor(MindMapModelessEditor *editor) {
    // Kept even without a map; setMindMap() installs it on each map that follows.
    m_modelessEditor = editor;
    if (m_mindMap)
        m_mindMap->setModelessEditor(editor);
}

void MindMapViewer::setHierarchyListener(HierarchyListener *listener) {
    m_hierarchyListener = listener;
    if (!m_mindMap)
        return;
    m_mindMap->setHierarchyListener(listener);
    // A listener that comes after the map (an outline first shown long after the map opened)
    // learns what the map holds now, as one there when the map came does.
    if (listener)
        listener->hierarchyChanged();
}

bool MindMapViewer::isFocused() const {
    return hasFocus();
}

void MindMapViewer::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    cancelEditorModes(true);
    if (m_mindMap) {
        // Several selected elements are reduced to one before the element tools are attached to
        // the selection again.
        m_mindMap->forceSingleSelection();
        m_elementTools->attachToSelection();
        m_mindMap->setReadOnly(readOnly);
    }
    update();
}

void MindMapViewer::setIsForcedLocked(bool locked) {
    if (locked == m_isForcedLocked)
        return;
    m_isForcedLocked = locked;
    update();
}

void MindMapViewer::setIsRecyclerMap(bool inRecycleBin) {
    if (inRecycleBin == m_isRecyclerMap)
        return;
    m_isRecyclerMap = inRecycleBin;
    update();
}

bool MindMapViewer::canAutoSave() const {
    // Work that is still open blocks a save: a cancel in progress, an in-place edit, a cross link
    // waiting for its target, a shown action bar. Editing a group's borders does not.
    if (m_cancelling || m_readOnly || !enabled() || isInplaceEditing() || !m_crossLinkSource.expired() ||
        isActionBarVisible())
        return false;
    // The drags run while timers fire: a save never catches half a move, lasso or tool drag.
    if (m_drag.kind == DragKind::Move || m_drag.kind == DragKind::Tool || m_drag.kind == DragKind::Lasso)
        return false;
    // The mover and the selector are asked as well, since either may be active without the drag
    // kind telling so.
    return !(m_elementMover && m_elementMover->isActive()) && !(m_dragSelector && m_dragSelector->isActive());
}

// ---- node-editor callbacks ------------------------------------------------------------------

void MindMapViewer::mindMapChanged() {
    // Set while selectedElementChanged() runs. A full redraw here would undo its choice to repaint
    // the selection alone, and it emits mapChanged() itself at its end, so just the listener is
    // told.
    if (m_changingSelection) {
        // The element tools appear or go with the selection; its redraw covers them.
        if (m_mindMapChangedListener)
            m_mindMapChangedListener->mindMapChanged(m_mindMap);
        return;
    }
    mapContentChanged();
    redraw();
    if (m_mindMapChangedListener)
        m_mindMapChangedListener->mindMapChanged(m_mindMap);
    emit mapChanged();
}

void MindMapViewer::selectedElementChanged() {
    // A change of the selection alone leaves the map as it was measured and validated.
    const quint64 generation = m_mindMap ? m_mindMap->geometryGeneration() : 0;
    {
        const QScopedValueRollback<bool> changing(m_changingSelection, true);
        // Group border editing lasts while its group stays the selected element.
        if (isInGroupEditMode() && (!m_mindMap || m_mindMap->selectedElement() != nodeGroupSource()))
            cancelGroupEditMode();
        // Tools in use keep their element until the user is done with them.
        if (!m_elementTools->isActive())
            m_elementTools->attachToSelection();
        updateElementToolsVisibility();
    }
    // The generation was read before the steps above. If it is the same now, no geometry moved and
    // the selection's area is enough; without a map the whole view is drawn.
    if (!m_mindMap || m_mindMap->geometryGeneration() != generation) {
        mapContentChanged();
        redraw();
    } else {
        redrawSelection();
    }
    emit mapChanged();
}

// The result is in map coordinates: the selected look of each element joined with a square around
// each visible tool. An empty selection without visible tools gives an empty rectangle.
QRectF MindMapViewer::selectionPaintArea() const {
    QRectF area;
    if (!m_mindMap)
        return area;
    for (const MindMapElementPtr &element : m_mindMap->selection())
        area = area.united(MindMapPainter::selectedLookRect(element.get()));
    if (m_elementTools->visible()) {
        // Half the side of a tool's square with a margin of 3: a radius of 10 would give a square
        // of 26 by 26.
        const double r = nodeToolsRadius + 3;
        for (NodeToolIndex i = 0; i < NodeCreatorTools::ToolCount; ++i) {
            const ElementToolState tool = m_elementTools->getToolStateAtIndex(i);
            if (!tool.visible)
                continue;
            const QPointF c = getElementToolLocation(tool);
            area = area.united(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        }
    }
    return area;
}

void MindMapViewer::redrawSelection() {
    // Auto focus dims what the selection does not reach; with several elements selected every
    // topic without a border is drawn a little differently.
    if (!m_mindMap || m_presentingSlides || m_autoFocusser->enabled() ||
        m_mindMap->hasMultipleSelection() != m_paintedMultipleSelection) {
        redraw();
        return;
    }
    // A paint of the whole view covers both areas below.
    if (m_paintingWholeView)
        return;
    // The area painted last has to be repainted to remove the old highlight, the new area to show
    // the next one. Rounding goes outward and 2 pixels are added: a span from 10.4 to 20.2 becomes
    // 10 to 21, then 8 to 23.
    for (const QRectF &area : {m_paintedSelectionArea, selectionPaintArea()})
        if (!area.isEmpty())
            update(mapRectToViewRect(area).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void MindMapViewer::updateElementTools(MindMapElement *) {
    mapContentChanged();
    if (!m_elementTools->isActive())
        m_elementTools->attachToSelection();
    redraw();
}

void MindMapViewer::updateElementToolsVisibility() {
    // The limit of 0.4 looks at the user's zoom alone, not at the monitor or global factor. The
    // result is not kept up to date by itself: code that changes one of these conditions has to
    // call this again.
    const bool visible = !isInplaceEditing() && !m_presentingSlides && m_mindMap &&
                         m_mindMap->selectedElementType() != 0 && !m_elementMover->isDragging() &&
                         m_userScaleFactor >= 0.4 && m_crossLinkSource.expired();
    m_elementTools->setVisible(visible);
}

void MindMapViewer::startEditingNewNode(MindMapNode *, const QByteArray &undoState) {
    // The viewer has no text editing to wait for, so the undo state is pushed at once. A null
    // array means there is none; an empty array that is not null is still pushed.
    if (m_mindMap && !undoState.isNull())
        m_mindMap->pushDelayedUndoableOperation(undoState);
}

void MindMapViewer::startEditingText(MindMapText *, const QByteArray &undoState, bool) {
    if (m_mindMap && !undoState.isNull())
        m_mindMap->pushDelayedUndoableOperation(undoState);
}

void MindMapViewer::createToolMoved(qint64 tool) {
    if (tool == creatorToolIndex && m_mindMap) {
        const QPointF l = m_elementTools->toolLocation(tool);
        MindMapNode *t = m_mindMap->hitTestNodes(l, nullptr);
        // Highlights the topic under the tool just when a cross link to it is possible, and clears
        // the highlight over anything else.
        m_mindMap->setDropTarget(
            t && m_mindMap->canCreateCrossLinkFromSource(m_mindMap->selectedNode(), t) ? t : nullptr);
    }
    update();
}

void MindMapViewer::createToolInvokedAt(const QPointF &p) {
    update();
    if (!m_mindMap)
        return;
    MindMapNode *s = m_mindMap->selectedNode();
    MindMapNode *t = m_mindMap->hitTestNodes(p, nullptr);
    // Dropping the tool on the topic it came from does nothing. Below, a drop on an empty place
    // adds a child there, and one on another topic adds a cross link.
    if (!s || t == s)
        return;
    if (!t) {
        m_mindMap->addChildNodeAtLocation(p);
        return;
    }
    if (CrossLink *link = m_mindMap->addCrossLinkFromSource(s, t))
        m_mindMap->setSelectedElement(link);
}

void MindMapViewer::relinkRelationToolMoved(bool movingSource, const QPointF &p) {
    update();
    if (!m_mindMap)
        return;
    MindMapRelation *line = m_mindMap->selectedRelation();
    if (!line) {
        m_mindMap->setDropTarget(nullptr);
        return;
    }
    // The end that stays. The topic under the pointer is judged against it.
    MindMapNode *kept = movingSource ? line->targetNode() : line->sourceNode();
    MindMapNode *t = m_mindMap->hitTestNodes(p, kept);
    // Stays null unless a case below accepts the topic. A parent line can be moved at its source
    // end alone, to a valid parent that is not the present one.
    MindMapNode *valid = nullptr;
    if (t) {
        if (line->elementType() == ElementTypeCrossLink)
            valid = m_mindMap->canCreateCrossLinkFromSource(kept, t) ? t : nullptr;
        else if (line->elementType() == ElementTypeParentRelation && movingSource)
            valid = kept && kept->isValidParentNode(t) && t != kept->parent() ? t : nullptr;
    }
    m_mindMap->setDropTarget(valid);
}

void MindMapViewer::relinkRelationTo(bool movingSource, const QPointF &p) {
    update();
    if (!m_mindMap)
        return;
    MindMapRelation *line = m_mindMap->selectedRelation();
    if (!line)
        return;
    MindMapNode *kept = movingSource ? line->targetNode() : line->sourceNode();
    MindMapNode *t = m_mindMap->hitTestNodes(p, kept);
    // A drop on an empty place leaves the line as it was.
    if (!t)
        return;
    if (line->elementType() == ElementTypeCrossLink) {
        // The arguments are the new source and then the new target, so the kept end changes its
        // place with the end being moved.
        if (movingSource)
            m_mindMap->reconnectCrossLink(static_cast<CrossLink *>(line), t, kept);
        else
            m_mindMap->reconnectCrossLink(static_cast<CrossLink *>(line), kept, t);
    } else if (line->elementType() == ElementTypeParentRelation && movingSource && kept &&
               kept->isValidParentNode(t) && t != kept->parent()) {
        // The undo step is taken before the first change. The update bracket then joins the new
        // parent, the removed cross links and the unfolding into one change.
        m_mindMap->prepareUndoableOperation(QStringLiteral("undoable_op_change_parent"));
        m_mindMap->beginUpdate();
        kept->setParent(t);
        // A cross link between a topic and its parent is no link the map keeps.
        m_mindMap->removeCrossLinksBetween(kept, t);
        // A collapsed new parent would hide the topic just moved to it.
        t->setCollapsed(false);
        m_mindMap->endUpdate();
    }
}

void MindMapViewer::hideTopicToolLongPressed(const QPointF &point) {
    toolLongPressed(hideTopicToolIndex, point);
}

// ---- modes -------------------------------------------------------------------------------

MindMapNode *MindMapViewer::crossLinkSource() const {
    return viewer_shared::asNode(m_crossLinkSource.lock().get());
}

NodeGroup *MindMapViewer::nodeGroupSource() const {
    MindMapElement *element = m_nodeGroupSource.lock().get();
    return element && element->elementType() == ElementTypeGroup ? static_cast<NodeGroup *>(element)
                                                                 : nullptr;
}

void MindMapViewer::cancelEditorModes(bool all) {
    // The steps below may lead back here, for instance through a commit; the flag stops that
    // second run and also keeps canAutoSave() false meanwhile.
    if (m_cancelling)
        return;
    m_cancelling = true;
    if (m_dragSelector)
        m_dragSelector->cancelMoveOperation();
    if (m_mindMap)
        m_mindMap->commitModelessEditor();
    // Without `all`, a cross link waiting for its target and a group border edit stay on.
    if (all) {
        cancelCrossLinkMode();
        cancelGroupEditMode();
    }
    performCancelEditorModes();
    m_clearSelectionTimer.stop();
    m_ignoreResetTimer.stop();
    // The timer that would clear this flag has just been stopped, so it is cleared by hand;
    // otherwise the canvas would go on ignoring the mouse.
    m_ignoreMouseDown = false;
    m_cancelling = false;
}

void MindMapViewer::addCrossLink() {
    // Comes before the source is stored, because cancelling clears m_crossLinkSource.
    cancelEditorModes(true);
    if (!m_mindMap || m_readOnly)
        return;
    m_mindMap->forceSingleSelection();
    MindMapNode *source = m_mindMap->selectedNode();
    if (!source)
        return;
    m_crossLinkSource = source->weak_from_this();
    // The source is marked as the drop target while the canvas waits for the other topic;
    // cancelCrossLinkMode() clears the mark.
    m_mindMap->setDropTarget(source);
    updateElementToolsVisibility();
    showFeedbackModeView(FeedbackMode::AddingCrossLink);
}

// Returns true if the click belonged to the cross-link mode, which includes a click on the source
// itself: that ends the mode without a link. False means the mode was not on.
bool MindMapViewer::handleCrossLinkCreation(MindMapNode *target) {
    MindMapNode *source = crossLinkSource();
    if (!source)
        return false;
    // The source was fetched above, since this call forgets it.
    cancelCrossLinkMode();
    if (target == source || !m_mindMap)
        return true;
    if (CrossLink *link = m_mindMap->addCrossLinkFromSource(source, target))
        m_mindMap->setSelectedElement(link);
    return true;
}

void MindMapViewer::cancelCrossLinkMode() {
    if (!m_crossLinkSource.expired() || crossLinkSource()) {
        // Reset before the visibility is worked out again, which would otherwise still see the
        // mode as on and keep the tools hidden.
        m_crossLinkSource.reset();
        if (m_mindMap)
            m_mindMap->setDropTarget(nullptr);
        updateElementToolsVisibility();
    }
    m_crossLinkSource.reset();
    hideFeedbackModeView();
}

void MindMapViewer::enterGroupEditMode() {
    cancelEditorModes(true);
    if (!m_mindMap)
        return;
    m_mindMap->forceSingleSelection();
    NodeGroup *group = m_mindMap->selectedNodeGroup();
    if (!group)
        return;
    // Stored after the cancel above for the same reason as in addCrossLink().
    // selectedElementChanged() ends the mode when another element is selected.
    m_nodeGroupSource = group->weak_from_this();
    showFeedbackModeView(FeedbackMode::EditingGroupBorders);
}

void MindMapViewer::cancelGroupEditMode() {
    m_nodeGroupSource.reset();
    hideFeedbackModeView();
}

void MindMapViewer::externalCancelFeedbackMode(bool) {
    // Ends both modes without asking which one is on; the argument is not used.
    cancelCrossLinkMode();
    cancelGroupEditMode();
    updateElementToolsVisibility();
    update();
}

void MindMapViewer::showFeedbackModeView(FeedbackMode mode) {
    // One bar serves one mode, so a bar of another mode is replaced. A bar already visible for the
    // same mode stays and does not slide in again.
    if (m_feedbackModeView && m_feedbackModeView->mode() != mode)
        hideFeedbackModeView();
    if (!m_feedbackModeView)
        m_feedbackModeView = new FeedbackModeViewController(this, mode);
    QWidget *bar = m_feedbackModeView->view();
    if (bar->isVisible())
        return;
    const QSize fitting = m_feedbackModeView->fittingSize();
    bar->setGeometry(0, 0, fitting.width(), 0);
    bar->show();
    // The bar is the animation's parent, so an animation still running goes with a bar that is
    // removed early.
    auto *animation = new QPropertyAnimation(bar, "geometry", bar);
    animation->setDuration(250);
    animation->setStartValue(QRect(0, 0, fitting.width(), 0));
    animation->setEndValue(QRect(0, 0, fitting.width(), fitting.height()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MindMapViewer::hideFeedbackModeView() {
    if (!m_feedbackModeView)
        return;
    QWidget *bar = m_feedbackModeView->view();
    // Cleared before the bar is hidden, so a call arriving meanwhile finds no bar. deleteLater()
    // lets a handler of the bar that led here return before the widget goes.
    m_feedbackModeView = nullptr;
    bar->hide();
    bar->deleteLater();
}

// ---- slides ------------------------------------------------------------------------------------

void MindMapViewer::setPresentingSlides(bool presenting) {
    if (presenting == m_presentingSlides)
        return;
    m_presentingSlides = presenting;
    updateElementToolsVisibility();
    update();
}

void MindMapViewer::setPresentedSlide(MapSlide *slide) {
    if (slide == m_presentedSlide)
        return;
    m_presentedSlide = slide;
    // Outside a presentation the slide is just remembered; setPresentingSlides() repaints when one
    // begins.
    if (m_presentingSlides)
        update();
}

void MindMapViewer::slideDeleted(MapSlide *slide) {
    // The slide is held by a plain pointer, so it has to be dropped when its slide is deleted.
    if (slide == m_presentedSlide)
        setPresentedSlide(nullptr);
}

void MindMapViewer::allSlidesDeleted() {
    setPresentedSlide(nullptr);
}

void MindMapViewer::nextSlide() {
    // The viewer does not choose the slide; whoever receives the signal does and answers with
    // setPresentedSlide().
    emit nextSlideRequested();
}

void MindMapViewer::previousSlide() {
    emit previousSlideRequested();
}

// ---- settings ----------------------------------------------------------------------------------

void MindMapViewer::setTopicHasHideTool(bool value) {
    if (value == m_topicHasHideTool)
        return;
    m_topicHasHideTool = value;
    // A static flag: it holds for the topics of every canvas, not just this one.
    MindMapNode::setTopicHasCollapseHideTools(value);
    selectedElementChanged();
}

void MindMapViewer::setTopicHasResizeTool(bool value) {
    if (value == m_topicHasResizeTool)
        return;
    m_topicHasResizeTool = value;
    NodeCreatorTools::setTopicHasResizeTool(value);
    selectedElementChanged();
}

void MindMapViewer::setCenterConnectedCentralThemes(bool value) {
    // The shared flag has the opposite meaning, so centred connections switch the connections at
    // the edges off.
    setConnectCTAtEgdes(!value);
    if (value == m_centerConnectedCentralThemes)
        return;
    m_centerConnectedCentralThemes = value;
    // Connected lines end elsewhere now, so a repaint alone would not do.
    if (m_mindMap)
        m_mindMap->requestLayout();
    selectedElementChanged();
}

void MindMapViewer::setSuppressDimmedElements(bool value) {
    if (value == m_suppressDimmedElements)
        return;
    m_suppressDimmedElements = value;
    // Dimming is a matter of presentations, so no repaint is needed outside one.
    if (m_presentingSlides)
        update();
}

} // namespace quorvix
