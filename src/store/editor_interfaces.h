#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvix {

class EditorInterface;
class MindMapProvider;

// The open editors, in the order they were registered (the main editor first).
// Editors register when they open and unregister when they close; the registry
// does not own them. With no editor registered every operation does nothing.
class EditorInterfaces {
public:
    static void registerEditor(EditorInterface *editor);
    static void unregisterEditor(EditorInterface *editor);

    // The first editor that is not an assistant, else the first editor, else null.
    static EditorInterface *mainEditorInterface();
    // The first editor whose id equals the text exactly; null for an empty id.
    static EditorInterface *getEditorInterfaceOnId(const QString &editorId);
    static QList<EditorInterface *> getEditorInterfaces();
    static void commitAllEditors();
    // Commits every editor, as commitAllEditors, and answers false when an editor showing one of
    // the maps (same provider object, exact id) could not save it: that editor has shown why, and
    // the map's file still holds an older version, which a command copying the file must not take.
    static bool commitAllEditorsSavingMaps(const MindMapProvider *provider, const QStringList &mindMapIds);
    // The same for every map of the provider: false when an editor showing any of them could not
    // save it (a command taking all the provider's files must not take its older file).
    static bool commitAllEditorsSavingMapsOf(const MindMapProvider *provider);
    // Every editor showing that map (same provider object, exact id) shows none.
    static void closeInAllEditors(MindMapProvider *provider, const QString &mindMapId);
    static void mindMapDeleted(MindMapProvider *provider, const QString &mindMapId);
    static void mindMapRenamed(MindMapProvider *provider, const QString &oldId, const QString &newId);
    static void removeProviderEntries(MindMapProvider *provider);
};

} // namespace quorvix
