/*
 * Places the map in the widget through two values: m_position, an offset in view pixels, and
 * m_scaleFactor, the product of the global, monitor and user scales. Scrolling to a map point
 * turns it into a view distance, which scrollBy hands to setPosition, where constraintPosition
 * limits the offset by the cached visual area. Zooming at a point notes the map point under it,
 * changes the scale, then scrolls by the distance that point moved. A scroll that depends on the
 * widget's final size stays in m_scrollWhenShown and runs again on show and resize.
 */
#include "canvas/mind_map_viewer.h"

#include <QEventLoop>

#include <cmath>

#include "canvas/mind_map_viewer_shared.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"

// The viewer's viewport: map and view spaces, scrolling, zoom and the scroll state kept with a map.

namespace quorvix {

namespace {

// The smallest and largest user zoom; the smallest is the single-precision value of 0.1.
constexpr double MinUserScale = 0.10000000149011612;
constexpr double MaxUserScale = 5.0;
// Nine steps down from 1.0 land just below MinUserScale, so the clamp in setUserScaleFactor stores
// the limit itself and the exact comparison in validateCommand then turns ZoomOut off.
constexpr double ZoomStep = 0.10000000149011612;
constexpr int ScrollAnimationMilliseconds = 350;

} // namespace

// ---- viewport ---------------------------------------------------------------------------

QPointF MindMapViewer::viewToMapSpace(const QPointF &p) const {
    // Exact inverse of mapToViewSpace. With position (100, 50) and scale 2, map point (80, 40)
    // shows at (60, 30), and (60, 30) leads back to (80, 40).
    return (p + m_position) / m_scaleFactor;
}

QPointF MindMapViewer::mapToViewSpace(const QPointF &p) const {
    return p * m_scaleFactor - m_position;
}

QRectF MindMapViewer::mapRectToViewRect(const QRectF &r) const {
    return QRectF(mapToViewSpace(r.topLeft()), r.size() * m_scaleFactor);
}

QRectF MindMapViewer::getMapClipRect() const {
    return QRectF(viewToMapSpace(QPointF(0, 0)), QSizeF(size()) / m_scaleFactor);
}

QPointF MindMapViewer::getViewCenterPoint() const {
    return QPointF(width() * 0.5, height() * 0.5);
}

QRectF MindMapViewer::visualArea() const {
    if (!m_mindMap)
        return QRectF();
    // Measured on demand and kept until mapContentChanged. The generation stored with it lets
    // mindMapLoaded tell whether the kept area still fits the map.
    if (!m_visualAreaValid) {
        m_visualArea = m_mindMap->getVisualArea(false);
        m_visualAreaValid = true;
        m_visualAreaGeneration = m_mindMap->geometryGeneration();
    }
    return m_visualArea;
}

// Call after a change to the map: the next visualArea() measures again, and the next paint is an
// ordinary pass instead of a read-only one.
void MindMapViewer::mapContentChanged() {
    m_visualAreaValid = false;
    m_readOnlyPassesPrepared = false;
}

QPointF MindMapViewer::constraintPosition(const QPointF &p) const {
    const double w = width();
    const double h = height();
    // At least this strip of the visual area stays in view on each axis. In a view of 1000 x 800
    // the margin is 120; an area from x 0 to 2000 at scale 1 limits x to -880..1880, and at 1880
    // its right edge shows at view x 120.
    const double margin = 0.15 * std::min(w, h);
    const QRectF a = visualArea();
    const double s = m_scaleFactor;
    double x = std::min(p.x(), (a.x() + a.width()) * s - margin);
    x = std::max(x, a.x() * s - (w - margin));
    double y = std::min(p.y(), (a.y() + a.height()) * s - margin);
    y = std::max(y, a.y() * s - (h - margin));
    return QPointF(x, y);
}

void MindMapViewer::setPosition(const QPointF &position) {
    // Compared after limiting, so a push against the limit neither cancels the editor modes nor
    // repaints.
    const QPointF q = constraintPosition(position);
    if (q == m_position)
        return;
    m_position = q;
    cancelEditorModes(false);
    update();
}

void MindMapViewer::scrollBy(double dx, double dy, bool animated) {
    if (m_animating) {
        qInfo("Cancelling pending animations");
        // Only a request: the local loop of the running animation sees the flag at its next timer
        // tick and quits.
        m_stopAnimation = true;
    }
    // A distance of at most one pixel on both axes is not worth an animation and is applied
    // directly.
    if (animated && (std::abs(dx) > 1 || std::abs(dy) > 1))
        runScrollAnimation(QPointF(dx, dy));
    else
        setPosition(m_position + QPointF(dx, dy));
}

// Runs the scroll in a local loop that takes no user input, so that the call
// returns when the scroll is complete. The position follows the linear progress.
void MindMapViewer::runScrollAnimation(const QPointF &delta) {
    const QPointF start = m_position;
    m_animating = true;
    m_stopAnimation = false;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer frame;
    frame.setInterval(16);
    // Events handled in the local loop may destroy the viewer, so the members are touched only
    // while this pointer is set, in the timer's slot and again after the loop.
    QPointer<MindMapViewer> self(this);
    QObject::connect(&frame, &QTimer::timeout, &loop, [&] {
        if (!self || m_stopAnimation) {
            loop.quit();
            return;
        }
        const double t = std::min(1.0, double(clock.elapsed()) / ScrollAnimationMilliseconds);
        // Counted from the start and not from the last frame, so late ticks do not change the end
        // point: after 175 ms half of delta is applied, however many frames were drawn.
        setPosition(start + delta * t);
        repaint();
        if (t >= 1.0)
            loop.quit();
    });
    frame.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (self) {
        m_animating = false;
        m_stopAnimation = false;
    }
}

// Speed for one step, by distance to the edge: for a width of 800, x 400 gives 0, x 790 gives 5,
// and x 800 or beyond gives 10. The near edge mirrors this with negative values and is tested
// first.
QPointF MindMapViewer::calculateAutoScrollVector(const QPointF &p) const {
    const double w = width();
    const double h = height();
    auto axis = [](double v, double extent) {
        if (v < 20)
            return v > 0 ? -5.0 : -10.0;
        if (v > extent - 20)
            return v < extent ? 5.0 : 10.0;
        return 0.0;
    };
    return QPointF(axis(p.x(), w), axis(p.y(), h));
}

// Returns true only when the view moved, so a caller can tell when the limit is reached. Unlike
// setPosition it does not cancel the editor modes.
bool MindMapViewer::autoScrollWithVector(const QPointF &v) {
    const QPointF n = m_position + v;
    if (n == m_position)
        return false;
    const QPointF q = constraintPosition(n);
    if (q == m_position)
        return false;
    m_position = q;
    update();
    return true;
}

void MindMapViewer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_scrollWhenShown && isVisible()) {
        // The copy keeps the function alive while it runs, as assigning m_scrollWhenShown from
        // inside it would destroy the original. It stays set afterwards, so later resizes repeat
        // the scroll.
        const std::function<void()> scroll = m_scrollWhenShown; // it may set another one
        scroll();
    }
    update();
}

