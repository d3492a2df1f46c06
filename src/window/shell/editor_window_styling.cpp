// The window's styling commands: the colour grid, font size and font styles,
// style sheets, style presets, and new maps made from the selected branch.
#include <QAction>
#include <QApplication>

#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "platform/quorvix_error_codes.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/provider_type.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_manager.h"
#include "styles/style_preset.h"
#include "styles/style_presets.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/map_from_selection.h"
#include "window/shell/window_factories.h"

namespace quorvix {

namespace {

// Every kind of element that has a style: topic, cross link, parent relation, free text, group.
constexpr int cStyledElementMask = 55;

// The element a preset is applied to or taken from, with the map's editor modes ended first.
MindMapElement *selectedElementForPreset(MindMap *map) {
    if (!map)
        return nullptr;
    // The modes end before the selection is read, so the element returned is the one selected
    // after any change that ending them makes.
    map->cancelEditorModes();
    return map->selectedElement();
}

} // namespace

// Returns whether the action is known, not whether it changed anything: a command that finds no
// map or selection still gives true. The tag matters only to the font size and the sender only to
// the style sheet; the other commands ignore both.
bool EditorWindowController::performStylingCommand(const QString &action, qint64 tag, QAction *sender) {
    if (action == QLatin1String("pickFillColor"))
        pickFillColor();
    else if (action == QLatin1String("pickStrokeColor"))
        pickStrokeColor();
    else if (action == QLatin1String("pickTextColor"))
        pickTextColor();
    else if (action == QLatin1String("fontSizeSelected"))
        fontSizeSelected(tag);
    else if (action == QLatin1String("toggleBoldFontStyle"))
        toggleFontStyle(FontStyleBold);
    else if (action == QLatin1String("toggleItalicFontStyle"))
        toggleFontStyle(FontStyleItalic);
    else if (action == QLatin1String("toggleStrikeThroughFontStyle"))
        toggleFontStyle(FontStyleStrikeThrough);
    else if (action == QLatin1String("toggleUnderlineFontStyle"))
        toggleFontStyle(FontStyleUnderline);
    else if (action == QLatin1String("changeStyleSheet"))
        changeStyleSheet(sender);
    else if (action == QLatin1String("applyPreset"))
        applyPreset();
    else if (action == QLatin1String("addPresetFromSelection"))
        addPresetFromSelection();
    else if (action == QLatin1String("mindMapFromSelection"))
        mindMapFromSelection();
    else if (action == QLatin1String("linkedMindMapFromSelection"))
        linkedMindMapFromSelection();
    else if (action == QLatin1String("changeColor"))
        ; // the shared colour panel never recolours the selection
    else
        return false;
    return true;
}

// ---- colours and fonts --------------------------------------------------------------------

void EditorWindowController::pickColorAspect(quint64 aspect) {
    MindMap *map = getActiveMindMap();
    MindMapElement *element = map ? map->selectedElement() : nullptr;
    // The mask 55 is binary 110111, so a type whose only bit is 8 gives 0 and opens no popover,
    // while a type of 16 passes.
    if (!element || (map->selectedElementType() & cStyledElementMask) == 0 || !m_mindMapView)
        return;
    // One popover is made on first use and kept for all colour aspects. The factory may return
    // none, and then the command does nothing and tries again next time.
    if (!m_colorPopover) {
        m_colorPopover = WindowPanelFactory::instance().makeColorPopover(this, m_mindMapView);
        if (!m_colorPopover)
            return;
        m_colorPopover->setDelegate(this);
    }
    // The tag carries the aspect to popoverColorPicked(), which has no other way to know it. It
    // must be set at each opening, or a text colour could land on the aspect picked before.
    m_colorPopover->setTag(qint64(aspect));
    // The element's bounds are in map coordinates; the popover is anchored in those of the view,
    // which depend on how the map is shown at the moment.
    const QRectF rect = m_mindMapView->mapRectToViewRect(element->bounds());
    m_colorPopover->popupAtFrame(rect, m_mindMapView, 1, aspect == 2);
}

void EditorWindowController::popoverColorPicked(ColorPopover *popover, const Color &color) {
    // The colour goes to the map that is active when it is picked, looked up anew and not
    // remembered from the opening of the popover.
    if (MindMap *map = getActiveMindMap(); map && popover)
        map->changeElementColor(color, quint64(popover->tag()));
    setNeedsUpdate();
}

void EditorWindowController::fontSizeSelected(qint64 size) {
    // A tag of 0 or below is no size and leaves the fonts alone; a tag of 12 sets 12.0.
    if (size < 1)
        return;
    if (MindMap *map = getActiveMindMap())
        map->changeFontSize(double(size));
}

void EditorWindowController::toggleFontStyle(quint64 aspect) {
    if (MindMap *map = getActiveMindMap())
        map->toggleFontStyleAspect(aspect);
}

// ---- style sheets and presets -------------------------------------------------------------

void EditorWindowController::changeStyleSheet(const QAction *sender) {
    MindMap *map = getActiveMindMap();
    if (!map || !map->enabled() || map->readOnly() || !sender)
        return;
    // Only a sender that carries a registered sheet's key names a sheet.
    const QVariant key = sender->data();
    // The type is checked as well as the text, because toString() also converts numbers: an action
    // holding the integer 5 would otherwise look up a sheet with the key "5".
    if (key.typeId() != QMetaType::QString || key.toString().isEmpty())
        return;
    const std::shared_ptr<StyleSheet> sheet =
        StyleManager::styleManager()->getStyleOnKey(key.toString(), false);
    // A key that finds no sheet leaves the map's present one in place.
    if (sheet)
        map->setStyleSheet(sheet);
}

void EditorWindowController::applyPreset() {
    MindMap *map = getActiveMindMap();
    MindMapElement *element = selectedElementForPreset(map);
    if (!element)
        return;
    const std::shared_ptr<StylePreset> preset =
        WindowPanelFactory::instance().pickStylePresetForElement(this, element);
    // The map may have been switched while the picker was open. The old pointer is only compared
    // until it proves to be the active map, and the preset then goes to that map's selection.
    if (preset && preset->style() && getActiveMindMap() == map)
        map->applyStylePresetToSelection(preset->style());
    setNeedsUpdate();
}

void EditorWindowController::addPresetFromSelection() {
    MindMap *map = getActiveMindMap();
    MindMapElement *element = selectedElementForPreset(map);
    if (!element)
        return;
    const ElementStyle *style = nullptr;
    StylePresets *presets = nullptr;
    // Pairs the element's style with the preset list of the same kind. The element type decides
    // the static casts, so a new type needs a case of its own with the matching class; without one
    // it adds no preset.
    switch (element->elementType()) {
    case ElementTypeNode:
        style = static_cast<MindMapNode *>(element)->style();
        presets = &NodeStylePresets::nodeStylePresets();
        break;
    case ElementTypeCrossLink:
    case ElementTypeParentRelation:
        style = static_cast<MindMapRelation *>(element)->style();
        presets = &RelationStylePresets::relationStylePresets();
        break;
    case ElementTypeText:
        style = static_cast<const MindMapText *>(element)->style();
        presets = &TextStylePresets::textStylePresets();
        break;
    case ElementTypeGroup:
        // A group border's whole style is its preset.
        if (const NodeGroupStyle *groupStyle = static_cast<NodeGroup *>(element)->style())
            NodeGroupStylePresets::nodeGroupStylePresets().addPreset(groupStyle);
        // Groups leave here, so the test for customized properties below does not apply to them.
        return;
    default:
        return;
    }
    if (!style || !presets)
        return;
    // A style with no property of its own would make a preset that sets nothing, so the user gets
    // a notice instead of an entry in the list.
    if (style->customizedProps() == 0) {
        nonCustomizedStyleError();
        return;
    }
    presets->addPreset(style);
}

void EditorWindowController::nonCustomizedStyleError() {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        text("error_caption"), text("style_preset_uncustomized_style_not_added"), 2);
}

