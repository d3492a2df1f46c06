#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>

#include <vector>

namespace quorvix {

class MindMap;
class MindMapNode;

// Finds the topic a point falls on without visiting every topic: the visible
// topics in hit-test order (central themes from the last, each branch's
// children from the last, a branch before its own topic) with their bounds
// sorted into a grid. It is built at one structure generation of the map; the
// topics that only moved since are tested where they are now. The answer is the
// one the walk over the whole map gives.
class NodeHitIndex {
public:
    // The topic hit at point, other than excluded; nullptr when none. Answers
    // only when the index serves this state of the map (valid set false when
    // not: the caller walks the map).
    MindMapNode *hitTest(MindMap *map, const QPointF &point, const MindMapNode *excluded, bool *valid);

private:
    void build(MindMap *map);
    bool current(MindMap *map) const;

    struct Entry {
        quint64 cell;
        int rank;
    };
    quint64 m_structure = 0;
    quint64 m_lastAsked = 0; // the structure generation of the last question

    qsizetype m_movedSeen = 0; // how much of the map's list of moved topics was read
    QSet<int> m_moved;         // ranks of the topics moved since the build
    QList<int> m_movedRanks;
    int m_autoNumberStyle = -1;
    bool m_built = false;
    std::vector<MindMapNode *> m_byRank;
    QHash<const MindMapNode *, int> m_rankOf;
    std::vector<Entry> m_cells; // sorted by cell, then rank
    std::vector<int> m_large;   // ranks of topics too large or too far out for the grid
};

} // namespace quorvix
