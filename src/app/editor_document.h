#pragma once

#include <QString>

#include <memory>

#include "app/qm_undo_manager.h"
#include "app/quorvix_document.h"
#include "store/editor_interface.h"
#include "store/mind_map_storage_delegate.h"

namespace quorvix {

class MapSlides;
class MindMap;
class MindMapProvider;
class MindMapStorage;
class QvrDocumentController;

// One editing context: a map and its slides, made once and bound to one
// storage at a time. Providers, explorers and the shell reach it through
// EditorInterface, its storage through MindMapStorageDelegate. The life cycle
// itself is QV1EditorDocument's; here the life-cycle operations are hooks.
class EditorDocument : public QuorvixDocument, public EditorInterface, public MindMapStorageDelegate {
    Q_OBJECT
public:
    // Registers with the editor registry; `controller` owns the document.
    explicit EditorDocument(QvrDocumentController *controller);
    ~EditorDocument() override;

    // ---- MindMapDocument ----
    UndoManager *undoManager() override { return &m_undoManager; }
    MindMapDialogs *mindMapDialogs() override;
    QmUndoManager &qmUndoManager() { return m_undoManager; }

    // ---- EditorInterface ----
    QString editorId() const override { return m_editorId; }
    MindMapStorage *currentStorage() const override { return m_currentStorage.get(); }
    MindMap *shownMindMap() const override { return m_currentStorage ? m_mindMap.get() : nullptr; }
    void openStorage(MindMapProvider *provider, const QString &storageId, const QVariant &info) override;
    void asyncOpenMindMap(const QString &providerId, const QString &mindMapId, const QVariant &info) override;
    bool isEditorModified() const override { return isDocumentEdited(); }
    bool isAssistantEditor() const override { return m_isAssistantEditor; }
    // Asks the canvas to end in-place editing (with a commit) and its modes.
    void commitModelessEditors() override;
    // commitEditor(error); a failure is presented. Answers the result.
    bool commitEditor() override;
    void mindMapDeleted(MindMapProvider *provider, const QString &mindMapId) override;
    void mindMapRenamed(MindMapProvider *provider, const QString &oldId, const QString &newId) override;
    void removeProviderEntries(MindMapProvider *provider) override;

    // ---- life-cycle hooks ----
    // The save of the map; false with the storage's error when it failed.
    virtual bool commitEditor(QuorvixError *error);
    // Shows a save's failure (with what the map offers instead).
    virtual void presentSaveFailure(const QuorvixError &error) { presentError(error); }
    virtual bool forcedReadOnly() const { return false; }
    virtual void updateRecyclerMap() {}

    // ---- accessors ----
    QvrDocumentController *controller() const { return m_controller; }
    MindMap *mindMap() const { return m_mindMap.get(); }
    MapSlides *slides() const { return m_slides.get(); }
    MindMapProvider *currentProvider() const;
    void setIsAssistantEditor(bool assistant) { m_isAssistantEditor = assistant; }
    // The canvas of the document's window has the keyboard focus.
    bool isEditorFocused() const;

signals:
    // A step was registered, undone or redone.
    void undoStateChanged();

protected:
    std::shared_ptr<MindMapStorage> m_currentStorage;

private:
    QvrDocumentController *m_controller;
    QmUndoManager m_undoManager;
    int m_undoListenerToken = 0;
    std::unique_ptr<MindMap> m_mindMap;
    std::unique_ptr<MapSlides> m_slides;
    QString m_editorId;
    bool m_isAssistantEditor = false;
};

} // namespace quorvix
