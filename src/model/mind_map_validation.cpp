// Which editing commands are enabled: the map answers from its present state alone, reading only
// cheap properties and the clipboard's type list.
#include "model/composite_element.h"
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_serializer.h"
#include "model/mind_map_text.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"
#include "styles/qm_color_scheme.h"
#include "styles/style_sheet.h"

#include <QHash>

#include <array>

namespace quorvix {

namespace {

// Only correct while Count is the last enumerator and the others run from 0 without gaps, because
// action values are used as indices into the name table.
constexpr int kActionCount = int(MapAction::Count);

const std::array<const char *, kActionCount> &actionNames() {
    // Position ties a name to its action: entry i belongs to MapAction(i), so a new action goes
    // into the enum and this list at the same place. A surplus name fails to compile, but a
    // shortfall compiles and leaves null pointers at the end, and a swap silently gives two
    // actions each other's rules.
    static const std::array<const char *, kActionCount> names = {
        "copyAsOutline",
        "copyAsImage",
        "editMindMapStyle",
        "addCentralTheme",
        "editProperties",
        "copy",
        "cut",
        "delete",
        "copySelectionAsOutline",
        "copySelectionAsImage",
        "clearStyleCustomization",
        "addContactLink",
        "showIconPickerPanel",
        "showDatePickerPanel",
        "setupCheckboxes",
        "toggleCheckedState",
        "resetCheckedState",
        "addURLLink",
        "deleteAlt",
        "addCustomImage",
        "addUnlinkedImage",
        "invokeEmbeddedImagePicker",
        "toggleShowHull",
        "addNodeGroup",
        "changeBorderStyle",
        "changeLineStyle",
        "changeStrokeWidth",
        "addImageAsTopic",
        "clearEmbeddedImage",
        "changeTextAlignment",
        "applyDefaultWordWrap",
        "changePathStyle",
        "clearPathCustomization",
        "changeSourceArrowStyle",
        "changeTargetArrowStyle",
        "toggleCrossLinkStyledAsHierarchy",
        "addChildNode",
        "makeMainCentralTheme",
        "addSiblingNode",
        "insertSiblingNode",
        "insertNode",
        "applyPaletteIndex",
        "paste",
        "pasteAsCentralTheme",
        "pasteTextAsList",
        "changeLayoutMode",
        "copyStyle",
        "pasteStyle",
        "toggleCollapsed",
        "fullExpand",
        "fullCollapse",
        "expandChildren",
        "collapseChildren",
        "collapse",
        "expand",
        "hideSelected",
        "hideChildren",
        "fullHide",
        "showSelected",
        "showChildren",
        "fullShow",
        "rotate90CW",
        "rotate90CCW",
        "rotate180",
        "flipBranchHorizontal",
        "flipBranchVertical",
        "clearHyperlink",
        "editText",
        "editImage",
        "editImageLink",
        "toggleImagePositionLocked",
        "orderContainedElementBackward",
        "orderContainedElementForward",
        "orderElementForward",
        "orderElementBackward",
        "orderUpSelectedNode",
        "orderDownSelectedNode",
        "addText",
    };
    return names;
}

const QHash<QString, MapAction> &actionsByName() {
    // Built once, on the first lookup, by inverting actionNames(), so the two directions cannot
    // drift apart. If a name occurred twice, the later action would replace the earlier one.
    static const QHash<QString, MapAction> table = [] {
        QHash<QString, MapAction> byName;
        for (int i = 0; i < kActionCount; ++i)
            byName.insert(QString::fromLatin1(actionNames()[i]), MapAction(i));
        return byName;
    }();
    return table;
}

bool isOneOf(int value, std::initializer_list<int> values) {
    for (const int v : values)
        if (v == value)
            return true;
    return false;
}

} // namespace

// Values outside the table, Count among them, give a null string instead of reading past the
// array.
QString mapActionName(MapAction action) {
    const int index = int(action);
    return index >= 0 && index < kActionCount ? QString::fromLatin1(actionNames()[index]) : QString();
}

// The match is exact and case-sensitive: "copy" is found, "Copy" is not. The view is turned into a
// QString because the hash is keyed by that type.
std::optional<MapAction> mapActionFromName(QStringView name) {
    const auto &table = actionsByName();
    const auto it = table.constFind(name.toString());
    return it == table.constEnd() ? std::nullopt : std::optional<MapAction>(*it);
}

bool MindMap::isEditorFocused() const {
    return m_nodeEditor && m_nodeEditor->isFocused();
}

// Two answers come back: the return value says whether the item is enabled, and `handled`, which
// may be null, says whether the map knows the action at all.
bool MindMap::validateUserInterfaceItem(UserInterfaceItem &item, bool *handled) {
    if (handled)
        *handled = true;
    const std::optional<MapAction> action = mapActionFromName(item.action);
    if (!action) {
        if (handled)
            *handled = false;
        // An unknown name leaves the item enabled, so a caller that must tell "allowed" from "not
        // ours" has to look at `handled`.
        return true;
    }
    // The title is set before the action is validated, so a disabled menu item gets a fitting one
    // too. It offers the lock only for a selected image that is not locked yet; with no image it
    // reads as unlock, and validateAction() then disables it.
    if (*action == MapAction::ToggleImagePositionLocked && item.isMenuItem) {
        const MindMapImage *image = selectedImage();
        item.title =
            localizedString(image && !image->positionLocked() ? QStringLiteral("action_lock_position")
                                                              : QStringLiteral("action_unlock_position"));
    }
    return validateAction(*action);
}

// The checks run from the widest condition to the narrowest: map enabled, commands on the whole
// map, editor focus, and last the selection. An action answered early skips the later gates, so
// moving a check changes when its command is available.
bool MindMap::validateAction(MapAction action) {
    using A = MapAction;
    if (!m_enabled)
        return false;
    // Copying the whole map needs neither a selection, nor focus, nor a writable map.
    if (action == A::CopyAsOutline || action == A::CopyAsImage)
        return true;
    const bool ro = m_readOnly;
    if (action == A::EditMindMapStyle)
        return !ro;
    // From here on the node editor must hold the focus. Editing the map style is answered above
    // this line and so stays available without it.
    if (!isEditorFocused())
        return false;
    // Answered before the selection is read, since a new central theme depends on none.
    if (action == A::AddCentralTheme)
        return !ro;

    const int k = selectedElementType();
    MindMapNode *t = selectedNode();
    const bool m = hasMultipleSelection();
    // Lambdas, so that the pasteboard is queried by the paste cases alone and not on each
    // validation.
    auto pasteboardOffersMap = [] { return Pasteboard::generalPasteboard().hasType(MindMapPasteboardType); };
    auto pasteboardOffersText = [] { return Pasteboard::generalPasteboard().hasType(PasteboardTypeString); };
    // Gives the selected contained element's index, or -2 when none is selected. In that case
    // `count` is not written, so callers set it to 0 first.
    auto containedIndex = [this](qsizetype *count) -> qsizetype {
        ContainedElement *element = selectedContainedElement();
        if (!element)
            return -2;
        CompositeElement *container = element->container();
        *count = container ? container->containedElements().size() : 0;
        return element->indexInContainer();
    };

    switch (action) {
    // A topic's properties open in a read-only map too; a text's do not.
    case A::EditProperties:
        return k == ElementTypeNode || (k == ElementTypeText && !ro);
    case A::Copy:
        return isOneOf(k, {ElementTypeNode, ElementTypeImage, ElementTypeText});
    case A::Cut:
        return isOneOf(k, {ElementTypeNode, ElementTypeImage, ElementTypeText}) && !ro;
    case A::Delete:
        return k != ElementTypeNone && !ro;
    case A::CopySelectionAsOutline:
    case A::CopySelectionAsImage:
        return k == ElementTypeNode;
    case A::ClearStyleCustomization:
        return isOneOf(k,
                       {ElementTypeNode, ElementTypeCrossLink, ElementTypeParentRelation, ElementTypeText}) &&
               !ro;
    case A::AddContactLink:
    case A::ShowIconPickerPanel:
    case A::ShowDatePickerPanel:
    case A::SetupCheckboxes:
    case A::ToggleCheckedState:
    case A::ResetCheckedState:
    case A::AddURLLink:
    case A::DeleteAlt:
    case A::AddCustomImage:
    case A::AddUnlinkedImage:
    case A::InvokeEmbeddedImagePicker:
    case A::ToggleShowHull:
    case A::AddNodeGroup:
        return t && !ro;
    case A::ChangeBorderStyle:
        return (t || k == ElementTypeGroup) && !ro;
    case A::ChangeLineStyle:
    case A::ChangeStrokeWidth:
        return isOneOf(
                   k, {ElementTypeNode, ElementTypeCrossLink, ElementTypeParentRelation, ElementTypeGroup}) &&
               !ro;
    // Allowed with nothing selected or with a topic selected, but not with another kind of
    // element.
    case A::AddImageAsTopic:
        return (k == ElementTypeNone || t) && !ro;
    case A::ClearEmbeddedImage:
        return t && !ro && t->hasEmbeddedImage();
    case A::ChangeTextAlignment:
    case A::ApplyDefaultWordWrap:
        return isOneOf(k, {ElementTypeNode, ElementTypeText}) && !ro;
    case A::ChangePathStyle:
    case A::ClearPathCustomization:
    case A::ChangeSourceArrowStyle:
    case A::ChangeTargetArrowStyle:
        return isOneOf(k, {ElementTypeCrossLink, ElementTypeParentRelation}) && !ro;
    // In a multiple selection one cross link anywhere is enough, even if the selected element type
    // is a different one.
    case A::ToggleCrossLinkStyledAsHierarchy:
        return !ro && (k == ElementTypeCrossLink || (m && selectionContains(ElementTypeCrossLink)));
    case A::AddChildNode:
        return t && !t->collapsed() && !ro;
    // Only a single central theme that is not yet the main one qualifies; makeMainCentralTheme()
    // likewise ignores a topic with a parent.
    case A::MakeMainCentralTheme:
        return t && !t->parent() && !ro && !m && t != mainCentralTheme();
    case A::AddSiblingNode:
    case A::InsertSiblingNode:
        return t && t->parent() && !ro;
    // Accepts a topic that has a parent or the parent line itself, as both name a place between
    // two topics.
    case A::InsertNode:
        return !ro && !m && ((t && t->parent()) || k == ElementTypeParentRelation);
    case A::ApplyPaletteIndex: {
        const QmColorScheme *scheme = m_styleSheet ? m_styleSheet->colorScheme().get() : nullptr;
        return scheme && scheme->isPalettized() && !scheme->isLevelBased() && t && !ro;
    }
    // Map data and text can be pasted with nothing selected, an image only onto a topic. The image
    // check comes last, so it is skipped when an earlier type already matches.
    case A::Paste:
        return !ro && (pasteboardOffersMap() || pasteboardOffersText() ||
                       (t && Pasteboard::generalPasteboard().canReadImage()));
    case A::PasteAsCentralTheme:
        return !ro && pasteboardOffersMap();
    case A::PasteTextAsList:
        return t && !ro && pasteboardOffersText();
    case A::ChangeLayoutMode:
        return t && !ro && !m && !t->isAutoLayout();
    // Copying a style changes nothing in the map, so read-only does not matter here; pasting needs
    // a writable map and a style copied before.
    case A::CopyStyle:
        return k != ElementTypeNone && k != ElementTypeImage;
    case A::PasteStyle:
        return k != ElementTypeNone && k != ElementTypeImage && copiedStyle() && !ro;
    // With several topics selected the command stays enabled without looking at their children;
    // setCollapsedInSelection() passes over the leaves. A single topic needs at least one child.
    case A::ToggleCollapsed:
    case A::FullExpand:
    case A::FullCollapse:
    case A::ExpandChildren:
    case A::CollapseChildren:
        return t && !t->isEditing() && (m || t->childCount() > 0);
    // Collapse and Expand exclude each other for a single topic: with three children and unfolded,
    // it can be collapsed but not expanded.
    case A::Collapse:
        return t && !t->isEditing() && (m || (!t->collapsed() && t->childCount() > 0));
    case A::Expand:
        return t && !t->isEditing() && (m || (t->collapsed() && t->childCount() > 0));
    // Parent lines count as well, because setHiddenInSelection() takes such a line to stand for
    // its child topic.
    case A::HideSelected:
    case A::HideChildren:
    case A::FullHide:
    case A::ShowSelected:
    case A::ShowChildren:
    case A::FullShow:
        return isOneOf(k, {ElementTypeNode, ElementTypeParentRelation});
    // Rotating and flipping write new topic locations directly, so they are offered only for a
    // branch in free layout.
    case A::Rotate90CW:
    case A::Rotate90CCW:
    case A::Rotate180:
    case A::FlipBranchHorizontal:
    case A::FlipBranchVertical:
        return t && !ro && !m && !t->isAutoLayout() && t->layoutMode() == LayoutFree;
    case A::ClearHyperlink:
        return t && !ro && (m || t->diagramLink());
    // A selected topic decides alone; a selected text is looked at only when there is no topic.
    // Either way the command is off while that element is already being edited.
    case A::EditText: {
        if (ro)
            return false;
        if (t)
            return !t->isEditing();
        const MindMapText *text = selectedTextElement();
        return text && !text->isEditing();
    }
    case A::EditImage:
    case A::EditImageLink:
        return k == ElementTypeImage && !ro && !m;
    case A::ToggleImagePositionLocked:
        return selectedImage() && !ro;
    // Index 0 has nothing behind it to move to. The test for negative values also covers an
    // element that has no place in a container.
    case A::OrderContainedElementBackward: {
        qsizetype count = 0;
        const qsizetype index = containedIndex(&count);
        return index != -2 && !ro && !m && index != 0 && index >= 0;
    }
    // The last index is count - 1: of three elements, 0 and 1 can move forward, while 2 fails
    // because 2 < 2 is false.
    case A::OrderContainedElementForward: {
        qsizetype count = 0;
        const qsizetype index = containedIndex(&count);
        return index != -2 && !ro && !m && index >= 0 && index < count - 1;
    }
    // No position is checked for topics, since orderSelectedNodeInDirection() wraps around: the
    // last of several children moves forward to index 0.
    case A::OrderElementForward:
    case A::OrderElementBackward:
        return !ro && (t || selectedContainedElement() || k == ElementTypeGroup);
    // The topic moves up beside its parent, or becomes a central theme if that parent is one, so a
    // topic without a parent has nowhere to go.
    case A::OrderUpSelectedNode:
        return t && !ro && !m && t->parent();
    // The previous sibling becomes the new parent, so the first of its siblings cannot move down.
    case A::OrderDownSelectedNode:
        return t && !ro && !m && t->previousSibling();
    case A::AddText: {
        if (ro)
            return false;
        if (isOneOf(k, {ElementTypeNode, ElementTypeImage, ElementTypeText}))
            return true;
        // For a line, the topic at its target end must exist and be visible.
        if (isOneOf(k, {ElementTypeCrossLink, ElementTypeParentRelation})) {
            const MindMapRelation *line = selectedRelation();
            const MindMapNode *target = line ? line->targetNode() : nullptr;
            return target && target->isVisible();
        }
        return false;
    }
    // An action without a case of its own is enabled once it has passed the gates above, so one
    // that edits the map needs a case that tests `ro`.
    default:
        return true;
    }
}

} // namespace quorvix
