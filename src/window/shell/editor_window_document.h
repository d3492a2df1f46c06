#pragma once

#include <QByteArray>
#include <QString>

#include "platform/quorvix_error.h"

class QMenu;
class QWidget;

namespace quorvix {

class EditorInterface;
class MapSlides;
class MindMap;
class MindMapEditor;

// What an editor window needs of its editor document beyond EditorInterface:
// the map and its slides, the forced read-only state, the navigation history
// for the back button, the undo state, the document's data by type, and
// setting up the canvas's services. The application's editor document
// implements it.
class EditorWindowDocument {
public:
    virtual ~EditorWindowDocument() = default;

    virtual EditorInterface *editorInterface() = 0;
    virtual MindMap *mindMap() const = 0;
    virtual MapSlides *slides() const = 0;
    // No write lock: another editor writes the map, this window stays read-only.
    virtual bool forcedReadOnly() const = 0;
    // The document has been wound down (quit, closed): it takes no commands.
    virtual bool isDocumentTerminated() const = 0;

    // A new menu of the recent maps for the back button (owned by `parent`).
    virtual QMenu *makeHistoryMenu(QWidget *parent) = 0;
    virtual bool canNavigateBackward() const = 0;
    virtual void navigateBackward() = 0;

    // The focus-gated undo of the document.
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual QString undoActionName() const = 0;
    virtual QString redoActionName() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    // The document's bytes in the format of a type name; null with the error on failure.
    virtual QByteArray dataOfType(const QString &typeName, QuorvixError *error) = 0;

    // Installs the canvas's services for this document (links, drops, pictures, voice memos).
    virtual void setUpCanvas(MindMapEditor *canvas) = 0;
    // Before the window closes: an edited map is saved; the main editor starts
    // the application's shutdown.
    virtual void canCloseDocument() = 0;
    // The assistant window closes its document (which leaves its storage and goes away).
    virtual void closeDocument() = 0;
};

} // namespace quorvix