void MindMapViewer::scrollNowAndWhenShown(std::function<void()> scroll) {
    // Cleared first so that a resize or show event during the scroll does not run the previous
    // function. The new one is stored last and replaces whatever the scroll itself may have set.
    m_scrollWhenShown = nullptr;
    scroll();
    m_scrollWhenShown = std::move(scroll);
}

void MindMapViewer::keepCentreWhileSizeSettles() {
    // Taken in map space before the size changes; the same map point is then centred again for
    // each new size.
    const QPointF centre = viewToMapSpace(getViewCenterPoint());
    scrollNowAndWhenShown([this, centre] { scrollMapPointToCenter(centre, false); });
}

void MindMapViewer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_scrollWhenShown) {
        const std::function<void()> scroll = m_scrollWhenShown;
        scroll();
    }
}

// ---- zoom ------------------------------------------------------------------------------

void MindMapViewer::setEditorGlobalScaleFactor(double v) {
    // A setting that is no number leaves the scale as it is.
    if (std::isnan(v))
        return;
    v = std::clamp(v, viewer_shared::MinGlobalScale, viewer_shared::MaxGlobalScale);
    if (v == m_globalScaleFactor)
        return;
    const QPointF c = getViewCenterPoint();
    // The map point at the view's centre has to be read with the old scale. For a centre at x 400,
    // position 0 and scale 1 it is 400; at scale 2 it shows at 800, and scrolling by 400 brings it
    // back to 400.
    const QPointF m = viewToMapSpace(c);
    m_globalScaleFactor = v;
    m_deviceScaleFactor = m_globalScaleFactor * m_monitorScaleFactor;
    m_scaleFactor = m_deviceScaleFactor * m_userScaleFactor;
    const QPointF n = mapToViewSpace(m);
    scrollBy(n.x() - c.x(), n.y() - c.y());
    update();
}

