/*
 * Turns Qt's events into selection, editing, scrolling and zooming on the map, and hands links,
 * pictures and drops to helper objects if they are set. event() takes tooltips, zoom gestures and
 * shortcut overrides first; presses go to mouseDown, which tries scrolling, tool handles, map
 * elements and empty canvas in that order, and may start a drag. While m_drag holds a drag, new
 * presses, wheel turns and zoom gestures have no effect, and keys other than Escape are dropped.
 * The cross-link and group edit modes change what a press means. m_ignoreMouseDown keeps the
 * second press of a double-click from acting after the first was already used.
 */
#include "canvas/mind_map_viewer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include "canvas/keyboard_handler.h"
#include "canvas/link_follower.h"
#include "canvas/mind_map_drop_handler.h"
#include "canvas/mind_map_viewer_shared.h"
#include "canvas/picture_commands.h"
#include "model/contained_element.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "model/node_group.h"

// How the viewer dispatches input: tooltips, clicks on a topic's details, drops, keys, mouse presses
// and the wheel.

namespace quorvix {

// ---- tooltips and event routing -----------------------------------------------------------

MindMapElement *MindMapViewer::toolTipElementAt(const QPointF &viewPoint) const {
    // Returns a topic with a note or an image, or null. The pointer is borrowed from the map and
    // must not be kept.
    if (!enabled() || m_presentingSlides || isInplaceEditing())
        return nullptr;
    const QRectF view = rect();
    MindMapElement *found = nullptr;
    // The walk of the tooltip areas: a hidden topic ends its branch; the last
    // area under the point wins, as the topmost area would.
    std::function<void(MindMapNode *)> walk = [&](MindMapNode *node) {
        if (!node->isVisible())
            return;
        if (node->hasNote()) {
            const QRectF r = mapRectToViewRect(node->bounds());
            if (r.intersects(view) && r.contains(viewPoint))
                found = node;
        }
        // Images are tested after their topic's note, so over an image on a topic with a note the
        // image's tip is shown.
        for (const ContainedElementPtr &contained : node->containedElements()) {
            if (contained->elementType() != ElementTypeImage)
                continue;
            const QRectF r = mapRectToViewRect(contained->bounds());
            if (r.intersects(view) && r.contains(viewPoint))
                found = contained.get();
        }
        for (const MindMapNodePtr &child : node->children())
            walk(child.get());
    };
    for (const MindMapNodePtr &theme : m_mindMap->centralThemes())
        walk(theme.get());
    return found;
}

namespace {

// A tip shows the beginning of a long text: the tip lays out every line it is given (seconds for
// a note of thousands of lines, at each pause of the pointer), and no screen shows more than a few
// dozen of them.
constexpr qsizetype MaximumToolTipLines = 40;
// Counted in UTF-16 units. Both limits apply, and the one reached first cuts the text.
constexpr qsizetype MaximumToolTipCharacters = 4000;

// A text of 41 lines is cut at its 40th line break and gets an ellipsis; one of 40 lines has just
// 39 breaks and stays whole. A single line of 5000 characters keeps its first 4000.
QString beginningOfToolTip(const QString &text) {
    qsizetype end = std::min(text.size(), MaximumToolTipCharacters);
    qsizetype lineBreak = -1;
    for (qsizetype line = 0; line < MaximumToolTipLines; ++line) {
        lineBreak = text.indexOf(u'\n', lineBreak + 1);
        // A break beyond the character limit no longer matters, as the text ends before it.
        if (lineBreak < 0 || lineBreak >= end)
            break;
        if (line == MaximumToolTipLines - 1)
            end = lineBreak;
    }
    if (end >= text.size())
        return text;
    return text.left(end) + QChar(0x2026);
}

} // namespace

// An empty string means there is no tip here, and event() then hides the one showing.
QString MindMapViewer::toolTipAt(const QPointF &viewPoint) const {
    MindMapElement *element = toolTipElementAt(viewPoint);
    if (!element)
        return QString();
    // Always plain text: a received map's note must not become markup that loads anything.
    return beginningOfToolTip(element->toolTip(viewToMapSpace(viewPoint)));
}

bool MindMapViewer::event(QEvent *event) {
    // Once the user acts in the canvas, the view stays where the user takes it.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::NativeGesture:
    case QEvent::TouchBegin:
        // This switch takes nothing away from the event, which goes on to the second switch below.
        m_scrollWhenShown = nullptr;
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The conversion escapes markup characters, so a note containing tags is shown as
            // typed, while the tip can still wrap long lines.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), this);
        }
        // True in both cases, so QWidget's own tooltip handling does not run.
        return true;
    }
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        // Other gestures, and a zoom during a drag, go to the base class.
        if (gesture->gestureType() == Qt::ZoomNativeGesture && m_drag.kind == DragKind::None) {
            magnify(gesture->value());
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        // Escape belongs to the canvas while it has the focus, and every key while a drag runs:
        // no command acts on a map half moved (the key press then ends the drag or is dropped).
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut.
        if (m_drag.kind != DragKind::None || (key->key() == Qt::Key_Escape && enabled())) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

// ---- clicks ---------------------------------------------------------------------------------

bool MindMapViewer::handleNodeDetailsClick(MindMapElement *element, const QPointF &p,
                                           Qt::KeyboardModifiers modifiers) {
    // Returns true if the click was used up by a detail of the topic; on false mouseDown goes on
    // to select or move the element.
    MindMapNode *node = viewer_shared::asNode(element);
    if (!node)
        return false;
    bool handled = false;
    switch (node->getHitTestInfo(p)) {
    case NodeHitIcon:
        handled = handleIconClick(node);
        break;
    case NodeHitHyperlink:
        handled = handleLinkClick(node, modifiers & Qt::ShiftModifier);
        break;
    case NodeHitVoiceMemo:
        handled = handleVoiceMemoClick(node);
        break;
    case NodeHitCheckbox:
        handled = handleCheckboxClick(node, p);
        break;
    case NodeHitCalendarIcon:
        handled = handleDateClick(node, true);
        break;
    case NodeHitDateText:
        handled = handleDateClick(node, false);
        break;
    default:
        break;
    }
    if (handled) {
        // Without this, a quick double-click on a checkbox, say, would also open the topic's text
        // for editing.
        m_ignoreMouseDown = true;
        m_ignoreResetTimer.start(QApplication::doubleClickInterval());
    }
    return handled;
}

bool MindMapViewer::handleIconClick(MindMapNode *) {
    // In a read-only map the click is not taken, so it selects the topic like a click elsewhere on
    // it.
    if (m_readOnly || !m_mindMap)
        return false;
    m_mindMap->showIconPickerPanel();
    return true;
}

bool MindMapViewer::handleDateClick(MindMapNode *node, bool onIcon) {
    if (m_readOnly || !m_mindMap || !node)
        return false;
    // On a topic that shows only its date, a click on the text must remain free for selecting and
    // moving; the calendar icon still opens the panel.
    if (!onIcon && node->showsOnlyDate())
        return false;
    // The panel call names no topic, so the selection has to be right before it.
    m_mindMap->setSelectedNode(node);
    m_mindMap->showDatePickerPanel();
    return true;
}

bool MindMapViewer::handleContactLink(int linkType, const QString &) {
    // The contact card and picker come with the editor window; the click is taken.
    return linkType == LinkPhoneContact || linkType == LinkEmailContact;
}

bool MindMapViewer::handleLinkClick(MindMapNode *node, bool openInNewWindow) {
    // A link follower, if set, decides alone. Otherwise a valid link selects its topic and is
    // announced in a notification with the link's id and type.
    if (m_linkFollower)
        return m_linkFollower->handleLinkClick(node, openInNewWindow);
    if (!node || !node->diagramLink() || !node->diagramLink()->isValid() || !m_mindMap)
        return false;
    m_mindMap->setSelectedElement(node);
    viewer_shared::post(MindMapViewHandleLinkClickedNotification, this,
                        {{QStringLiteral("linkInfo"), node->diagramLink()->linkID()},
                         {QStringLiteral("linkType"), int(node->diagramLink()->linkType())}});
    return true;
}

bool MindMapViewer::handleVoiceMemoClick(MindMapNode *node) {
    if (m_linkFollower)
        return m_linkFollower->handleVoiceMemoClick(node);
    // The same fallback as for links: without a follower, the topic is selected and the memo is
    // sent along in the notification.
    if (!node || !node->hasVoiceMemo() || !m_mindMap)
        return false;
    m_mindMap->setSelectedElement(node);
    viewer_shared::post(MindMapViewVoiceMemoClickedNotification, this,
                        {{QStringLiteral("linkInfo"), node->voiceMemo()}});
    return true;
}

void MindMapViewer::openFullSizeImage() {
    if (m_linkFollower) {
        m_linkFollower->openFullSizeImage();
        return;
    }
    MindMapImage *image = m_mindMap ? m_mindMap->selectedImage() : nullptr;
    if (!image)
        return;
    // The hash is included in each case, the link only if the image has one, so receivers must
    // expect linkInfo to be absent.
    QVariantMap info{{QStringLiteral("imageHash"), image->imageHash()}};
    if (!image->imageLink().isEmpty())
        info.insert(QStringLiteral("linkInfo"), image->imageLink());
    viewer_shared::post(MindMapViewOpenFullSizeImageNotification, this, info);
}

void MindMapViewer::setLinkFollower(std::unique_ptr<LinkFollower> follower) {
    // The viewer owns the follower; setting another destroys the previous one, and null brings
    // back the notifications.
    m_linkFollower = std::move(follower);
}

void MindMapViewer::setPictureCommands(std::unique_ptr<PictureCommands> commands) {
    // Picture commands are optional: without them the forwarding methods below do nothing.
    m_pictureCommands = std::move(commands);
}

void MindMapViewer::addImageUnlinked(bool unlinked) {
    if (m_pictureCommands)
        m_pictureCommands->addImageUnlinked(unlinked);
}

void MindMapViewer::editSelectedImage() {
    if (m_pictureCommands)
        m_pictureCommands->editSelectedImage();
}

void MindMapViewer::invokeEmbeddedImagePicker() {
    if (m_pictureCommands)
        m_pictureCommands->invokeEmbeddedImagePicker();
}

void MindMapViewer::addImageAsTopic() {
    if (m_pictureCommands)
        m_pictureCommands->addImageAsTopic();
}

void MindMapViewer::addImageFromPasteboard(Pasteboard *pasteboard, MindMapNode *node) {
    if (m_pictureCommands)
        m_pictureCommands->addImageFromPasteboard(pasteboard, node);
}

// ---- drops ----------------------------------------------------------------------------------

void MindMapViewer::setDropHandler(std::unique_ptr<MindMapDropHandler> handler) {
    m_dropHandler = std::move(handler);
    // Drops are accepted only while a handler is set, so passing null turns them off again.
    setAcceptDrops(m_dropHandler != nullptr);
}

void MindMapViewer::setDropTarget(MindMapNode *node) {
    if (!m_mindMap || m_mindMap->dropTarget() == node)
        return;
    // Marking a drop target does not by itself move anything. The two flags are saved and put back
    // if the geometry generation is unchanged, which avoids preparing and measuring the map again
    // as the target changes during a drag. If the generation did change, the flags stay as the
    // map's call left them.
    const bool prepared = m_readOnlyPassesPrepared;
    const bool measured = m_visualAreaValid;
    const quint64 generation = m_mindMap->geometryGeneration();
    m_mindMap->setDropTarget(node);
    if (m_mindMap->geometryGeneration() == generation) {
        m_readOnlyPassesPrepared = prepared;
        m_visualAreaValid = measured;
    }
}

void MindMapViewer::dragEnterEvent(QDragEnterEvent *event) {
    if (m_dropHandler)
        m_dropHandler->dragEntered(event);
    else
        event->ignore();
}

void MindMapViewer::dragMoveEvent(QDragMoveEvent *event) {
    if (m_dropHandler)
        m_dropHandler->dragUpdated(event);
    else
        event->ignore();
}

void MindMapViewer::dragLeaveEvent(QDragLeaveEvent *event) {
    // The handler must hear of the leave to end its drag; the event is accepted with or without
    // one.
    if (m_dropHandler)
        m_dropHandler->dragExited();
    event->accept();
}

void MindMapViewer::dropEvent(QDropEvent *event) {
    if (m_dropHandler)
        m_dropHandler->performDrop(event);
    else
        event->ignore();
}

NodeGroup *MindMapViewer::groupContainingSelectedNode() const {
    MindMapNode *node = m_mindMap ? m_mindMap->selectedNode() : nullptr;
    if (!node)
        return nullptr;
    // If several groups contain the topic, the first in the map's order is returned.
    for (const NodeGroupPtr &group : m_mindMap->nodeGroups())
        if (group->containsNode(node))
            return group.get();
    return nullptr;
}

// Takes the selection back one level per call: several elements become one, a topic gives way to
// the group around it, and without such a group nothing stays selected. Escape calls this directly
// too, so it stops the timer itself.
void MindMapViewer::clearSelectionTimerTick() {
    m_clearSelectionTimer.stop();
    if (!m_mindMap)
        return;
    if (m_mindMap->hasMultipleSelection())
        m_mindMap->forceSingleSelection();
    else
        m_mindMap->setSelectedElement(groupContainingSelectedNode());
}

void MindMapViewer::scheduleSelectionClear() {
    // Waits a little longer than a double-click can take: with an interval of 400 ms the selection
    // clears after 500. A second press within the interval thus still finds the selected element
    // to which it adds a child.
    m_clearSelectionTimer.start(QApplication::doubleClickInterval() + 100);
}

void MindMapViewer::cancelOperation() {
    // One call undoes one thing: first the presentation is told of Escape, then open editor modes
    // end, then the selection steps back. The notification at the end goes out if none of these
    // applied.
    if (m_presentingSlides) {
        viewer_shared::post(MindMapViewEscapePressedNotification, this);
        return;
    }
    if (!m_crossLinkSource.expired() || isActionBarVisible() || isInGroupEditMode()) {
        cancelEditorModes(true);
        return;
    }
    if (m_mindMap && m_mindMap->selectedElement()) {
        clearSelectionTimerTick();
        return;
    }
    viewer_shared::post(MindMapViewEscapePressedNotification, this);
}

// An arrow key: the next or previous slide while presenting, else a step of the
// selection through the layout (the key's function-key code).
void MindMapViewer::arrowKey(int key, bool forward) {
    if (!enabled())
        return;
    if (!m_presentingSlides)
        m_keyboardHandler->arrowKeyPressed(key);
    else if (forward)
        nextSlide();
    else
        previousSlide();
}

// In a presentation, up and left go back a slide, down and right go forward. Otherwise the code
// passed along, 63232 to 63235 for up, down, left and right, tells the keyboard handler the
// direction.
void MindMapViewer::moveUp() {
    arrowKey(63232, false);
}

void MindMapViewer::moveDown() {
    arrowKey(63233, true);
}

void MindMapViewer::moveLeft() {
    arrowKey(63234, false);
}

void MindMapViewer::moveRight() {
    arrowKey(63235, true);
}

// ---- mouse routing ----------------------------------------------------------------------------

void MindMapViewer::mousePressEvent(QMouseEvent *event) {
    // A second button pressed during a drag must not start another one, which would overwrite
    // m_drag while the mover or the tools are still at work.
    if (m_drag.kind != DragKind::None) {
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    mouseDown(event, 1);
}

// Qt sends this event in place of the second press, so it has to enter mouseDown on its own, with
// a count of 2.
void MindMapViewer::mouseDoubleClickEvent(QMouseEvent *event) {
    if (m_drag.kind != DragKind::None) {
        event->accept();
        return;
    }
    mouseDown(event, 2);
}

void MindMapViewer::mouseDown(QMouseEvent *event, int clickCount) {
    event->accept();
    // This and the cross-link source are read before cancelEditorModes, which may end the very
    // modes they report. A press that found one of the blocking states goes no further, even if
    // that state has just ended.
    const bool blocked = isInplaceEditing() || m_ignoreMouseDown || isActionBarVisible();
    MindMapNode *source = crossLinkSource();
    cancelEditorModes(false);
    if (blocked || !enabled() || m_presentingSlides)
        return;
    const QPointF p = viewToMapSpace(event->position());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool leftPress = event->button() == Qt::LeftButton;

    // A middle-button drag scrolls (window managers often take Alt-drags), and so
    // does an Alt-drag, except on a topic with a parent and children: there Alt
    // turns the branch around the parent as the mover does.
    if (event->button() == Qt::MiddleButton) {
        startScrolling(event);
        return;
    }
    if (modifiers & Qt::AltModifier && leftPress) {
        // Null also when a cross-link is being drawn, the map is read-only or this is a
        // double-click; an Alt press then scrolls wherever it lands.
        MindMapNode *pressed =
            !source && !m_readOnly && clickCount == 1 ? m_mindMap->hitTestNodes(p, nullptr) : nullptr;
        if (!pressed || !pressed->parent() || pressed->children().isEmpty() || isInGroupEditMode()) {
            startScrolling(event);
            return;
        }
    }
    if (!source) {
        // Tool handles are tested before the elements, so a handle lying over a topic gets the
        // press. While a cross-link is being drawn they are skipped, and the press can reach the
        // topic below.
        const NodeToolIndex tool = m_elementTools->hitTest(p);
        if (tool >= 0) {
            if (isInGroupEditMode())
                cancelGroupEditMode();
            handleElementTools(event, tool);
            return;
        }
        if (!leftPress && isInGroupEditMode()) {
            // During group editing or cross-linking, a press other than the left one ends the mode
            // and does nothing else.
            externalCancelFeedbackMode(true);
            return;
        }
    } else if (!leftPress) {
        externalCancelFeedbackMode(false);
        return;
    }

    // Markers, relations and groups are tried in turn if no element was hit here, and not at all
    // for a cross-link, which can end only on a topic.
    MindMapElement *e = m_mindMap->hitTestNodes(p, nullptr, !source);
    if (!source && !e) {
        if (MindMapNode *marker = m_mindMap->hitTestMarkerTools(p)) {
            cancelEditorModes(true);
            // The marker of a visible topic folds or unfolds it. For a hidden one, the parent is
            // selected before the topic is shown, and the selection moves to the topic afterwards.
            if (marker->isVisible()) {
                m_mindMap->setSelectedElement(marker);
                m_mindMap->toggleCollapsed();
            } else {
                m_mindMap->setSelectedElement(marker->parentRelation());
                m_mindMap->showTopic(marker);
                m_mindMap->setSelectedElement(marker);
            }
            return;
        }
        e = m_mindMap->hitTestRelations(p);
        if (!e)
            e = m_mindMap->hitTestNodeGroups(p);
    }

    if (!e) {
        if (!leftPress)
            return;
        if (clickCount >= 2) {
            if (source)
                cancelCrossLinkMode();
            if (isInGroupEditMode())
                cancelGroupEditMode();
            // Leaving the modes is allowed in a read-only map; adding topics is not.
            if (m_readOnly)
                return;
            if (MindMapElement *selected = m_mindMap->selectedElement()) {
                // A picture or text inside a topic cannot take a child, so the selection moves to
                // its container before the new topic is added.
                if (selected->elementType() == ElementTypeImage ||
                    selected->elementType() == ElementTypeText) {
                    auto *contained = static_cast<ContainedElement *>(selected);
                    if (MindMapNode *container = viewer_shared::asNode(contained->container()))
                        m_mindMap->setSelectedElement(container);
                }
                m_mindMap->addChildNodeAtLocation(p);
            } else {
                // With nothing selected, the double-click starts a new central theme at that
                // point.
                m_mindMap->addCentralThemeAtLocation(p);
            }
            return;
        }
        if (modifiers & Qt::ControlModifier) {
            startLassoSelection(event);
            return;
        }
        // The selection is not cleared at once, since this press may be the first half of a
        // double-click. In group edit mode it stays.
        if (!isInGroupEditMode())
            scheduleSelectionClear();
        startScrolling(event);
        return;
    }

    if (source) {
        // If no link comes of it, because the element is no topic or the creation is refused, the
        // mode ends and the press goes on like an ordinary one.
        if (MindMapNode *node = viewer_shared::asNode(e); node && handleCrossLinkCreation(node))
            return;
        cancelCrossLinkMode();
    }
    // While a group is edited, a press on a topic adds it to the group or takes it out; presses on
    // other elements are swallowed, so nothing is selected or moved by accident.
    if (NodeGroup *group = nodeGroupSource()) {
        if (MindMapNode *node = viewer_shared::asNode(e))
            m_mindMap->toggleNode(node, group);
        return;
    }
    if (!leftPress) {
        // A secondary press on one of several selected elements keeps them all selected, so that a
        // menu can act on the whole selection.
        if (!m_readOnly && m_mindMap->hasMultipleSelection() && e->isSelected())
            return;
        m_mindMap->setSelectedElement(e);
        return;
    }
    if (clickCount == 1) {
        // With Control or Alt held, the click is meant for the mover, so icons, links and
        // checkboxes stay untouched. Shift passes, as it opens a link in a new window.
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)) && handleNodeDetailsClick(e, p, modifiers))
            return;
        const bool lockedImage =
            e->elementType() == ElementTypeImage && static_cast<MindMapImage *>(e)->positionLocked();
        // What cannot be moved scrolls the view when dragged. The element is selected here because
        // the mover, which otherwise handles the press, is not involved.
        if (lockedImage || m_readOnly) {
            m_mindMap->setSelectedElement(e);
            startScrolling(event);
        } else {
            moveSelectedElement(e, event);
        }
        return;
    }
    // From here on it is a double-click: it edits a topic or text, enters a group's edit mode or
    // opens an image. In a read-only map just the image opens; a relation is selected and no more.
    m_mindMap->setSelectedElement(e);
    const int type = e->elementType();
    if (!m_readOnly) {
        if (type == ElementTypeNode || type == ElementTypeText)
            m_mindMap->editText();
        else if (type == ElementTypeGroup)
            enterGroupEditMode();
        else if (type == ElementTypeImage)
            openFullSizeImage();
    } else if (type == ElementTypeImage) {
        openFullSizeImage();
    }
    updateElementToolsVisibility();
}

