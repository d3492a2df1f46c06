/*
 * Runs a drag from the press that starts it to its end, with what it needs kept in one DragState,
 * m_drag. A start method fills that state, dragMoved applies pointer movement, and dragTick covers
 * what happens while the pointer rests: long presses and auto-scrolling. The state's last point is
 * in view coordinates and is converted anew for the mover, the tools and the lasso, because
 * scrolling changes which map point lies under it. endDrag clears the state before it finishes or
 * cancels the operation. A long press on a tool handle cancels the tool's move and then opens a
 * menu or wraps the text.
 */
#include "canvas/mind_map_viewer.h"

#include <QMenu>
#include <QMouseEvent>

#include <cmath>

#include "canvas/drag_selector.h"
#include "canvas/element_mover.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

// The viewer's drags: scrolling, moving elements, tool handles and the lasso, and the menus of a long
// press on a tool.

namespace quorvix {

namespace {

// Compared with the distance on x and y separately, in view units: a move by (2, 2) is still a
// click, one by (3, 0) is a drag.
constexpr double DragThreshold = 3.0;

// Half away from zero, as the drags round their start points.
QPointF roundedPoint(const QPointF &p) {
    return QPointF(std::round(p.x()), std::round(p.y()));
}

} // namespace

// ---- drags ------------------------------------------------------------------------------------

double MindMapViewer::childMoveDelay() {
    // The result is in seconds; a stored 5 gives 3.0, a stored 0 gives 0.2, and a missing value
    // gives 0.8.
    const QVariant value =
        UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("editorChildMoveDelay"));
    bool ok = false;
    double d = value.isValid() ? value.toDouble(&ok) : 0.8;
    // What is no number, "nan" as well, is the registered delay.
    if ((!ok && value.isValid()) || std::isnan(d))
        d = 0.8;
    // The clamp alone would let "nan" through, since comparisons with it are false, and the caller
    // converts the result to an integer.
    return std::max(std::min(d, 3.0), 0.2);
}

// No timer is started here: a scroll follows the pointer directly and needs neither a deadline nor
// auto-scrolling.
void MindMapViewer::startScrolling(QMouseEvent *event) {
    m_drag = DragState();
    m_drag.kind = DragKind::Scroll;
    m_drag.button = event->button();
    m_drag.last = roundedPoint(event->position());
    m_scrolling = false;
}

void MindMapViewer::moveSelectedElement(MindMapElement *element, QMouseEvent *event) {
    m_drag = DragState();
    m_drag.kind = DragKind::Move;
    m_drag.button = event->button();
    m_drag.last = event->position();
    m_drag.mapLast = viewToMapSpace(m_drag.last);
    m_dragClock.start();
    // The clock counts milliseconds, so the default of 0.8 seconds becomes 800.
    m_drag.deadline = qint64(childMoveDelay() * 1000);
    m_dragTimer.start();
    bool canSelectBranch = false;
    // The mover decides whether holding this press may select the branch; if it says no, dragTick
    // skips the deadline and only auto-scrolls.
    m_elementMover->beginMoveOperation(element, event->modifiers(), m_drag.mapLast, &canSelectBranch);
    m_drag.canSelectBranch = canSelectBranch;
}

// Without a selected element no drag begins, so the moves and the release that follow this press
// find DragKind::None and are dropped.
void MindMapViewer::handleElementTools(QMouseEvent *event, NodeToolIndex tool) {
    if (!m_mindMap || m_mindMap->selectedElementType() == 0)
        return;
    m_drag = DragState();
    m_drag.kind = DragKind::Tool;
    m_drag.button = event->button();
    m_drag.tool = tool;
    m_drag.last = event->position();
    m_drag.longPressable = tool == rightWrapToolIndex || tool == collapseToolIndex ||
                           tool == hideTopicToolIndex || tool == rotateToolIndex;
    // For these two tools the long press counts even if the handle has been dragged meanwhile;
    // wrap and rotate lose it once their drag has begun.
    m_drag.pressOnly = tool == collapseToolIndex || tool == hideTopicToolIndex;
    m_dragClock.start();
    m_drag.deadline = tool == rotateToolIndex ? 1200 : 800;
    m_dragTimer.start();
    m_elementTools->beginToolMove(tool, viewToMapSpace(m_drag.last));
}

void MindMapViewer::startLassoSelection(QMouseEvent *event) {
    m_drag = DragState();
    m_drag.kind = DragKind::Lasso;
    m_drag.button = event->button();
    m_drag.last = roundedPoint(event->position());
    // The timer serves auto-scrolling here; a lasso has no long press.
    m_dragTimer.start();
    m_dragSelector->beginMoveOperation(viewToMapSpace(m_drag.last), event->modifiers() & Qt::ShiftModifier);
}

void MindMapViewer::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    // The button that began the drag must still be down; moves with other buttons alone are
    // ignored.
    if (m_drag.kind != DragKind::None && (event->buttons() & m_drag.button))
        dragMoved(event, false);
}

