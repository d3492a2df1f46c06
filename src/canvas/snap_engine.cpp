/*
 * Moves a proposed drag position onto the centre lines or edges of nearby topics, or onto a grid,
 * and keeps the guide lines that show why. The options are filled from the user defaults and
 * filled again when a snap key changes; the engine reads them on each snap, so a new setting
 * applies to the next call. SnapEngine::snap chooses the kind of snapping, and the guide line
 * search then treats x and y independently.
 */
#include "canvas/snap_engine.h"

#include <QGuiApplication>

#include <cmath>

#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"

namespace quorvix {

// ---- options ------------------------------------------------------------------------

SnapEngineOptions &SnapEngineOptions::instance() {
    // Never deleted, so the pointer captured by the connection below stays valid until the process
    // ends.
    static SnapEngineOptions *shared = [] {
        auto *options = new SnapEngineOptions;
        options->loadFromDefaults();
        // Whoever writes the keys (the Snap preferences pane) reaches every canvas at once.
        QObject::connect(&UserDefaults::standardUserDefaults(), &UserDefaults::changed, [options](const QString &key) {
            if (key.startsWith(QLatin1String("Editor.Snap.")))
                options->loadFromDefaults();
        });
        return options;
    }();
    return *shared;
}

// Starts from a fresh object, so a key that is no longer stored gives its built-in value instead
// of the last one read.
void SnapEngineOptions::loadFromDefaults() {
    *this = SnapEngineOptions();
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.objectForKey(SnapEnabledKey).isValid())
        m_snapEnabled = defaults.boolForKey(SnapEnabledKey);
    if (defaults.objectForKey(ActiveGuideLinesKey).isValid())
        m_activeGuideLines = quint64(defaults.integerForKey(ActiveGuideLinesKey));
    if (defaults.objectForKey(SnapToGridKey).isValid())
        m_snapToGrid = defaults.boolForKey(SnapToGridKey);
    // Goes through the setter because the snap distance must follow the size: a stored 25 gives
    // distance 12, a stored 3 becomes 8 with distance 4.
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

// Compares whole numbers after rounding. With grid 20 and snap distance 10, 30.4 rounds to 30,
// whose remainder 10 is not above the distance, so the result is 20; 30.5 rounds to 31 and gives
// 40. Negative values mirror this: -31 gives -40. The size is at least 8, so the division is
// defined.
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
    // Snapping applies when the two differ: option on without the key, or option off with it.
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

// The best alignment found on one axis.
struct AxisSearch {
    MindMapNode *best = nullptr;
    quint64 kind = 0;  // the bit that aligned
    double guide = 0;  // the aligned coordinate of the guide line
    double distance = 1000000.0; // along the guide line
};

// Tries topic c on one axis: `along` is the aligned coordinate (x for a vertical
// guide line), `across` the guide line's length, `half` the topics' half extent.
inline void tryAxis(AxisSearch &found, MindMapNode *c, quint64 bits, quint64 first, quint64 center,
                    quint64 second, bool withEdges, double p, double cAlong, double d, double half,
                    double cHalf) {
    // The winner is the topic nearest along the guide line, not the one with the smallest
    // misalignment. On a tie the strict comparison keeps the topic found first.
    if (d >= found.distance || d >= SnapEngine::GuideLineReach)
        return;
    // The centre goes before the edges, so topics of equal size that line up in all three ways
    // report the centre line. With p = 100 a topic centred at 105 aligns, one at 108 does not.
    if ((bits & center) && std::abs(cAlong - p) < SnapEngine::GuideLineTolerance) {
        found = {c, center, cAlong, d};
        return;
    }
    if (!withEdges)
        return;
    if ((bits & first) && std::abs((cAlong - cHalf) - (p - half)) < SnapEngine::GuideLineTolerance)
        found = {c, first, cAlong - cHalf, d};
    else if ((bits & second) && std::abs((cAlong + cHalf) - (p + half)) < SnapEngine::GuideLineTolerance)
        found = {c, second, cAlong + cHalf, d};
}

} // namespace

QPointF SnapEngine::snapNodeToGuideLines(MindMap *map, MindMapNode *refNode, const QPointF &point) {
    m_guideLines.clear();
    const quint64 bits = m_options->activeGuideLines();
    // Without a refNode this is Qt's invalid size, -1 by -1. The half extents are then meaningless
    // but unused, since withEdges leaves only centre alignment.
    const QSizeF refSize = refNode ? refNode->size() : QSizeF();
    const double hw = refSize.width() / 2, hh = refSize.height() / 2;
    const bool xBits = bits & (GuideLineLeft | GuideLineCenterX | GuideLineRight);
    const bool yBits = bits & (GuideLineTop | GuideLineCenterY | GuideLineBottom);
    const bool withEdges = refNode != nullptr;

    // Both axes in one walk over the topics: each axis keeps its own best, as
    // two separate walks would, and a large map is read once per pointer step.
    AxisSearch fx, fy;
    if (map && (xBits || yBits)) {
        for (const MindMapNodePtr &ptr : map->nodes()) {
            // The dragged topic is skipped, or it could align with its own current position.
            MindMapNode *c = ptr.get();
            // Topics only: the calls need no dispatch.
            if (c == refNode || !c->MindMapNode::isVisible())
                continue;
            const QPointF l = c->MindMapNode::location();
            const QSizeF s = c->size();
            if (xBits)
                tryAxis(fx, c, bits, GuideLineLeft, GuideLineCenterX, GuideLineRight, withEdges, point.x(), l.x(),
                        std::abs(l.y() - point.y()), hw, s.width() / 2);
            if (yBits)
                tryAxis(fy, c, bits, GuideLineTop, GuideLineCenterY, GuideLineBottom, withEdges, point.y(), l.y(),
                        std::abs(l.x() - point.x()), hh, s.height() / 2);
        }
    }

    double x = point.x();
    if (fx.best) {
        // Turns the guide coordinate back into a centre: a dragged topic 100 wide whose left edge
        // aligns at 40 gets x = 40 + 50 = 90.
        x = fx.kind == GuideLineLeft ? fx.guide + hw : fx.kind == GuideLineRight ? fx.guide - hw : fx.guide;
        m_guideLines.append({QPointF(fx.guide, point.y()), QPointF(fx.guide, fx.best->location().y())});
    } else if (m_options->snapToGrid()) {
        // The fallback is decided per axis, so x can go to the grid while y aligns with a topic.
        x = m_options->snapValueToGrid(point.x());
    }
    double y = point.y();
    if (fy.best) {
        y = fy.kind == GuideLineTop ? fy.guide + hh : fy.kind == GuideLineBottom ? fy.guide - hh : fy.guide;
        m_guideLines.append({QPointF(point.x(), fy.guide), QPointF(fy.best->location().x(), fy.guide)});
    } else if (m_options->snapToGrid()) {
        y = m_options->snapValueToGrid(point.y());
    }
    return QPointF(x, y);
}

} // namespace quorvix
