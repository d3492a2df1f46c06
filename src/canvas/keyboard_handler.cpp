/*
 * Moves the selection from one map element to another for an arrow key. A selected node is
 * dispatched by its layout mode to a handler that walks parent, children and siblings; when that
 * handler declines by returning false, a geometric search among the related nodes takes over. With
 * anything else selected, the keys have fixed meanings along the tree. Every move ends in
 * selectElement, which ignores null, so the handlers may pass a missing parent or target without a
 * test. A true result means that the key is used up, not that the selection moved.
 */
#include "canvas/keyboard_handler.h"

#include <QLineF>

#include <cmath>

#include "canvas/mind_map_viewer.h"
#include "layout/strict_node_layouter.h"
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

namespace quorvix {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Follows the last child down until a collapsed or childless node. A collapsed start node is
// itself the result, and null gives null.
MindMapNode *lastVisibleDescendant(MindMapNode *node) {
    while (node && !node->collapsed() && node->childCount() > 0)
        node = node->childAtIndex(node->childCount() - 1);
    return node;
}

// Mirrors the arrow on each axis that runs backwards, so the callers can treat Right as towards
// the children and Down as onwards. The axes are independent: with leftToRight false, Left becomes
// Right while Up stays Up.
int swapped(int key, bool leftToRight, bool topDown) {
    if (!leftToRight) {
        if (key == KeyboardHandler::KeyLeft)
            return KeyboardHandler::KeyRight;
        if (key == KeyboardHandler::KeyRight)
            return KeyboardHandler::KeyLeft;
    }
    if (!topDown) {
        if (key == KeyboardHandler::KeyUp)
            return KeyboardHandler::KeyDown;
        if (key == KeyboardHandler::KeyDown)
            return KeyboardHandler::KeyUp;
    }
    return key;
}

// The arrow of the same rank along the other axis (up and left, down and
// right trade places); any other key stays as it is.
int transposed(int key) {
    switch (key) {
    case KeyboardHandler::KeyUp:
        return KeyboardHandler::KeyLeft;
    case KeyboardHandler::KeyLeft:
        return KeyboardHandler::KeyUp;
    case KeyboardHandler::KeyDown:
        return KeyboardHandler::KeyRight;
    case KeyboardHandler::KeyRight:
        return KeyboardHandler::KeyDown;
    default:
        return key;
    }
}

} // namespace

MindMap *KeyboardHandler::map() const {
    return m_editor ? m_editor->mindMap() : nullptr;
}

void KeyboardHandler::arrowKeyPressed(int key) {
    MindMap *m = map();
    if (!m)
        return;
    MindMapNode *node = m->selectedElementType() == ElementTypeNode ? m->selectedNode() : nullptr;
    if (!node) {
        defaultHandler(key);
        return;
    }
    int mode = node->effectiveLayoutMode();
    // When the effective mode is free, the node's own mode decides; if that matches no case below,
    // the geometric search is used.
    if (mode == LayoutFree)
        mode = node->layoutMode();
    bool handled = false;
    switch (mode) {
    case LayoutList:
    case LayoutTopDown:
    case LayoutHLinear:
        handled = handleListNavigation(node, key, mode);
        break;
    case LayoutStrictHorizontal:
        handled = handleStrictHorizontalNavigation(node, key);
        break;
    case LayoutStrictVertical:
        handled = handleStrictVerticalNavigation(node, key);
        break;
    default:
        break;
    }
    if (!handled)
        defaultNodeKeyHandler(node, key);
}

void KeyboardHandler::scrollElementVisible(MindMapElement *element) {
    if (m_editor)
        m_editor->scrollElementVisible(element, true);
}

void KeyboardHandler::selectElement(MindMapElement *element) {
    MindMap *m = map();
    if (!element || !m)
        return;
    m->setSelectedElement(element);
    // A node is made visible after it is selected and before the view scrolls to it; other
    // elements are only scrolled to.
    if (element->elementType() == ElementTypeNode)
        m->forceNodeVisible(static_cast<MindMapNode *>(element));
    scrollElementVisible(element);
}

