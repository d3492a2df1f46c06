#pragma once

#include "base/map_hull.h"
#include "base/color.h"

#include <QList>

#include <memory>
#include <vector>

namespace quorvix {

class GrahamScan;
class MindMap;
class MindMapNode;

// Computes, for one paint pass, the outline and colours of every branch border of a
// map (nested borders included) and leaves on each visible topic the colour of the
// innermost border around it. The result is in post-order: an inner border comes
// before the border that encloses it.
class MapHullBuilder {
public:
    MapHullBuilder();
    ~MapHullBuilder();

    // The list belongs to the builder and stays valid until the next build.
    const QList<MapHull> &buildHullsForMindMap(MindMap *mindMap);
    // `currentColor` is the clear colour outside every branch border.
    void buildHullsForBranch(MindMapNode *node, const Color &currentColor);
    Color hullColor(MindMapNode *node) const;
    // A colour of f's hue and saturation with a lightness derived from the
    // background's, one step further from it for each nesting level.
    Color calcHullColor(const Color &color, int level) const;

    void setBackgroundColor(const Color &color);
    // Whether building gives every topic its hull colour (on by default). A
    // read-only pass builds the hulls only; its preparation assigned the colours.
    void setAssignsHullColors(bool assigns) { m_assignsHullColors = assigns; }

private:
    QList<MapHull> m_hullStack;
    std::vector<std::unique_ptr<GrahamScan>> m_scannerStack;
    GrahamScan *m_currentGrahamScan = nullptr;
    double m_backgroundLuminance = 1.0;
    Color m_backgroundColor = Color::fromRgb(1, 1, 1);
    bool m_assignsHullColors = true;
};

} // namespace quorvix
