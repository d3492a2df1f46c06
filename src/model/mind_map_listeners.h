#pragma once

#include <QPointF>
#include <QtGlobal>

#include "base/mind_map_types.h"

namespace quorvix {

class MindMap;
class MindMapElement;
class MindMapNode;
class MindMapText;
class MindMapEditorScrollState;
class Pasteboard;

// Implemented by the canvas view that shows a map. The map calls back through
// it for repaints, selection changes, in-place editing and the saved viewport.
class MindMapNodeEditor {
public:
    virtual ~MindMapNodeEditor() = default;

    virtual MindMap *mindMap() const { return nullptr; }
    virtual void mindMapLoaded(MindMapLoadKind) {}
    virtual void startEditingNewNode(MindMapNode *, const QByteArray & /*undoState*/) {}
    virtual void startEditingExistingNode(MindMapNode *) {}
    virtual void startEditingText(MindMapText *, const QByteArray & /*undoState*/, bool /*creatingText*/) {}
    virtual void cancelEditorModes() {}
    virtual void mindMapChanged() {}
    virtual void selectedElementChanged() {}
    virtual void updateElementTools(MindMapElement *) {}
    virtual void scrollElementVisible(MindMapElement *) {}
    virtual void scrollElementVisible(MindMapElement *, bool /*animated*/) {}
    virtual void scrollElementToCenter(MindMapElement *, bool /*animated*/ = false) {}
    virtual void scrollMindMapToCenter() {}
    // The element tools report a drag of a handle (tool index), the create tool's
    // release (map point), and the moves and releases of a line's end handles
    // (true for the source end; map point).
    virtual void createToolInvokedAt(const QPointF &) {}
    virtual void createToolMoved(qint64 /*tool*/) {}
    // The hide tool was held (or dragged): its menu at the tool's map point.
    virtual void hideTopicToolLongPressed(const QPointF &) {}
    virtual void relinkRelationTo(bool /*movingSource*/, const QPointF &) {}
    virtual void relinkRelationToolMoved(bool /*movingSource*/, const QPointF &) {}
    virtual void invokeElementActionBar() {}
    virtual void enterGroupEditMode() {}
    virtual void addImageUnlinked(bool) {}
    virtual void editSelectedImage() {}
    virtual void invokeEmbeddedImagePicker() {}
    virtual void addImageAsTopic() {}
    // Adds the pasteboard's picture to the topic, or places it freely when the topic is null.
    virtual void addImageFromPasteboard(Pasteboard *, MindMapNode *) {}
    virtual void getEditorScrollState(MindMapEditorScrollState *) {}
    virtual void setEditorScrollState(MindMapEditorScrollState *) {}
    virtual bool isReadOnly() const { return false; }
    virtual bool isFocused() const { return false; }
};

// Implemented by every view of a map (canvas, outliner, inspector, panels):
// each one hears the changes of an update batch once, when the outermost batch
// ends, with the change flags the batch collected (MindMapChangeFlag); a
// change made outside any batch arrives on its own with its flags.
class MindMapChangeListener {
public:
    virtual ~MindMapChangeListener() = default;
    virtual void mindMapDidChange(MindMap *map, qint64 changes) = 0;
};

// Implemented by panels that edit the selection without being modal.
class MindMapModelessEditor {
public:
    virtual ~MindMapModelessEditor() = default;
    virtual void beforeChangingSelection(MindMapElement *) {}
    virtual void afterChangingSelection(MindMapElement *) {}
    virtual void dropSelection() {}
    virtual void attributeChanged(MindMapElement *, quint64 /*attribute*/) {}
};

// Implemented by the outliner.
class HierarchyListener : public MindMapModelessEditor {
public:
    virtual void hierarchyChanged() {}
    virtual bool isFocused() const { return false; }
};

// Implemented by the search bar.
class SearchMatchListener {
public:
    virtual ~SearchMatchListener() = default;
    virtual void searchMatchesChanged() {}
};

} // namespace quorvix
