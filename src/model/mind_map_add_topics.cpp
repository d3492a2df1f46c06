// The commands that add topics, central themes and free text labels, and the one
// that opens an element for in-place editing.
#include <QGuiApplication>

#include "model/contained_element.h"
#include "model/map_layout_services.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_dialogs.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/rich_text_span_parser.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {
// Changes the map's tree from user commands and, for most additions, goes straight on to typing
// into the new topic. The internal methods create a node, fix its index among its siblings and
// choose a position unless automatic layout will; thin wrappers add the batch, the undo step and
// the editor. Editing commands first prepare a delayed undo step, change the map between
// beginUpdate and endUpdate, and then hand the step's token to the editor. Editor modes are
// cancelled before the tree is touched, and commands that work on the focus use what is focused
// after that.
constexpr double kNewTopicGap = 12.0;
}

// ---- placement ------------------------------------------------------------

MindMapNode *MindMap::internalAddChildNode(MindMapNode *parent) {
    // A missing or collapsed parent gives null and leaves the tree alone; addWithEditing takes
    // that null as the sign to drop its pending step.
    if (!parent || parent->collapsed())
        return nullptr;
    // The parent's own location is only a provisional start, replaced below when the child is
    // placed by hand.
    MindMapNode *child = addMindMapNodeAsChild(parent, parent->location());
    if (child->isAutoLayout())
        return child; // the next layout pass places it
    MapLayoutServices &placement = MapLayoutServices::placement();
    // Children of a parentless topic take the default placement; the stacking below is for deeper
    // levels.
    if (!parent->parent()) {
        placement.assignDefaultNodeLocation(child);
        return child;
    }
    // Under the lowest sibling; of equally low siblings the first one counts.
    MindMapNode *lowest = nullptr;
    double lowestBottom = 0;
    for (const MindMapNodePtr &sibling : parent->children()) {
        // The new child is already among the parent's children, so it has to be left out or it
        // could be stacked beneath itself.
        if (sibling.get() == child)
            continue;
        const double bottom = sibling->bounds().bottom();
        // The test for no lowest yet matters with negative coordinates: bottoms of -80 and -30
        // never exceed the starting 0, yet -30 has to win.
        if (!lowest || bottom > lowestBottom) {
            lowest = sibling.get();
            lowestBottom = bottom;
        }
    }
    if (!lowest) {
        placement.assignDefaultNodeLocation(child);
        return child;
    }
    // The arithmetic treats a location as the topic's vertical centre. With a lowest bottom of 200
    // and a child 30 high, y becomes 200 + 15 + 12 = 227, so the child's top is at 212, one gap
    // below.
    child->setLocation(
        QPointF(lowest->location().x(), lowestBottom + child->size().height() / 2 + kNewTopicGap));
    placement.avoidOverlap(child);
    return child;
}

// Creates the node under the same parent and then moves it to the wanted index. The node must have
// a parent, since it is used unchecked; callers test for that first.
MindMapNode *MindMap::newSiblingOf(MindMapNode *node, qsizetype index, const QPointF &location) {
    MindMapNode *parent = node->parent();
    MindMapNode *sibling = addMindMapNodeAsChild(parent, location);
    // Where the new node landed is looked up, not assumed, and the move is skipped if it is
    // already in place.
    const qsizetype present = parent->indexOfChild(sibling);
    if (present != index)
        parent->moveChildFromIndex(present, index);
    return sibling;
}

MindMapNode *MindMap::internalAddSiblingNode(MindMapNode *node) {
    if (!node || !node->parent() || node->parent()->collapsed())
        return nullptr;
    // One past the node's own index: for the node at index 1 the sibling goes to 2, and those from
    // 2 on shift by one.
    MindMapNode *sibling = newSiblingOf(node, node->indexInParent() + 1, node->location());
    if (sibling->isAutoLayout())
        return sibling;
    MapLayoutServices &placement = MapLayoutServices::placement();
    // Below level 2 the position is left to the default placement; deeper siblings go directly
    // under the node.
    if (node->nodeLevel() < 2) {
        placement.assignDefaultNodeLocation(sibling);
        return sibling;
    }
    // Half of both heights plus the gap separates the centres. A node at y 100 and 40 high with a
    // sibling 30 high gives 100 + 35 + 12 = 147: the node ends at 120 and the sibling starts at
    // 132.
    sibling->setLocation(QPointF(node->location().x(),
                                 node->location().y() +
                                     (node->size().height() + sibling->size().height()) / 2 + kNewTopicGap));
    placement.avoidOverlap(sibling);
    return sibling;
}

