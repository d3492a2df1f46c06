#include "formats/document/mind_map_filer_base.h"

#include "formats/document/document_order_ids.h"
#include "model/mind_map.h"
#include "model/topic_walk.h"

#include <QHash>
#include <vector>

namespace quorvix {

void MindMapFilerBase::resetIdsForExistingNodes() {
    m_mindMap->resetIdsForExistingNodes();
}

MindMapNode *MindMapFilerBase::addNodeLoadingAtLocation(const QPointF &location) {
    return m_mindMap->addNodeLoadingAtLocation(location);
}

void MindMapFilerBase::nodesLoadedFromIndex(qsizetype index) {
    m_mindMap->nodesLoadedFromIndex(index);
}

CrossLink *MindMapFilerBase::addCrossLinkFromSource(MindMapNode *source, MindMapNode *target) {
    return m_mindMap->internalAddCrossLinkFromSource(source, target);
}

NodeGroup *MindMapFilerBase::addNodeGroup(const QList<MindMapNode *> &nodes) {
    return m_mindMap->createNodeGroupLoading(nodes);
}

void MindMapFilerBase::linkLoadedNodesToParents(qsizetype firstIndex) {
    const QList<MindMapNodePtr> &nodes = m_mindMap->nodes();
    const qsizetype count = nodes.size() - firstIndex;
    if (count <= 0)
        return;
    // Union-find over the new topics' trees. A topic being linked has no parent yet, so it is the
    // root of its tree; the link closes a cycle exactly when the parent lies in that same tree.
    // A new topic's position among the new ones. Topics this program wrote are numbered in the
    // order they are read, so the parent's number is usually its position; the table of every new
    // topic is made only when one is not.
    QHash<const MindMapNode *, qsizetype> position;
    auto positionOf = [&](const MindMapNode *parent) -> qsizetype {
        const qint64 guess = parent->temporaryId;
        if (guess >= 0 && guess < count && nodes.at(firstIndex + qsizetype(guess)).get() == parent)
            return qsizetype(guess);
        if (position.isEmpty()) {
            position.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                position.insert(nodes.at(firstIndex + i).get(), i);
        }
        return position.value(parent, -1);
    };
    std::vector<qsizetype> up(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        up[size_t(i)] = i;
    auto find = [&up](qsizetype i) {
        qsizetype root = i;
        while (up[size_t(root)] != root)
            root = up[size_t(root)];
        while (up[size_t(i)] != root) { // path compression
            const qsizetype next = up[size_t(i)];
            up[size_t(i)] = root;
            i = next;
        }
        return root;
    };
    // While a map read into an empty one is numbered in order from 0, the first topic with the
    // parent's number is the one at that position: no look-up in the map's table of ids.
    DocumentOrderIds order;
    for (qsizetype i = 0; i < count; ++i) {
        // A large map's topics are not all in the caches: each is asked for a few topics ahead.
        askAheadOfVisit<TopicWalkReads::Topic>(
            i, count, [&nodes, firstIndex](qsizetype step) { return nodes.at(firstIndex + step).get(); });
        MindMapNode *node = nodes.at(firstIndex + i).get();
        order.add(node->temporaryId);
        if (node->parentId < 0)
            continue;
        const qsizetype parentIndex = firstIndex == 0 ? order.indexOf(node->parentId) : -1;
        MindMapNode *parent =
            parentIndex >= 0 ? nodes.at(parentIndex).get() : m_mindMap->findNodeOnId(node->parentId);
        if (!parent || parent == node)
            continue;
        if (const qsizetype at = positionOf(parent); at >= 0) {
            const qsizetype parentRoot = find(at);
            if (parentRoot == i)
                continue; // the parent is below this topic
            up[size_t(i)] = parentRoot;
        } else {
            // A topic from before this read: its own tree cannot hold a new topic.
            MindMapNode *ancestor = parent;
            bool cycle = false;
            while (ancestor) {
                if (ancestor == node) {
                    cycle = true;
                    break;
                }
                ancestor = ancestor->parent();
            }
            if (cycle)
                continue;
        }
        node->linkToParent(parent);
    }
}

} // namespace quorvix
