#pragma once

#include <QString>
#include <QVariant>

namespace quorvix {

class MindMapProvider;
class MindMapStorage;

// What providers, cloud tasks, explorers and the shell may ask of an open
// editor without knowing the editor classes. The editor document implements it.
class EditorInterface {
public:
    virtual ~EditorInterface() = default;

    // Unique in the process; asynchronous opens carry it back to the editor.
    virtual QString editorId() const = 0;
    virtual MindMapStorage *currentStorage() const { return nullptr; }
    // Switches to that map now (saving the current one); a null provider empties the editor.
    virtual void openStorage(MindMapProvider *provider, const QString &storageId, const QVariant &info) {
        (void)provider;
        (void)storageId;
        (void)info;
    }
    virtual void asyncOpenMindMap(const QString &providerId, const QString &mindMapId, const QVariant &info) {
        (void)providerId;
        (void)mindMapId;
        (void)info;
    }
    virtual bool isEditorModified() const { return false; }
    virtual bool isAssistantEditor() const { return false; }
    virtual void commitModelessEditors() {}
    // Saves the shown map when it has changes; false when saving failed.
    virtual bool commitEditor() { return true; }
    virtual void mindMapDeleted(MindMapProvider *provider, const QString &mindMapId) {
        (void)provider;
        (void)mindMapId;
    }
    virtual void mindMapRenamed(MindMapProvider *provider, const QString &oldId, const QString &newId) {
        (void)provider;
        (void)oldId;
        (void)newId;
    }
    virtual void removeProviderEntries(MindMapProvider *provider) { (void)provider; }
};

} // namespace quorvix
