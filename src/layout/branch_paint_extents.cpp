#include "layout/branch_paint_extents.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QSet>

#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/mind_map_style.h"
#include "styles/relation_style.h"

namespace quorvix {

namespace {

// Grown by a pixel so that empty rectangles and lines still count.
void unite(QRectF &extent, const QRectF &rect) {
    if (rect.isNull() && rect.topLeft().isNull())
        return;
    extent = extent.united(rect.adjusted(-1, -1, 1, 1));
}

// The topic's box, its top and bottom rounded outwards to whole multiples of 2^-24 from its
// centre: a branch moved by an exact step moves its extents by that step, to the bit.
QRectF outwardBox(MindMapNode *node) {
    const QRectF box = node->bounds();
    const double half = std::ceil(std::ldexp(node->size().height(), 23)) / 16777216.0;
    if (!std::isfinite(half))
        return box;
    return QRectF(box.x(), node->location().y() - half, box.width(), 2 * half);
}

// The whole area the connector of a top-down topic may cover.
QRectF topDownConnectorRect(MindMap *map, MindMapNode *node) {
    const RelationStyle *style = nullptr;
    if (node->parent())
        style = node->parentRelation()->style();
    else if (map->style())
        style = map->style()->parentRelationStyle().get();
    const double w = style ? style->lineWidth() : 3.0;
    QRectF rect(node->location(), QSizeF());
    if (node->parent()) {
        const QPointF lead = node->parentRelation()->relationPath().leadOutPoint;
        rect = rect.united(QRectF(lead, QSizeF(1, 1)));
    }
    for (const MindMapNodePtr &child : node->children()) {
        const QPointF p0 = child->parentRelation()->relationPath().p0;
        rect = rect.united(QRectF(QPointF(child->location().x(), p0.y()), QSizeF(1, 1)));
        rect = rect.united(QRectF(child->location(), QSizeF(1, 1)));
    }
    const double grow = std::max(2 * w, 20.0) + 10;
    return rect.adjusted(-grow, -grow, grow, grow);
}

} // namespace

QRectF BranchPaintExtents::relationTestRect(MindMapRelation *relation) {
    RelationPath &path = relation->relationPath();
    QRectF test = path.bounds().adjusted(-10, -10, 10, 10);
    if (path.hasLeadIn())
        test = test.united(QRectF(path.leadInPoint - QPointF(10, 10), QSizeF(20, 20)));
    if (path.hasLeadOut)
        test = test.united(QRectF(path.leadOutPoint - QPointF(10, 10), QSizeF(20, 20)));
    return relation->unionCustomRelationPath(test);
}

QRectF BranchPaintExtents::branchExtent(MindMap *map, MindMapNode *node) {
    QRectF extent;
    unite(extent, outwardBox(node));
    for (const ContainedElementPtr &element : node->containedElements())
        unite(extent, element->bounds());
    if (node->parent()) {
        ParentRelation *relation = node->parentRelation();
        unite(extent, BranchPaintExtents::relationTestRect(relation));
        for (const ContainedElementPtr &element : relation->containedElements())
            unite(extent, element->bounds());
        if (node->isHidden())
            unite(extent, node->getUnhideMarkerBounds());
    }
    if (node->layoutMode() == LayoutTopDown && node->childCount() > 0)
        unite(extent, topDownConnectorRect(map, node));
    for (const MindMapNodePtr &child : node->children())
        extent = extent.united(child->branchPaintBounds());
    return extent;
}

namespace {

// When only topics moved since the extents were measured: a moved topic changes
// its own extent, the lines to its children and, through the control points
// they hand on, the lines below them, and the extents of its ancestors. With
// centred lines nothing else depends on its place (lines connected at the sides
// or on a baseline weigh every topic of a tree). False when the whole map must
// be measured.
bool updateMovedTopics(MindMap *map) {
    if (map->paintExtentsGeneration() == 0 || map->paintExtentsStructure() != map->structureGeneration() ||
        map->connectionStyle() != ConnectionCentered)
        return false;
    const QList<std::weak_ptr<MindMapElement>> &moved = map->movedTopics();
    const qsizetype first = map->paintExtentsMovedCount();
    if (first > moved.size())
        return false;
    QSet<MindMapNode *> seen;
    struct Item {
        qsizetype depth;
        MindMapNode *node;
    };
    std::vector<Item> work;
    QList<Item> stack;
    for (qsizetype i = first; i < moved.size(); ++i) {
        const MindMapElementPtr element = moved.at(i).lock();
        auto *node = static_cast<MindMapNode *>(element.get());
        if (!node)
            continue;
        if (node->mindMap() != map)
            return false;
        if (seen.contains(node))
            continue;
        qsizetype depth = 0;
        for (MindMapNode *up = node->parent(); up; up = up->parent())
            ++depth;
        // The topic's branch.
        stack.append({depth, node});
        while (!stack.isEmpty()) {
            const Item item = stack.takeLast();
            if (seen.contains(item.node))
                continue;
            seen.insert(item.node);
            work.push_back(item);
            for (const MindMapNodePtr &child : item.node->children())
                stack.append({item.depth + 1, child.get()});
        }
        // Its ancestors.
        qsizetype d = depth;
        for (MindMapNode *up = node->parent(); up; up = up->parent()) {
            --d;
            if (seen.contains(up))
                continue;
            seen.insert(up);
            work.push_back({d, up});
        }
    }
    // Children before their parents.
    std::stable_sort(work.begin(), work.end(), [](const Item &a, const Item &b) { return a.depth > b.depth; });
    const bool anyBorder = map->anyBranchBorder();
    for (const Item &item : work) {
        if (item.node->showHull() && !anyBorder)
            return false;
        item.node->setBranchPaintBounds(BranchPaintExtents::branchExtent(map, item.node));
        if (!anyBorder)
            item.node->setHullColor(Color());
    }
    map->setPaintExtents(map->geometryGeneration(), anyBorder);
    return true;
}

} // namespace

void BranchPaintExtents::update(MindMap *map) {
    if (!map || map->paintExtentsGeneration() == map->geometryGeneration())
        return;
    if (updateMovedTopics(map))
        return;
    // Pre-order over every tree of the map; walked backwards, children come
    // before their parents.
    QList<MindMapNode *> order;
    order.reserve(map->nodes().size());
    for (const MindMapNodePtr &node : map->nodes())
        if (!node->parent())
            node->collectNodeAndChildrenInArray(order);
    bool anyBorder = false;
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        MindMapNode *node = order.at(i);
        anyBorder = anyBorder || node->showHull();
        node->setBranchPaintBounds(BranchPaintExtents::branchExtent(map, node));
    }
    // Without a branch border no topic keeps a hull colour; the walk is only
    // needed when one may have been set since they were last cleared.
    if (!anyBorder && map->hullColorsMaybeSet()) {
        for (MindMapNode *node : std::as_const(order))
            node->setHullColor(Color());
        map->noteHullColorsCleared();
    }
    map->setPaintExtents(map->geometryGeneration(), anyBorder);
}

} // namespace quorvix
