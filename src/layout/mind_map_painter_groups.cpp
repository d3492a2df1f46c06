// The background passes: branch hulls and node groups.
#include "base/map_hull.h"
#include "base/node_shapes.h"
#include "layout/drawing_helpers.h"
#include "layout/hull_painter.h"
#include "layout/map_hull_builder.h"
#include "layout/mind_map_painter.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/node_group.h"
#include "styles/node_group_style.h"

namespace quorvix {

// Paints the coloured areas behind topics: hulls around branches, then the shapes of node groups
// with their selection frames. Both passes share the hull colour kept on each topic, which
// paintNodeBorder uses as the fill of a topic that has none of its own, so they have to run before
// the topics are painted. A read-only pass changes none of these colours and paints with those
// already there.
void MindMapPainter::clearHullColors() {
    // The map-wide flag saves walking through every topic when no colour can be set. It is reset
    // only after the loop has cleared them all.
    if (!m_mindMap->hullColorsMaybeSet())
        return;
    for (const MindMapNodePtr &node : m_mindMap->nodes())
        if (!node->hullColor().isClear())
            node->setHullColor(Color());
    m_mindMap->noteHullColorsCleared();
}

void MindMapPainter::paintHulls() {
    const bool dimmed = m_searching || m_autoFocus;
    // Nothing is painted here, yet old colours must go, or topics would still be filled to match
    // hulls that are no longer shown.
    if (dimmed && m_suppressDimmed) {
        if (!m_readOnlyPass)
            clearHullColors();
        return;
    }
    // With no branch border anywhere the walk would find nothing to paint; the
    // topics' hull colours are still cleared, since a filled group may have
    // coloured them in an earlier pass and the group may be gone since. A pass
    // that only reads the map leaves them: its groups colour no topic again, so
    // it paints with the colours the ordinary pass before it left.
    if (m_extentsCurrent && !m_mindMap->anyBranchBorder()) {
        if (!m_readOnlyPass)
            clearHullColors();
        return;
    }
    MapHullBuilder builder;
    builder.setBackgroundColor(m_backgroundColor);
    builder.setAssignsHullColors(!m_readOnlyPass);
    const QList<MapHull> &hulls = builder.buildHullsForMindMap(m_mindMap);
    // Runs from last to first, so the first hull in the list ends up on top. The signed index lets
    // the loop stop below 0, and an empty list starts at -1 and paints nothing.
    for (qsizetype i = hulls.size() - 1; i >= 0; --i) {
        HullPainter hullPainter(this, dimmed);
        if (m_simplifyLines)
            hullPainter.paintHullSimplified(hulls.at(i));
        else
            hullPainter.paintHull(hulls.at(i));
    }
}

void MindMapPainter::paintNodeGroups() {
    for (const NodeGroupPtr &groupPtr : m_mindMap->nodeGroups()) {
        NodeGroup *group = groupPtr.get();
        NodeGroupStyle *style = group->style();
        // A group skipped here or by the dimming test below also leaves its topics' hull colours
        // untouched, as the step that sets them is never reached.
        if (!group->isVisible() || !style || style->isFullyTransparent())
            continue;
        const bool dimmed = m_searching || (m_autoFocus && !group->isAutoFocused());
        if (dimmed && m_suppressDimmed)
            continue;
        const GroupBorderStyle border = style->borderStyle();
        if (border == GroupHull || border == GroupCloudHull) {
            if (const MapHull *groupHull = group->hull()) {
                // The group's own hull stays as it is: the style's colours and stroke go onto a
                // copy. A group without a hull draws no shape but still colours its topics and
                // shows its selection frame.
                MapHull hull = *groupHull;
                hull.setFillColor(style->fillColor());
                hull.setStrokeColor(style->strokeColor());
                hull.setStrokeWidth(style->borderWidth());
                hull.setStrokeStyle(style->strokeStyle());
                HullPainter hullPainter(this, dimmed);
                if (m_simplifyLines)
                    hullPainter.paintHullSimplified(hull);
                else if (border == GroupHull)
                    hullPainter.paintHull(hull);
                else
                    hullPainter.paintCloudHull(hull);
            }
        } else {
            const QRectF b = group->bounds();
            QPainterPath path;
            switch (border) {
            case GroupRoundRect:
                path.addRoundedRect(b, 7, 7);
                break;
            case GroupRectangle:
                path.addRoundedRect(b, 1, 1);
                break;
            case GroupEllipse:
            case GroupCircle:
                path.addEllipse(b);
                break;
            case GroupDiamond:
                addDiamond(path, b);
                break;
            case GroupCloud:
                addCloud(path, b);
                break;
            // An unknown border leaves the path empty, so the fill and stroke below draw nothing.
            default:
                break;
            }
            if (style->isFilled())
                fillPath(m_painter, path, getDimmedColor(style->fillColor(), dimmed).toQColor());
            if (style->isBorderVisible()) {
                StrokeParams params;
                params.width = style->borderWidth();
                params.color = getDimmedColor(style->strokeColor(), dimmed).toQColor();
                if (border == GroupCloud)
                    params.join = Qt::RoundJoin;
                applyBorderStrokeStyle(style->strokeStyle(), params.width, params.dashes, params.cap);
                strokePath(m_painter, path, params);
            }
        }
        // The colour is stored undimmed because paintNodeBorder dims it when it uses it. If a
        // topic belongs to several filled groups, the last one in the list decides.
        if (style->isFilled() && !m_readOnlyPass)
            for (MindMapNode *node : group->nodes())
                node->setHullColor(style->fillColor());
        if (m_designing && !m_presentationMode && !m_slideshow && group->isSelected()) {
            QPainterPath frame;
            // Lies 8 outside the bounds; selectedLookRect allows 12 for it, so moving this frame
            // outward means raising that margin too.
            frame.addRect(group->bounds().adjusted(-8, -8, 8, 8));
            StrokeParams params;
            params.width = 1.0;
            params.dashes = {6.0, 3.0};
            params.color = accentBlue().toQColor();
            strokePath(m_painter, frame, params);
        }
    }
}

} // namespace quorvix
