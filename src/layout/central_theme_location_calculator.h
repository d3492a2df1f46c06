#pragma once

#include <QList>
#include <QPointF>

namespace quorvix {

class CompositeElement;
class GrahamScan;
class MindMap;

// Finds the place for a new central theme added without a location: on the convex
// outline of the whole map grown by 75 points, at the outline point closest to the
// centre of the existing central themes.
class CentralThemeLocationCalculator {
public:
    explicit CentralThemeLocationCalculator(MindMap *mindMap) : m_mindMap(mindMap) {}

    // The map's centre for a map without topics, else the calculated location.
    static QPointF newCentralThemeLocation(MindMap *mindMap);

    QPointF calcCentralThemeLocation();
    void buildScan();
    // The centre of the bounding box of the central themes' locations.
    QPointF getCenterPoint();
    // Squared distance from c to outline edge `index` (the last edge closes the
    // outline); the nearest point of the edge goes to `intersection`.
    double segmentDistance(qsizetype index, QPointF c, QPointF *intersection) const;

    const QList<QPointF> &points() const { return m_points; }

private:
    static void addContainedElements(GrahamScan &scan, CompositeElement *composite);

    MindMap *m_mindMap;
    QList<QPointF> m_points;
};

} // namespace quorvix
