#pragma once

#include <QPointer>

#include "window/kit/action_router.h"

class QMenu;

namespace quorvix {

class EditorWindowController;
class MindMapProvider;
class QV1EditorDocument;

// The shell's link of an editor window's command chain, behind the window's
// own: opening a map file (Open… and the recent maps), a new map from a
// template, and opening the shown map in an assistant window.
class ShellWindowActions : public ActionResponder {
public:
    ShellWindowActions(EditorWindowController *window, QV1EditorDocument *document);
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

    void openDocument();
    // Opens a map file (an outside format is imported into the store); failures are presented.
    void openFile(const QString &path);
    // The same for a recent map file; one deleted or moved since is said and
    // leaves the list.
    void openRecentFile(const QString &path);
    // The recent map files of the Files provider (the File menu's Open Recent).
    void fillRecentMenu(QMenu *menu);
    // Asks for a template and opens a new map made from it.
    void newDocumentFromTemplate();
    void openInAssistantEditor();

    // The provider that a new map from a template goes into: the local store, else the current map's.
    MindMapProvider *newMapProvider() const;
    bool canOpenFiles() const;

private:
    EditorWindowController *m_window;
    QPointer<QV1EditorDocument> m_document;
};

} // namespace quorvix