MindMapNode *MindMap::internalInsertSiblingNode(MindMapNode *node) {
    if (!node || !node->parent() || node->parent()->collapsed())
        return nullptr;
    // Using the node's own index puts the new topic in its slot and pushes the node one further
    // on.
    MindMapNode *sibling = newSiblingOf(node, node->indexInParent(), node->location());
    if (!sibling->isAutoLayout())
        MapLayoutServices::placement().assignDefaultNodeLocation(sibling);
    return sibling;
}

// ---- commands without undo (the outliner records its own step) -------------

namespace {
// One of the topic-adding steps in a batch of its own, editing modes ended first.
MindMapNode *addInOneBatch(MindMap &map, MindMapNode *(MindMap::*add)(MindMapNode *), MindMapNode *node) {
    // The node comes from the caller, so the focus returned here is not needed. A null node is
    // passed on and refused by the add method, and the batch is still closed.
    map.cancelEditorModes();
    map.beginUpdate();
    MindMapNode *added = (map.*add)(node);
    map.endUpdate();
    return added;
}
} // namespace

MindMapNode *MindMap::addChildToNode(MindMapNode *node) {
    return addInOneBatch(*this, &MindMap::internalAddChildNode, node);
}

MindMapNode *MindMap::addSiblingToNode(MindMapNode *node) {
    return addInOneBatch(*this, &MindMap::internalAddSiblingNode, node);
}

MindMapNode *MindMap::insertSiblingToNode(MindMapNode *node) {
    return addInOneBatch(*this, &MindMap::internalInsertSiblingNode, node);
}

// ---- menu and key commands with in-place editing ----------------------------

namespace {
// The pattern of the editing commands: the focused topic, a pending step, the
// change in one batch, then editing of the new topic (or no step at all).
template <class Make> void addWithEditing(MindMap *map, const QString &step, Make make) {
    // With no focused topic the command ends before a step is prepared, so there is nothing to
    // clear.
    MindMapNode *focused = map->cancelEditorModes();
    if (!focused)
        return;
    map->forceSingleSelection();
    const QByteArray token = map->prepareDelayedUndoableOperation(step);
    map->beginUpdate();
    MindMapNode *made = make(focused);
    if (made)
        map->addChangeFlags(ChangeScrollSelectionVisible);
    map->endUpdate();
    // The token has two ways out: the editor takes it over with the new topic, or the delayed
    // state is cleared because nothing was made. A path that did neither would leave a pending
    // step behind.
    if (made)
        map->startEditingNewNode(made, token);
    else
        map->clearDelayedUndoState();
}
} // namespace

void MindMap::addChildNode() {
    addWithEditing(this, QStringLiteral("action_add_topic"),
                   [this](MindMapNode *node) { return internalAddChildNode(node); });
}

void MindMap::addSiblingNode() {
    addWithEditing(this, QStringLiteral("action_add_topic"),
                   [this](MindMapNode *node) { return internalAddSiblingNode(node); });
}

void MindMap::insertSiblingNode() {
    addWithEditing(this, QStringLiteral("action_add_topic"),
                   [this](MindMapNode *node) { return internalInsertSiblingNode(node); });
}

void MindMap::addChildNodeAtLocation(const QPointF &point) {
    MindMapNode *focused = cancelEditorModes();
    if (!focused)
        return;
    forceSingleSelection();
    // The collapsed test is repeated here because the lambda calls addMindMapNodeAsChild directly,
    // bypassing internalAddChildNode and its check. No placement follows either, so the given
    // point is what the node is created with.
    if (focused->collapsed())
        return;
    addWithEditing(this, QStringLiteral("action_add_topic"),
                   [this, point](MindMapNode *node) { return addMindMapNodeAsChild(node, point); });
}

void MindMap::addSiblingNodeAtLocation(const QPointF &point) {
    MindMapNode *focused = cancelEditorModes();
    if (!focused)
        return;
    forceSingleSelection();
    // Needed before newSiblingOf, which uses the parent without a check.
    if (!focused->parent())
        return;
    addWithEditing(this, QStringLiteral("action_add_topic"), [this, point](MindMapNode *node) {
        return newSiblingOf(node, node->indexInParent() + 1, point);
    });
}

