// Deleting elements and moving them through the clipboard: the map's own parcels, plain text,
// text lists, pictures and text outlines.
#include "model/mind_map_serializer.h"
#include "model/contained_element.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "base/data_helpers.h"
#include "base/line_breaks.h"
#include "base/map_limits.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_dialogs.h"
#include "model/mind_map_relation.h"
#include "model/plain_text_outline.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"

#include <algorithm>
#include <utility>

namespace quorvix {

namespace {


MapBitmapRenderer &bitmapRenderer() {
    static MapBitmapRenderer renderer;
    return renderer;
}

const QByteArray kUtf8ByteOrderMark("\xEF\xBB\xBF", 3);

} // namespace

void MindMap::setMapBitmapRenderer(MapBitmapRenderer renderer) {
    bitmapRenderer() = std::move(renderer);
}

// ---- deleting -------------------------------------------------------------

bool MindMap::selectionContainsAllNodes() const {
    QList<MindMapNode *> roots = getSelectedRootNodes();
    if (roots.isEmpty())
        return false;
    for (const MindMapNodePtr &theme : m_centralThemes) {
        const qsizetype at = roots.indexOf(theme.get());
        if (at < 0)
            return false;
        roots.removeAt(at);
    }
    return roots.isEmpty();
}

void MindMap::deleteSelection() {
    if (m_readOnly)
        return;
    if (selectionContainsAllNodes()) {
        MindMapDialogs *asker = dialogs();
        if (asker && !asker->confirmDeletion(this, localizedString(QStringLiteral("action_delete")),
                                             localizedString(QStringLiteral("editor_delete_all_topics_warning"))))
            return; // cancelled: no change, no step
    }
    beginUpdate();
    m_searchMatches.clear();
    m_lockedChanges |= ChangeSearchMatches;

    // Strong references: removing one element must not free another still to be removed.
    QList<MindMapElementPtr> elements;
    MindMapElement *focused = focusedElement();
    if (focused && focused->elementType() == ElementTypeNode) {
        // Only the roots of the selection: a selected topic inside a selected branch goes with it.
        // A selection that mixes topics with other kinds deletes nothing.
        if (!selection(ElementTypeNode).isEmpty())
            for (MindMapNode *node : getSelectedRootNodes())
                elements.append(node->shared_from_this());
    } else {
        elements = selection(ElementTypeCrossLink | ElementTypeParentRelation | ElementTypeImage |
                             ElementTypeText | ElementTypeGroup);
    }
    prepareUndoableOperation(QStringLiteral("action_delete"));

    for (const MindMapElementPtr &element : std::as_const(elements)) {
        if (element->mindMap() != this)
            continue; // gone with an element removed before it
        switch (element->elementType()) {
        case ElementTypeNode:
            removeMindMapNode(static_cast<MindMapNode *>(element.get()));
            break;
        case ElementTypeCrossLink:
            removeCrossLink(static_cast<CrossLink *>(element.get()));
            break;
        case ElementTypeParentRelation:
            removeParentRelation(static_cast<ParentRelation *>(element.get()));
            break;
        case ElementTypeImage:
        case ElementTypeText:
            if (auto *contained = dynamic_cast<ContainedElement *>(element.get());
                contained && contained->container())
                removeContainedElement(contained);
            break;
        case ElementTypeGroup:
            removeNodeGroup(static_cast<NodeGroup *>(element.get()));
            break;
        default:
            break;
        }
    }
    endUpdate();
    if (m_imageStore)
        m_imageStore->dropUnusedImages();
}

void MindMap::deleteAlt() {
    if (m_readOnly)
        return;
    forceSingleSelection();
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("action_delete"));
    if (!node)
        return;
    const MindMapNodePtr held = node->sharedNode();
    beginUpdate();
    m_searchMatches.clear();
    m_lockedChanges |= ChangeSearchMatches;
    node->setCollapsed(false);
    MindMapNode *parent = node->parent();
    // Each child in turn goes to the end of the parent's children, so they keep their order. A
    // cross link between a child and its new parent would join a topic to its parent, which no
    // map may hold: it goes, as on every other move to a new parent.
    while (!node->children().isEmpty()) {
        MindMapNode *child = node->children().first().get();
        if (parent)
            removeCrossLinksBetween(child, parent);
        child->setParent(parent);
    }
    removeMindMapNode(node);
    if (!parent)
        rethinkCentralThemes();
    if (MindMapNode *selected = selectedNode())
        forceNodeVisible(selected);
    endUpdate();
}

