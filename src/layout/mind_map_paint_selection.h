#pragma once

#include <QList>
#include <QRectF>

#include <memory>

namespace quorvix {

class CrossLink;
class MindMap;
class MindMapNode;

// What one paint pass draws: the root topics whose whole branches are painted, the
// cross links painted, and the visual area (map coordinates) the drawing covers.
// Filled once by one of the set operations. Holds the map without owning it: the
// caller keeps the map alive for the selection's life.
class MindMapPaintSelection {
public:
    explicit MindMapPaintSelection(MindMap *mindMap);

    static std::unique_ptr<MindMapPaintSelection> mindMapPaintSelection(MindMap *mindMap, bool selectionOnly);

    // The whole map: every central theme and every visible cross link.
    void setToMindMap();
    // The same with the map's visual area already known (a view that keeps it
    // between changes), so that a pass over a large map does not measure it again.
    void setToMindMap(const QRectF &knownVisualArea);
    // The selected branches and the cross links that run inside them.
    void setToSelection();
    // A slide: the whole map is painted, the area is that of the listed topics.
    void setToNodes(const QList<MindMapNode *> &nodes);

    MindMap *mindMap() const { return m_mindMap; }
    const QList<MindMapNode *> &roots() const { return m_roots; }
    const QList<CrossLink *> &crossLinks() const { return m_crossLinks; }
    QRectF visualArea() const { return m_visualArea; }

private:
    MindMap *m_mindMap;
    QList<MindMapNode *> m_roots;
    QList<CrossLink *> m_crossLinks;
    QRectF m_visualArea;
};

} // namespace quorvix