void MindMapViewer::contextMenuEvent(QContextMenuEvent *event) {
    // The secondary click was routed at the press; the editing canvas brings the menu.
    event->accept();
}

// ---- wheel, gesture and keys -------------------------------------------------------------------

void MindMapViewer::wheelEvent(QWheelEvent *event) {
    // Accepted even when nothing scrolls, so the turn does not pass to a parent widget.
    event->accept();
    if (m_presentingSlides || m_drag.kind != DragKind::None || !enabled())
        return;
    // Deltas in lines of 10 points: a notch of a wheel is 4 lines, a touchpad reports points.
    QPointF delta;
    // A touchpad's 30 points become 3 lines and scroll 30 units; a wheel notch of 120 becomes 4
    // lines and scrolls 40.
    if (!event->pixelDelta().isNull())
        delta = QPointF(event->pixelDelta()) / 10.0;
    else
        delta = QPointF(event->angleDelta()) / 120.0 * 4.0;
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        // Both axes count, because Qt can report an Alt wheel turn as horizontal. The size of the
        // turn does not matter: one event is one zoom step.
        const double d = delta.x() + delta.y();
        if (d > 0)
            zoomIn();
        else if (d < 0)
            zoomOut();
        return;
    }
    scrollBy(-10 * delta.x(), -10 * delta.y());
}

