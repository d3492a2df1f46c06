/*
 * Places topics by plain geometry, treating a location as the topic's centre and y as growing
 * downwards. A topic is put beside its parent and below its siblings, then stepped down until it
 * is free of others; a moved branch follows its topic by the same offset. The second half makes
 * room for a topic that grew, working outwards: first its children, then its own branch against
 * the parent, then the neighbouring branches at each level up to the root. Each stage reads frames
 * that the stage before may have moved, so their order matters.
 */
#include "model/map_layout_services.h"

#include "model/mind_map.h"
#include "model/mind_map_node.h"

#include <algorithm>

namespace quorvix {

namespace {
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

// Scans every topic of the map, ignoring hidden ones; a topic without a map overlaps nothing,
// which ends the stepping in avoidOverlap at once.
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

MapLayoutServices &MapLayoutServices::placement() {
    static FallbackPlacement fallback;
    // Asked anew on each call, so services installed after the fallback was first used still take
    // over.
    MapLayoutServices *installed = instance();
    return installed ? *installed : fallback;
}

void MapLayoutServices::assignDefaultNodeLocation(MindMapNode *node) {
    MindMapNode *parent = node ? node->parent() : nullptr;
    if (!parent)
        return;
    // To the right of the parent (left when the grandparent lies right), below the last sibling placed.
    const bool leftwards = parent->parent() && parent->parent()->location().x() > parent->location().x();
    const double side = leftwards ? -1 : 1;
    // Half of each width plus the level distance separates the centres: a parent at x 0 and 100
    // wide with a topic 80 wide gives 50 + 60 + 40 = 150, or -150 leftwards.
    const double x = parent->location().x() +
                     side * (parent->size().width() / 2 + kFallbackLevelDistance + node->size().width() / 2);
    double y = parent->location().y();
    bool placedSibling = false;
    for (const MindMapNodePtr &sibling : parent->children()) {
        if (sibling.get() == node)
            continue;
        const double bottom = sibling->bounds().bottom();
        // The first sibling's bottom replaces the parent's y even when it lies higher; after that
        // only a lower bottom counts. Bottoms of 30 and 90 with a topic 40 high give 90 + 12 + 20
        // = 122.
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
    // Each step is the topic's height plus the gap, 52 for a height of 40. After 200 steps the
    // topic stays where it is, even if it still overlaps.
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
    // Read before the placement, so that the offset also includes any steps avoidOverlap made.
    const QPointF before = node->location();
    assignDefaultNodeLocation(node);
    const QPointF delta = node->location() - before;
    QList<MindMapNode *> branch;
    node->collectNodeAndChildrenInArray(branch);
    // Starts at 1 because entry 0 is taken to be the topic itself, which has already moved.
    for (qsizetype i = 1; i < branch.size(); ++i)
        branch.at(i)->setLocation(branch.at(i)->location() + delta);
}

QPointF MapLayoutServices::newCentralThemeLocation(MindMap *map) {
    if (!map || map->nodes().isEmpty())
        return QPointF(400, 400);
    // The new theme is centred under the existing area, 100 below its bottom edge.
    const QRectF area = map->getVisualArea(true);
    return QPointF(area.center().x(), area.bottom() + 100);
}

// ---- room for a grown topic ----

namespace {

constexpr double kGrownTopicGap = 10.0;

void collectBranch(MindMapNode *node, QList<MindMapNode *> *branch) {
    branch->append(node);
    for (const MindMapNodePtr &child : node->children())
        collectBranch(child.get(), branch);
}

void shiftBranch(MindMapNode *node, const QPointF &by) {
    if (by.isNull())
        return;
    QList<MindMapNode *> branch;
    collectBranch(node, &branch);
    for (MindMapNode *topic : std::as_const(branch))
        topic->setLocation(topic->location() + by);
}

// Hidden topics add nothing to the frame. It starts as a null rectangle, which a union ignores, so
// the origin is not drawn in.
QRectF branchFrame(MindMapNode *node) {
    QList<MindMapNode *> branch;
    collectBranch(node, &branch);
    QRectF frame;
    for (MindMapNode *topic : std::as_const(branch))
        if (topic->isVisible())
            frame |= topic->bounds();
    return frame;
}

// The branches beside `grown` under the same parent (on its side of the parent)
// move up or down, each by what the branch nearer to `grown` leaves it.
void pushSiblingBranchesApart(MindMapNode *grown) {
    MindMapNode *parent = grown->parent();
    if (!parent)
        return;
    const QRectF grownFrame = branchFrame(grown);
    // Equal x counts as right, here and for the siblings, so both tests put a topic straight above
    // or below the parent on the same side.
    const bool right = grown->location().x() >= parent->location().x();
    QList<MindMapNode *> below, above;
    for (const MindMapNodePtr &child : parent->children()) {
        MindMapNode *sibling = child.get();
        if (sibling == grown || !sibling->isVisible() || (sibling->location().x() >= parent->location().x()) != right)
            continue;
        (sibling->location().y() >= grown->location().y() ? below : above).append(sibling);
    }
    const auto byY = [](MindMapNode *a, MindMapNode *b) { return a->location().y() < b->location().y(); };
    std::sort(below.begin(), below.end(), byY);
    // Swapped arguments sort from the lowest up, so both lists start with the branch nearest to
    // the grown one.
    std::sort(above.begin(), above.end(), [&byY](MindMapNode *a, MindMapNode *b) { return byY(b, a); });
    double edge = grownFrame.bottom();
    for (MindMapNode *sibling : std::as_const(below)) {
        const QRectF frame = branchFrame(sibling);
        // With the edge at 100 and a sibling frame from 90 to 130, need is 100 + 10 - 90 = 20. The
        // frame was read before the shift, so need is added to its bottom and the edge becomes 150
        // for the next sibling.
        const double need = edge + kGrownTopicGap - frame.top();
        if (need > 0)
            shiftBranch(sibling, QPointF(0, need));
        edge = std::max(edge, frame.bottom() + std::max(0.0, need));
    }
    edge = grownFrame.top();
    for (MindMapNode *sibling : std::as_const(above)) {
        const QRectF frame = branchFrame(sibling);
        // The mirror image upwards: with the edge at 0 and a frame from -40 to -5, need is 5 and
        // the edge becomes -45.
        const double need = frame.bottom() + kGrownTopicGap - edge;
        if (need > 0)
            shiftBranch(sibling, QPointF(0, -need));
        edge = std::min(edge, frame.top() - std::max(0.0, need));
    }
}

} // namespace

void MapLayoutServices::makeRoomForGrownTopic(MindMapNode *node, const QSizeF &before) {
    MindMap *map = node ? node->mindMap() : nullptr;
    if (!map || node->isAutoLayout())
        return;
    // Paired with endUpdate at the end; a return added in between would leave the update open.
    map->beginUpdate();
    map->validateElementStates();
    // Growth in one dimension is enough; a topic that kept its size or shrank moves nothing.
    if (node->size().width() > before.width() || node->size().height() > before.height()) {
        const QRectF frame = node->bounds();
        // Its children on each side move out together, as far as the nearest one needs to clear it.
        double needRight = 0, needLeft = 0;
        for (const MindMapNodePtr &child : node->children()) {
            const QRectF childFrame = branchFrame(child.get());
            // With the topic's right edge at 120 and a child branch starting at 100, needRight is
            // 120 + 10 - 100 = 30. The largest need moves all children of that side, which keeps
            // their places relative to each other.
            if (child->location().x() >= node->location().x())
                needRight = std::max(needRight, frame.right() + kGrownTopicGap - childFrame.left());
            else
                needLeft = std::max(needLeft, childFrame.right() + kGrownTopicGap - frame.left());
        }
        for (const MindMapNodePtr &child : node->children())
            shiftBranch(child.get(), child->location().x() >= node->location().x() ? QPointF(needRight, 0)
                                                                                     : QPointF(-needLeft, 0));
        // Its branch leaves the parent's frame.
        if (MindMapNode *parent = node->parent()) {
            const QRectF parentFrame = parent->bounds();
            // The parent's frame is widened by the gap, so a topic merely closer than 10 is moved
            // as well. Only children have shifted so far, so `frame` still holds.
            if (frame.intersects(parentFrame.adjusted(-kGrownTopicGap, -kGrownTopicGap, kGrownTopicGap,
                                                      kGrownTopicGap))) {
                const bool right = node->location().x() >= parent->location().x();
                // On the right, a parent edge at 100 and a topic starting at 95 give 100 + 10 - 95
                // = 15; on the left the same distance is measured from the opposite edges and
                // applied negatively.
                const double need = right ? parentFrame.right() + kGrownTopicGap - frame.left()
                                          : frame.right() - (parentFrame.left() - kGrownTopicGap);
                if (need > 0)
                    shiftBranch(node, QPointF(right ? need : -need, 0));
            }
        }
        // Beside it, and beside each of its ancestors, the branches move apart.
        for (MindMapNode *topic = node; topic && topic->parent(); topic = topic->parent())
            pushSiblingBranchesApart(topic);
    }
    map->endUpdate();
}

} // namespace quorvix
