/*
 * Works out what a paint pass covers: which branches and cross links it visits and which rectangle
 * of the map it shows. The whole-map and slide variants collect the same roots and links and
 * differ in the area, while the selection variant narrows all three. The lists are appended to
 * without being cleared, which is why one object takes a single set operation. The pointers
 * collected belong to the map and are valid only as long as its elements are.
 */
#include "layout/mind_map_paint_selection.h"

#include <QSet>

#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/node_group.h"

namespace quorvix {

namespace {

// A null rectangle stands for no area yet, so it must not pull the union towards its own position.
QRectF unite(const QRectF &a, const QRectF &b) {
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return a.united(b);
}

// Every central theme, and every cross link that shows.
void appendWholeMap(const MindMap *map, QList<MindMapNode *> &roots, QList<CrossLink *> &crossLinks) {
    for (const MindMapNodePtr &theme : map->centralThemes())
        roots.append(theme.get());
    for (const CrossLinkPtr &link : map->crossLinks())
        if (link->isVisible())
            crossLinks.append(link.get());
}

} // namespace

MindMapPaintSelection::MindMapPaintSelection(MindMap *mindMap) : m_mindMap(mindMap) {}

std::unique_ptr<MindMapPaintSelection> MindMapPaintSelection::mindMapPaintSelection(MindMap *mindMap,
                                                                                    bool selectionOnly) {
    auto selection = std::make_unique<MindMapPaintSelection>(mindMap);
    if (selectionOnly)
        selection->setToSelection();
    else
        selection->setToMindMap();
    return selection;
}

void MindMapPaintSelection::setToMindMap() {
    // Measures the map here; without a map the area is null.
    setToMindMap(m_mindMap ? m_mindMap->getVisualArea(false) : QRectF());
}

void MindMapPaintSelection::setToMindMap(const QRectF &knownVisualArea) {
    if (!m_mindMap) {
        m_visualArea = QRectF();
        return;
    }
    appendWholeMap(m_mindMap, m_roots, m_crossLinks);
    // Taken as given, so the caller has to pass an area that matches the map's present layout.
    m_visualArea = knownVisualArea;
}

void MindMapPaintSelection::setToSelection() {
    if (!m_mindMap)
        return;
    // The roots are what gets painted; the collected list adds their descendants, because the area
    // and the link test must cover whole branches.
    m_roots = m_mindMap->getSelectedRootNodes();
    QList<MindMapNode *> collected;
    for (MindMapNode *root : m_roots)
        root->collectNodeAndChildrenInArray(collected);
    QList<MindMapNodePtr> shared;
    shared.reserve(collected.size());
    for (MindMapNode *node : collected)
        shared.append(node->sharedNode());
    m_visualArea = MindMapNode::boundsOfMindMapNodes(shared, false, true);
    const QSet<MindMapNode *> members(collected.begin(), collected.end());
    for (const CrossLinkPtr &link : m_mindMap->crossLinks()) {
        // A link with one end outside the selected branches would lead to a topic that is not
        // painted, so both ends must be members.
        if (!link->isVisible() || !members.contains(link->sourceNode()) ||
            !members.contains(link->targetNode()))
            continue;
        m_crossLinks.append(link.get());
        // Texts on the link and a custom path can reach beyond the topics, so each widens the
        // area.
        m_visualArea = link->unionContainedElementBounds(m_visualArea);
        m_visualArea = link->unionCustomRelationPath(m_visualArea);
    }
    // One member inside the selection suffices, and the area then grows to the whole group, even
    // where it surrounds unselected topics.
    for (const NodeGroupPtr &group : m_mindMap->nodeGroups())
        if (group->isVisible() && group->containsAnyOfNodes(collected))
            m_visualArea = unite(m_visualArea, group->bounds());
}

void MindMapPaintSelection::setToNodes(const QList<MindMapNode *> &nodes) {
    if (!m_mindMap || nodes.isEmpty())
        return;
    // Everything is collected for painting, although the area below follows the listed topics
    // alone.
    appendWholeMap(m_mindMap, m_roots, m_crossLinks);
    const QSet<MindMapNode *> listed(nodes.begin(), nodes.end());
    QRectF area = nodes.first()->bounds();
    for (MindMapNode *node : nodes) {
        area = unite(area, node->boundsIncludingContainedElements());
        // The line to a parent counts only when that parent is listed too; otherwise its texts
        // would stretch the slide towards a topic outside it.
        if (node->parent() && listed.contains(node->parent())) {
            ParentRelation *line = node->parentRelation();
            area = line->unionContainedElementBounds(area);
            area = line->unionCustomRelationPath(area);
        }
    }
    // Hidden links were already left out when the list was filled, so the ends are all that is
    // tested here.
    for (CrossLink *link : m_crossLinks) {
        if (!listed.contains(link->sourceNode()) || !listed.contains(link->targetNode()))
            continue;
        area = link->unionContainedElementBounds(area);
        area = link->unionCustomRelationPath(area);
    }
    m_visualArea = area;
}

} // namespace quorvix
