#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "base/installable.h"
#include "base/value_sets.h"

namespace quorvix {

class MindMap;
class MindMapNode;

// What the map needs of the automatic layouters and the parent-line routing.
// The layout library installs its implementation at start-up; a map without
// one simply skips layout and routing.
class MapLayoutServices : public Installable<MapLayoutServices> {
public:
    virtual ~MapLayoutServices() = default;

    // Lays out the whole branch below `node` with the layouter of `mode`.
    virtual void layoutBranch(MindMapNode *node, LayoutMode mode) = 0;
    // Route the parent lines of a central theme's branch for each connection style.
    virtual void updateCenterConnectedPaths(MindMapNode *centralTheme, bool freeFormOnly) = 0;
    virtual void updateBaselineConnectedPaths(MindMapNode *centralTheme) = 0;
    virtual void updateLeftRightConnectedPaths(MindMapNode *centralTheme) = 0;
    // With centred lines, after `node` only changed place: brings its own free-form
    // line and the free-form lines below it up to date, as the routing of its
    // central theme would. False when this cannot be done for one topic (the
    // caller routes the whole map).
    virtual bool updateCenterConnectedPathsOfMovedTopic(MindMapNode *) { return false; }

    // Free placement of new and moved topics. The bodies here are the fallback
    // used while no layout library is installed: simple places near the parent.
    // Gives a new topic a free location near its parent.
    virtual void assignDefaultNodeLocation(MindMapNode *node);
    // Places a central theme made by the brainstorm bar beside the existing topics.
    virtual void assignBrainstormNodeLocation(MindMapNode *node);
    // Moves a topic placed by its own rule off the topics it overlaps.
    virtual void avoidOverlap(MindMapNode *node);
    // Lays out the free-form branch below a topic (the topic included when asked).
    virtual void layoutSubTree(MindMapNode *node, bool includeNode);
    // Places a moved branch freely next to its parent.
    virtual void positionBranch(MindMapNode *node);
    // A freely placed topic grew from `before` to its present size (a picture
    // was put in it): its children move out with its edges, its branch off its
    // parent, and the branches beside it and beside each of its ancestors move
    // apart, so that no topic lies over another. Laid-out branches are left to
    // their layouter.
    void makeRoomForGrownTopic(MindMapNode *node, const QSizeF &before);
    // A location for a new central theme: the map's centre when it is empty, else a free place.
    virtual QPointF newCentralThemeLocation(MindMap *map);

    // The installed services, or the fallback placement when none is installed
    // (whose automatic layout and routing do nothing).
    static MapLayoutServices &placement();
};

} // namespace quorvix