void MindMapViewer::magnify(double magnification) {
    if (m_presentingSlides || !enabled())
        return;
    // The gesture reports a relative change: 0.1 at a scale of 1.5 leads to 1.65.
    zoomAtCenterPoint(m_userScaleFactor * (1 + magnification));
}

void MindMapViewer::keyPressEvent(QKeyEvent *event) {
    // Comes before the other checks, so that Escape can cancel a drag whatever state the viewer is
    // in.
    if (m_drag.kind != DragKind::None) {
        event->accept();
        if (event->key() == Qt::Key_Escape)
            endDrag(true);
        return;
    }
    if (!enabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key the search or brainstorm bar, a pop-up of theirs or the text edited in place left
    // unused is no command on the map the user is not typing into (Tab would add a topic, Delete
    // remove one); only Escape still ends the canvas's modes.
    if (focusIsInAChild() && event->key() != Qt::Key_Escape) {
        // Ignoring the event lets Qt offer it to the parent widget.
        event->ignore();
        return;
    }
    // Qt marks keypad keys with a modifier of their own; without removing it, arrows and Home on
    // the keypad would fail the test below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            cancelOperation();
            return;
        case Qt::Key_Up:
            moveUp();
            return;
        case Qt::Key_Down:
            moveDown();
            return;
        case Qt::Key_Left:
            moveLeft();
            return;
        case Qt::Key_Right:
            moveRight();
            return;
        case Qt::Key_PageDown:
            scrollPageDown();
            return;
        case Qt::Key_PageUp:
            scrollPageUp();
            return;
        case Qt::Key_Home:
            scrollToBeginningOfDocument();
            return;
        case Qt::Key_End:
            scrollToEndOfDocument();
            return;
        default:
            break;
        }
    }
    // Reached by keys that are not navigation, and by navigation keys with Control or Alt, which
    // performEditingKey refuses. Editing is off during a presentation.
    if (!m_presentingSlides && performEditingKey(event))
        return;
    QWidget::keyPressEvent(event);
}