void MindMapViewer::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    // The release runs through dragMoved as well, so the final position is applied before the drag
    // ends. Releasing another button leaves the drag running.
    if (m_drag.kind != DragKind::None && event->button() == m_drag.button)
        dragMoved(event, true);
}

void MindMapViewer::dragMoved(QMouseEvent *event, bool release) {
    switch (m_drag.kind) {
    case DragKind::Scroll: {
        const QPointF p = roundedPoint(event->position());
        if (!m_scrolling) {
            // Until the threshold is reached, last stays at the press point, so the first scroll
            // makes up the whole distance: pressed at x 100, nothing happens at 102, and at 104
            // the view scrolls by -4.
            if (std::abs(p.x() - m_drag.last.x()) >= DragThreshold ||
                std::abs(p.y() - m_drag.last.y()) >= DragThreshold)
                m_scrolling = true;
        }
        if (m_scrolling && p != m_drag.last) {
            // The map follows the pointer.
            scrollBy(m_drag.last.x() - p.x(), m_drag.last.y() - p.y());
            m_drag.last = p;
        }
        break;
    }
    case DragKind::Move: {
        const QPointF p = event->position();
        m_drag.autoScroll = calculateAutoScrollVector(p);
        const QPointF m = viewToMapSpace(p);
        // Measured from the press point, as last is not updated before the mover is dragging.
        if (!m_elementMover->isDragging() && (std::abs(p.x() - m_drag.last.x()) >= DragThreshold ||
                                              std::abs(p.y() - m_drag.last.y()) >= DragThreshold)) {
            // Once the elements move, holding the pointer still must no longer select the branch.
            m_drag.canSelectBranch = false;
            m_elementMover->startMoving();
            updateElementToolsVisibility();
        }
        if (m_elementMover->isDragging()) {
            if (m != m_drag.mapLast)
                m_elementMover->moveSelection(m);
            m_drag.last = p;
            m_drag.mapLast = m;
        }
        break;
    }
    case DragKind::Tool: {
        // There is no threshold in this case: the tools get each position, and their isDragging
        // tells dragTick whether a long press is still possible.
        m_drag.last = event->position();
        m_drag.autoScroll = calculateAutoScrollVector(m_drag.last);
        m_elementTools->moveActiveToolTo(viewToMapSpace(m_drag.last));
        break;
    }
    case DragKind::Lasso: {
        const QPointF p = roundedPoint(event->position());
        if (!m_dragSelector->isSelecting() && (std::abs(p.x() - m_drag.last.x()) >= DragThreshold ||
                                               std::abs(p.y() - m_drag.last.y()) >= DragThreshold))
            m_dragSelector->startMoving();
        // Before the lasso has begun, no auto-scroll vector is computed, so a mere press near the
        // border leaves it untouched.
        if (m_dragSelector->isSelecting()) {
            m_drag.autoScroll = calculateAutoScrollVector(p);
            if (p != m_drag.last)
                m_dragSelector->moveSelection(viewToMapSpace(p));
            m_drag.last = p;
        }
        break;
    }
    case DragKind::None:
        return;
    }
    if (release)
        endDrag(false);
}

void MindMapViewer::dragTick() {
    switch (m_drag.kind) {
    case DragKind::Move:
        if (m_drag.canSelectBranch && m_dragClock.elapsed() >= m_drag.deadline) {
            // Cleared first, so the branch is selected once per press although the ticks go on.
            m_drag.canSelectBranch = false;
            m_elementMover->branchSelectionTimerTick();
        } else if (m_elementMover->isDragging() && autoScrollWithVector(m_drag.autoScroll)) {
            // The pointer stayed in place while the map scrolled beneath it, so its map point is
            // new and the selection has to follow.
            m_drag.mapLast = viewToMapSpace(m_drag.last);
            m_elementMover->moveSelection(m_drag.mapLast);
        }
        break;
    case DragKind::Tool:
        if (m_drag.longPressable && m_dragClock.elapsed() >= m_drag.deadline &&
            (m_drag.pressOnly || !m_elementTools->isDragging())) {
            endDrag(true, true);
        } else if (m_elementTools->supportsAutoScroll() && autoScrollWithVector(m_drag.autoScroll)) {
            m_elementTools->moveActiveToolTo(viewToMapSpace(m_drag.last));
        }
        break;
    case DragKind::Lasso:
        if (autoScrollWithVector(m_drag.autoScroll))
            m_dragSelector->moveSelection(viewToMapSpace(m_drag.last));
        break;
    default:
        // A scroll or no drag at all has no use for ticks, so the timer stops itself.
        m_dragTimer.stop();
        break;
    }
}

