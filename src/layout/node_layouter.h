#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace quorvix {

class MindMap;
class MindMapNode;

// Candidate directions (radians, kept in single precision) in the order they are tried.
class AngleList {
public:
    int count() const { return int(m_angles.size()); }
    double getAngle(int index) const { return double(m_angles.at(index)); }
    void add(double angle) { m_angles.append(float(angle)); }
    // Whether a stored angle lies within one degree (no wrap-around).
    bool containsAngle(double angle) const;
    void addAnglesStep(double step, double maxAngle);
    void addBranchAngles();
    void addRootAngles();
    void addDefaultRootAngles();

private:
    QList<float> m_angles;
};

// The point where the ray from r's centre towards p crosses the ellipse inscribed in r.
QPointF ellipseBorderPoint(QPointF p, const QRectF &r);
double ellipseRadiusAtAngle(double angle, const QRectF &r);

// Finds first places for topics of free-form branches: spots around an anchor topic along lists of
// directions and growing distances, the first one keeping a minimum gap to every other topic.
class NodeLayouter {
public:
    explicit NodeLayouter(MindMap *mindMap);

    static void assignDefaultNodeLocation(MindMapNode *node);
    static void assignBrainstormNodeLocation(MindMapNode *node);
    static void layoutSubTree(MindMapNode *node, bool includeNode);
    static void positionBranch(MindMapNode *node);
    static void avoidOverlap(MindMapNode *node);

    bool isAcceptedCenter(QPointF center, MindMapNode *node) const;
    bool findNodeLocation(MindMapNode *node, MindMapNode *anchor, const AngleList &angles, double rotation,
                          double startDist, double maxDist);
    bool findMainBranchLocation(MindMapNode *node, MindMapNode *anchor);
    void assignRandomLocation(MindMapNode *node);
    void internalAssignDefaultNodeLocation(MindMapNode *node);
    void internalAssignBrainstormNodeLocation(MindMapNode *node);
    void assignDefaultNodeLocation(MindMapNode *node, const QList<MindMapNode *> &nodes);
    void doLayoutSubTree(MindMapNode *node, bool includeNode);
    void doPositionBranch(MindMapNode *node);
    bool nodeOverlaps(MindMapNode *node) const;
    bool moveAway(MindMapNode *node);
    void doAvoidOverlap(MindMapNode *node);

    void setObstacles(const QList<MindMapNode *> &nodes) { m_nodes = nodes; }
    void setMinNodeDistance(double distance) { m_minNodeDistance = distance; }
    double minNodeDistance() const { return m_minNodeDistance; }

private:
    QList<MindMapNode *> allNodesExcept(const QList<MindMapNode *> &excluded) const;

    MindMap *m_mindMap;
    QList<MindMapNode *> m_nodes;
    AngleList m_defaultRootAngles;
    AngleList m_rootAngles;
    AngleList m_branchAngles;
    double m_minNodeDistance = 30;
};

} // namespace quorvix