// ---- copying --------------------------------------------------------------

bool MindMap::internalCopy() {
    MindMapElement *focused = focusedElement();
    cancelEditorModes();
    if (!focused || focused != focusedElement())
        return false;
    const int type = focused->elementType();
    if (type != ElementTypeNode && type != ElementTypeImage && type != ElementTypeText)
        return false;
    MindMapSerializer *serializer = MindMapSerializer::instance();
    if (!serializer)
        return false;
    serializer->copySelectionToClipboard(this);
    return true;
}

void MindMap::copy() {
    internalCopy();
}

void MindMap::cut() {
    if (m_readOnly)
        return;
    if (internalCopy())
        deleteSelection();
}

void MindMap::copyAsImage() {
    copyAsImageSelectionOnly(false);
}

void MindMap::copySelectionAsImage() {
    copyAsImageSelectionOnly(true);
}

void MindMap::copyAsImageSelectionOnly(bool selectionOnly) {
    const MapBitmapRenderer &render = bitmapRenderer();
    if (!render)
        return;
    QuorvixError error;
    const QByteArray png = render(this, selectionOnly, &error);
    if (png.isEmpty()) {
        // No picture: the clipboard keeps what it holds, and a picture that could not be made says why.
        if (!error.isNull()) {
            error.description = localizedString(QStringLiteral("copy_as_image_failed_error"));
            presentErrorAlt(error);
        }
        return;
    }
    Pasteboard::generalPasteboard().setContents({{PasteboardTypePNG, png}});
}

void MindMap::copyAsOutline() {
    copyAsOutlineSelectionOnly(false);
}

void MindMap::copySelectionAsOutline() {
    copyAsOutlineSelectionOnly(true);
}

void MindMap::copyAsOutlineSelectionOnly(bool selectionOnly) {
    const QByteArray outline = PlainTextOutline::exportMindMap(this, selectionOnly);
    if (outline.isEmpty())
        return;
    Pasteboard::generalPasteboard().setContents({{PasteboardTypeString, kUtf8ByteOrderMark + outline}});
}

// ---- pasting --------------------------------------------------------------

void MindMap::paste() {
    if (m_readOnly)
        return;
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();
    if (!pasteboard.hasType(MindMapPasteboardType) && pasteboard.canReadImage() && m_nodeEditor) {
        m_nodeEditor->addImageFromPasteboard(&pasteboard, selectedNode());
        return;
    }
    internalPaste(false);
}

void MindMap::pasteAsCentralTheme() {
    if (m_readOnly)
        return;
    internalPaste(true);
}