// Puts a new topic between the target and its parent: the new one takes the target's slot and the
// target becomes its child.
void MindMap::insertNode() {
    cancelEditorModes();
    if (!m_enabled)
        return;
    forceSingleSelection();
    MindMapNode *target = selectedNode();
    // A selected parent relation stands for the topic it leads to, so a topic can also be inserted
    // by selecting the line.
    if (!target && selectedElementType() == ElementTypeParentRelation)
        target = static_cast<ParentRelation *>(focusedElement())->targetNode();
    if (!target || !target->parent())
        return;
    const QByteArray token = prepareDelayedUndoableOperation(QStringLiteral("action_add_topic"));
    beginUpdate();
    MindMapNode *parent = target->parent();
    // Halfway between the two: (300, 80) and (100, 40) give (200, 60).
    MindMapNode *inserted = addMindMapNodeAsChild(parent, (target->location() + parent->location()) / 2);
    inserted->setPaletteInfo(target->paletteInfo());
    inserted->includeNodeUpdateState(NodeUpdateStyleSheetDefaults); // the sheet's default topic style
    // Parent and index are both read before setParent; afterwards the target's would refer to the
    // inserted topic.
    const qsizetype index = target->indexInParent();
    target->setParent(inserted);
    // The inserted topic's index is looked up only now, as the target's departure can shift it.
    // With A, T, C and T at 1, the result is A, inserted, C.
    parent->moveChildFromIndex(parent->indexOfChild(inserted), index);
    addChangeFlags(ChangeScrollSelectionVisible);
    endUpdate();
    startEditingNewNode(inserted, token);
}

// ---- central themes ---------------------------------------------------------

void MindMap::addCentralTheme() {
    addCentralThemeAtLocation(MapLayoutServices::placement().newCentralThemeLocation(this));
}

void MindMap::addCentralThemeAtLocation(const QPointF &point) {
    cancelEditorModes();
    const QByteArray token = prepareDelayedUndoableOperation(QStringLiteral("action_add_central_theme"));
    beginUpdate();
    MindMapNode *theme = internalAddCentralTheme(QStringLiteral(""));
    theme->setLocation(point);
    addChangeFlags(ChangeScrollSelectionVisible);
    endUpdate();
    startEditingNewNode(theme, token);
}

// The text is already known, so no editor opens and the undo step is an ordinary one instead of a
// delayed one with a token.
MindMapNode *MindMap::addBrainstormNodeWithText(const QString &text) {
    cancelEditorModes();
    prepareUndoableOperation(QStringLiteral("action_add_topic"));
    beginUpdate();
    MindMapNode *theme = internalAddCentralTheme(text);
    theme->applyDefaultWrap();
    // If the new theme is the map's main one, it keeps the position it was created with.
    if (theme != mainCentralTheme())
        MapLayoutServices::placement().assignBrainstormNodeLocation(theme);
    endUpdate();
    return theme;
}

// ---- dropped text -----------------------------------------------------------

void MindMap::textDropped(const QString &text, const QPointF &location) {
    const QString plain = text.isNull() ? QStringLiteral("") : text;
    textDropped(MarkdownSpanParser::plainTextAsAttributedString(plain, QGuiApplication::font(), 0), location,
                true);
}