// ---- new maps from the selection ----------------------------------------------------------

bool EditorWindowController::canCreateMapFromSelection(const QString &action) const {
    if (!m_document || m_document->isDocumentTerminated())
        return false;
    MindMap *map = getActiveMindMap();
    // More than one selected element is refused here; an empty selection gets past this test and
    // is refused below, where no topic is found.
    if (!map || !map->enabled() || map->selection().size() > 1)
        return false;
    const bool linked = action == QLatin1String("linkedMindMapFromSelection");
    if (linked) {
        EditorInterface *editor = m_document->editorInterface();
        MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
        MindMapProvider *provider = storage ? storage->provider() : nullptr;
        // The linked variant also changes the present map, which rules out a read-only one, and
        // its provider must support links between maps. The plain variant only reads the map and
        // skips these tests.
        if (map->readOnly() || !provider || !(provider->capabilities() & ProviderCapability::MapLinks))
            return false;
    }
    MindMapNode *topic = map->selectedNode();
    if (!topic)
        return false;
    // A topic with a parent, or one of several central themes, suits both commands. A sole central
    // theme can be copied to a new map but not linked: the linked command removes the topic's
    // children, which here would take away the whole tree below the centre.
    if (topic->parent() || map->centralThemes().size() > 1)
        return true;
    return !linked;
}

