#include "canvas/snap_engine.h"

#include <QGuiApplication>

#include <cmath>

#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"

namespace quorvix {

// ---- options ------------------------------------------------------------------------

SnapEngineOptions &SnapEngineOptions::instance() {
    static SnapEngineOptions *shared = [] {
        auto *options = new SnapEngineOptions;
        options->loadFromDefaults();
        return options;
    }();
    return *shared;
}

void SnapEngineOptions::loadFromDefaults() {
    *this = SnapEngineOptions();
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.objectForKey(SnapEnabledKey).isValid())
        m_snapEnabled = defaults.boolForKey(SnapEnabledKey);
    if (defaults.objectForKey(ActiveGuideLinesKey).isValid())
        m_activeGuideLines = quint64(defaults.integerForKey(ActiveGuideLinesKey));
    if (defaults.objectForKey(SnapToGridKey).isValid())
        m_snapToGrid = defaults.boolForKey(SnapToGridKey);
    if (defaults.objectForKey(GridSizeKey).isValid())
        setGridSize(defaults.integerForKey(GridSizeKey));
}

void SnapEngineOptions::saveToDefaults() const {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(SnapEnabledKey, m_snapEnabled);
    defaults.setInteger(ActiveGuideLinesKey, qint64(m_activeGuideLines));
    defaults.setBool(SnapToGridKey, m_snapToGrid);
    defaults.setInteger(GridSizeKey, m_gridSize);
}

void SnapEngineOptions::setGridSize(qint64 size) {
    m_gridSize = std::clamp(size, MinGridSize, MaxGridSize);
    m_gridSnapDistance = m_gridSize / 2;
}

double SnapEngineOptions::snapValueToGrid(double value) const {
    const qint64 g = m_gridSize;
    const qint64 rounded = qint64(std::round(value));            // halves away from zero
    const qint64 magnitude = qint64(std::floor(std::abs(value) + 0.5)); // halves upward
    qint64 q = rounded / g;                                         // toward zero
    if (magnitude % g > m_gridSnapDistance)
        q += value >= 0 ? 1 : -1;
    return double(q * g);
}

// ---- engine -------------------------------------------------------------------------

SnapEngine::SnapEngine(SnapEngineOptions *options) : m_options(options) {}

GuideLine SnapEngine::getGuideLineAtIndex(qint64 index) const {
    return index >= 0 && index < m_guideLines.size() ? m_guideLines.at(index) : GuideLine();
}

bool SnapEngine::invertKeyHeld() const {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

QPointF SnapEngine::snap(MindMap *map, MindMapNode *refNode, const QPointF &point) {
    const bool inEffect = m_options->snapEnabled() != invertKeyHeld();
    if (!inEffect || (refNode && refNode->isAutoLayout())) {
        m_guideLines.clear();
        return point;
    }
    if (m_options->activeGuideLines() != 0)
        return snapNodeToGuideLines(map, refNode, point);
    if (m_options->snapToGrid())
        return QPointF(m_options->snapValueToGrid(point.x()), m_options->snapValueToGrid(point.y()));
    return point;
}

namespace {

// One axis of the guide line search. `along` is the coordinate of the axis that
// is aligned (x for a vertical guide line), `across` the other one.
struct AxisSearch {
    MindMapNode *best = nullptr;
    int kind = 0;      // the bit that aligned
    double guide = 0;  // the aligned coordinate of the guide line
};

} // namespace

QPointF SnapEngine::snapNodeToGuideLines(MindMap *map, MindMapNode *refNode, const QPointF &point) {
    m_guideLines.clear();
    const quint64 bits = m_options->activeGuideLines();
    const QSizeF refSize = refNode ? refNode->size() : QSizeF();
    const double hw = refSize.width() / 2, hh = refSize.height() / 2;
    const QList<MindMapNodePtr> empty;
    const QList<MindMapNodePtr> &nodes = map ? map->nodes() : empty;

    // For x: a vertical guide line, as long as the y distance; for y the axes exchanged.
    auto search = [&](bool xAxis, quint64 first, quint64 center, quint64 second) {
        AxisSearch found;
        double bestDistance = 1000000.0;
        const double p = xAxis ? point.x() : point.y();
        const double pAcross = xAxis ? point.y() : point.x();
        const double half = xAxis ? hw : hh;
        for (const MindMapNodePtr &ptr : nodes) {
            MindMapNode *c = ptr.get();
            if (c == refNode || !c->isVisible())
                continue;
            const QPointF l = c->location();
            const double cAlong = xAxis ? l.x() : l.y();
            const double d = std::abs((xAxis ? l.y() : l.x()) - pAcross);
            if (d >= bestDistance || d >= GuideLineReach)
                continue;
            if ((bits & center) && std::abs(cAlong - p) < GuideLineTolerance) {
                found = {c, int(center), cAlong};
                bestDistance = d;
                continue;
            }
            if (!refNode)
                continue;
            const QSizeF s = c->size();
            const double cHalf = (xAxis ? s.width() : s.height()) / 2;
            if ((bits & first) && std::abs((cAlong - cHalf) - (p - half)) < GuideLineTolerance) {
                found = {c, int(first), cAlong - cHalf};
                bestDistance = d;
            } else if ((bits & second) && std::abs((cAlong + cHalf) - (p + half)) < GuideLineTolerance) {
                found = {c, int(second), cAlong + cHalf};
                bestDistance = d;
            }
        }
        return found;
    };
    auto resultOf = [&](const AxisSearch &f, quint64 first, double half) {
        if (f.kind == int(first))
            return f.guide + half;
        if (f.kind == int(first) * 4) // the second edge
            return f.guide - half;
        return f.guide;
    };

    double x = point.x();
    AxisSearch fx;
    if (bits & (GuideLineLeft | GuideLineCenterX | GuideLineRight))
        fx = search(true, GuideLineLeft, GuideLineCenterX, GuideLineRight);
    if (fx.best) {
        x = resultOf(fx, GuideLineLeft, hw);
        m_guideLines.append({QPointF(fx.guide, point.y()), QPointF(fx.guide, fx.best->location().y())});
    } else if (m_options->snapToGrid()) {
        x = m_options->snapValueToGrid(point.x());
    }

    double y = point.y();
    AxisSearch fy;
    if (bits & (GuideLineTop | GuideLineCenterY | GuideLineBottom))
        fy = search(false, GuideLineTop, GuideLineCenterY, GuideLineBottom);
    if (fy.best) {
        y = resultOf(fy, GuideLineTop, hh);
        m_guideLines.append({QPointF(point.x(), fy.guide), QPointF(fy.best->location().x(), fy.guide)});
    } else if (m_options->snapToGrid()) {
        y = m_options->snapValueToGrid(point.y());
    }
    return QPointF(x, y);
}

} // namespace quorvix
