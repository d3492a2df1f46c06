/*
 * Holds one map with its slides and undo history, and makes the document known to EditorInterfaces
 * while it lives. Opening, saving and provider events do nothing at this level; commitEditor()
 * merely reports that nothing was saved.
 */
#include "app/editor_document.h"

#include "model/custom_image_store.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_listeners.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

namespace {

// Counts from 1 and never reuses a number in the process, so the first id is "EditorDocument_1".
qint64 nextEditorNumber() {
    static qint64 counter = 0;
    return ++counter;
}

} // namespace

EditorDocument::EditorDocument(QvrDocumentController *controller)
    : m_controller(controller), m_undoManager(this) {
    m_editorId = QStringLiteral("EditorDocument_%1").arg(nextEditorNumber());
    m_mindMap = std::make_unique<MindMap>(this, CustomImageStore::nullImageStore());
    m_slides = std::make_unique<MapSlides>(m_mindMap.get());
    // The map reports every step, undo and redo to this document's change
    // count; the document only tells its window that the undo state moved.
    m_undoListenerToken =
        m_undoManager.addChangeListener([this](UndoManager::ChangeKind) { emit undoStateChanged(); });
    EditorInterfaces::registerEditor(this);
}

EditorDocument::~EditorDocument() {
    // Done first, so the document can no longer be looked up while it is being taken apart.
    EditorInterfaces::unregisterEditor(this);
    // Removed before the actions are cleared, so clearing them emits no undoStateChanged() from a
    // dying document.
    m_undoManager.removeChangeListener(m_undoListenerToken);
    m_undoManager.removeAllActions();
    // The window goes before the map it shows.
    setWindowHost(nullptr);
    // The slides were made with a plain pointer to the map, so they go before it.
    m_slides.reset();
    m_mindMap.reset();
}

MindMapDialogs *EditorDocument::mindMapDialogs() {
    return windowHost() ? windowHost()->mindMapDialogs() : nullptr;
}

void EditorDocument::openStorage(MindMapProvider *, const QString &, const QVariant &) {}

void EditorDocument::asyncOpenMindMap(const QString &, const QString &, const QVariant &) {}

void EditorDocument::commitModelessEditors() {
    m_mindMap->cancelEditorModes();
}

bool EditorDocument::commitEditor() {
    QuorvixError error;
    const bool ok = commitEditor(&error);
    // A failure without an error is returned silently; only one with a reason is shown.
    if (!ok && !error.isNull())
        presentSaveFailure(error);
    return ok;
}

bool EditorDocument::commitEditor(QuorvixError *) {
    return false;
}

void EditorDocument::mindMapDeleted(MindMapProvider *, const QString &) {}

void EditorDocument::mindMapRenamed(MindMapProvider *, const QString &, const QString &) {}

void EditorDocument::removeProviderEntries(MindMapProvider *) {}

MindMapProvider *EditorDocument::currentProvider() const {
    return m_currentStorage ? m_currentStorage->provider() : nullptr;
}

bool EditorDocument::isEditorFocused() const {
    MindMapNodeEditor *editor = m_mindMap->nodeEditor();
    return editor && editor->isFocused();
}

} // namespace quorvix