void MindMap::internalPaste(bool asCentralTheme) {
    if (m_readOnly)
        return;
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();
    const QString type = pasteboard.availableTypeFromArray({MindMapPasteboardType, PasteboardTypeString});
    if (type == MindMapPasteboardType) {
        cancelEditorModes();
        // A refused paste is no change of the document: the GUID the step names the selection by
        // is given here as one given ahead, and the document hears of it with the paste's step, or
        // with the next step when the paste is refused.
        std::weak_ptr<MindMapElement> givenAhead = std::exchange(m_guidGivenAhead, {});
        if (MindMapElement *focused = focusedElement(); focused && focused->storedGuid().isEmpty()) {
            focused->setGuid(createBase64GUIDString());
            givenAhead = focused->weak_from_this();
        }
        const QByteArray token = prepareDelayedUndoableOperation(QStringLiteral("action_paste"));
        beginUpdate();
        m_lockedChanges |= ChangeSearchMatches | ChangeScrollSelectionVisible;
        QuorvixError error;
        // The reader holds the pasting state around the parcel and checks it as outside input.
        MindMapSerializer *serializer = MindMapSerializer::instance();
        if (serializer && serializer->pasteFromClipboard(this, asCentralTheme, &error)) {
            pushDelayedUndoableOperation(token);
        } else {
            m_guidGivenAhead = givenAhead;
            if (!error.isNull())
                presentErrorAlt(error);
        }
        m_loadingState = MindMapLoadingState::Idle;
        endUpdate();
        return;
    }
    if (type != PasteboardTypeString || asCentralTheme)
        return;
    const QString text = MindMapNode::validateNodeText(pasteboard.string());
    if (text.isEmpty())
        return;
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("action_paste"));
    if (!node)
        return;
    beginUpdate();
    node->setCollapsed(false);
    MindMapNode *child = addMindMapNodeAsChild(node, node->location());
    child->setText(text, TextFormatPlain);
    if (!child->isAutoLayout())
        MapLayoutServices::placement().layoutSubTree(child, true);
    setSelectedElement(child);
    m_lockedChanges |= ChangeSearchMatches | ChangeScrollSelectionVisible;
    endUpdate();
}

void MindMap::pasteTextAsList() {
    if (m_readOnly)
        return;
    const QString text = normalizeLineBreaks(Pasteboard::generalPasteboard().string());
    if (text.isEmpty())
        return;
    forceSingleSelection();
    MindMapNode *parent = selectedNode();
    if (!parent)
        return;
    const QList<PlainTextOutline::Entry> entries = PlainTextOutline::parseLines(text.split(u'\n'));
    // The list never makes a map that could not be opened again, nor more topics than an import makes.
    int deepest = 0;
    for (const PlainTextOutline::Entry &entry : entries)
        deepest = std::max(deepest, entry.level);
    if (!entries.isEmpty() && parent->nodeLevel() + 1 + deepest > kMaximumTopicDepth) {
        presentErrorAlt(localizedError(MapTooDeeplyNestedError, "error_caption", QString(),
                                       localizedString(QStringLiteral("error_paste_too_deeply_nested"))));
        return;
    }
    if (entries.size() > kMaximumImportedTopics) {
        presentErrorAlt(localizedError(ConversionErrorTooLarge, "error_caption", QString(),
                                       localizedString(QStringLiteral("error_paste_too_many_topics"))
                                           .arg(kMaximumImportedTopics)));
        return;
    }
    beginUpdate();
    prepareUndoableOperation(QStringLiteral("action_paste_text_as_list"));
    parent->setCollapsed(false);
    const bool layoutOnce =
        parent->children().isEmpty() && !parent->isAutoLayout() && parent->layoutMode() == LayoutFree;
    const QList<MindMapNode *> made = PlainTextOutline::convertEntries(this, parent, entries);
    for (qsizetype i = 0; i < made.size(); ++i)
        selectElement(made.at(i), i > 0);
    validateElementStates();
    for (MindMapNode *node : made)
        node->applyDefaultWrap();
    validateElementStates();
    MapLayoutServices &placement = MapLayoutServices::placement();
    if (layoutOnce && !made.isEmpty()) {
        placement.layoutBranch(parent, LayoutStrictHorizontal);
    } else {
        for (MindMapNode *node : made)
            if (!node->isAutoLayout())
                placement.assignDefaultNodeLocation(node);
    }
    m_lockedChanges |= ChangeSearchMatches | ChangeScrollSelectionVisible;
    endUpdate();
}

void MindMap::presentErrorAlt(const QuorvixError &error) {
    FeedbackCenter::feedbackCenter().showEditorNotification(error.description, error.failureReason,
                                                            FeedbackStateError);
}

} // namespace quorvix