// Leaves m_position alone, so the map shifts under the view; use userScale to hold a point in
// place, or set the position afterwards as zoomContents does.
void MindMapViewer::setUserScaleFactor(double z) {
    z = std::clamp(z, MinUserScale, MaxUserScale);
    if (z == m_userScaleFactor)
        return;
    m_userScaleFactor = z;
    m_scaleFactor = m_deviceScaleFactor * z;
    cancelEditorModes(true);
    updateElementToolsVisibility();
    update();
    viewer_shared::post(MindMapViewUserScaleChangedNotification, this);
    emit userScaleChanged();
}

// Zooms around f, a point in view space. If z lies beyond a limit already reached, the scale stays
// and the scroll distance comes out at about zero.
void MindMapViewer::userScale(double z, const QPointF &f) {
    if (z == m_userScaleFactor)
        return;
    const QPointF m = viewToMapSpace(f);
    setUserScaleFactor(z);
    const QPointF n = mapToViewSpace(m);
    scrollBy(n.x() - f.x(), n.y() - f.y());
}

void MindMapViewer::zoomAtCenterPoint(double z) {
    MindMapNode *selected = m_mindMap ? m_mindMap->selectedNode() : nullptr;
    // A selected node keeps its place on the screen while zooming, even when it lies outside the
    // view.
    const QPointF focus = selected ? mapToViewSpace(selected->location()) : getViewCenterPoint();
    userScale(z, focus);
}

void MindMapViewer::zoomIn() {
    if (!m_presentingSlides)
        zoomAtCenterPoint(m_userScaleFactor + ZoomStep);
}

void MindMapViewer::zoomOut() {
    if (!m_presentingSlides)
        zoomAtCenterPoint(m_userScaleFactor - ZoomStep);
}

void MindMapViewer::zoomActualSize() {
    if (!m_presentingSlides)
        zoomAtCenterPoint(1.0);
}

void MindMapViewer::zoomContents() {
    if (m_presentingSlides || !m_mindMap)
        return;
    const QRectF a = visualArea();
    if (a.isEmpty())
        return;
    const QSizeF b = size();
    double f = std::min(b.width() / a.width(), b.height() / a.height());
    // Leaves a tenth of the view free: an area of 2000 x 1000 in a view of 1000 x 800 fits at 0.5
    // and is shown at 0.45. From 5.0 / 0.9 upwards the reduced zoom would still be at least 5.0,
    // which the clamp sets anyway.
    if (f / m_deviceScaleFactor < 5.0 / 0.9)
        f *= 0.9;
    setUserScaleFactor(f / m_deviceScaleFactor);
    // Read again because the clamp may have changed the zoom asked for; centring needs the scale
    // really in use.
    const double s = m_scaleFactor;
    setPosition(QPointF(a.x() * s - (b.width() - a.width() * s) * 0.5,
                        a.y() * s - (b.height() - a.height() * s) * 0.5));
}