bool MindMapViewer::focusIsInAChild() const {
    // The window's focus widget is asked for, so the answer holds even while the window is not
    // active.
    const QWidget *focus = window()->focusWidget();
    return focus && focus != this && isAncestorOf(focus);
}

bool MindMapViewer::focusNextPrevChild(bool next) {
    // While the canvas itself has the focus this returns false, and Qt then delivers Tab as a key
    // press, which adds a topic. Inside a child widget, Tab moves the focus as usual.
    return focusIsInAChild() && QWidget::focusNextPrevChild(next);
}

void MindMapViewer::ignoreMouseDownFor(int milliseconds) {
    // Shares the flag and timer with handled detail clicks, so a later call restarts the wait with
    // its own length.
    m_ignoreMouseDown = true;
    m_ignoreResetTimer.start(milliseconds);
}

// Returns true if the key changed the map. On false, keyPressEvent passes the key to QWidget, so a
// key with nothing to act on is not swallowed.
bool MindMapViewer::performEditingKey(QKeyEvent *event) {
    if (m_readOnly || !m_mindMap)
        return false;
    // Combinations with Control, Alt or Meta are left alone; Shift is let through and makes a
    // difference for Return.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Tab:
        if (m_mindMap->selectedNode()) {
            m_mindMap->addChildNode();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_mindMap->selectedNode()) {
            if (event->modifiers() & Qt::ShiftModifier)
                m_mindMap->insertSiblingNode();
            else
                m_mindMap->addSiblingNode();
            return true;
        }
        return false;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Deleting works on whatever is selected, while Tab, Return and Space need a selected
        // topic.
        if (m_mindMap->selectedElement()) {
            m_mindMap->deleteSelection();
            return true;
        }
        return false;
    case Qt::Key_Space:
        if (m_mindMap->selectedNode()) {
            m_mindMap->toggleCollapsed();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace quorvix
