/*
 * Computes a convex hull with m_hull used as a stack. The add methods fill m_input; calcHull then
 * moves the pivot to the front, sorts the rest by angle and pushes or pops hull points as it walks
 * them. It sorts m_input in place, so input() shows a new order afterwards but the same points,
 * and more can be added before the next call.
 */
#include "base/graham_scan.h"

#include <QtDebug>
#include <algorithm>
#include <limits>

namespace quorvix {

namespace {

// +1 for a strict left turn a -> b -> c (counter-clockwise with y upward), -1 right, 0 collinear.
int turn(const GrahamPoint &a, const GrahamPoint &b, const GrahamPoint &c) {
    // Differences are taken in integers but multiplied as doubles, since the product of two large
    // 64-bit differences could overflow. For a = (0, 0), b = (4, 0), c = (4, 3) this gives 3 * 4 -
    // 4 * 0 = 12, a left turn.
    const double cross = static_cast<double>(c.y() - a.y()) * static_cast<double>(b.x() - a.x()) -
                         static_cast<double>(c.x() - a.x()) * static_cast<double>(b.y() - a.y());
    return cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
}

} // namespace

void GrahamScan::addInputRect(const QRectF &rect) {
    const double p = m_padding;
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // With padding 4, a rectangle at (10, 20) of size 30 x 40 gives corners from (6, 16) to (44,
    // 64).
    m_input.append(GrahamPoint(x - p, y - p));
    m_input.append(GrahamPoint(x + w + p, y - p));
    m_input.append(GrahamPoint(x - p, y + h + p));
    m_input.append(GrahamPoint(x + w + p, y + h + p));
}

void GrahamScan::addInputX(double x, double y) {
    const double p = m_padding;
    m_input.append(GrahamPoint(x - p, y - p));
    m_input.append(GrahamPoint(x - p, y + p));
    m_input.append(GrahamPoint(x + p, y - p));
    m_input.append(GrahamPoint(x + p, y + p));
}

void GrahamScan::replaceWithBoundingBox() {
    if (m_input.size() < 2)
        return;
    qint64 minX = std::numeric_limits<qint64>::max(), minY = minX;
    qint64 maxX = std::numeric_limits<qint64>::min(), maxY = maxX;
    for (const GrahamPoint &p : std::as_const(m_input)) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    auto corner = [](qint64 x, qint64 y) {
        GrahamPoint p;
        p.setX(x);
        p.setY(y);
        return p;
    };
    m_input = {corner(minX, minY), corner(minX, maxY), corner(maxX, maxY), corner(maxX, minY)};
}

bool GrahamScan::popHullPoint(GrahamPoint *p) {
    if (m_hull.isEmpty())
        return false;
    if (p)
        *p = m_hull.last();
    m_hull.removeLast();
    return true;
}

bool GrahamScan::peekHullPoint(GrahamPoint *p) const {
    if (m_hull.isEmpty())
        return false;
    if (p)
        *p = m_hull.last();
    return true;
}

const QList<GrahamPoint> &GrahamScan::calcHull(bool logSortedPoints) {
    m_hull.clear();
    const qsizetype n = m_input.size();
    if (n < 3)
        return m_hull;

    qsizetype pivotIndex = 0;
    for (qsizetype i = 1; i < n; ++i) {
        const GrahamPoint &p = m_input.at(i);
        const GrahamPoint &best = m_input.at(pivotIndex);
        if (p.y() < best.y() || (p.y() == best.y() && p.x() < best.x()))
            pivotIndex = i;
    }
    m_input.swapItemsAt(0, pivotIndex);
    const GrahamPoint pivot = m_input.at(0);
    std::stable_sort(
        m_input.begin() + 1, m_input.end(),
        [&pivot](const GrahamPoint &a, const GrahamPoint &b) { return pivot.thetaCompare(a, b) < 0; });
    if (logSortedPoints) {
        qDebug("P0.x = %lld P0.y = %lld", static_cast<long long>(pivot.x()),
               static_cast<long long>(pivot.y()));
        for (const GrahamPoint &p : std::as_const(m_input))
            qDebug("%lld, %lld => t = %.4f", static_cast<long long>(p.x()), static_cast<long long>(p.y()),
                   pivot.pseudoAngle(p));
    }

    pushHullPoint(pivot);
    qsizetype i = 1;
    // A duplicate of the pivot has no direction from it: as the middle point it would make every
    // turn 0 and look collinear with the whole input.
    while (i < n && m_input.at(i).isEqualToPoint(pivot))
        ++i;
    if (i == n) {
        m_hull.clear();
        return m_hull;
    }

    qsizetype k = i;
    while (k < n && turn(pivot, m_input.at(i), m_input.at(k)) == 0)
        ++k;
    if (k == n) {
        pushHullPoint(m_input.at(n - 1));
        return m_hull;
    }
    // Ends the run on the first ray; it is the farthest point there only if thetaCompare puts
    // nearer points first among equal angles.
    pushHullPoint(m_input.at(k - 1));

    for (; k < n; ++k) {
        const GrahamPoint &next = m_input.at(k);
        GrahamPoint top;
        popHullPoint(&top);
        GrahamPoint below;
        // top is held off the stack while the point below it is read. With (0, 0), (4, 0), (2, 1)
        // stacked and (4, 4) next, the turn at (2, 1) gives -8, so it is dropped and (4, 0) is
        // tested and kept. The strict test drops collinear points too.
        while (true) {
            if (!peekHullPoint(&below)) {
                m_hull.clear();
                return m_hull;
            }
            if (turn(below, top, next) > 0)
                break;
            popHullPoint(&top);
        }
        pushHullPoint(top);
        pushHullPoint(next);
    }
    return m_hull;
}

} // namespace quorvix
