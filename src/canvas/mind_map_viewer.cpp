#include "canvas/mind_map_viewer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

#include "base/geometry_functions.h"
#include "canvas/auto_focusser.h"
#include "canvas/drag_selector.h"
#include "canvas/element_mover.h"
#include "canvas/feedback_mode_view_controller.h"
#include "canvas/keyboard_handler.h"
#include "canvas/link_follower.h"
#include "canvas/mind_map_drop_handler.h"
#include "canvas/picture_commands.h"
#include "canvas/rearrange_marker_hit_tester.h"
#include "canvas/snap_engine.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "layout/strict_node_layouter.h"
#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/diagram_link.h"
#include "model/document_information.h"
#include "model/feedback_center.h"
#include "model/map_slide.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/node_group.h"
#include "platform/notification_center.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "styles/mind_map_style.h"

namespace quorvix {

namespace {

// The smallest and largest user zoom; the smallest is the single-precision value of 0.1.
constexpr double MinUserScale = 0.10000000149011612;
constexpr double MaxUserScale = 5.0;
constexpr double ZoomStep = 0.10000000149011612;
constexpr double MinGlobalScale = 0.25;
constexpr double MaxGlobalScale = 4.0;
constexpr int TickMilliseconds = 20;
constexpr double DragThreshold = 3.0;
constexpr int ScrollAnimationMilliseconds = 350;

const QString GlobalScaleKey = QStringLiteral("editorGlobalScaleFactor");
const QString HideToolKey = QStringLiteral("topicHasHideTool");
const QString ResizeToolKey = QStringLiteral("topicHasResizeTool");
const QString CenterConnectedKey = QStringLiteral("centerConnectedCentralThemes");
const QString SuppressDimmedKey = QStringLiteral("suppressDimmedElements");

// Half away from zero, as the drags round their start points.
QPointF roundedPoint(const QPointF &p) {
    return QPointF(std::round(p.x()), std::round(p.y()));
}

MindMapNode *asNode(MindMapElement *element) {
    return element && element->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(element)
                                                                : nullptr;
}

Qt::KeyboardModifiers currentModifiers(const QInputEvent *event) {
    return event ? event->modifiers() : QGuiApplication::queryKeyboardModifiers();
}

void post(const char *name, const MindMapViewer *viewer, const QVariantMap &info = {}) {
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name), viewer, info);
}

} // namespace

// ---- creation -----------------------------------------------------------------------

MindMapViewer::MindMapViewer(QWidget *parent)
    : QWidget(parent), m_elementTools(std::make_unique<NodeCreatorTools>(this)),
      m_elementMover(std::make_unique<ElementMover>(this)),
      m_dragSelector(std::make_unique<DragSelector>(this)),
      m_keyboardHandler(std::make_unique<KeyboardHandler>(this)),
      m_autoFocusser(std::make_unique<AutoFocusser>(this)), m_snapEngine(std::make_unique<SnapEngine>()) {
    setObjectName(QStringLiteral("mapCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents, false);

    m_monitorScaleFactor = calcDeviceScaleFactor();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // A missing or too small stored value starts at 100 percent.
    const float stored = float(defaults.doubleForKey(GlobalScaleKey));
    m_globalScaleFactor = stored < MinGlobalScale ? 1.0 : double(stored);
    m_deviceScaleFactor = m_globalScaleFactor * m_monitorScaleFactor;
    m_scaleFactor = m_deviceScaleFactor * m_userScaleFactor;
    applySettings();
    connect(&defaults, &UserDefaults::changed, this, &MindMapViewer::settingChanged);

    m_clearSelectionTimer.setSingleShot(true);
    connect(&m_clearSelectionTimer, &QTimer::timeout, this, &MindMapViewer::clearSelectionTimerTick);
    m_ignoreResetTimer.setSingleShot(true);
    connect(&m_ignoreResetTimer, &QTimer::timeout, this, [this] { m_ignoreMouseDown = false; });
    m_dragTimer.setInterval(TickMilliseconds);
    connect(&m_dragTimer, &QTimer::timeout, this, &MindMapViewer::dragTick);
    RearrangeMarkerHitTester::install();
    // A gesture's snapshot that does not read back leaves the map as it is; the user is told.
    NotificationCenter::defaultCenter().addObserver(
        MindMapUndoStateFailedNotification, nullptr,
        [this](const Notification &n) {
            if (m_mindMap && n.object == m_mindMap && n.userInfo.value(QStringLiteral("gesture")).toBool())
                FeedbackCenter::feedbackCenter().showEditorMessage(
                    localizedString(QStringLiteral("undo_state_unreadable_error")), 2);
        },
        this);
}

MindMapViewer::~MindMapViewer() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    m_stopAnimation = true;
    hideFeedbackModeView();
    if (m_drag.kind != DragKind::None)
        endDrag(true);
    cancelEditorModes(true);
    setMindMap(nullptr);
}

void MindMapViewer::applySettings() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The first call always writes the shared flags.
    m_topicHasHideTool = !defaults.boolForKey(HideToolKey);
    setTopicHasHideTool(defaults.boolForKey(HideToolKey));
    m_topicHasResizeTool = !defaults.boolForKey(ResizeToolKey);
    setTopicHasResizeTool(defaults.boolForKey(ResizeToolKey));
    setCenterConnectedCentralThemes(defaults.boolForKey(CenterConnectedKey));
    setSuppressDimmedElements(defaults.boolForKey(SuppressDimmedKey));
}

void MindMapViewer::settingChanged(const QString &key) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (key == GlobalScaleKey)
        setEditorGlobalScaleFactor(float(defaults.doubleForKey(key)));
    else if (key == HideToolKey)
        setTopicHasHideTool(defaults.boolForKey(key));
    else if (key == ResizeToolKey)
        setTopicHasResizeTool(defaults.boolForKey(key));
    else if (key == CenterConnectedKey)
        setCenterConnectedCentralThemes(defaults.boolForKey(key));
    else if (key == SuppressDimmedKey)
        setSuppressDimmedElements(defaults.boolForKey(key));
}

void MindMapViewer::setElementTools(std::unique_ptr<NodeCreatorTools> tools) {
    if (tools)
        m_elementTools = std::move(tools);
}

void MindMapViewer::setSnapEngine(std::unique_ptr<SnapEngine> engine) {
    if (engine)
        m_snapEngine = std::move(engine);
}

void MindMapViewer::setKeyboardHandler(std::unique_ptr<KeyboardHandler> handler) {
    if (handler)
        m_keyboardHandler = std::move(handler);
}

void MindMapViewer::setAutoFocusser(std::unique_ptr<AutoFocusser> focusser) {
    if (focusser && !focusser->delegate())
        focusser->setDelegate(this);
    if (focusser)
        m_autoFocusser = std::move(focusser);
}

INodeCreatorToolsAccess *MindMapViewer::elementTools() const {
    return m_elementTools.get();
}

QPointF MindMapViewer::getElementToolLocation(const ElementToolState &tool) const {
    return quorvix::getElementToolLocation(tool, m_mindMap ? m_mindMap->selectedElement() : nullptr);
}

IEditorSnapEngineAccess *MindMapViewer::getSnapEngine() const {
    return m_snapEngine.get();
}

QPainterPath MindMapViewer::buildDragSelectorPath() const {
    return m_dragSelector ? m_dragSelector->buildDragSelectorPath() : QPainterPath();
}

// ---- binding --------------------------------------------------------------------------

