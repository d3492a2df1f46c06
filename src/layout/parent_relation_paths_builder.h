#pragma once

#include <QPointF>

namespace quorvix {

class MindMapNode;

// Routes the parent lines of free-form branches by the map's connection style:
// centred (topic centres), baseline (into the underline beneath borderless topics)
// or left-right (the facing sides). Each line takes its own path style. Routing
// stops below a topic that has its own layout mode, after the line leading to it,
// except for the centred routing called with freeFormOnly NO (radial branches).
class ParentRelationPathsBuilder {
public:
    static void updateCenterConnectedPaths(MindMapNode *node, bool freeFormOnly);
    // The free-form lines that depend on the place of `node` (its own and those
    // below it), each as updateCenterConnectedPaths(theme, true) routes it.
    static void updateCenterConnectedPathsOfMovedTopic(MindMapNode *node);
    // `bezierControl` is the control offset carried over from the line entering the
    // topic; `controlOffset` 0 decides the curve orientation per child, 1 vertical,
    // 2 horizontal.
    static void updateCenterConnectedPaths(MindMapNode *node, QPointF bezierControl, int controlOffset,
                                           bool freeFormOnly);
    static void updateBaselineConnectedPaths(MindMapNode *node);
    static void updateBaselineConnectedPaths(MindMapNode *node, QPointF connectAt, double minControlOffset);
    static void updateLeftRightConnectedPaths(MindMapNode *node);
    static void updateLeftRightConnectedPaths(MindMapNode *node, QPointF connectAt, double minControlOffset);
};

// The sum of (x - x0) over the topic and all its descendants: a branch with a sum of
// 0 or more counts as lying right of x0.
double branchSideWeight(const MindMapNode *node, double x0);

} // namespace quorvix
