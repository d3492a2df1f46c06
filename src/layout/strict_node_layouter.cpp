/*
 * Holds what the automatic layouters share: picking a layouter for a mode, answering which way a
 * topic's layout runs, and arranging a whole map. The static entry points create a layouter, run
 * it once and drop it. A whole-map run measures the themes first and places them afterwards,
 * because placing reads the sizes that measuring stored in the topics. The measuring and placing
 * hooks are empty here, so the work happens in the overrides. The helpers at the end turn a
 * topic's box, border and parent line into the values those overrides need.
 */
#include "layout/strict_node_layouter.h"

#include "base/relation_path.h"
#include "layout/horizontal_linear_layouter.h"
#include "layout/radial_layouter.h"
#include "layout/strict_horizontal_node_layouter.h"
#include "layout/strict_vertical_node_layouter.h"
#include "layout/top_down_layouter.h"
#include "layout/tree_list_layouter.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/node_style.h"

namespace quorvix {

namespace {

// One flag for all maps. Setting it only stores the value, so lines already built keep their start
// until their theme is laid out again.
bool g_connectCTAtEgdes = false;

// The nearest topic, starting at `node` itself, that carries a layout mode.
const MindMapNode *governingNode(const MindMapNode *node) {
    for (const MindMapNode *n = node; n; n = n->parent())
        if (n->layoutMode() != LayoutFree)
            return n;
    // Callers must handle null, which they read as the forward direction.
    return nullptr;
}

// Whether a list grows forward (rightward, downward) along one axis: as its governing topic's
// setting says, else when that topic stands at or beyond its parent (a root grows forward).
bool listGrowsForward(const MindMapNode *governing, bool setForward, bool setBackward,
                      qreal (QPointF::*along)() const) {
    if (setForward)
        return true;
    if (setBackward)
        return false;
    // Must come before the comparison below, which dereferences the parent.
    if (!governing->parent())
        return true;
    // With a parent at x = 0, a governing topic at x = -120 grows backward, while one at exactly 0
    // grows forward.
    return (governing->location().*along)() >= (governing->parent()->location().*along)();
}

} // namespace

bool connectCTAtEgdes() {
    return g_connectCTAtEgdes;
}

void setConnectCTAtEgdes(bool atEdges) {
    g_connectCTAtEgdes = atEdges;
}

StrictNodeLayouter::StrictNodeLayouter(MindMap *mindMap) : m_mindMap(mindMap) {
    // Read once, so a layouter does not notice a connection style changed after it was made.
    m_baselineConnected = mindMap && mindMap->connectionStyle() == ConnectionBaseline;
}

StrictNodeLayouter::~StrictNodeLayouter() = default;

std::unique_ptr<StrictNodeLayouter> StrictNodeLayouter::newLayouter(MindMap *mindMap, int layoutMode) {
    switch (layoutMode) {
    case LayoutStrictHorizontal:
        return std::make_unique<StrictHorizontalNodeLayouter>(mindMap);
    case LayoutStrictVertical:
        return std::make_unique<StrictVerticalNodeLayouter>(mindMap);
    case LayoutList:
        return std::make_unique<TreeListLayouter>(mindMap);
    case LayoutTopDown:
        return std::make_unique<TopDownLayouter>(mindMap);
    case LayoutHLinear:
        return std::make_unique<HorizontalLinearLayouter>(mindMap);
    case LayoutRadial:
        return std::make_unique<RadialLayouter>(mindMap);
    // layoutBranch relies on this null to leave the places of a branch untouched when its mode has
    // no layouter.
    default:
        return nullptr;
    }
}

void StrictNodeLayouter::layoutMindMapStrictHorizontal(MindMap *mindMap) {
    if (!mindMap)
        return;
    StrictHorizontalNodeLayouter layouter(mindMap);
    layouter.doLayoutMindMap();
}

void StrictNodeLayouter::layoutBranch(MindMapNode *node, int layoutMode) {
    if (!node || node->childCount() == 0)
        return;
    if (std::unique_ptr<StrictNodeLayouter> layouter = newLayouter(node->mindMap(), layoutMode))
        layouter->doLayoutBranch(node);
}

bool StrictNodeLayouter::isListLayoutLeftToRight(const MindMapNode *node) {
    const MindMapNode *g = governingNode(node);
    return !g || listGrowsForward(g, g->layoutFlow() == FlowLtr, g->layoutFlow() == FlowRtl, &QPointF::x);
}

bool StrictNodeLayouter::isListLayoutTopDown(const MindMapNode *node) {
    const MindMapNode *g = governingNode(node);
    return !g || listGrowsForward(g, g->layoutDirection() == DirectionBottom, g->layoutDirection() == DirectionTop,
                                  &QPointF::y);
}

bool StrictNodeLayouter::isTopDownLayoutLeftToRight(const MindMapNode *node) {
    const MindMapNode *g = governingNode(node);
    // Unlike the list layout, the topic's position plays no part: only an explicit right-to-left
    // flow turns the direction.
    return !g || g->layoutFlow() != FlowRtl;
}

bool StrictNodeLayouter::isTopDownLayoutTopDown(const MindMapNode *node) {
    const MindMapNode *g = governingNode(node);
    return !g || g->layoutDirection() != DirectionTop;
}

bool StrictNodeLayouter::isHLinearLayoutLeftToRight(const MindMapNode *node) {
    const MindMapNode *g = governingNode(node);
    return !g || g->layoutFlow() != FlowRtl;
}

bool StrictNodeLayouter::isHLinearLayoutTopDown(const MindMapNode *node) {
    return HorizontalLinearLayouter::isTopDown(node);
}

void StrictNodeLayouter::doLayoutMindMap() {
    // Leaves before beginUpdate, so that every beginUpdate here is matched by the endUpdate below.
    if (!m_mindMap || m_mindMap->centralThemes().isEmpty())
        return;
    m_mindMap->beginUpdate();
    const QList<MindMapNodePtr> themes = m_mindMap->centralThemes();
    for (const MindMapNodePtr &theme : themes)
        measureNode(theme.get(), 0);
    double x = 0, y = 0;
    for (const MindMapNodePtr &theme : themes) {
        layoutCentralTheme(theme.get(), x, y, true);
        // The size is read after placing because the tree layouters then replace a parent theme's
        // slice with the block it takes, the largest of its two sides and its own box. Sides of
        // 200 and 140 around a box of 50 give 200, so the next theme starts 260 further on.
        if (getLayoutMode() == LayoutStrictVertical)
            x += theme->measuredSize.width() + 60;
        else
            y += theme->measuredSize.height() + 60;
    }
    m_mindMap->endUpdate();
}

void StrictNodeLayouter::doLayoutBranch(MindMapNode *) {}

void StrictNodeLayouter::layoutCentralTheme(MindMapNode *, double, double, bool) {}

void StrictNodeLayouter::measureNode(MindMapNode *, qint64) {}

QRectF StrictNodeLayouter::extendedBox(MindMapNode *node) {
    QRectF box = node->unionContainedElementBounds(node->bounds());
    // An outline number shown below the topic is part of its block.
    MindMap *map = node->mindMap();
    if (map && map->autoNumberStyle() == AutoNumberBelow && node->isVisible() && node->hasAutoNumberPath())
        box = box.united(node->belowAutoNumberBadgeRect());
    return box;
}

void StrictNodeLayouter::placeBoxCenter(MindMapNode *node, const QRectF &box, double x, double y) {
    // The box's centre may lie off the topic's location, and this offset is kept. If it is (10,
    // 5), centring the box on (100, 50) puts the topic at (90, 45).
    const QPointF d = box.center() - node->location();
    node->setLocation(QPointF(x - d.x(), y - d.y()));
}

int StrictNodeLayouter::borderStyleOf(const MindMapNode *node) {
    // A topic without a style counts as bordered, so it is never underlined.
    return node->style() ? node->style()->borderStyle() : BorderHalfRound;
}

RelationPath &StrictNodeLayouter::pathOf(MindMapNode *node) {
    // Needs a parent relation even on a central theme, whose lead-out point the tree layouters set
    // through this reference.
    return node->parentRelation()->relationPath();
}

bool StrictNodeLayouter::isUnderlined(const MindMapNode *node) const {
    return m_baselineConnected && borderStyleOf(node) == BorderNone;
}

} // namespace quorvix
