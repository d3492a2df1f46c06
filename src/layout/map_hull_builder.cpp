#include "layout/map_hull_builder.h"

#include "base/graham_scan.h"
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/node_hull_style.h"
#include "styles/hsl_transformer.h"
#include "styles/mind_map_style.h"
#include "styles/qm_color_scheme.h"
#include "styles/rgb_normalization.h"

#include <cmath>

namespace quorvix {

namespace {

// Branch borders inside list, top-down and linear layouts are rectangles around
// their subtree, and the connectors of those layouts lie inside them.
bool isListLikeLayout(int mode) {
    return mode == LayoutList || mode == LayoutTopDown || mode == LayoutHLinear;
}

} // namespace

MapHullBuilder::MapHullBuilder() = default;
MapHullBuilder::~MapHullBuilder() = default;

void MapHullBuilder::setBackgroundColor(const Color &color) {
    m_backgroundColor = color;
    m_backgroundLuminance = HSLTransformer::colorToLuminance(color);
}

const QList<MapHull> &MapHullBuilder::buildHullsForMindMap(MindMap *mindMap) {
    m_hullStack.clear();
    if (!mindMap)
        return m_hullStack;
    setBackgroundColor(mindMap->style() ? mindMap->style()->backgroundColor() : Color::fromRgb(1, 1, 1));
    m_scannerStack.clear();
    m_currentGrahamScan = nullptr;
    for (const MindMapNodePtr &theme : mindMap->centralThemes())
        buildHullsForBranch(theme.get(), Color());
    m_scannerStack.clear();
    m_currentGrahamScan = nullptr;
    return m_hullStack;
}

void MapHullBuilder::buildHullsForBranch(MindMapNode *branch, const Color &currentColor) {
    // Walked with a stack of its own rather than by recursion: commands can make a chain of topics
    // deeper than the thread's stack would take.
    struct Frame {
        MindMapNode *node;
        Color color;      // the colour the topic's children get
        bool ownBorder;   // the topic has a border of its own, whose scanner is on top
        qsizetype next;   // the child visited next
    };
    std::vector<Frame> frames;

    // Enters a topic: its colour, its border's scanner and its own rectangles. False when it is
    // not visible, and nothing was entered.
    auto enter = [&](MindMapNode *t, const Color &outerColor) {
        if (!t->isVisible())
            return false;
        Color color = outerColor;
        const bool ownBorder = t->showHull();
        if (ownBorder) {
            m_scannerStack.push_back(std::make_unique<GrahamScan>());
            m_currentGrahamScan = m_scannerStack.back().get();
            color = hullColor(t);
        }
        if (m_assignsHullColors)
            t->setHullColor(color);
        if (m_currentGrahamScan) {
            m_currentGrahamScan->addInputRect(t->bounds());
            for (const ContainedElementPtr &element : t->containedElements())
                m_currentGrahamScan->addInputRect(element->bounds());
        }
        frames.push_back(Frame{t, color, ownBorder, 0});
        return true;
    };

    // Leaves a topic whose children are done: its border, when it has one, is closed and its
    // corners go into the enclosing border.
    auto leave = [&](const Frame &frame) {
        if (!frame.ownBorder)
            return;
        MindMapNode *t = frame.node;
        GrahamScan *scan = m_currentGrahamScan;
        if (isListLikeLayout(t->effectiveLayoutMode()))
            scan->replaceWithBoundingBox();
        MapHull hull;
        hull.copyPoints(scan->calcHull());
        hull.setFillColor(t->hullColor());
        hull.setStrokeColor(QmColorScheme::getReducedLuminanceStrokeColor(t->hullColor()));
        m_hullStack.append(hull);

        m_scannerStack.pop_back();
        m_currentGrahamScan = m_scannerStack.empty() ? nullptr : m_scannerStack.back().get();
        if (m_currentGrahamScan)
            for (const QPointF &corner : hull.pointList())
                m_currentGrahamScan->addInputPoint(corner);
    };

    if (!enter(branch, currentColor))
        return;
    while (!frames.empty()) {
        Frame &top = frames.back();
        MindMapNode *t = top.node;
        const auto &children = t->children();
        if (t->collapsed() || top.next >= children.size()) {
            const Frame done = top;
            frames.pop_back();
            leave(done);
            continue;
        }
        MindMapNode *k = children.at(top.next++).get();
        if (m_currentGrahamScan) {
            ParentRelation *relation = k->parentRelation();
            if (relation->hasContainedElements() && k->isVisible())
                for (const ContainedElementPtr &element : relation->containedElements())
                    m_currentGrahamScan->addInputRect(element->bounds());
            if (k->isHidden())
                m_currentGrahamScan->addInputPoint(relation->relationPath().endPoint());
            if (isListLikeLayout(k->effectiveLayoutMode()))
                m_currentGrahamScan->addInputPoint(relation->relationPath().p0Point());
        }
        const Color color = top.color; // `top` may move when the child is entered
        enter(k, color);
    }
}

Color MapHullBuilder::hullColor(MindMapNode *t) const {
    const NodeHullStyle *style = t->hullStyle();
    if (style && style->customColor())
        return style->fillColor();
    return calcHullColor(t->fillColor(), t->hullLevel());
}

Color MapHullBuilder::calcHullColor(const Color &color, int level) const {
    const Color base = isNormalizedClearColor(color) ? m_backgroundColor : color;
    HSL hsl = HSLTransformer::colorToHSL(base);
    const double k = level >= 2 ? level : 1;
    const double b = m_backgroundLuminance;
    if (b >= 0.2)
        hsl.lightness = b * std::pow(0.95, k);
    else
        hsl.lightness = b + (1 - b) * (0.9 * (1 - std::pow(0.9, k)) + 0.1);
    return HSLTransformer::hslToColor(hsl);
}

} // namespace quorvix
