/*
 * Answers, from the selection, the read-only flag and the state of the selected topic or element,
 * whether a command may run now. The questions about a topic start from the map's selected topic,
 * which may be null, and test it before calling anything on it. The folding and the hide or show
 * questions do not look at the read-only flag; the others refuse a read-only map.
 */
#include "model/map_command_conditions.h"

#include "model/contained_element.h"
#include "model/mind_map.h"

namespace quorvix::MapCommandConditions {

namespace {

MindMapNode *topic(const MindMap &map) {
    return map.selectedNode();
}

// The null test here lets callers use the topic right after it; a topic being edited is refused
// even in a multiple selection.
bool foldable(const MindMapNode *node) {
    return node && !node->isEditing();
}

} // namespace

bool canEditFocusedTopic(const MindMap &map) {
    return topic(map) && !map.readOnly();
}

bool canToggleCollapsed(const MindMap &map) {
    MindMapNode *node = topic(map);
    return foldable(node) && (map.hasMultipleSelection() || node->childCount() > 0);
}

bool canCollapse(const MindMap &map) {
    MindMapNode *node = topic(map);
    // With a single selection, an open topic with three children can collapse but not expand; once
    // it is collapsed the answers swap, and without children both are false.
    return foldable(node) && (map.hasMultipleSelection() || (!node->collapsed() && node->childCount() > 0));
}

bool canExpand(const MindMap &map) {
    MindMapNode *node = topic(map);
    return foldable(node) && (map.hasMultipleSelection() || (node->collapsed() && node->childCount() > 0));
}

bool canHideOrShow(const MindMap &map) {
    const int kind = map.selectedElementType();
    return kind == ElementTypeNode || kind == ElementTypeParentRelation;
}

bool canTransformBranch(const MindMap &map) {
    MindMapNode *node = topic(map);
    return node && !map.readOnly() && !map.hasMultipleSelection() && !node->isAutoLayout() &&
           node->layoutMode() == LayoutFree;
}

bool canClearHyperlink(const MindMap &map) {
    MindMapNode *node = topic(map);
    return node && !map.readOnly() && (map.hasMultipleSelection() || node->diagramLink());
}

bool canClearEmbeddedImage(const MindMap &map) {
    MindMapNode *node = topic(map);
    return node && !map.readOnly() && node->hasEmbeddedImage();
}

bool canAddImageAsTopic(const MindMap &map) {
    return !map.readOnly() && (map.selectedElementType() == ElementTypeNone || topic(map));
}

bool canMakeMainCentralTheme(const MindMap &map) {
    MindMapNode *node = topic(map);
    // The cast is needed to call mainCentralTheme on a const map; its result is only compared.
    return node && !node->parent() && !map.readOnly() && !map.hasMultipleSelection() &&
           node != const_cast<MindMap &>(map).mainCentralTheme();
}

bool canEditImage(const MindMap &map) {
    return map.selectedElementType() == ElementTypeImage && !map.readOnly() && !map.hasMultipleSelection();
}

bool canToggleImagePositionLocked(const MindMap &map) {
    return map.selectedImage() && !map.readOnly();
}

bool canOrderContainedElementBackward(const MindMap &map) {
    ContainedElement *element = map.selectedContainedElement();
    if (!element || map.readOnly() || map.hasMultipleSelection())
        return false;
    const qsizetype index = element->indexInContainer();
    // Index 0 has nothing behind it, and a negative index is refused too.
    return index > 0;
}

bool canOrderContainedElementForward(const MindMap &map) {
    ContainedElement *element = map.selectedContainedElement();
    if (!element || map.readOnly() || map.hasMultipleSelection() || !element->container())
        return false;
    const qsizetype index = element->indexInContainer();
    // Of three elements, indexes 0 and 1 pass and 2 is refused as the last; a negative index needs
    // the lower bound, since it would pass the upper one.
    return index >= 0 && index < element->container()->containedElements().size() - 1;
}

bool canOrderElement(const MindMap &map) {
    return !map.readOnly() &&
           (topic(map) || map.selectedContainedElement() || map.selectedElementType() == ElementTypeGroup);
}

bool canOrderUpSelectedNode(const MindMap &map) {
    MindMapNode *node = topic(map);
    return node && !map.readOnly() && !map.hasMultipleSelection() && node->parent();
}

bool canOrderDownSelectedNode(const MindMap &map) {
    MindMapNode *node = topic(map);
    return node && !map.readOnly() && !map.hasMultipleSelection() && node->previousSibling();
}

} // namespace quorvix::MapCommandConditions