void KeyboardHandler::selectParentElement() {
    MindMap *m = map();
    if (!m)
        return;
    MindMapElement *target = nullptr;
    if (MindMapNode *node = m->selectedElementType() == ElementTypeNode ? m->selectedNode() : nullptr)
        target = node->parent();
    else if (ContainedElement *contained = m->selectedContainedElement())
        target = contained->container();
    else if (MindMapRelation *relation = m->selectedRelation())
        target = relation->sourceNode();
    selectElement(target);
}

void KeyboardHandler::selectFirstChild() {
    MindMap *m = map();
    if (!m)
        return;
    // A selected node without children ends here with the selection unchanged; only a relation
    // goes on to its target node.
    if (MindMapNode *node = m->selectedElementType() == ElementTypeNode ? m->selectedNode() : nullptr) {
        if (node->childCount() > 0)
            selectElement(node->childAtIndex(0));
        return;
    }
    if (MindMapRelation *relation = m->selectedRelation())
        selectElement(relation->targetNode());
}

void KeyboardHandler::stepSibling(bool forward) {
    MindMap *m = map();
    if (!m)
        return;
    if (MindMapNode *node = m->selectedElementType() == ElementTypeNode ? m->selectedNode() : nullptr) {
        MindMapNode *parent = node->parent();
        if (!parent || parent->childCount() < 2)
            return;
        const qsizetype n = parent->childCount();
        const qsizetype i = node->indexInParent();
        // Wraps around at both ends. Adding n - 1 instead of subtracting 1 keeps the remainder
        // from going negative: with three children, going back from index 0 gives (0 + 2) % 3 = 2.
        selectElement(parent->childAtIndex(forward ? (i + 1) % n : (i + n - 1) % n));
        return;
    }
    if (ContainedElement *contained = m->selectedContainedElement()) {
        CompositeElement *container = contained->container();
        if (!container)
            return;
        const auto &list = container->containedElements();
        const qsizetype i = contained->indexInContainer();
        const qsizetype n = list.size();
        // A negative index means the element was not found in its container's list, so there is no
        // position to step from.
        if (n < 2 || i < 0)
            return;
        selectElement(list.at(forward ? (i + 1) % n : (i + n - 1) % n).get());
    }
}

void KeyboardHandler::selectNextSibling() {
    stepSibling(true);
}

void KeyboardHandler::selectPreviousSibling() {
    stepSibling(false);
}

void KeyboardHandler::defaultHandler(int key) {
    switch (key) {
    case KeyUp:
        selectPreviousSibling();
        break;
    case KeyDown:
        selectNextSibling();
        break;
    case KeyLeft:
        selectParentElement();
        break;
    case KeyRight:
        selectFirstChild();
        break;
    default:
        break;
    }
}

