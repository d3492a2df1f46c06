/*
 * Keeps one process-wide list of plain editor pointers and passes each request on to the editors
 * in it. Requests that make editors act go through one loop over a copy of the list, because such
 * a call can register or unregister editors while it runs. The commits that report failure share a
 * helper and differ only in the test that picks the maps that matter. Nothing here locks the list.
 */
#include "store/editor_interfaces.h"

#include "store/editor_interface.h"
#include "store/mind_map_storage.h"

namespace quorvix {

namespace {

// Being local to the function, the list is built on first use, so it is ready however early an
// editor registers. Callers get a reference and change the list itself.
QList<EditorInterface *> &registeredEditors() {
    static QList<EditorInterface *> editors;
    return editors;
}

// Calls `action` on each editor of a copy of the list, skipping any that was
// unregistered meanwhile (an editor may close while another is being called).
template <class F> void forEachEditor(F action) {
    const QList<EditorInterface *> editors = registeredEditors();
    for (EditorInterface *editor : editors) {
        // Compares pointers without following them, so an editor deleted by an earlier call is
        // passed over. One registered during the loop is missing from the copy and is not called.
        if (registeredEditors().contains(editor))
            action(editor);
    }
}

} // namespace

void EditorInterfaces::registerEditor(EditorInterface *editor) {
    // Registering again keeps the editor's first place, on which the choice of the main editor
    // depends.
    if (editor && !registeredEditors().contains(editor))
        registeredEditors().append(editor);
}

void EditorInterfaces::unregisterEditor(EditorInterface *editor) {
    registeredEditors().removeAll(editor);
}

EditorInterface *EditorInterfaces::mainEditorInterface() {
    const auto editors = getEditorInterfaces();
    for (EditorInterface *editor : editors) {
        // With an assistant A registered before an ordinary editor B, the answer is B; with A
        // alone the loop finds nothing and A is the fallback.
        if (!editor->isAssistantEditor())
            return editor;
    }
    return editors.isEmpty() ? nullptr : editors.first();
}

EditorInterface *EditorInterfaces::getEditorInterfaceOnId(const QString &editorId) {
    if (editorId.isEmpty())
        return nullptr;
    for (EditorInterface *editor : getEditorInterfaces()) {
        if (editor->editorId() == editorId)
            return editor;
    }
    return nullptr;
}

QList<EditorInterface *> EditorInterfaces::getEditorInterfaces() {
    return registeredEditors();
}

void EditorInterfaces::commitAllEditors() {
    // A failed save is presented by its editor and does not stop the others.
    forEachEditor([](EditorInterface *editor) { editor->commitEditor(); });
}

namespace {

// Commits every editor; false when one whose map answers `concerned` could not save it.
template <class Concerned> bool commitAllEditorsSaving(Concerned concerned) {
    bool saved = true;
    forEachEditor([&](EditorInterface *editor) {
        if (editor->commitEditor())
            return;
        // Asked only after a failed commit. A failure in an editor with no storage, or with a map
        // outside the question, leaves the answer true, and the remaining editors are still
        // committed.
        const MindMapStorage *storage = editor->currentStorage();
        if (storage && concerned(*storage))
            saved = false;
    });
    return saved;
}

} // namespace

bool EditorInterfaces::commitAllEditorsSavingMaps(const MindMapProvider *provider, const QStringList &mindMapIds) {
    return commitAllEditorsSaving([&](const MindMapStorage &storage) {
        // An empty id list matches no map, so the answer is then true although every editor was
        // committed.
        for (const QString &id : mindMapIds)
            if (storage.isEqual(provider, id))
                return true;
        return false;
    });
}

bool EditorInterfaces::commitAllEditorsSavingMapsOf(const MindMapProvider *provider) {
    // The null test keeps a null provider from matching a storage that has none.
    return commitAllEditorsSaving(
        [&](const MindMapStorage &storage) { return provider && storage.provider() == provider; });
}

void EditorInterfaces::closeInAllEditors(MindMapProvider *provider, const QString &mindMapId) {
    if (!provider || mindMapId.isEmpty())
        return;
    forEachEditor([&](EditorInterface *editor) {
        MindMapStorage *storage = editor->currentStorage();
        // The null provider empties the editor. The storage pointer is not used after this call,
        // which may release it.
        if (storage && storage->isEqual(provider, mindMapId))
            editor->openStorage(nullptr, QString(), QVariant());
    });
}

void EditorInterfaces::mindMapDeleted(MindMapProvider *provider, const QString &mindMapId) {
    forEachEditor([&](EditorInterface *editor) { editor->mindMapDeleted(provider, mindMapId); });
}

void EditorInterfaces::mindMapRenamed(MindMapProvider *provider, const QString &oldId, const QString &newId) {
    forEachEditor([&](EditorInterface *editor) { editor->mindMapRenamed(provider, oldId, newId); });
}

void EditorInterfaces::removeProviderEntries(MindMapProvider *provider) {
    forEachEditor([&](EditorInterface *editor) { editor->removeProviderEntries(provider); });
}

} // namespace quorvix
