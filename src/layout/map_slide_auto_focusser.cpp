/*
 * Brings the auto-focus flags of a map in line with one list of topics, writing true or false to
 * each element it walks, so nothing carries over from the previous list.
 */
#include "layout/map_slide_auto_focusser.h"

#include <QSet>

#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/map_slide.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/node_group.h"

namespace quorvix {

namespace {

void focus(CompositeElement *element, bool focused) {
    element->setIsAutoFocused(focused);
    for (const ContainedElementPtr &contained : element->containedElements())
        contained->setIsAutoFocused(focused);
}

} // namespace

void MapSlideAutoFocusser::updateMindMap(MindMap *map, const QList<MindMapNode *> &nodes) {
    if (!map)
        return;
    map->noteAutoFocusFlagsWritten();
    // A set, as each topic and its parent are looked up once per topic in the map.
    const QSet<MindMapNode *> listed(nodes.begin(), nodes.end());
    for (const MindMapNodePtr &node : map->nodes()) {
        const bool focused = listed.contains(node.get());
        focus(node.get(), focused);
        // A line needs both its ends listed; a topic without a parent therefore has its line's
        // flag cleared.
        focus(node->parentRelation(), focused && node->parent() && listed.contains(node->parent()));
    }
    // Runs after the topic loop because it reads the flags written there.
    for (const CrossLinkPtr &link : map->crossLinks())
        focus(link.get(), link->sourceNode() && link->targetNode() && link->sourceNode()->isAutoFocused() &&
                              link->targetNode()->isAutoFocused());
    // One listed member is enough for a group, unlike lines.
    for (const NodeGroupPtr &group : map->nodeGroups())
        group->setIsAutoFocused(group->containsAnyOfNodes(nodes));
}

void MapSlideAutoFocusser::install() {
    MapSlide::setAutoFocusHandler(&MapSlideAutoFocusser::updateMindMap);
}

} // namespace quorvix