// The parent is sought in order: the topic under the drop point, the selected topic, then the
// topic containing the selected element. If none is found, the text becomes a central theme.
MindMapNode *MindMap::textDropped(const AttributedString &text, const QPointF &location, bool asPlainText) {
    cancelEditorModes();
    pushStateToUndoManager(localizedString(QStringLiteral("action_add_topic")));
    MindMapNode *parent = hitTestNodes(location, nullptr);
    // Remembered because the parent may be filled in from the selection below, and the placement
    // at the end depends on which it was.
    const bool parentFromHit = parent != nullptr;
    beginUpdate();
    if (parent) {
        setSelectedElement(parent);
    } else {
        forceSingleSelection();
        parent = selectedNode();
        if (!parent)
            if (ContainedElement *contained = selectedContainedElement())
                if (contained->container())
                    parent = contained->container()->asNode();
    }
    MindMapNode *made;
    if (!parent) {
        // Formatting is dropped: a central theme carries the plain characters.
        made = internalAddCentralTheme(text.string());
        made->setEditingState(0);
        made->setLocation(location);
        made->applyDefaultWrap();
    } else {
        made = addMindMapNodeAsChild(parent, location);
        if (asPlainText) {
            made->setText(text.string(), TextFormatPlain);
        } else {
            // The topic exists now: its font is the one the formatting is told against.
            made->validateNodeState();
            bool plain = false;
            // The markup is built relative to the topic's own font and effects; the flag reports
            // whether the result can be stored as plain text.
            const QString markup =
                RichTextSpanParser::attributedStringToMarkup(text, made->font(), made->fontEffects(), &plain);
            made->setText(markup, plain ? TextFormatPlain : TextFormatRich);
        }
        made->applyDefaultWrap();
        // A drop onto a topic has a point lying over that topic, so the child is placed by default
        // instead. With a parent taken from the selection, the drop point stays.
        if (parentFromHit && !made->isAutoLayout())
            MapLayoutServices::placement().assignDefaultNodeLocation(made);
    }
    setSelectedElement(made);
    addChangeFlags(ChangeScrollSelectionVisible);
    endUpdate();
    return made;
}

// ---- free text labels and editing -------------------------------------------

void MindMap::addText() {
    forceSingleSelection();
    MindMapElement *element = focusedElement();
    cancelEditorModes();
    // Cancelling the editor modes can change the focus. The old pointer is only compared, not
    // followed, until it proves to be the focused element still.
    if (!element || element != focusedElement())
        return;
    // A label for a contained element is attached to its container; a null container fails the
    // cast below and ends the command.
    if (auto *contained = dynamic_cast<ContainedElement *>(element))
        element = contained->container();
    auto *composite = dynamic_cast<CompositeElement *>(element);
    if (!composite)
        return;
    const QByteArray token = prepareDelayedUndoableOperation(QStringLiteral("topic_menu_add_label"));
    MindMapText *label = composite->addText();
    label->assignDefaultLocation();
    // The editor takes charge of the token; without an editor the step is pushed at once, so the
    // label can still be undone.
    if (m_nodeEditor)
        m_nodeEditor->startEditingText(label, token, true);
    else
        pushDelayedUndoableOperation(token);
}

void MindMap::editText() {
    MindMapElement *element = focusedElement();
    cancelEditorModes();
    forceSingleSelection();
    // The comparison comes first so that isVisible is called only on an element that still has the
    // focus.
    if (!element || element != focusedElement() || !element->isVisible() || !m_nodeEditor)
        return;
    // The label exists already and no delayed step was prepared, so there is no token to hand
    // over, unlike in addText.
    if (element->elementType() == ElementTypeText)
        m_nodeEditor->startEditingText(static_cast<MindMapText *>(element), QByteArray(), false);
    else if (element->elementType() == ElementTypeNode)
        m_nodeEditor->startEditingExistingNode(static_cast<MindMapNode *>(element));
}

void MindMap::editProperties() {
    MindMapElement *element = focusedElement();
    cancelEditorModes();
    forceSingleSelection();
    // Same focus check as in editText, but a hidden element or a missing editor does not stop a
    // properties dialog.
    if (!element || element != focusedElement())
        return;
    if (element->elementType() == ElementTypeText)
        editTextProperties(static_cast<MindMapText *>(element));
    else if (element->elementType() == ElementTypeNode)
        editNodeProperties(static_cast<MindMapNode *>(element));
}

void MindMap::editNodeProperties(MindMapNode *node) {
    if (!node)
        return;
    // Showing the topic and committing the modeless editor happen even if no dialogs are available
    // afterwards.
    forceNodeVisible(node);
    commitModelessEditor();
    MindMapDialogs *asker = dialogs();
    if (!asker)
        return;
    // A read-only map still opens the note of a topic, whereas editTextProperties refuses
    // altogether.
    if (m_readOnly)
        asker->editNodeNote(this, node);
    else
        asker->editNodeProperties(this, node);
}

void MindMap::editTextProperties(MindMapText *text) {
    if (!text || m_readOnly)
        return;
    if (MindMapDialogs *asker = dialogs())
        asker->editTextProperties(this, text);
}

void MindMap::editMindMapStyle() {
    if (MindMapDialogs *asker = dialogs())
        asker->editMindMapStyle(this);
}

} // namespace quorvix
