#pragma once

#include <QList>

namespace quorvix {

class MindMap;
class MindMapElement;
class MindMapNode;
class MindMapViewer;

// Arrow-key navigation over the map as it is laid out. Inside branches that
// an automatic layout arranges as columns, lists or rows the keys walk the
// tree in the order the layout shows it; elsewhere the nearest related topic
// in the key's direction is searched in widening cones.
class KeyboardHandler {
public:
    // The arrows as the characters 63232 up, 63233 down, 63234 left, 63235 right.
    enum Key : int { KeyUp = 0xF700, KeyDown = 0xF701, KeyLeft = 0xF702, KeyRight = 0xF703 };

    // The canvas is not owned; without one the keys move nothing.
    explicit KeyboardHandler(MindMapViewer *editor = nullptr) : m_editor(editor) {}
    virtual ~KeyboardHandler() = default;

    virtual void arrowKeyPressed(int key);

    void scrollElementVisible(MindMapElement *element);
    void selectElement(MindMapElement *element);
    void selectParentElement();
    void selectFirstChild();
    void selectNextSibling();
    void selectPreviousSibling();
    void defaultHandler(int key);
    bool handleListNavigation(MindMapNode *node, int key, int layoutMode);
    bool handleStrictHorizontalNavigation(MindMapNode *node, int key);
    bool handleStrictVerticalNavigation(MindMapNode *node, int key);
    void defaultNodeKeyHandler(MindMapNode *node, int key);
    bool selectNode(MindMapNode *node, const QList<MindMapNode *> &related, double angle);
    bool searchNode(MindMapNode *node, const QList<MindMapNode *> &related, double angle, double searchAngle,
                    double maxDistance);

private:
    MindMap *map() const;
    void stepSibling(bool forward);

    MindMapViewer *m_editor = nullptr;
};

} // namespace quorvix