void MindMapViewer::setMindMap(MindMap *map) {
    if (map == m_mindMap)
        return;
    m_scrollWhenShown = nullptr;
    m_rearrangeBranchBoxes.clear();
    cancelEditorModes(true);
    if (m_mindMap) {
        if (m_mindMap->nodeEditor() == this)
            m_mindMap->setNodeEditor(nullptr);
        if (m_mindMap->modelessEditor() == m_modelessEditor)
            m_mindMap->setModelessEditor(nullptr);
        if (m_mindMap->hierarchyListener() == m_hierarchyListener)
            m_mindMap->setHierarchyListener(nullptr);
    }
    m_mindMap = map;
    mapContentChanged();
    if (m_mindMap) {
        m_mindMap->setNodeEditor(this);
        m_mindMap->setModelessEditor(m_modelessEditor);
        m_mindMap->setHierarchyListener(m_hierarchyListener);
    }
    if (m_hierarchyListener)
        m_hierarchyListener->hierarchyChanged();
    if (m_modelessEditor)
        m_modelessEditor->afterChangingSelection(m_mindMap ? m_mindMap->selectedElement() : nullptr);
    update();
    emit mapChanged();
}

bool MindMapViewer::enabled() const {
    return m_mindMap && m_mindMap->enabled();
}

void MindMapViewer::setModelessEditor(MindMapModelessEditor *editor) {
    m_modelessEditor = editor;
    if (m_mindMap)
        m_mindMap->setModelessEditor(editor);
}

void MindMapViewer::setHierarchyListener(HierarchyListener *listener) {
    m_hierarchyListener = listener;
    if (m_mindMap)
        m_mindMap->setHierarchyListener(listener);
}

bool MindMapViewer::isFocused() const {
    return hasFocus();
}

void MindMapViewer::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    cancelEditorModes(true);
    if (m_mindMap) {
        m_mindMap->forceSingleSelection();
        m_elementTools->attachToSelection();
        m_mindMap->setReadOnly(readOnly);
    }
    update();
}

void MindMapViewer::setIsForcedLocked(bool locked) {
    if (locked == m_isForcedLocked)
        return;
    m_isForcedLocked = locked;
    update();
}

void MindMapViewer::setIsRecyclerMap(bool inRecycleBin) {
    if (inRecycleBin == m_isRecyclerMap)
        return;
    m_isRecyclerMap = inRecycleBin;
    update();
}

bool MindMapViewer::canAutoSave() const {
    if (m_cancelling || m_readOnly || !enabled() || isInplaceEditing() || !m_crossLinkSource.expired() ||
        isActionBarVisible())
        return false;
    // The drags run while timers fire: a save never catches half a move, lasso or tool drag.
    if (m_drag.kind == DragKind::Move || m_drag.kind == DragKind::Tool || m_drag.kind == DragKind::Lasso)
        return false;
    return !(m_elementMover && m_elementMover->isActive()) && !(m_dragSelector && m_dragSelector->isActive());
}

// ---- viewport ---------------------------------------------------------------------------

QPointF MindMapViewer::viewToMapSpace(const QPointF &p) const {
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
    if (!m_visualAreaValid) {
        m_visualArea = m_mindMap->getVisualArea(false);
        m_visualAreaValid = true;
    }
    return m_visualArea;
}

void MindMapViewer::mapContentChanged() {
    m_visualAreaValid = false;
    m_readOnlyPassesPrepared = false;
}

QPointF MindMapViewer::constraintPosition(const QPointF &p) const {
    const double w = width();
    const double h = height();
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
        m_stopAnimation = true;
    }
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
    QPointer<MindMapViewer> self(this);
    QObject::connect(&frame, &QTimer::timeout, &loop, [&] {
        if (!self || m_stopAnimation) {
            loop.quit();
            return;
        }
        const double t = std::min(1.0, double(clock.elapsed()) / ScrollAnimationMilliseconds);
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
        const std::function<void()> scroll = m_scrollWhenShown; // it may set another one
        scroll();
    }
    update();
}

void MindMapViewer::scrollNowAndWhenShown(std::function<void()> scroll) {
    m_scrollWhenShown = nullptr;
    scroll();
    m_scrollWhenShown = std::move(scroll);
}

void MindMapViewer::keepCentreWhileSizeSettles() {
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
    v = std::clamp(v, MinGlobalScale, MaxGlobalScale);
    if (v == m_globalScaleFactor)
        return;
    const QPointF c = getViewCenterPoint();
    const QPointF m = viewToMapSpace(c);
    m_globalScaleFactor = v;
    m_deviceScaleFactor = m_globalScaleFactor * m_monitorScaleFactor;
    m_scaleFactor = m_deviceScaleFactor * m_userScaleFactor;
    const QPointF n = mapToViewSpace(m);
    scrollBy(n.x() - c.x(), n.y() - c.y());
    update();
}

void MindMapViewer::setUserScaleFactor(double z) {
    z = std::clamp(z, MinUserScale, MaxUserScale);
    if (z == m_userScaleFactor)
        return;
    m_userScaleFactor = z;
    m_scaleFactor = m_deviceScaleFactor * z;
    cancelEditorModes(true);
    updateElementToolsVisibility();
    update();
    post(MindMapViewUserScaleChangedNotification, this);
    emit userScaleChanged();
}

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
    if (f / m_deviceScaleFactor < 5.0 / 0.9)
        f *= 0.9;
    setUserScaleFactor(f / m_deviceScaleFactor);
    const double s = m_scaleFactor;
    setPosition(QPointF(a.x() * s - (b.width() - a.width() * s) * 0.5,
                        a.y() * s - (b.height() - a.height() * s) * 0.5));
}

void MindMapViewer::zoomToRect(const QRectF &r, bool animated, double maxScale) {
    if (r.isEmpty())
        return;
    double f = std::min(width() / r.width(), height() / r.height()) / m_deviceScaleFactor;
    if (maxScale > 0.1)
        f = std::min(f, maxScale);
    zoomAtCenterPoint(f);
    scrollMapPointToCenter(r.center(), animated);
}

bool MindMapViewer::validateCommand(ViewCommand command) const {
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
        setUserScaleFactor(state->zoomScale());
        if (state->offsetValid())
            setPosition(state->offset());
        break;
    default:
        break;
    }
}

void MindMapViewer::mindMapLoaded(MindMapLoadKind kind) {
    mapContentChanged();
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
    case 3: // reloaded
        scrollSelectedElementVisible();
        break;
    default:
        break;
    }
    update();
    emit mapChanged();
}

// ---- painting -------------------------------------------------------------------------

quint32 MindMapViewer::paintFlags() {
    quint32 f = PaintDesigning;
    if (m_elementMover->isActive())
        f |= PaintShowAnchors;
    if (m_scrolling || m_elementTools->isDragging() || m_elementMover->isDragging() || isInplaceEditing())
        f |= m_scaleFactor >= 0.7 ? PaintSimplifyLines : (PaintSimplifyLines | PaintSimplifyFineDashes);
    if (m_scaleFactor <= 0.5)
        f |= PaintSimplifyFineDashes;
    if (!m_presentingSlides) {
        if (m_autoFocusser->enabled()) {
            m_autoFocusser->updateMindMap(m_mindMap);
            if (m_autoFocusser->enabled())
                f |= PaintAutoFocus;
        }
        if (m_readOnly)
            f |= PaintPresentationMode;
    } else {
        f |= PaintSlideshow;
        if (m_presentedSlide && m_presentedSlide->updateAutoFocus() && m_suppressDimmedElements)
            f |= PaintSuppressDimmed;
        f = (f & 0x77E) | PaintAutoFocus;
    }
    return f;
}