void MindMapViewer::zoomToRect(const QRectF &r, bool animated, double maxScale) {
    if (r.isEmpty())
        return;
    double f = std::min(width() / r.width(), height() / r.height()) / m_deviceScaleFactor;
    // A maxScale of 0.1 or less means no cap. It is compared with a user scale, hence the division
    // by the device scale above.
    if (maxScale > 0.1)
        f = std::min(f, maxScale);
    zoomAtCenterPoint(f);
    // Needed after the zoom, which holds the selected node or the view's centre in place, not the
    // rectangle.
    scrollMapPointToCenter(r.center(), animated);
}

bool MindMapViewer::validateCommand(ViewCommand command) const {
    // Comes first because the case for the selected element reads m_mindMap without a test of its
    // own.
    if (!enabled())
        return false;
    switch (command) {
    case ViewCommand::ZoomIn:
        return !m_presentingSlides && m_userScaleFactor < MaxUserScale;
    case ViewCommand::ZoomOut:
        return !m_presentingSlides && m_userScaleFactor > MinUserScale;
    case ViewCommand::ZoomActualSize:
        return !m_presentingSlides && m_userScaleFactor != 1.0;
    case ViewCommand::ZoomContents:
    case ViewCommand::ScrollMapToCenter:
        return !m_presentingSlides;
    case ViewCommand::ScrollSelectedToCenter:
        return !m_presentingSlides && m_mindMap->selectedElement();
    }
    return false;
}

// Does not ask validateCommand; the methods called test for a running slide presentation
// themselves.
void MindMapViewer::performCommand(ViewCommand command) {
    switch (command) {
    case ViewCommand::ZoomIn:
        zoomIn();
        break;
    case ViewCommand::ZoomOut:
        zoomOut();
        break;
    case ViewCommand::ZoomActualSize:
        zoomActualSize();
        break;
    case ViewCommand::ZoomContents:
        zoomContents();
        break;
    case ViewCommand::ScrollMapToCenter:
        scrollMapToCenter();
        break;
    case ViewCommand::ScrollSelectedToCenter:
        scrollSelectedElementToCenter();
        break;
    }
}

// ---- scrolling to elements ----------------------------------------------------------------

void MindMapViewer::scrollMapPointToCenter(const QPointF &p, bool animated) {
    const QPointF v = mapToViewSpace(p);
    scrollBy(v.x() - width() * 0.5, v.y() - height() * 0.5, animated);
}

void MindMapViewer::scrollMapRectToCenter(const QRectF &r) {
    scrollMapPointToCenter(r.center());
}

void MindMapViewer::scrollMindMapToCenter() {
    scrollMapRectToCenter(visualArea());
}

void MindMapViewer::scrollMapToCenter() {
    if (!m_presentingSlides)
        scrollMindMapToCenter();
}

void MindMapViewer::scrollElementToCenter(MindMapElement *element, bool animated) {
    if (element)
        scrollMapPointToCenter(element->location(), animated);
}

void MindMapViewer::scrollSelectedElementToCenter() {
    if (m_mindMap && !m_presentingSlides)
        scrollElementToCenter(m_mindMap->selectedElement(), true);
}

void MindMapViewer::scrollElementVisible(MindMapElement *element, bool animated) {
    if (!element)
        return;
    const QRectF e = element->bounds();
    const QRectF c = getMapClipRect();
    // Distance in map units that brings one axis into view with 30 units to spare on either side.
    // With a clip of 0 to 500, an element from 480 to 530 gives 60, one starting at 10 gives -20,
    // and one from 100 to 150 gives 0. An element that does not fit with its margins is centred.
    auto axis = [](double eStart, double eLength, double cStart, double cLength) {
        if (eLength + 60 >= cLength)
            return (eStart + eLength * 0.5) - (cStart + cLength * 0.5);
        double d = eStart - 30 - cStart;
        if (d > 0) {
            d = (eStart + eLength + 30) - (cStart + cLength);
            if (d < 0)
                d = 0;
        }
        return d;
    };
    const double dx = axis(e.x(), e.width(), c.x(), c.width());
    const double dy = axis(e.y(), e.height(), c.y(), c.height());
    // Already in view: the map's extent is not measured again for nothing.
    if (dx == 0 && dy == 0)
        return;
    scrollBy(dx * m_scaleFactor, dy * m_scaleFactor, animated);
}

