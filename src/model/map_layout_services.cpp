#include "model/map_layout_services.h"

#include "model/mind_map.h"
#include "model/mind_map_node.h"

namespace quorvix {

namespace {
MapLayoutServices *g_services = nullptr;

constexpr double kFallbackGap = 12.0;
constexpr double kFallbackLevelDistance = 60.0;

// Placement only; a map without layout library skips layout and routing.
class FallbackPlacement final : public MapLayoutServices {
public:
    void layoutBranch(MindMapNode *, LayoutMode) override {}
    void updateCenterConnectedPaths(MindMapNode *, bool) override {}
    void updateBaselineConnectedPaths(MindMapNode *) override {}
    void updateLeftRightConnectedPaths(MindMapNode *) override {}
};

bool overlapsOther(MindMapNode *node) {
    MindMap *map = node->mindMap();
    if (!map)
        return false;
    const QRectF r = node->bounds();
    for (const MindMapNodePtr &other : map->nodes())
        if (other.get() != node && other->isVisible() && other->bounds().intersects(r))
            return true;
    return false;
}
} // namespace

MapLayoutServices *MapLayoutServices::instance() {
    return g_services;
}
void MapLayoutServices::setInstance(MapLayoutServices *services) {
    g_services = services;
}

MapLayoutServices &MapLayoutServices::placement() {
    static FallbackPlacement fallback;
    return g_services ? *g_services : fallback;
}

void MapLayoutServices::assignDefaultNodeLocation(MindMapNode *node) {
    MindMapNode *parent = node ? node->parent() : nullptr;
    if (!parent)
        return;
    // To the right of the parent (left when the grandparent lies right), below the last sibling placed.
    const bool leftwards = parent->parent() && parent->parent()->location().x() > parent->location().x();
    const double side = leftwards ? -1 : 1;
    const double x = parent->location().x() +
                     side * (parent->size().width() / 2 + kFallbackLevelDistance + node->size().width() / 2);
    double y = parent->location().y();
    bool placedSibling = false;
    for (const MindMapNodePtr &sibling : parent->children()) {
        if (sibling.get() == node)
            continue;
        const double bottom = sibling->bounds().bottom();
        if (!placedSibling || bottom > y) {
            y = bottom;
            placedSibling = true;
        }
    }
    if (placedSibling)
        y += kFallbackGap + node->size().height() / 2;
    node->setLocation(QPointF(x, y));
    avoidOverlap(node);
}

void MapLayoutServices::assignBrainstormNodeLocation(MindMapNode *node) {
    MindMap *map = node ? node->mindMap() : nullptr;
    if (!map)
        return;
    node->setLocation(newCentralThemeLocation(map));
}

void MapLayoutServices::avoidOverlap(MindMapNode *node) {
    // Step downwards until the topic overlaps no other visible topic (bounded).
    if (!node)
        return;
    for (int step = 0; step < 200 && overlapsOther(node); ++step)
        node->setLocation(node->location() + QPointF(0, node->size().height() + kFallbackGap));
}

void MapLayoutServices::layoutSubTree(MindMapNode *node, bool includeNode) {
    // Without a layouter the branch keeps its shape and moves with its topic.
    if (includeNode)
        positionBranch(node);
}

void MapLayoutServices::positionBranch(MindMapNode *node) {
    if (!node || !node->parent())
        return;
    const QPointF before = node->location();
    assignDefaultNodeLocation(node);
    const QPointF delta = node->location() - before;
    QList<MindMapNode *> branch;
    node->collectNodeAndChildrenInArray(branch);
    for (qsizetype i = 1; i < branch.size(); ++i)
        branch.at(i)->setLocation(branch.at(i)->location() + delta);
}

QPointF MapLayoutServices::newCentralThemeLocation(MindMap *map) {
    if (!map || map->nodes().isEmpty())
        return QPointF(400, 400);
    const QRectF area = map->getVisualArea(true);
    return QPointF(area.center().x(), area.bottom() + 100);
}

} // namespace quorvix
