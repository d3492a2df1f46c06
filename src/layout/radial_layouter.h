#pragma once

#include "layout/strict_node_layouter.h"

#include <QList>
#include <QPointF>

namespace quorvix {

// LayoutMode 6: concentric rings around the branch root. Topics n steps below the
// root lie on ring n; each gets a share of its parent's angle range in proportion
// to the weight of its subtree. Flow "compact" gives every topic's children a ring
// of their own. measuredSize is (subtree weight, diameter).
class RadialLayouter : public StrictNodeLayouter {
public:
    explicit RadialLayouter(MindMap *mindMap);

    int getLayoutMode() const override { return 6; }
    void doLayoutBranch(MindMapNode *node) override;
    void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) override;
    void measureNode(MindMapNode *node, qint64 layoutLevel) override;

    const QList<double> &radii() const { return m_radii; }

private:
    void calculateRadii(MindMapNode *node, qsizetype level);
    void layoutNode(MindMapNode *node, qsizetype level, double minAlpha, double maxAlpha);
    void checkTangentialOverlap(MindMapNode *root, double minAlpha, double maxAlpha);
    void collectNodesAtLevel(MindMapNode *node, qsizetype levelToCollect, qsizetype level);
    void layoutNodeCompact(MindMapNode *node, qsizetype level, double minAlpha, double maxAlpha);
    QPointF ringPoint(double radius, double alpha) const;
    void setRadius(qsizetype level, double radius);

    QList<MindMapNode *> m_nodesAtLevel;
    QList<double> m_radii;
    QPointF m_origin;
};

} // namespace quorvix