// Copies the selected topic's branch into a new map beside the given storage and returns the new
// map's id, or an empty string on failure. The error can stay null when there was no topic,
// provider or content to copy, so callers must test the id and show the error only if it is set.
QString createMapFromSelectedBranch(MindMap *map, MindMapStorage *storage, QuorvixError *error) {
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    MindMapNode *topic = map ? map->selectedNode() : nullptr;
    if (!topic || !provider)
        return QString();
    // The branch travels in a parcel of its own: the user's clipboard keeps what it holds.
    const QvrxMindMapWriter::ClipboardContent parcel = QvrxMindMapWriter::selectionClipboardContent(map);
    if (parcel.data.isEmpty())
        return QString();
    QString title = topic->textAsPlainText();
    // Titles are a single line: a topic "Plan" over "2025" gives "Plan 2025". A topic without
    // visible text, such as one with spaces only, takes the default map name.
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (title.trimmed().isEmpty())
        title = text("mindmap_default_mind_map_name");

    const QString newId = provider->createNewMindMapWithReference(storage, QString(), title);
    // Creating takes two steps, first the id and then a storage for it; if either fails, the same
    // error is reported.
    const MindMapStoragePtr newStorage = newId.isEmpty() ? nullptr : provider->createStorage(newId);
    if (!newStorage) {
        setError(error, localizedError(NewMindMapFailedError, "new_mindmap_failed_error"));
        return QString();
    }
    // From here on the storage is open, and every path must run down to dispose() below. That is
    // why failures in the block only leave `committed` false and do not return.
    newStorage->open();
    bool committed = false;
    {
        // The temporary map works on the new storage's image store, so the block ends its life
        // before that storage is disposed of.
        MindMap newMap(nullptr, newStorage->imageStore());
        newMap.newMindMap(newStorage->guid(), false);
        // The source map's style sheet is assigned before the paste, so the branch arrives in a
        // map that already uses the same sheet.
        newMap.assignStyleSheet(map->styleSheet());
        QuorvixError pasteError;
        if (QvrxMindMapReader::pasteFromData(&newMap, parcel.data, true, &pasteError)) {
            const std::shared_ptr<CustomImageStore> &from = map->imageStore();
            const std::shared_ptr<CustomImageStore> &to = newMap.imageStore();
            // Pasting brings the topics but the pictures they refer to are in the source map's
            // store. Just the keys named in the parcel are copied, before the commit, and not at
            // all if both maps share one store.
            if (from && to && from != to && !parcel.imageKeys.isEmpty())
                to->copyImages(QStringList(parcel.imageKeys.cbegin(), parcel.imageKeys.cend()), from.get());
            committed = newStorage->commitMindMap(&newMap, nullptr, error);
        } else if (error) {
            *error = pasteError.isNull() ? localizedError(NewMindMapFailedError, "new_mindmap_failed_error")
                                         : pasteError;
        }
    }
    newStorage->dispose();
    if (committed)
        return newId;
    // A commit may fail without giving details; the caller then still gets an error to show.
    if (error && error->isNull())
        *error = localizedError(NewMindMapFailedError, "new_mindmap_failed_error");
    return QString();
}

