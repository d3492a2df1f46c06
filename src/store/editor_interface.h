#pragma once

#include <QString>
#include <QVariant>

namespace quorvix {

class MindMap;
class MindMapProvider;
class MindMapStorage;

// What providers, cloud tasks, explorers and the shell may ask of an open
// editor without knowing the editor classes. The editor document implements
// every operation; it registers with EditorInterfaces while it is open.
class EditorInterface {
public:
    virtual ~EditorInterface() = default;

    // Unique in the process; asynchronous opens carry it back to the editor.
    virtual QString editorId() const = 0;
    // The storage of the map shown, or null.
    virtual MindMapStorage *currentStorage() const = 0;
    // The map shown from that storage once it is loaded, or null; only to look at
    // (its list thumbnail is drawn from it rather than read from its file again).
    virtual MindMap *shownMindMap() const { return nullptr; }
    // Switches to that map now (saving the current one); a null provider empties the editor.
    virtual void openStorage(MindMapProvider *provider, const QString &storageId, const QVariant &info) = 0;
    // Opens a map by ids, waiting for a provider that is not ready and going
    // through the provider's asynchronous open when it has one.
    virtual void asyncOpenMindMap(const QString &providerId, const QString &mindMapId,
                                  const QVariant &info) = 0;
    virtual bool isEditorModified() const = 0;
    virtual bool isAssistantEditor() const = 0;
    // Ends in-place text editing and other modeless editing, so the map holds everything typed.
    virtual void commitModelessEditors() = 0;
    // Saves the shown map when it has changes; false when saving failed (the
    // editor has presented the error).
    virtual bool commitEditor() = 0;
    // A map of the provider was deleted: forget it in the histories.
    virtual void mindMapDeleted(MindMapProvider *provider, const QString &mindMapId) = 0;
    // A map of the provider has a new id: update the histories and the window title.
    virtual void mindMapRenamed(MindMapProvider *provider, const QString &oldId, const QString &newId) = 0;
    // The provider lost its account: forget all its maps in the histories.
    virtual void removeProviderEntries(MindMapProvider *provider) = 0;
};

} // namespace quorvix
