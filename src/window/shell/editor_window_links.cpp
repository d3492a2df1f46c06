// The link commands of an editor window: links from the selected topic to a
// map, a web address or file, a document or picture of the map's cloud, a
// contact, or a topic copied in any window (the process-wide link buffer).
// The picker windows belong to the explorers and answer later; an answer that
// comes after the map or the selected topic changed is dropped.
#include <QDebug>
#include <QFileInfo>

#include "canvas/mind_map_editor.h"
#include "canvas/picture_commands.h"
#include "model/diagram_link.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/protocol_utils.h"
#include "window/dialogs/url_link_panel_controller.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/explorer_picker_hook.h"
#include "window/shell/topic_link_buffer.h"

namespace quorvix {

namespace {

// What a picking command took at its start: the storage (weakly, so that a
// storage gone by the time the answer comes is seen as a change) and the
// selected topic, by pointer and GUID.
struct LinkPickSource {
    // Copies of this struct live in the picker callbacks; being weak, they do not keep a closed
    // storage alive.
    std::weak_ptr<MindMapStorage> storage;
    MindMap *map = nullptr;
    // Neither raw pointer may be followed before linkPickStillValid has passed, since the map or
    // the topic can be deleted while a picker is open. Until then they serve only for comparison.
    MindMapNode *topic = nullptr;
    // A new node can be given the address of a deleted one, so an equal pointer alone does not
    // prove that it is the same topic.
    QString topicGuid;
};

// A terminated document counts as having no storage, so a picker answer that arrives after the
// close fails the validity check. The caller does not own the result.
MindMapStorage *currentStorageOf(EditorWindowDocument *document) {
    if (!document || document->isDocumentTerminated())
        return nullptr;
    EditorInterface *editor = document->editorInterface();
    return editor ? editor->currentStorage() : nullptr;
}

} // namespace

// The common start of the picking commands: the canvas's editors committed,
// the selection reduced to its focused element; false without a storage or a topic.
static bool startLinkPick(EditorWindowDocument *document, MindMapEditor *canvas, LinkPickSource *source) {
    if (!document || !canvas || !canvas->mindMap())
        return false;
    // Open editors are committed before storage and selection are read, so the command starts from
    // the committed state of the map.
    if (EditorInterface *editor = document->editorInterface())
        editor->commitModelessEditors();
    MindMapStorage *storage = currentStorageOf(document);
    MindMap *map = canvas->mindMap();
    // Happens before the tests below, so the selection may have been reduced even when this
    // returns false.
    map->forceSingleSelection();
    MindMapNode *topic = map->selectedNode();
    if (!storage || !topic)
        return false;
    // Callers lock this at once and use the result untested, which requires the storage to be
    // owned by a shared_ptr.
    source->storage = storage->weak_from_this();
    source->map = map;
    source->topic = topic;
    source->topicGuid = topic->guid();
    return true;
}

// Whether the window still shows the storage and the topic of the start.
static bool linkPickStillValid(EditorWindowDocument *document, MindMapEditor *canvas,
                               const LinkPickSource &source) {
    // Cheapest and safest order: the storage is compared first, then the map by address only.
    // source.map is followed only once it is known to be the map on the canvas.
    const std::shared_ptr<MindMapStorage> storage = source.storage.lock();
    if (!storage || storage.get() != currentStorageOf(document))
        return false;
    if (!canvas || canvas->mindMap() != source.map || !source.map)
        return false;
    MindMapNode *topic = source.map->selectedNode();
    return topic == source.topic && topic && topic->guid() == source.topicGuid;
}

// True means that the name is a link command, not that a link was made: a command that stops
// early, for instance without a selected topic, still counts as handled.
bool EditorWindowController::performLinkCommand(const QString &action) {
    if (action == QLatin1String("addDiagramLink"))
        addDiagramLink();
    else if (action == QLatin1String("addURLLink"))
        addURLLink();
    else if (action == QLatin1String("addCloudDocumentLink"))
        addCloudDocumentLink();
    else if (action == QLatin1String("addImageFromCloud"))
        addImageFromCloud();
    else if (action == QLatin1String("addContactLink"))
        addContactLink();
    else if (action == QLatin1String("copyLink"))
        copyLink();
    else if (action == QLatin1String("pasteLink"))
        pasteLink();
    else
        return false;
    return true;
}

// Map and cloud document links: the provider's picker, then one undo step on the map.
static void pickDiagramLink(EditorWindowController *window, DiagramLinkType type, const char *diagnostic) {
    // Runs in two halves. The first records the source and opens the picker; the second is the
    // `answer` callback, which must assume that the window, the map or the topic has gone in the
    // meantime.
    LinkPickSource source;
    MindMapEditor *canvas = window->mindMapView();
    EditorWindowDocument *document = window->editorDocument();
    if (!startLinkPick(document, canvas, &source))
        return;
    MindMapStorage *storage = source.storage.lock().get();
    MindMapProvider *provider = storage->provider();
    if (!provider)
        return;
    // Callers ask for a map link with LinkCloudMap whatever the storage is; on a local map it
    // turns into LinkLocalMap here. A cloud document link keeps its type.
    const DiagramLinkType linkType =
        type == LinkCloudDocument ? LinkCloudDocument : (storage->isLocalMindMap() ? LinkLocalMap : LinkCloudMap);
    QString current;
    // The picker gets a current link only when it is of the kind being picked. A topic with a web
    // link, for example, opens the map picker with an empty one.
    if (DiagramLink *link = source.topic->diagramLink(); link && link->linkType() == linkType)
        current = storage->expandCloudLink(link->linkID());
    // Turns null when the window is deleted, which the callback tests before anything else.
    QPointer<EditorWindowController> guard(window);
    // Everything is captured by value because this function has returned by the time of the
    // answer. `diagnostic` is a bare pointer, so callers must pass a string literal.
    auto answer = [guard, source, linkType, diagnostic](const QString &picked) {
        if (!guard || picked.isEmpty())
            return;
        if (!linkPickStillValid(guard->editorDocument(), guard->mindMapView(), source)) {
            qInfo().noquote() << QString::fromLatin1(diagnostic);
            return;
        }
        // The check above has just locked this storage, so it is used without a null test; the
        // provider is asked for again instead of being carried over from the start.
        MindMapStorage *now = source.storage.lock().get();
        MindMapProvider *owner = now->provider();
        if (!owner)
            return;
        QString nativeLink;
        QString linkText = picked;
        // Where the provider prefers native links, the picked value is kept as the native link and
        // the path-based form becomes the link text. Otherwise the native link stays empty.
        if (owner->prefersNativeLinks(picked)) {
            nativeLink = picked;
            linkText = owner->buildPathBasedLink(picked);
        }
        // No topic is passed to this call, so it depends on the check above that the selected
        // topic is still the one from the start.
        source.map->addDiagramLink(now->makeCloudLinkRelative(linkText), nativeLink, linkType);
        guard->setNeedsUpdate();
    };
    if (type == LinkCloudDocument)
        ExplorerPickerHook::instance().selectCloudDocLink(provider->type(), current, answer);
    else
        ExplorerPickerHook::instance().selectMindMapHyperLink(provider->type(), current, answer);
}

void EditorWindowController::addDiagramLink() {
    MindMapStorage *storage = currentStorageOf(m_document);
    // Tested before pickDiagramLink, so a provider without map links leaves open editors and the
    // selection untouched.
    if (!storage || !storage->provider() ||
        !(storage->provider()->capabilities() & ProviderCapability::MapLinks))
        return;
    pickDiagramLink(this, LinkCloudMap, "AddDiagramLink detected change in source map or node");
}

void EditorWindowController::addCloudDocumentLink() {
    pickDiagramLink(this, LinkCloudDocument, "AddCloudDocumentLink detected change in source map or node");
}

// Follows the same two halves as pickDiagramLink, with the same guard and validity check in the
// callback.
void EditorWindowController::addImageFromCloud() {
    LinkPickSource source;
    if (!startLinkPick(m_document, m_mindMapView, &source))
        return;
    MindMapProvider *provider = source.storage.lock()->provider();
    if (!provider)
        return;
    QPointer<EditorWindowController> guard(this);
    ExplorerPickerHook::instance().selectImageInCloud(provider->type(), [guard, source](const QString &picked) {
        if (!guard || picked.isEmpty())
            return;
        if (!linkPickStillValid(guard->editorDocument(), guard->mindMapView(), source)) {
            qInfo().noquote() << QStringLiteral("AddImageFromCloud detected change in source map or node");
            return;
        }
        // The validity check has ruled out a null canvas and a lost storage, so both are used
        // directly. The canvas's own picture commands are preferred; the static call takes the
        // storage explicitly when there are none.
        MindMapEditor *canvas = guard->mindMapView();
        if (PictureCommands *pictures = canvas->pictureCommands())
            pictures->addImageFromCloud(picked, nullptr);
        else
            PictureCommands::addImageFromCloud(canvas, source.storage.lock().get(), picked, nullptr);
        guard->setNeedsUpdate();
    });
}

void EditorWindowController::addURLLink() {
    LinkPickSource source;
    if (!startLinkPick(m_document, m_mindMapView, &source))
        return;
    MindMapStorage *storage = source.storage.lock().get();
    MindMapProvider *provider = storage->provider();
    // A copy of the topic's web link, or a new one to the secure scheme.
    DiagramLink link(nullptr);
    // The panel edits this copy, so cancelling leaves the topic's link as it was.
    if (DiagramLink *own = source.topic->diagramLink(); own && own->linkType() == LinkURL)
        link.assign(own);
    else
        link.linkToURL(QStringLiteral("https://"));
    bool upload = false;
    if (!URLLinkPanelController::selectURLLink(&link, provider, &upload, window()))
        return;
    if (!linkPickStillValid(m_document, m_mindMapView, source))
        return;
    // The panel's answer comes back in the same call, yet the storage is looked up anew after the
    // check instead of trusting the pointer from before the panel.
    storage = source.storage.lock().get();
    provider = storage->provider();
    MindMap *map = source.map;
    const QString text = link.linkID();
    const QFileInfo file(text);
    // An upload needs every condition: text without a protocol that names an existing file, the
    // user's choice to upload, and a provider that can link documents. With the choice off, the
    // same file path goes to linkNodeToURL as plain text.
    if (!ProtocolUtils::containsProtocol(text) && !text.isEmpty() && file.exists() && !file.isDir() && upload &&
        provider && (provider->capabilities() & ProviderCapability::DocumentLinks)) {
        const QString uploaded = provider->uploadMediaFromPath(text, file.fileName(), storage);
        const QString path = uploaded.isEmpty() ? QString() : provider->buildPathBasedLink(uploaded);
        // A failed upload gives an empty path, and the topic keeps the link it had.
        if (!path.isEmpty())
            map->addDiagramLink(storage->makeCloudLinkRelative(path), QString(), LinkCloudDocument);
    } else {
        // A removed link leaves an empty text: the topic's link goes.
        map->linkNodeToURL(source.topic, text);
    }
    setNeedsUpdate();
}

void EditorWindowController::addContactLink() {
    if (m_mindMapView)
        m_mindMapView->addContactLink();
}

void EditorWindowController::copyLink() {
    if (!m_mindMapView || !m_mindMapView->mindMap())
        return;
    MindMap *map = m_mindMapView->mindMap();
    m_mindMapView->cancelEditorModes();
    TopicLinkBuffer &buffer = TopicLinkBuffer::instance();
    // Cleared before the tests below, so a copy that fails leaves the buffer empty and a later
    // paste cannot insert an older link.
    buffer.clear();
    map->forceSingleSelection();
    MindMapStorage *storage = currentStorageOf(m_document);
    MindMapNode *topic = map->selectedNode();
    if (!storage || !topic)
        return;
    const std::shared_ptr<DiagramLink> &link = buffer.assureLink();
    // A local link is the storage id with the topic's GUID. A cloud link holds the path-based
    // form, or the bare id without a provider, and a native link only where the provider prefers
    // one.
    if (storage->isLocalMindMap()) {
        link->linkToLocalMap(storage->id(), topic->guid(), false);
    } else {
        MindMapProvider *provider = storage->provider();
        const QString path = provider ? provider->buildPathBasedLink(storage->id()) : storage->id();
        const QString nativeLink =
            provider && provider->prefersNativeLinks(storage->id()) ? storage->id() : QString();
        link->linkToCloudMap(path, nativeLink, topic->guid());
    }
    setNeedsUpdate();
}

void EditorWindowController::pasteLink() {
    if (!m_mindMapView || !m_mindMapView->mindMap())
        return;
    MindMap *map = m_mindMapView->mindMap();
    m_mindMapView->cancelEditorModes();
    // Holding a share keeps this link alive until the end of the paste, even if the buffer is
    // cleared meanwhile.
    const std::shared_ptr<DiagramLink> buffered = TopicLinkBuffer::instance().link();
    if (!buffered)
        return;
    MindMapStorage *storage = currentStorageOf(m_document);
    map->forceSingleSelection();
    MindMapNode *topic = map->selectedNode();
    if (!storage || !topic)
        return;
    const DiagramLinkType type = buffered->linkType();
    // Only this direction is refused: a cloud link cannot go into a local map, while a local link
    // passes this test in either kind of map.
    if (type == LinkCloudMap && storage->isLocalMindMap()) {
        // Refused before any undo step is recorded: nothing changes.
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("error_caption")),
            localizedString(QStringLiteral("editor_linked_document_in_cloud")), 2);
        return;
    }
    if (type != LinkCloudMap && type != LinkLocalMap)
        return;
    // The undo step is prepared before the first change. No return may be added between
    // beginUpdate and endUpdate, or the pair would be left open.
    map->prepareUndoableOperation(QStringLiteral("hyperlink_link_mindmap"));
    map->beginUpdate();
    // The cloud path is made relative to the storage that receives the link, not the one it was
    // copied from; a local link is an id and is taken over unchanged.
    if (type == LinkCloudMap)
        topic->linkToCloudMap(storage->makeCloudLinkRelative(buffered->linkID()), buffered->nativeLink(),
                              buffered->element());
    else
        topic->linkToLocalMap(buffered->linkID(), buffered->element(), false);
    map->forceNodeVisible(topic);
    map->endUpdate();
    setNeedsUpdate();
}

} // namespace quorvix