void EditorWindowController::mindMapFromSelection() {
    EditorInterface *editor = m_document ? m_document->editorInterface() : nullptr;
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    MindMap *map = getActiveMindMap();
    if (!storage || !storage->provider() || !map || !map->selectedNode())
        return;
    // Pending edits are committed first, so that the branch is copied with them.
    editor->commitEditor();
    const QString providerId = storage->provider()->id();
    QuorvixError error;
    const QString newId = createMapFromSelectedBranch(map, storage, &error);
    if (newId.isEmpty()) {
        if (!error.isNull())
            presentError(error);
        return;
    }
    // Opened only after the branch was committed to the new map and its storage disposed of, so
    // the editor loads the finished map.
    editor->asyncOpenMindMap(providerId, newId, QVariant());
}

void EditorWindowController::linkedMindMapFromSelection() {
    EditorInterface *editor = m_document ? m_document->editorInterface() : nullptr;
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    MindMap *map = getActiveMindMap();
    if (!provider || !(provider->capabilities() & ProviderCapability::MapLinks) || !map || map->readOnly())
        return;
    editor->commitEditor();
    // Ended before the topic is read, since the selection must be settled when its branch is
    // copied and its children are later removed.
    map->cancelEditorModes();
    MindMapNode *topic = map->selectedNode();
    if (!topic)
        return;
    // This shared pointer keeps the topic alive while the new map is made. Without it, the check
    // of topic->mindMap() below could touch a topic that was deleted meanwhile.
    const MindMapNodePtr held = topic->sharedNode();
    // The step is recorded only once the new map holds the branch.
    const QByteArray undoToken =
        map->prepareDelayedUndoableOperation(QStringLiteral("editor_menu_map_from_selection"));
    QuorvixError error;
    const QString newId = createMapFromSelectedBranch(map, storage, &error);
    // Besides a failed creation, this catches a topic that has left the map in the meantime. Both
    // end before the map is altered, so the children are still in place.
    if (newId.isEmpty() || topic->mindMap() != map) {
        // Nothing changed in this map: the snapshot is dropped, not read back.
        map->clearDelayedUndoState();
        if (!error.isNull())
            presentError(error);
        return;
    }
    const QString linkText = storage->makeCloudLinkRelative(provider->buildPathBasedLink(newId));
    // The native link is the new map's id, passed along only if the provider prefers such links;
    // otherwise it stays empty and the path-based link stands alone.
    const QString nativeLink = provider->prefersNativeLinks(newId) ? newId : QString();
    map->beginUpdate();
    if (storage->isLocalMindMap())
        topic->linkToLocalMap(linkText, QString(), false);
    else
        topic->linkToCloudMap(linkText, nativeLink, QString());
    // The children go last, when the new map is known to hold them and the topic already links to
    // it. The topic itself stays as the link's place.
    map->removeChildNodes(topic);
    map->endUpdate();
    // Pushed after the update has ended, with the token taken before the change, so that setting
    // the link and removing the children are undone as one step.
    map->pushDelayedUndoableOperation(undoToken);
    setNeedsUpdate();
}

} // namespace quorvix