void MindMapViewer::endDrag(bool cancelled, bool longPress) {
    // The state is copied and cleared before anything else is called. A long-press menu runs its
    // own event loop, and with the old state still in place a tick there could end the same drag
    // again.
    const DragState drag = m_drag;
    m_drag = DragState();
    m_dragTimer.stop();
    switch (drag.kind) {
    case DragKind::Scroll:
        if (m_scrolling) {
            m_scrolling = false;
            update();
        }
        break;
    case DragKind::Move:
        // The mover gets both calls on a cancel, first the cancel and then the end, as the lasso
        // does below; the tools get one or the other.
        if (cancelled)
            m_elementMover->cancelMoveOperation();
        m_elementMover->endMoveOperation();
        updateElementToolsVisibility();
        break;
    case DragKind::Tool: {
        if (m_mindMap)
            m_mindMap->setDropTarget(nullptr);
        // Read while the move is still active, because the menu is to open where the handle is at
        // that moment.
        const QPointF toolPoint = m_elementTools->toolLocation(drag.tool);
        if (cancelled)
            m_elementTools->cancelToolMove();
        else
            m_elementTools->endToolMove();
        if (longPress)
            toolLongPressed(drag.tool, toolPoint);
        break;
    }
    case DragKind::Lasso:
        if (cancelled)
            m_dragSelector->cancelMoveOperation();
        m_dragSelector->endMoveOperation();
        break;
    case DragKind::None:
        break;
    }
    // A move repaints through the mover what it changed (after a click only the selection).
    if (drag.kind != DragKind::Move && drag.kind != DragKind::None)
        update();
}

// ---- long-press menus ---------------------------------------------------------------------------

void MindMapViewer::toolLongPressed(NodeToolIndex tool, const QPointF &mapPoint) {
    if (tool == collapseToolIndex) {
        popUpToolMenu(QStringLiteral("collapse_menu_title"),
                      {{QStringLiteral("collapse_children"), QStringLiteral("collapseChildren")},
                       {QStringLiteral("expand_children"), QStringLiteral("expandChildren")},
                       {QStringLiteral("collapse_full"), QStringLiteral("fullCollapse")},
                       {QStringLiteral("expand_full"), QStringLiteral("fullExpand")}},
                      mapPoint);
    } else if (tool == rotateToolIndex) {
        popUpToolMenu(QStringLiteral("rotate_flip_title"),
                      {{QStringLiteral("rotate_90_right"), QStringLiteral("rotate90CW")},
                       {QStringLiteral("rotate_90_left"), QStringLiteral("rotate90CCW")},
                       {QStringLiteral("rotate_180"), QStringLiteral("rotate180")},
                       {QStringLiteral("flip_horizontal"), QStringLiteral("flipBranchHorizontal")},
                       {QStringLiteral("flip_vertical"), QStringLiteral("flipBranchVertical")}},
                      mapPoint);
    } else if (tool == hideTopicToolIndex) {
        MindMapNode *node = m_mindMap ? m_mindMap->selectedNode() : nullptr;
        // A central theme has no parent and so gets no entries for hiding or showing itself, which
        // leaves four commands. With no topic selected, the entries are offered.
        const bool single = !node || node->parent();
        QList<QPair<QString, QString>> items;
        if (single)
            items.append({QStringLiteral("action_hide"), QStringLiteral("hideSelected")});
        items.append({QStringLiteral("hide_children"), QStringLiteral("hideChildren")});
        items.append({QStringLiteral("hide_full"), QStringLiteral("fullHide")});
        // An empty key stands for a separator in popUpToolMenu.
        items.append({QString(), QString()});
        if (single)
            items.append({QStringLiteral("action_show"), QStringLiteral("showSelected")});
        items.append({QStringLiteral("show_children"), QStringLiteral("showChildren")});
        items.append({QStringLiteral("show_full"), QStringLiteral("fullShow")});
        popUpToolMenu(QStringLiteral("hide_show_menu_title"), items, mapPoint);
    } else if (tool == rightWrapToolIndex && m_mindMap) {
        // The wrap tool has no menu: its long press acts at once, then brings the element back
        // into view.
        m_mindMap->applyDefaultWordWrap();
        scrollSelectedElementVisible();
    }
}

void MindMapViewer::popUpToolMenu(const QString &titleKey, const QList<QPair<QString, QString>> &items,
                                  const QPointF &mapPoint) {
    // Each item pairs a string table key with a command name. The menu lives on the stack and owns
    // its actions, so the chosen one must be read before this method returns.
    QMenu menu(localizedString(titleKey), this);
    menu.setObjectName(titleKey);
    for (const auto &[key, command] : items) {
        if (key.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(localizedString(key));
        action->setData(command);
    }
    // Blocks until the user chooses or dismisses the menu; a dismissal gives null and no signal.
    // The command is not run here, its name goes out with the signal.
    QAction *chosen = menu.exec(mapToGlobal(mapToViewSpace(mapPoint).toPoint()));
    if (chosen)
        emit toolMenuCommandChosen(chosen->data().toString());
}

} // namespace quorvix