// Walks a list-like branch in reading order: Up and Down pass through the open topics one after
// another, the other axis goes to the parent and the first child. Returns false to hand the key to
// the geometric search.
bool KeyboardHandler::handleListNavigation(MindMapNode *n, int key, int m) {
    bool leftToRight = true, topDown = true;
    if (m == LayoutList) {
        leftToRight = StrictNodeLayouter::isListLayoutLeftToRight(n);
        topDown = StrictNodeLayouter::isListLayoutTopDown(n);
    } else if (m == LayoutTopDown) {
        leftToRight = StrictNodeLayouter::isTopDownLayoutLeftToRight(n);
        topDown = StrictNodeLayouter::isTopDownLayoutTopDown(n);
    } else {
        leftToRight = StrictNodeLayouter::isHLinearLayoutLeftToRight(n);
        topDown = StrictNodeLayouter::isHLinearLayoutTopDown(n);
    }
    // From here on the key is a direction in the layout, not on the screen: in a branch that runs
    // right to left, a pressed Left arrives as Right and leads to the first child.
    const int k = swapped(key, leftToRight, topDown);
    // A node that is not automatically placed has no place in its parent's order, so only the keys
    // leading into its own branch are handled.
    if (!n->isAutoLayout()) {
        if (k == KeyDown || k == KeyRight) {
            selectFirstChild();
            return true;
        }
        return false;
    }
    MindMapNode *parent = n->parent();
    if (!parent)
        return false;
    if ((m == LayoutTopDown || m == LayoutHLinear) && !parent->isAutoLayout()) {
        // Under a freely placed parent such a branch is a free branch turned by a quarter: up and
        // down lead to the parent and the children, left and right to the siblings.
        const int turned = transposed(k);
        // Only a key that is no arrow comes back unchanged, as every arrow has a different
        // partner. For the arrows, Up becomes Left and selects the parent, while Left becomes Up
        // and selects the previous sibling.
        if (turned == k)
            return false;
        defaultHandler(turned);
        return true;
    }
    switch (k) {
    case KeyUp: {
        const qsizetype i = n->indexInParent();
        // The first child has nothing before it but its parent. Otherwise the step back goes to
        // the end of the previous sibling's open branch, the reverse of what Down does.
        if (i <= 0) {
            selectElement(parent);
            break;
        }
        MindMapNode *s = parent->childAtIndex(i - 1);
        selectElement(lastVisibleDescendant(s));
        break;
    }
    case KeyDown: {
        if (n->childCount() > 0 && !n->collapsed()) {
            selectElement(n->childAtIndex(0));
            break;
        }
        // At the end of a branch, climbs until an ancestor has a next sibling. If A holds B and C,
        // and B holds D, then Down on D finds no sibling, climbs to B and selects C. The climb
        // stops at a node that is not automatically placed, since its siblings do not continue the
        // order; in the top-down mode the parent is tested instead. Reaching the root leaves the
        // selection alone.
        MindMapNode *u = n;
        while (u) {
            MindMapNode *up = u->parent();
            if (!up)
                break;
            MindMapNode *t = m == LayoutTopDown ? up : u;
            if (!t->isAutoLayout()) {
                selectElement(u);
                break;
            }
            if (MindMapNode *next = u->isLastChild() ? nullptr : u->nextSibling()) {
                selectElement(next);
                break;
            }
            u = up;
        }
        break;
    }
    default:
        // Left and right lead to the parent and the first child, as on a free branch.
        defaultHandler(k);
        break;
    }
    return true;
}

bool KeyboardHandler::handleStrictHorizontalNavigation(MindMapNode *n, int key) {
    MindMapNode *parent = n->parent();
    const bool manual = n->layoutDirection() == DirectionManual;
    // A root or a manually directed node can have children on both sides, so the first child in
    // list order that lies to the left is taken. Without one, the key keeps its ordinary meaning
    // below.
    if (key == KeyLeft && (!parent || manual)) {
        for (const MindMapNodePtr &child : n->children())
            if (child->location().x() < n->location().x()) {
                selectElement(child.get());
                return true;
            }
    }
    if (key == KeyRight && manual) {
        for (const MindMapNodePtr &child : n->children())
            if (child->location().x() > n->location().x()) {
                selectElement(child.get());
                return true;
            }
    }
    int k = key;
    // A branch to the left of its parent is mirrored: with the node at x 100 and the parent at
    // 300, Left becomes Right and selects the first child, and Right selects the parent. Up and
    // Down stay as they are.
    if (parent && n->location().x() < parent->location().x())
        k = swapped(key, false, true);
    defaultHandler(k);
    return true;
}

bool KeyboardHandler::handleStrictVerticalNavigation(MindMapNode *n, int key) {
    MindMapNode *parent = n->parent();
    const bool manual = n->layoutDirection() == DirectionManual;
    // Screen y grows downwards, so a smaller y is higher up. A root, a manually directed node and
    // a node level with its parent all count as above, which makes Up lead to the children.
    const bool above = !parent || manual || n->location().y() <= parent->location().y();
    if (n->isAutoLayout()) {
        switch (key) {
        case KeyUp:
            above ? selectFirstChild() : selectParentElement();
            break;
        case KeyDown:
            above ? selectParentElement() : selectFirstChild();
            break;
        case KeyLeft:
            selectPreviousSibling();
            break;
        case KeyRight:
            selectNextSibling();
            break;
        default:
            break;
        }
        return true;
    }
    // For a node that is not automatically placed, this is true only if it lies under its parent
    // and has children to go down to.
    const bool below = !above && n->childCount() > 0;
    if (key == KeyDown) {
        if (below) {
            selectFirstChild();
            return true;
        }
        // Left to the geometric search, which may find the parent or a sibling further down. A
        // root or a manually directed node goes to its last child instead, while Up takes the
        // first.
        if (parent && !manual)
            return false;
        if (n->childCount() > 0) {
            selectElement(n->childAtIndex(n->childCount() - 1));
            return true;
        }
        return false;
    }
    if (key == KeyUp) {
        if (below)
            return false;
        selectFirstChild();
        return true;
    }
    return false;
}

