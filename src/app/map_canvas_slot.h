#pragma once

#include <QAbstractScrollArea>
#include <QRectF>

#include "model/mind_map_listeners.h"

namespace quorvix {

class MindMap;

// The place of the map canvas in an editor window until the editing canvas
// takes it: it shows the whole map at its own size with scroll bars, selects
// the topic under a click, takes the keyboard focus, and is the map's node
// editor, so that undo is offered while it has the focus. It edits nothing.
class MapCanvasSlot : public QAbstractScrollArea, public MindMapNodeEditor, public MindMapChangeListener {
    Q_OBJECT
public:
    explicit MapCanvasSlot(MindMap *map, QWidget *parent = nullptr);
    ~MapCanvasSlot() override;

    // Lets go of the map (before the map goes away); the slot shows nothing after.
    void detachFromMap();
    void setReadOnly(bool readOnly);
    // What the slot says while it shows no map.
    void setPlaceholder(const QString &title, const QString &hint);

    // ---- MindMapNodeEditor ----
    MindMap *mindMap() const override { return m_map; }
    void mindMapLoaded(MindMapLoadKind kind) override;
    // No in-place editing here: a new element's pending undo step is pushed at once.
    void startEditingNewNode(MindMapNode *node, const QByteArray &undoState) override;
    void startEditingText(MindMapText *text, const QByteArray &undoState, bool creatingText) override;
    void mindMapChanged() override { viewport()->update(); }
    void selectedElementChanged() override { viewport()->update(); }
    void scrollElementVisible(MindMapElement *element) override;
    void scrollElementToCenter(MindMapElement *element, bool animated = false) override;
    void scrollMindMapToCenter() override;
    bool isReadOnly() const override { return m_readOnly; }
    bool isFocused() const override { return hasFocus(); }

    // ---- MindMapChangeListener ----
    void mindMapDidChange(MindMap *map, qint64 changes) override;

    // The map point shown at a viewport point.
    QPointF mapPointAt(const QPoint &viewportPoint) const;

signals:
    // The map changed or another was loaded.
    void mapChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateArea();
    // The map point at the viewport's top left corner.
    QPointF origin() const;
    void centerOn(const QPointF &mapPoint);

    MindMap *m_map;
    QRectF m_area; // the map's drawn area with a margin
    bool m_readOnly = false;
    QString m_placeholderTitle;
    QString m_placeholderHint;
};

} // namespace quorvix