void MindMapViewer::scrollSelectedElementVisible() {
    if (!enabled())
        return;
    MindMapElement *element = m_mindMap->selectedElement();
    scrollElementVisible(element ? element : m_mindMap->mainCentralTheme(), false);
}

void MindMapViewer::scrollPageDown() {
    if (!m_presentingSlides)
        scrollBy(0, 0.75 * height());
}

void MindMapViewer::scrollPageUp() {
    if (!m_presentingSlides)
        scrollBy(0, -0.75 * height());
}

// Moves left by three quarters of the width, a page step sideways and not a jump to the map's
// start.
void MindMapViewer::scrollToBeginningOfDocument() {
    if (!m_presentingSlides)
        scrollBy(-0.75 * width(), 0);
}

void MindMapViewer::scrollToEndOfDocument() {
    if (!m_presentingSlides)
        scrollBy(0.75 * width(), 0);
}

void MindMapViewer::getEditorScrollState(MindMapEditorScrollState *state) {
    if (!state)
        return;
    state->setOffsetValid(true);
    // The offset is in pixels at the current total scale, so it matches the map only together with
    // the zoom stored next to it.
    state->setOffset(m_position);
    state->setZoomScale(m_userScaleFactor);
}

void MindMapViewer::setEditorScrollState(MindMapEditorScrollState *state) {
    if (!state)
        return;
    switch (state->restoreMode()) {
    case MindMapEditorScrollState::RestorePositionOnly:
        if (state->offsetValid())
            setPosition(state->offset());
        break;
    case MindMapEditorScrollState::RestoreCenterAndShowSelection:
        if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("restoreZoomFactor")))
            setUserScaleFactor(state->zoomScale());
        scrollNowAndWhenShown([this] {
            scrollMapToCenter();
            scrollSelectedElementVisible();
        });
        break;
    case MindMapEditorScrollState::RestoreZoomAndPosition:
        // Zoom before position: the offset belongs to this scale, and setPosition limits it by the
        // scaled area.
        setUserScaleFactor(state->zoomScale());
        if (state->offsetValid())
            setPosition(state->offset());
        break;
    default:
        break;
    }
}

void MindMapViewer::mindMapLoaded(MindMapLoadKind kind) {
    // A load grows the geometry generation, and applies the scroll state it read before it says it
    // is done, which measures the map as loaded: a large map (an undo) is not walked twice.
    const bool measured =
        kind == LoadKindLoaded && m_mindMap && m_visualAreaGeneration == m_mindMap->geometryGeneration();
    mapContentChanged();
    // Restores only the validity of the area; the read-only passes stay unprepared, so the next
    // paint is an ordinary one.
    m_visualAreaValid = measured;
    switch (int(kind)) {
    case LoadKindNew:
        scrollNowAndWhenShown([this] {
            if (m_mindMap)
                scrollElementToCenter(m_mindMap->selectedElement(), false);
        });
        break;
    case LoadKindLoaded:
        scrollNowAndWhenShown([this] {
            scrollMapToCenter();
            scrollSelectedElementVisible();
        });
        break;
    // Keeps the current view and scrolls only as far as the selection, or the central theme
    // without one, needs.
    case 3: // reloaded
        scrollSelectedElementVisible();
        break;
    default:
        break;
    }
    update();
    emit mapChanged();
}

} // namespace quorvix