void KeyboardHandler::defaultNodeKeyHandler(MindMapNode *n, int key) {
    // Candidates are the direct relatives only: children, parent and siblings. Their order matters
    // in searchNode, where the earlier one wins at equal distance.
    QList<MindMapNode *> related;
    for (const MindMapNodePtr &child : n->children())
        related.append(child.get());
    if (MindMapNode *parent = n->parent()) {
        related.append(parent);
        for (const MindMapNodePtr &sibling : parent->children())
            if (sibling.get() != n)
                related.append(sibling.get());
    }
    // Angles turn clockwise on the screen because y grows downwards: Pi / 2 gives the vector (0,
    // 1), which points down, and 3 * Pi / 2 points up.
    double a = 0;
    switch (key) {
    case KeyUp:
        a = 3 * Pi / 2;
        break;
    case KeyDown:
        a = Pi / 2;
        break;
    case KeyLeft:
        a = Pi;
        break;
    case KeyRight:
        a = 0;
        break;
    default:
        return;
    }
    selectNode(n, related, a);
}

// Tries a narrow cone at short range first, then wider cones at a middle range, and last the same
// cones with practically no limit, ending with the whole half-plane. A close topic slightly off
// the direction is thus preferred to a distant one straight ahead. The first hit selects and ends
// the search.
bool KeyboardHandler::selectNode(MindMapNode *n, const QList<MindMapNode *> &related, double a) {
    if (searchNode(n, related, a, Pi / 7, 300))
        return true;
    double d = 100;
    // The middle range reaches just past the parent, so the parent itself can be found: 450 away
    // gives 452. It is at least 100.
    if (MindMapNode *parent = n->parent())
        d = std::max(QLineF(n->location(), parent->location()).length() + 2, 100.0);
    for (double s : {Pi / 7, Pi / 6, Pi / 5, Pi / 4, Pi / 3})
        if (searchNode(n, related, a, s, d))
            return true;
    for (double s : {Pi / 7, Pi / 6, Pi / 5, Pi / 4, Pi / 3, Pi / 2})
        if (searchNode(n, related, a, s, 1000000))
            return true;
    return false;
}

bool KeyboardHandler::searchNode(MindMapNode *n, const QList<MindMapNode *> &related, double a, double s,
                                 double maxDistance) {
    const QPointF c = n->location();
    // The direction's cosine and the cone's cosine in single precision, the sine in double.
    const double cosA = double(std::cos(float(a)));
    const double sinA = std::sin(a);
    const double cosS = double(std::cos(float(s)));
    MindMapNode *best = nullptr;
    double bestDistance = 0;
    for (MindMapNode *p : related) {
        if (p == n)
            continue;
        const QPointF v = p->location() - c;
        const double d = std::hypot(v.x(), v.y());
        // Skips topics at practically the same spot, which have no usable direction, and keeps the
        // division below away from zero.
        if (d <= 1 || d > maxDistance)
            continue;
        // The dot product divided by the distance is the cosine of the angle between topic and
        // key, and a smaller cosine means a wider angle. For Right and an offset of (30, 40) it is
        // 30 / 50 = 0.6, which passes a cone of Pi / 3 (0.5) but not one of Pi / 4 (about 0.71).
        if ((v.x() * cosA + v.y() * sinA) / d < cosS)
            continue;
        if (!best || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    if (!best)
        return false;
    selectElement(best);
    return true;
}

} // namespace quorvix