void MindMapViewer::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    // What the pass validates before it draws is drawn by it when it repaints the whole view.
    const QScopedValueRollback<bool> whole(m_paintingWholeView,
                                           (QRegion(rect()) - event->region()).isEmpty());
    paintCanvas(painter, event->rect());
}

void MindMapViewer::redraw() {
    if (!m_paintingWholeView)
        update();
}

void MindMapViewer::paintCanvas(QPainter &painter, const QRectF &rect) {
    if (!enabled()) {
        drawEmptyText(painter, rect);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const std::shared_ptr<MindMapStyle> &style = m_mindMap->style();
    painter.fillRect(rect, style ? style->backgroundColor().toQColor() : QColor(Qt::white));
    if (m_isForcedLocked)
        drawLockImage(painter);
    painter.translate(-m_position);
    painter.scale(m_scaleFactor, m_scaleFactor);
    const QRectF clip = getMapClipRect().adjusted(-10, -10, 10, 10);
    quint32 flags = paintFlags();
    MindMapPaintSelection selection(m_mindMap);
    // A pass on the screen does not read the selection's area: the one kept is
    // handed over when there is one, and none is measured for the pass.
    selection.setToMindMap(m_visualAreaValid ? m_visualArea : QRectF());
    // While the map stays unchanged (scrolling, zooming) the passes only read it. While something
    // is dragged the map changes on every step: ordinary passes.
    const bool changing = m_elementMover->isDragging() || m_elementTools->isDragging();
    // The first frame after a change is an ordinary pass: it validates what changed and measures
    // the branches as it paints what is in view, without walking the whole map for the frames
    // after it.
    const bool readOnly = !changing && m_readOnlyPassesPrepared;
    MindMapPainter::paintMindMap(painter, &selection, readOnly ? flags | PaintReadOnlyPass : flags, clip);
    if (!changing)
        m_readOnlyPassesPrepared = true;
    m_paintedSelectionArea = selectionPaintArea();
    m_paintedMultipleSelection = m_mindMap->hasMultipleSelection();
    painter.restore();
    if (m_isRecyclerMap)
        drawRecyclerImage(painter);
}

void MindMapViewer::drawEmptyText(QPainter &painter, const QRectF &rect) {
    painter.fillRect(rect, QColor::fromRgbF(0.5, 0.5, 0.5));
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3));
    const QString text = localizedString(QStringLiteral("editor_no_mindmap_selected"));
    if (text.isEmpty())
        return;
    const QRectF box(5, 16, width() - 10, height() - 16);
    QRectF used;
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text, &used);
    if (!m_emptyHint.isEmpty())
        painter.drawText(QRectF(5, used.bottom() + 8, width() - 10, height()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyHint);
}

void MindMapViewer::setEmptyHint(const QString &hint) {
    if (hint == m_emptyHint)
        return;
    m_emptyHint = hint;
    if (!enabled())
        update();
}

void MindMapViewer::drawRecyclerImage(QPainter &painter) {
    if (m_recyclerImage.isNull())
        m_recyclerImage = ResourceImages::imageNamed(QStringLiteral("recyclebin_128"));
    if (m_recyclerImage.isNull())
        return;
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(
        QPointF((width() - m_recyclerImage.width()) / 2.0, (height() - m_recyclerImage.height()) / 2.0),
        m_recyclerImage);
    painter.restore();
}

void MindMapViewer::drawLockImage(QPainter &painter) {
    if (m_lockImage.isNull())
        m_lockImage = ResourceImages::imageNamed(QStringLiteral("locked_64"));
    if (m_lockImage.isNull())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QPointF(24, 24), m_lockImage);
    painter.restore();
}

MindMapElement *MindMapViewer::toolTipElementAt(const QPointF &viewPoint) const {
    if (!enabled() || m_presentingSlides || isInplaceEditing())
        return nullptr;
    const QRectF view = rect();
    MindMapElement *found = nullptr;
    // The walk of the tooltip areas: a hidden topic ends its branch; the last
    // area under the point wins, as the topmost area would.
    std::function<void(MindMapNode *)> walk = [&](MindMapNode *node) {
        if (!node->isVisible())
            return;
        if (node->hasNote()) {
            const QRectF r = mapRectToViewRect(node->bounds());
            if (r.intersects(view) && r.contains(viewPoint))
                found = node;
        }
        for (const ContainedElementPtr &contained : node->containedElements()) {
            if (contained->elementType() != ElementTypeImage)
                continue;
            const QRectF r = mapRectToViewRect(contained->bounds());
            if (r.intersects(view) && r.contains(viewPoint))
                found = contained.get();
        }
        for (const MindMapNodePtr &child : node->children())
            walk(child.get());
    };
    for (const MindMapNodePtr &theme : m_mindMap->centralThemes())
        walk(theme.get());
    return found;
}

QString MindMapViewer::toolTipAt(const QPointF &viewPoint) const {
    MindMapElement *element = toolTipElementAt(viewPoint);
    if (!element)
        return QString();
    // Always plain text: a received map's note must not become markup that loads anything.
    return element->toolTip(viewToMapSpace(viewPoint));
}

