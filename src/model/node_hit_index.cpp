/*
 * Answers point queries from a grid of topic bounds. build() ranks the visible topics in walk
 * order and lists each one under the cells its box covers, or in a separate list when the box does
 * not suit the grid. hitTest() then looks for the lowest rank whose topic accepts the point.
 * Topics that moved after the build are tested directly, because their cells are out of date. A
 * new structure generation or numbering style makes the index stale.
 */
#include "model/node_hit_index.h"

#include <algorithm>
#include <cmath>

#include "base/geometry_functions.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"

namespace quorvix {

namespace {

constexpr double cCellSide = 256.0;
constexpr double cGridLimit = 1.0e9; // cell coordinates stay well inside 32 bits
constexpr qint64 cMaxCellsPerTopic = 64;

// Packs x into the upper half and y into the lower. Going through quint32 keeps a negative cy from
// sign-extending over the x half: cell (0, -1) gives 0x00000000FFFFFFFF.
quint64 cellKey(qint64 cx, qint64 cy) {
    return (quint64(quint32(qint32(cx))) << 32) | quint64(quint32(qint32(cy)));
}

bool cellOf(double x, double y, qint64 &cx, qint64 &cy) {
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > cGridLimit || std::abs(y) > cGridLimit)
        return false;
    // Floor, not truncation: x = -10 belongs to cell -1, while truncation would merge it into cell
    // 0.
    cx = qint64(std::floor(x / cCellSide));
    cy = qint64(std::floor(y / cCellSide));
    return true;
}

} // namespace

bool NodeHitIndex::current(MindMap *map) const {
    return m_built && m_structure == map->structureGeneration() &&
           m_autoNumberStyle == int(map->autoNumberStyle());
}

void NodeHitIndex::build(MindMap *map) {
    m_byRank.clear();
    m_rankOf.clear();
    m_cells.clear();
    m_large.clear();
    m_moved.clear();
    m_movedRanks.clear();
    m_byRank.reserve(size_t(map->nodes().size()));
    m_rankOf.reserve(map->nodes().size());
    // The order of MindMapNode::performHitTest over the central themes from the last.
    struct Frame {
        MindMapNode *node;
        // Index of the child to visit next, counting down; below zero the children are done.
        qsizetype next;
    };
    std::vector<Frame> stack;
    const QList<MindMapNodePtr> &themes = map->centralThemes();
    for (qsizetype t = themes.size() - 1; t >= 0; --t) {
        MindMapNode *theme = themes.at(t).get();
        if (!theme->isVisible())
            continue;
        stack.push_back({theme, theme->childCount() - 1});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next >= 0) {
                // The index is stepped before the push below, since a growing vector may move its
                // frames and leave top dangling.
                MindMapNode *child = top.node->childAtIndex(top.next--);
                if (child->isVisible())
                    stack.push_back({child, child->childCount() - 1});
                continue;
            }
            // The children are ranked by now, so the topic follows them: a theme with two visible
            // leaf children gives child 1 rank 0, child 0 rank 1 and itself rank 2.
            MindMapNode *node = top.node;
            stack.pop_back();
            const int rank = int(m_byRank.size());
            m_byRank.push_back(node);
            m_rankOf.insert(node, rank);
        }
    }
    m_cells.reserve(m_byRank.size() * 2);
    for (int rank = 0; rank < int(m_byRank.size()); ++rank) {
        const QRectF box = m_byRank[size_t(rank)]->bounds();
        qint64 x0, y0, x1, y1;
        // A box from x 200 to 600 and y 0 to 100 covers columns 0 to 2 of row 0, so it gets three
        // entries. Boxes that are not finite, too far out, inverted or over the cell limit are
        // kept out of the grid.
        if (!cellOf(box.left(), box.top(), x0, y0) || !cellOf(box.right(), box.bottom(), x1, y1) ||
            x1 < x0 || y1 < y0 || (x1 - x0 + 1) * (y1 - y0 + 1) > cMaxCellsPerTopic) {
            m_large.push_back(rank);
            continue;
        }
        for (qint64 cx = x0; cx <= x1; ++cx)
            for (qint64 cy = y0; cy <= y1; ++cy)
                m_cells.push_back({cellKey(cx, cy), rank});
    }
    std::sort(m_cells.begin(), m_cells.end(), [](const Entry &a, const Entry &b) {
        return a.cell != b.cell ? a.cell < b.cell : a.rank < b.rank;
    });
    m_structure = map->structureGeneration();
    // The bounds just read already include the moves listed so far, so reading resumes at the end
    // of the list.
    m_movedSeen = map->movedTopics().size();
    m_autoNumberStyle = int(map->autoNumberStyle());
    m_built = true;
}

MindMapNode *NodeHitIndex::hitTest(MindMap *map, const QPointF &point, const MindMapNode *excluded,
                                   bool *valid) {
    *valid = false;
    // The topics' own shapes only: a numbering below a topic reaches outside it.
    if (map->autoNumberStyle() == AutoNumberBelow)
        return nullptr;
    if (!current(map)) {
        // The first question after a change is answered by the walk; a second
        // one (a drag asks at every step) builds the index.
        if (m_lastAsked != map->structureGeneration()) {
            m_lastAsked = map->structureGeneration();
            return nullptr;
        }
        build(map);
    }
    *valid = true;
    // Topics moved since the index was built are stale in the grid.
    const QList<std::weak_ptr<MindMapElement>> &moved = map->movedTopics();
    for (; m_movedSeen < moved.size(); ++m_movedSeen) {
        const MindMapElementPtr element = moved.at(m_movedSeen).lock();
        if (!element)
            continue;
        // The pointer serves only as a lookup key; a topic hidden at build time has no rank and is
        // skipped.
        const auto found = m_rankOf.constFind(static_cast<const MindMapNode *>(element.get()));
        if (found != m_rankOf.cend() && !m_moved.contains(found.value())) {
            m_moved.insert(found.value());
            m_movedRanks.append(found.value());
        }
    }
    // One past the last rank stands for no hit. Each hit lowers it, so candidates ranked behind
    // the best are dropped without a shape test.
    int best = int(m_byRank.size());
    auto consider = [&](int rank) {
        if (rank >= best)
            return;
        MindMapNode *node = m_byRank[size_t(rank)];
        if (node != excluded && node->hitTest(point))
            best = rank;
    };
    for (int rank : std::as_const(m_movedRanks))
        consider(rank);
    for (int rank : m_large)
        if (!m_moved.contains(rank))
            consider(rank);
    qint64 cx, cy;
    // A point outside the grid limit has no cell; only the moved and large topics are tried for
    // it.
    if (cellOf(point.x(), point.y(), cx, cy)) {
        const quint64 key = cellKey(cx, cy);
        auto it = std::lower_bound(m_cells.begin(), m_cells.end(), key,
                                   [](const Entry &e, quint64 k) { return e.cell < k; });
        // Ranks ascend within a cell: the first hit is the answer.
        for (; it != m_cells.end() && it->cell == key && it->rank < best; ++it)
            if (!m_moved.contains(it->rank))
                consider(it->rank);
    }
    return best < int(m_byRank.size()) ? m_byRank[size_t(best)] : nullptr;
}

} // namespace quorvix