bool MindMapViewer::event(QEvent *event) {
    // Once the user acts in the canvas, the view stays where the user takes it.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::NativeGesture:
    case QEvent::TouchBegin:
        m_scrollWhenShown = nullptr;
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), this);
        }
        return true;
    }
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && m_drag.kind == DragKind::None) {
            magnify(gesture->value());
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        // Escape and the arrows belong to the canvas while it has the focus.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && (m_drag.kind != DragKind::None || enabled())) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

// ---- node-editor callbacks ------------------------------------------------------------------

void MindMapViewer::mindMapChanged() {
    if (m_changingSelection) {
        // The element tools appear or go with the selection; its redraw covers them.
        if (m_mindMapChangedListener)
            m_mindMapChangedListener->mindMapChanged(m_mindMap);
        return;
    }
    mapContentChanged();
    redraw();
    if (m_mindMapChangedListener)
        m_mindMapChangedListener->mindMapChanged(m_mindMap);
    emit mapChanged();
}

void MindMapViewer::selectedElementChanged() {
    // A change of the selection alone leaves the map as it was measured and validated.
    const quint64 generation = m_mindMap ? m_mindMap->geometryGeneration() : 0;
    {
        const QScopedValueRollback<bool> changing(m_changingSelection, true);
        if (isInGroupEditMode() && (!m_mindMap || m_mindMap->selectedElement() != nodeGroupSource()))
            cancelGroupEditMode();
        if (!m_elementTools->isActive())
            m_elementTools->attachToSelection();
        updateElementToolsVisibility();
    }
    if (!m_mindMap || m_mindMap->geometryGeneration() != generation) {
        mapContentChanged();
        redraw();
    } else {
        redrawSelection();
    }
    emit mapChanged();
}

QRectF MindMapViewer::selectionPaintArea() const {
    QRectF area;
    if (!m_mindMap)
        return area;
    for (const MindMapElementPtr &element : m_mindMap->selection())
        area = area.united(MindMapPainter::selectedLookRect(element.get()));
    if (m_elementTools->visible()) {
        const double r = nodeToolsRadius + 3;
        for (NodeToolIndex i = 0; i < NodeCreatorTools::ToolCount; ++i) {
            const ElementToolState tool = m_elementTools->getToolStateAtIndex(i);
            if (!tool.visible)
                continue;
            const QPointF c = getElementToolLocation(tool);
            area = area.united(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        }
    }
    return area;
}

void MindMapViewer::redrawSelection() {
    // Auto focus dims what the selection does not reach; with several elements selected every
    // topic without a border is drawn a little differently.
    if (!m_mindMap || m_presentingSlides || m_autoFocusser->enabled() ||
        m_mindMap->hasMultipleSelection() != m_paintedMultipleSelection) {
        redraw();
        return;
    }
    if (m_paintingWholeView)
        return;
    for (const QRectF &area : {m_paintedSelectionArea, selectionPaintArea()})
        if (!area.isEmpty())
            update(mapRectToViewRect(area).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void MindMapViewer::updateElementTools(MindMapElement *) {
    mapContentChanged();
    if (!m_elementTools->isActive())
        m_elementTools->attachToSelection();
    redraw();
}

void MindMapViewer::updateElementToolsVisibility() {
    const bool visible = !isInplaceEditing() && !m_presentingSlides && m_mindMap &&
                         m_mindMap->selectedElementType() != 0 && !m_elementMover->isDragging() &&
                         m_userScaleFactor >= 0.4 && m_crossLinkSource.expired();
    m_elementTools->setVisible(visible);
}

void MindMapViewer::startEditingNewNode(MindMapNode *, const QByteArray &undoState) {
    if (m_mindMap && !undoState.isNull())
        m_mindMap->pushDelayedUndoableOperation(undoState);
}

void MindMapViewer::startEditingText(MindMapText *, const QByteArray &undoState, bool) {
    if (m_mindMap && !undoState.isNull())
        m_mindMap->pushDelayedUndoableOperation(undoState);
}

void MindMapViewer::createToolMoved(qint64 tool) {
    if (tool == creatorToolIndex && m_mindMap) {
        const QPointF l = m_elementTools->toolLocation(tool);
        MindMapNode *t = m_mindMap->hitTestNodes(l, nullptr);
        m_mindMap->setDropTarget(
            t && m_mindMap->canCreateCrossLinkFromSource(m_mindMap->selectedNode(), t) ? t : nullptr);
    }
    update();
}

void MindMapViewer::createToolInvokedAt(const QPointF &p) {
    update();
    if (!m_mindMap)
        return;
    MindMapNode *s = m_mindMap->selectedNode();
    MindMapNode *t = m_mindMap->hitTestNodes(p, nullptr);
    if (!s || t == s)
        return;
    if (!t) {
        m_mindMap->addChildNodeAtLocation(p);
        return;
    }
    if (CrossLink *link = m_mindMap->addCrossLinkFromSource(s, t))
        m_mindMap->setSelectedElement(link);
}

void MindMapViewer::relinkRelationToolMoved(bool movingSource, const QPointF &p) {
    update();
    if (!m_mindMap)
        return;
    MindMapRelation *line = m_mindMap->selectedRelation();
    if (!line) {
        m_mindMap->setDropTarget(nullptr);
        return;
    }
    MindMapNode *kept = movingSource ? line->targetNode() : line->sourceNode();
    MindMapNode *t = m_mindMap->hitTestNodes(p, kept);
    MindMapNode *valid = nullptr;
    if (t) {
        if (line->elementType() == ElementTypeCrossLink)
            valid = m_mindMap->canCreateCrossLinkFromSource(kept, t) ? t : nullptr;
        else if (line->elementType() == ElementTypeParentRelation && movingSource)
            valid = kept && kept->isValidParentNode(t) && t != kept->parent() ? t : nullptr;
    }
    m_mindMap->setDropTarget(valid);
}

void MindMapViewer::relinkRelationTo(bool movingSource, const QPointF &p) {
    update();
    if (!m_mindMap)
        return;
    MindMapRelation *line = m_mindMap->selectedRelation();
    if (!line)
        return;
    MindMapNode *kept = movingSource ? line->targetNode() : line->sourceNode();
    MindMapNode *t = m_mindMap->hitTestNodes(p, kept);
    if (!t)
        return;
    if (line->elementType() == ElementTypeCrossLink) {
        if (movingSource)
            m_mindMap->reconnectCrossLink(static_cast<CrossLink *>(line), t, kept);
        else
            m_mindMap->reconnectCrossLink(static_cast<CrossLink *>(line), kept, t);
    } else if (line->elementType() == ElementTypeParentRelation && movingSource && kept &&
               kept->isValidParentNode(t) && t != kept->parent()) {
        m_mindMap->prepareUndoableOperation(QStringLiteral("undoable_op_change_parent"));
        kept->setParent(t);
        t->setCollapsed(false);
    }
}

void MindMapViewer::hideTopicToolLongPressed(const QPointF &point) {
    toolLongPressed(hideTopicToolIndex, point);
}

// ---- modes -------------------------------------------------------------------------------

MindMapNode *MindMapViewer::crossLinkSource() const {
    return asNode(m_crossLinkSource.lock().get());
}

NodeGroup *MindMapViewer::nodeGroupSource() const {
    MindMapElement *element = m_nodeGroupSource.lock().get();
    return element && element->elementType() == ElementTypeGroup ? static_cast<NodeGroup *>(element)
                                                                 : nullptr;
}

void MindMapViewer::cancelEditorModes(bool all) {
    if (m_cancelling)
        return;
    m_cancelling = true;
    if (m_dragSelector)
        m_dragSelector->cancelMoveOperation();
    if (m_mindMap)
        m_mindMap->commitModelessEditor();
    if (all) {
        cancelCrossLinkMode();
        cancelGroupEditMode();
    }
    performCancelEditorModes();
    m_clearSelectionTimer.stop();
    m_ignoreResetTimer.stop();
    m_ignoreMouseDown = false;
    m_cancelling = false;
}

void MindMapViewer::addCrossLink() {
    cancelEditorModes(true);
    if (!m_mindMap || m_readOnly)
        return;
    m_mindMap->forceSingleSelection();
    MindMapNode *source = m_mindMap->selectedNode();
    if (!source)
        return;
    m_crossLinkSource = source->weak_from_this();
    m_mindMap->setDropTarget(source);
    updateElementToolsVisibility();
    showFeedbackModeView(FeedbackMode::AddingCrossLink);
}

bool MindMapViewer::handleCrossLinkCreation(MindMapNode *target) {
    MindMapNode *source = crossLinkSource();
    if (!source)
        return false;
    cancelCrossLinkMode();
    if (target == source || !m_mindMap)
        return true;
    if (CrossLink *link = m_mindMap->addCrossLinkFromSource(source, target))
        m_mindMap->setSelectedElement(link);
    return true;
}

void MindMapViewer::cancelCrossLinkMode() {
    if (!m_crossLinkSource.expired() || crossLinkSource()) {
        m_crossLinkSource.reset();
        if (m_mindMap)
            m_mindMap->setDropTarget(nullptr);
        updateElementToolsVisibility();
    }
    m_crossLinkSource.reset();
    hideFeedbackModeView();
}

void MindMapViewer::enterGroupEditMode() {
    cancelEditorModes(true);
    if (!m_mindMap)
        return;
    m_mindMap->forceSingleSelection();
    NodeGroup *group = m_mindMap->selectedNodeGroup();
    if (!group)
        return;
    m_nodeGroupSource = group->weak_from_this();
    showFeedbackModeView(FeedbackMode::EditingGroupBorders);
}

void MindMapViewer::cancelGroupEditMode() {
    m_nodeGroupSource.reset();
    hideFeedbackModeView();
}

void MindMapViewer::externalCancelFeedbackMode(bool) {
    cancelCrossLinkMode();
    cancelGroupEditMode();
    updateElementToolsVisibility();
    update();
}

void MindMapViewer::showFeedbackModeView(FeedbackMode mode) {
    if (m_feedbackModeView && m_feedbackModeView->mode() != mode)
        hideFeedbackModeView();
    if (!m_feedbackModeView)
        m_feedbackModeView = new FeedbackModeViewController(this, mode);
    QWidget *bar = m_feedbackModeView->view();
    if (bar->isVisible())
        return;
    const QSize fitting = m_feedbackModeView->fittingSize();
    bar->setGeometry(0, 0, fitting.width(), 0);
    bar->show();
    auto *animation = new QPropertyAnimation(bar, "geometry", bar);
    animation->setDuration(250);
    animation->setStartValue(QRect(0, 0, fitting.width(), 0));
    animation->setEndValue(QRect(0, 0, fitting.width(), fitting.height()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MindMapViewer::hideFeedbackModeView() {
    if (!m_feedbackModeView)
        return;
    QWidget *bar = m_feedbackModeView->view();
    m_feedbackModeView = nullptr;
    bar->hide();
    bar->deleteLater();
}

// ---- clicks ---------------------------------------------------------------------------------

bool MindMapViewer::handleNodeDetailsClick(MindMapElement *element, const QPointF &p,
                                           Qt::KeyboardModifiers modifiers) {
    MindMapNode *node = asNode(element);
    if (!node)
        return false;
    bool handled = false;
    switch (node->getHitTestInfo(p)) {
    case NodeHitIcon:
        handled = handleIconClick(node);
        break;
    case NodeHitHyperlink:
        handled = handleLinkClick(node, modifiers & Qt::ShiftModifier);
        break;
    case NodeHitVoiceMemo:
        handled = handleVoiceMemoClick(node);
        break;
    case NodeHitCheckbox:
        handled = handleCheckboxClick(node, p);
        break;
    case NodeHitCalendarIcon:
        handled = handleDateClick(node, true);
        break;
    case NodeHitDateText:
        handled = handleDateClick(node, false);
        break;
    default:
        break;
    }
    if (handled) {
        m_ignoreMouseDown = true;
        m_ignoreResetTimer.start(QApplication::doubleClickInterval());
    }
    return handled;
}

bool MindMapViewer::handleIconClick(MindMapNode *) {
    if (m_readOnly || !m_mindMap)
        return false;
    m_mindMap->showIconPickerPanel();
    return true;
}

bool MindMapViewer::handleDateClick(MindMapNode *node, bool onIcon) {
    if (m_readOnly || !m_mindMap || !node)
        return false;
    if (!onIcon && node->showsOnlyDate())
        return false;
    m_mindMap->setSelectedNode(node);
    m_mindMap->showDatePickerPanel();
    return true;
}

bool MindMapViewer::handleContactLink(int linkType, const QString &) {
    // The contact card and picker come with the editor window; the click is taken.
    return linkType == LinkPhoneContact || linkType == LinkEmailContact;
}

bool MindMapViewer::handleLinkClick(MindMapNode *node, bool openInNewWindow) {
    if (m_linkFollower)
        return m_linkFollower->handleLinkClick(node, openInNewWindow);
    if (!node || !node->diagramLink() || !node->diagramLink()->isValid() || !m_mindMap)
        return false;
    m_mindMap->setSelectedElement(node);
    post(MindMapViewHandleLinkClickedNotification, this,
         {{QStringLiteral("linkInfo"), node->diagramLink()->linkID()},
          {QStringLiteral("linkType"), int(node->diagramLink()->linkType())}});
    return true;
}

bool MindMapViewer::handleVoiceMemoClick(MindMapNode *node) {
    if (m_linkFollower)
        return m_linkFollower->handleVoiceMemoClick(node);
    if (!node || !node->hasVoiceMemo() || !m_mindMap)
        return false;
    m_mindMap->setSelectedElement(node);
    post(MindMapViewVoiceMemoClickedNotification, this, {{QStringLiteral("linkInfo"), node->voiceMemo()}});
    return true;
}

void MindMapViewer::openFullSizeImage() {
    if (m_linkFollower) {
        m_linkFollower->openFullSizeImage();
        return;
    }
    MindMapImage *image = m_mindMap ? m_mindMap->selectedImage() : nullptr;
    if (!image)
        return;
    QVariantMap info{{QStringLiteral("imageHash"), image->imageHash()}};
    if (!image->imageLink().isEmpty())
        info.insert(QStringLiteral("linkInfo"), image->imageLink());
    post(MindMapViewOpenFullSizeImageNotification, this, info);
}

void MindMapViewer::setLinkFollower(std::unique_ptr<LinkFollower> follower) {
    m_linkFollower = std::move(follower);
}

void MindMapViewer::setPictureCommands(std::unique_ptr<PictureCommands> commands) {
    m_pictureCommands = std::move(commands);
}

void MindMapViewer::addImageUnlinked(bool unlinked) {
    if (m_pictureCommands)
        m_pictureCommands->addImageUnlinked(unlinked);
}

void MindMapViewer::editSelectedImage() {
    if (m_pictureCommands)
        m_pictureCommands->editSelectedImage();
}

void MindMapViewer::invokeEmbeddedImagePicker() {
    if (m_pictureCommands)
        m_pictureCommands->invokeEmbeddedImagePicker();
}

void MindMapViewer::addImageAsTopic() {
    if (m_pictureCommands)
        m_pictureCommands->addImageAsTopic();
}

void MindMapViewer::addImageFromPasteboard(Pasteboard *pasteboard, MindMapNode *node) {
    if (m_pictureCommands)
        m_pictureCommands->addImageFromPasteboard(pasteboard, node);
}

// ---- drops ----------------------------------------------------------------------------------

void MindMapViewer::setDropHandler(std::unique_ptr<MindMapDropHandler> handler) {
    m_dropHandler = std::move(handler);
    setAcceptDrops(m_dropHandler != nullptr);
}

void MindMapViewer::setDropTarget(MindMapNode *node) {
    if (!m_mindMap || m_mindMap->dropTarget() == node)
        return;
    const bool prepared = m_readOnlyPassesPrepared;
    const bool measured = m_visualAreaValid;
    const quint64 generation = m_mindMap->geometryGeneration();
    m_mindMap->setDropTarget(node);
    if (m_mindMap->geometryGeneration() == generation) {
        m_readOnlyPassesPrepared = prepared;
        m_visualAreaValid = measured;
    }
}

void MindMapViewer::dragEnterEvent(QDragEnterEvent *event) {
    if (m_dropHandler)
        m_dropHandler->dragEntered(event);
    else
        event->ignore();
}

void MindMapViewer::dragMoveEvent(QDragMoveEvent *event) {
    if (m_dropHandler)
        m_dropHandler->dragUpdated(event);
    else
        event->ignore();
}

void MindMapViewer::dragLeaveEvent(QDragLeaveEvent *event) {
    if (m_dropHandler)
        m_dropHandler->dragExited();
    event->accept();
}

void MindMapViewer::dropEvent(QDropEvent *event) {
    if (m_dropHandler)
        m_dropHandler->performDrop(event);
    else
        event->ignore();
}

NodeGroup *MindMapViewer::groupContainingSelectedNode() const {
    MindMapNode *node = m_mindMap ? m_mindMap->selectedNode() : nullptr;
    if (!node)
        return nullptr;
    for (const NodeGroupPtr &group : m_mindMap->nodeGroups())
        if (group->containsNode(node))
            return group.get();
    return nullptr;
}

void MindMapViewer::clearSelectionTimerTick() {
    m_clearSelectionTimer.stop();
    if (!m_mindMap)
        return;
    if (m_mindMap->hasMultipleSelection())
        m_mindMap->forceSingleSelection();
    else
        m_mindMap->setSelectedElement(groupContainingSelectedNode());
}

void MindMapViewer::scheduleSelectionClear() {
    m_clearSelectionTimer.start(QApplication::doubleClickInterval() + 100);
}

void MindMapViewer::cancelOperation() {
    if (m_presentingSlides) {
        post(MindMapViewEscapePressedNotification, this);
        return;
    }
    if (!m_crossLinkSource.expired() || isActionBarVisible() || isInGroupEditMode()) {
        cancelEditorModes(true);
        return;
    }
    if (m_mindMap && m_mindMap->selectedElement()) {
        clearSelectionTimerTick();
        return;
    }
    post(MindMapViewEscapePressedNotification, this);
}

// An arrow key: the next or previous slide while presenting, else a step of the
// selection through the layout (the key's function-key code).
void MindMapViewer::arrowKey(int key, bool forward) {
    if (!enabled())
        return;
    if (!m_presentingSlides)
        m_keyboardHandler->arrowKeyPressed(key);
    else if (forward)
        nextSlide();
    else
        previousSlide();
}

void MindMapViewer::moveUp() {
    arrowKey(63232, false);
}

void MindMapViewer::moveDown() {
    arrowKey(63233, true);
}

void MindMapViewer::moveLeft() {
    arrowKey(63234, false);
}

void MindMapViewer::moveRight() {
    arrowKey(63235, true);
}

// ---- mouse routing ----------------------------------------------------------------------------

void MindMapViewer::mousePressEvent(QMouseEvent *event) {
    if (m_drag.kind != DragKind::None) {
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    mouseDown(event, 1);
}

void MindMapViewer::mouseDoubleClickEvent(QMouseEvent *event) {
    if (m_drag.kind != DragKind::None) {
        event->accept();
        return;
    }
    mouseDown(event, 2);
}

void MindMapViewer::mouseDown(QMouseEvent *event, int clickCount) {
    event->accept();
    const bool blocked = isInplaceEditing() || m_ignoreMouseDown || isActionBarVisible();
    MindMapNode *source = crossLinkSource();
    cancelEditorModes(false);
    if (blocked || !enabled() || m_presentingSlides)
        return;
    const QPointF p = viewToMapSpace(event->position());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool leftPress = event->button() == Qt::LeftButton;

    // A middle-button drag scrolls (window managers often take Alt-drags), and so
    // does an Alt-drag, except on a topic with a parent and children: there Alt
    // turns the branch around the parent as the mover does.
    if (event->button() == Qt::MiddleButton) {
        startScrolling(event);
        return;
    }
    if (modifiers & Qt::AltModifier && leftPress) {
        MindMapNode *pressed =
            !source && !m_readOnly && clickCount == 1 ? m_mindMap->hitTestNodes(p, nullptr) : nullptr;
        if (!pressed || !pressed->parent() || pressed->children().isEmpty() || isInGroupEditMode()) {
            startScrolling(event);
            return;
        }
    }
    if (!source) {
        const NodeToolIndex tool = m_elementTools->hitTest(p);
        if (tool >= 0) {
            if (isInGroupEditMode())
                cancelGroupEditMode();
            handleElementTools(event, tool);
            return;
        }
        if (!leftPress && isInGroupEditMode()) {
            externalCancelFeedbackMode(true);
            return;
        }
    } else if (!leftPress) {
        externalCancelFeedbackMode(false);
        return;
    }

    MindMapElement *e = m_mindMap->hitTestNodes(p, nullptr, !source);
    if (!source && !e) {
        if (MindMapNode *marker = m_mindMap->hitTestMarkerTools(p)) {
            cancelEditorModes(true);
            if (marker->isVisible()) {
                m_mindMap->setSelectedElement(marker);
                m_mindMap->toggleCollapsed();
            } else {
                m_mindMap->setSelectedElement(marker->parentRelation());
                m_mindMap->showTopic(marker);
                m_mindMap->setSelectedElement(marker);
            }
            return;
        }
        e = m_mindMap->hitTestRelations(p);
        if (!e)
            e = m_mindMap->hitTestNodeGroups(p);
    }

    if (!e) {
        if (!leftPress)
            return;
        if (clickCount >= 2) {
            if (source)
                cancelCrossLinkMode();
            if (isInGroupEditMode())
                cancelGroupEditMode();
            if (m_readOnly)
                return;
            if (MindMapElement *selected = m_mindMap->selectedElement()) {
                if (selected->elementType() == ElementTypeImage ||
                    selected->elementType() == ElementTypeText) {
                    auto *contained = static_cast<ContainedElement *>(selected);
                    if (MindMapNode *container = asNode(contained->container()))
                        m_mindMap->setSelectedElement(container);
                }
                m_mindMap->addChildNodeAtLocation(p);
            } else {
                m_mindMap->addCentralThemeAtLocation(p);
            }
            return;
        }
        if (modifiers & Qt::ControlModifier) {
            startLassoSelection(event);
            return;
        }
        if (!isInGroupEditMode())
            scheduleSelectionClear();
        startScrolling(event);
        return;
    }

    if (source) {
        if (MindMapNode *node = asNode(e); node && handleCrossLinkCreation(node))
            return;
        cancelCrossLinkMode();
    }
    if (NodeGroup *group = nodeGroupSource()) {
        if (MindMapNode *node = asNode(e))
            m_mindMap->toggleNode(node, group);
        return;
    }
    if (!leftPress) {
        if (!m_readOnly && m_mindMap->hasMultipleSelection() && e->isSelected())
            return;
        m_mindMap->setSelectedElement(e);
        return;
    }
    if (clickCount == 1) {
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)) && handleNodeDetailsClick(e, p, modifiers))
            return;
        const bool lockedImage =
            e->elementType() == ElementTypeImage && static_cast<MindMapImage *>(e)->positionLocked();
        if (lockedImage || m_readOnly) {
            m_mindMap->setSelectedElement(e);
            startScrolling(event);
        } else {
            moveSelectedElement(e, event);
        }
        return;
    }
    m_mindMap->setSelectedElement(e);
    const int type = e->elementType();
    if (!m_readOnly) {
        if (type == ElementTypeNode || type == ElementTypeText)
            m_mindMap->editText();
        else if (type == ElementTypeGroup)
            enterGroupEditMode();
        else if (type == ElementTypeImage)
            openFullSizeImage();
    } else if (type == ElementTypeImage) {
        openFullSizeImage();
    }
    updateElementToolsVisibility();
}

void MindMapViewer::contextMenuEvent(QContextMenuEvent *event) {
    // The secondary click was routed at the press; the editing canvas brings the menu.
    event->accept();
}

// ---- wheel, gesture and keys -------------------------------------------------------------------

void MindMapViewer::wheelEvent(QWheelEvent *event) {
    event->accept();
    if (m_presentingSlides || m_drag.kind != DragKind::None || !enabled())
        return;
    // Deltas in lines of 10 points: a notch of a wheel is 4 lines, a touchpad reports points.
    QPointF delta;
    if (!event->pixelDelta().isNull())
        delta = QPointF(event->pixelDelta()) / 10.0;
    else
        delta = QPointF(event->angleDelta()) / 120.0 * 4.0;
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        const double d = delta.x() + delta.y();
        if (d > 0)
            zoomIn();
        else if (d < 0)
            zoomOut();
        return;
    }
    scrollBy(-10 * delta.x(), -10 * delta.y());
}

void MindMapViewer::magnify(double magnification) {
    if (m_presentingSlides || !enabled())
        return;
    zoomAtCenterPoint(m_userScaleFactor * (1 + magnification));
}

void MindMapViewer::keyPressEvent(QKeyEvent *event) {
    if (m_drag.kind != DragKind::None) {
        event->accept();
        if (event->key() == Qt::Key_Escape)
            endDrag(true);
        return;
    }
    if (!enabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            cancelOperation();
            return;
        case Qt::Key_Up:
            moveUp();
            return;
        case Qt::Key_Down:
            moveDown();
            return;
        case Qt::Key_Left:
            moveLeft();
            return;
        case Qt::Key_Right:
            moveRight();
            return;
        case Qt::Key_PageDown:
            scrollPageDown();
            return;
        case Qt::Key_PageUp:
            scrollPageUp();
            return;
        case Qt::Key_Home:
            scrollToBeginningOfDocument();
            return;
        case Qt::Key_End:
            scrollToEndOfDocument();
            return;
        default:
            break;
        }
    }
    if (!m_presentingSlides && performEditingKey(event))
        return;
    QWidget::keyPressEvent(event);
}

void MindMapViewer::ignoreMouseDownFor(int milliseconds) {
    m_ignoreMouseDown = true;
    m_ignoreResetTimer.start(milliseconds);
}

bool MindMapViewer::performEditingKey(QKeyEvent *event) {
    if (m_readOnly || !m_mindMap)
        return false;
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Tab:
        if (m_mindMap->selectedNode()) {
            m_mindMap->addChildNode();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_mindMap->selectedNode()) {
            if (event->modifiers() & Qt::ShiftModifier)
                m_mindMap->insertSiblingNode();
            else
                m_mindMap->addSiblingNode();
            return true;
        }
        return false;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (m_mindMap->selectedElement()) {
            m_mindMap->deleteSelection();
            return true;
        }
        return false;
    case Qt::Key_Space:
        if (m_mindMap->selectedNode()) {
            m_mindMap->toggleCollapsed();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- drags ------------------------------------------------------------------------------------

double MindMapViewer::childMoveDelay() {
    const QVariant value =
        UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("editorChildMoveDelay"));
    bool ok = false;
    double d = value.isValid() ? value.toDouble(&ok) : 0.8;
    if (!ok && value.isValid())
        d = 0.8;
    return std::max(std::min(d, 3.0), 0.2);
}

void MindMapViewer::startScrolling(QMouseEvent *event) {
    m_drag = DragState();
    m_drag.kind = DragKind::Scroll;
    m_drag.button = event->button();
    m_drag.last = roundedPoint(event->position());
    m_scrolling = false;
}

void MindMapViewer::moveSelectedElement(MindMapElement *element, QMouseEvent *event) {
    m_drag = DragState();
    m_drag.kind = DragKind::Move;
    m_drag.button = event->button();
    m_drag.last = event->position();
    m_drag.mapLast = viewToMapSpace(m_drag.last);
    m_dragClock.start();
    m_drag.deadline = qint64(childMoveDelay() * 1000);
    m_dragTimer.start();
    bool canSelectBranch = false;
    m_elementMover->beginMoveOperation(element, event->modifiers(), m_drag.mapLast, &canSelectBranch);
    m_drag.canSelectBranch = canSelectBranch;
}

void MindMapViewer::handleElementTools(QMouseEvent *event, NodeToolIndex tool) {
    if (!m_mindMap || m_mindMap->selectedElementType() == 0)
        return;
    m_drag = DragState();
    m_drag.kind = DragKind::Tool;
    m_drag.button = event->button();
    m_drag.tool = tool;
    m_drag.last = event->position();
    m_drag.longPressable = tool == rightWrapToolIndex || tool == collapseToolIndex ||
                           tool == hideTopicToolIndex || tool == rotateToolIndex;
    m_drag.pressOnly = tool == collapseToolIndex || tool == hideTopicToolIndex;
    m_dragClock.start();
    m_drag.deadline = tool == rotateToolIndex ? 1200 : 800;
    m_dragTimer.start();
    m_elementTools->beginToolMove(tool, viewToMapSpace(m_drag.last));
}

void MindMapViewer::startLassoSelection(QMouseEvent *event) {
    m_drag = DragState();
    m_drag.kind = DragKind::Lasso;
    m_drag.button = event->button();
    m_drag.last = roundedPoint(event->position());
    m_dragTimer.start();
    m_dragSelector->beginMoveOperation(viewToMapSpace(m_drag.last), event->modifiers() & Qt::ShiftModifier);
}

void MindMapViewer::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (m_drag.kind != DragKind::None && (event->buttons() & m_drag.button))
        dragMoved(event, false);
}

void MindMapViewer::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (m_drag.kind != DragKind::None && event->button() == m_drag.button)
        dragMoved(event, true);
}

void MindMapViewer::dragMoved(QMouseEvent *event, bool release) {
    switch (m_drag.kind) {
    case DragKind::Scroll: {
        const QPointF p = roundedPoint(event->position());
        if (!m_scrolling) {
            if (std::abs(p.x() - m_drag.last.x()) >= DragThreshold ||
                std::abs(p.y() - m_drag.last.y()) >= DragThreshold)
                m_scrolling = true;
        }
        if (m_scrolling && p != m_drag.last) {
            // The map follows the pointer.
            scrollBy(m_drag.last.x() - p.x(), m_drag.last.y() - p.y());
            m_drag.last = p;
        }
        break;
    }
    case DragKind::Move: {
        const QPointF p = event->position();
        m_drag.autoScroll = calculateAutoScrollVector(p);
        const QPointF m = viewToMapSpace(p);
        if (!m_elementMover->isDragging() && (std::abs(p.x() - m_drag.last.x()) >= DragThreshold ||
                                              std::abs(p.y() - m_drag.last.y()) >= DragThreshold)) {
            m_drag.canSelectBranch = false;
            m_elementMover->startMoving();
            updateElementToolsVisibility();
        }
        if (m_elementMover->isDragging()) {
            if (m != m_drag.mapLast)
                m_elementMover->moveSelection(m);
            m_drag.last = p;
            m_drag.mapLast = m;
        }
        break;
    }
    case DragKind::Tool: {
        m_drag.last = event->position();
        m_drag.autoScroll = calculateAutoScrollVector(m_drag.last);
        m_elementTools->moveActiveToolTo(viewToMapSpace(m_drag.last));
        break;
    }
    case DragKind::Lasso: {
        const QPointF p = roundedPoint(event->position());
        if (!m_dragSelector->isSelecting() && (std::abs(p.x() - m_drag.last.x()) >= DragThreshold ||
                                               std::abs(p.y() - m_drag.last.y()) >= DragThreshold))
            m_dragSelector->startMoving();
        if (m_dragSelector->isSelecting()) {
            m_drag.autoScroll = calculateAutoScrollVector(p);
            if (p != m_drag.last)
                m_dragSelector->moveSelection(viewToMapSpace(p));
            m_drag.last = p;
        }
        break;
    }
    case DragKind::None:
        return;
    }
    if (release)
        endDrag(false);
}

void MindMapViewer::dragTick() {
    switch (m_drag.kind) {
    case DragKind::Move:
        if (m_drag.canSelectBranch && m_dragClock.elapsed() >= m_drag.deadline) {
            m_drag.canSelectBranch = false;
            m_elementMover->branchSelectionTimerTick();
        } else if (m_elementMover->isDragging() && autoScrollWithVector(m_drag.autoScroll)) {
            m_drag.mapLast = viewToMapSpace(m_drag.last);
            m_elementMover->moveSelection(m_drag.mapLast);
        }
        break;
    case DragKind::Tool:
        if (m_drag.longPressable && m_dragClock.elapsed() >= m_drag.deadline &&
            (m_drag.pressOnly || !m_elementTools->isDragging())) {
            endDrag(true, true);
        } else if (m_elementTools->supportsAutoScroll() && autoScrollWithVector(m_drag.autoScroll)) {
            m_elementTools->moveActiveToolTo(viewToMapSpace(m_drag.last));
        }
        break;
    case DragKind::Lasso:
        if (autoScrollWithVector(m_drag.autoScroll))
            m_dragSelector->moveSelection(viewToMapSpace(m_drag.last));
        break;
    default:
        m_dragTimer.stop();
        break;
    }
}

void MindMapViewer::endDrag(bool cancelled, bool longPress) {
    const DragState drag = m_drag;
    m_drag = DragState();
    m_dragTimer.stop();
    switch (drag.kind) {
    case DragKind::Scroll:
        if (m_scrolling) {
            m_scrolling = false;
            update();
        }
        break;
    case DragKind::Move:
        if (cancelled)
            m_elementMover->cancelMoveOperation();
        m_elementMover->endMoveOperation();
        updateElementToolsVisibility();
        break;
    case DragKind::Tool: {
        if (m_mindMap)
            m_mindMap->setDropTarget(nullptr);
        const QPointF toolPoint = m_elementTools->toolLocation(drag.tool);
        if (cancelled)
            m_elementTools->cancelToolMove();
        else
            m_elementTools->endToolMove();
        if (longPress)
            toolLongPressed(drag.tool, toolPoint);
        break;
    }
    case DragKind::Lasso:
        if (cancelled)
            m_dragSelector->cancelMoveOperation();
        m_dragSelector->endMoveOperation();
        break;
    case DragKind::None:
        break;
    }
    // A move repaints through the mover what it changed (after a click only the selection).
    if (drag.kind != DragKind::Move && drag.kind != DragKind::None)
        update();
}

// ---- long-press menus ---------------------------------------------------------------------------

void MindMapViewer::toolLongPressed(NodeToolIndex tool, const QPointF &mapPoint) {
    if (tool == collapseToolIndex) {
        popUpToolMenu(QStringLiteral("collapse_menu_title"),
                      {{QStringLiteral("collapse_children"), QStringLiteral("collapseChildren")},
                       {QStringLiteral("expand_children"), QStringLiteral("expandChildren")},
                       {QStringLiteral("collapse_full"), QStringLiteral("fullCollapse")},
                       {QStringLiteral("expand_full"), QStringLiteral("fullExpand")}},
                      mapPoint);
    } else if (tool == rotateToolIndex) {
        popUpToolMenu(QStringLiteral("rotate_flip_title"),
                      {{QStringLiteral("rotate_90_right"), QStringLiteral("rotate90CW")},
                       {QStringLiteral("rotate_90_left"), QStringLiteral("rotate90CCW")},
                       {QStringLiteral("rotate_180"), QStringLiteral("rotate180")},
                       {QStringLiteral("flip_horizontal"), QStringLiteral("flipBranchHorizontal")},
                       {QStringLiteral("flip_vertical"), QStringLiteral("flipBranchVertical")}},
                      mapPoint);
    } else if (tool == hideTopicToolIndex) {
        MindMapNode *node = m_mindMap ? m_mindMap->selectedNode() : nullptr;
        const bool single = !node || node->parent();
        QList<QPair<QString, QString>> items;
        if (single)
            items.append({QStringLiteral("action_hide"), QStringLiteral("hideSelected")});
        items.append({QStringLiteral("hide_children"), QStringLiteral("hideChildren")});
        items.append({QStringLiteral("hide_full"), QStringLiteral("fullHide")});
        items.append({QString(), QString()});
        if (single)
            items.append({QStringLiteral("action_show"), QStringLiteral("showSelected")});
        items.append({QStringLiteral("show_children"), QStringLiteral("showChildren")});
        items.append({QStringLiteral("show_full"), QStringLiteral("fullShow")});
        popUpToolMenu(QStringLiteral("hide_show_menu_title"), items, mapPoint);
    } else if (tool == rightWrapToolIndex && m_mindMap) {
        m_mindMap->applyDefaultWordWrap();
        scrollSelectedElementVisible();
    }
}

void MindMapViewer::popUpToolMenu(const QString &titleKey, const QList<QPair<QString, QString>> &items,
                                  const QPointF &mapPoint) {
    QMenu menu(localizedString(titleKey), this);
    menu.setObjectName(titleKey);
    for (const auto &[key, command] : items) {
        if (key.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(localizedString(key));
        action->setData(command);
    }
    QAction *chosen = menu.exec(mapToGlobal(mapToViewSpace(mapPoint).toPoint()));
    if (chosen)
        emit toolMenuCommandChosen(chosen->data().toString());
}

// ---- slides ------------------------------------------------------------------------------------

void MindMapViewer::setPresentingSlides(bool presenting) {
    if (presenting == m_presentingSlides)
        return;
    m_presentingSlides = presenting;
    updateElementToolsVisibility();
    update();
}

void MindMapViewer::setPresentedSlide(MapSlide *slide) {
    if (slide == m_presentedSlide)
        return;
    m_presentedSlide = slide;
    if (m_presentingSlides)
        update();
}

void MindMapViewer::slideDeleted(MapSlide *slide) {
    if (slide == m_presentedSlide)
        setPresentedSlide(nullptr);
}

void MindMapViewer::allSlidesDeleted() {
    setPresentedSlide(nullptr);
}

void MindMapViewer::nextSlide() {
    emit nextSlideRequested();
}

void MindMapViewer::previousSlide() {
    emit previousSlideRequested();
}

// ---- settings ----------------------------------------------------------------------------------

void MindMapViewer::setTopicHasHideTool(bool value) {
    if (value == m_topicHasHideTool)
        return;
    m_topicHasHideTool = value;
    MindMapNode::setTopicHasCollapseHideTools(value);
    selectedElementChanged();
}

void MindMapViewer::setTopicHasResizeTool(bool value) {
    if (value == m_topicHasResizeTool)
        return;
    m_topicHasResizeTool = value;
    NodeCreatorTools::setTopicHasResizeTool(value);
    selectedElementChanged();
}

void MindMapViewer::setCenterConnectedCentralThemes(bool value) {
    setConnectCTAtEgdes(!value);
    if (value == m_centerConnectedCentralThemes)
        return;
    m_centerConnectedCentralThemes = value;
    if (m_mindMap)
        m_mindMap->requestLayout();
    selectedElementChanged();
}

void MindMapViewer::setSuppressDimmedElements(bool value) {
    if (value == m_suppressDimmedElements)
        return;
    m_suppressDimmedElements = value;
    if (m_presentingSlides)
        update();
}

} // namespace quorvix
