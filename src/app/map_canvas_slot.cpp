/*
 * Shows a whole map at one pixel per map unit in a scroll area and turns left clicks into a
 * selection. The slot registers itself with the map as node editor and change listener; loads and
 * changes then come back as callbacks that recompute m_area, reset the scroll ranges and emit
 * mapChanged. Painting and hit testing share origin(), which derives the map point at the
 * viewport's corner from m_area and the scroll bars, so both agree on where a topic is. The map is
 * not owned and must outlive the registration, because detaching calls into it.
 */
#include "app/map_canvas_slot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/mind_map.h"
#include "model/mind_map_element.h"
#include "model/mind_map_node.h"

namespace quorvix {

namespace {

// Blank map units kept on each side of the map's visual area; a map 1880 wide gets an m_area 2000
// wide.
constexpr double Margin = 60.0;

} // namespace

MapCanvasSlot::MapCanvasSlot(MindMap *map, QWidget *parent) : QAbstractScrollArea(parent), m_map(map) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setObjectName(QStringLiteral("mapCanvas"));
    if (m_map) {
        m_map->setNodeEditor(this);
        m_map->addChangeListener(this);
    }
    updateArea();
}

MapCanvasSlot::~MapCanvasSlot() {
    detachFromMap();
}

void MapCanvasSlot::detachFromMap() {
    if (!m_map)
        return;
    // Another editor may have taken over the map since, and its registration must stay.
    if (m_map->nodeEditor() == this)
        m_map->setNodeEditor(nullptr);
    m_map->removeChangeListener(this);
    m_map = nullptr;
    // With m_map null this empties m_area, sets the scroll ranges to zero and repaints, which
    // brings up the placeholder.
    updateArea();
}

void MapCanvasSlot::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    viewport()->update();
}

void MapCanvasSlot::startEditingNewNode(MindMapNode *, const QByteArray &undoState) {
    // A null state means there is no step to push; an empty but non-null one still goes through.
    if (m_map && !undoState.isNull())
        m_map->pushDelayedUndoableOperation(undoState);
}

void MapCanvasSlot::startEditingText(MindMapText *, const QByteArray &undoState, bool) {
    if (m_map && !undoState.isNull())
        m_map->pushDelayedUndoableOperation(undoState);
}

void MapCanvasSlot::setPlaceholder(const QString &title, const QString &hint) {
    if (title == m_placeholderTitle && hint == m_placeholderHint)
        return;
    m_placeholderTitle = title;
    m_placeholderHint = hint;
    viewport()->update();
}

void MapCanvasSlot::mindMapLoaded(MindMapLoadKind) {
    // The area must be fresh before centring: centerOn measures from m_area, and the scroll bars
    // clamp to the ranges set here.
    updateArea();
    scrollMindMapToCenter();
    emit mapChanged();
}

void MapCanvasSlot::mindMapDidChange(MindMap *, qint64) {
    updateArea();
    viewport()->update();
    emit mapChanged();
}

// Derives the scroll ranges from the map's area. With an m_area 2000 wide and a view of 800, the
// horizontal bar runs from 0 to 1200; an area that fits the view, or an empty one, gives 0 to 0.
void MapCanvasSlot::updateArea() {
    m_area = QRectF();
    if (m_map && m_map->enabled() && !m_map->isEmpty())
        m_area = m_map->getVisualArea(false).adjusted(-Margin, -Margin, Margin, Margin);
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_area.width())) - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_area.height())) - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    viewport()->update();
}

// Each axis is decided separately. With m_area from -60 to 440 and a view 800 wide, x is 190 - 400
// = -210, leaving 150 pixels free on both sides. With an area wider than the view and the bar at
// 300, x is -60 + 300 = 240.
QPointF MapCanvasSlot::origin() const {
    const QSize view = viewport()->size();
    // A map smaller than the view sits in its middle.
    const double x = m_area.width() < view.width() ? m_area.center().x() - view.width() / 2.0
                                                   : m_area.left() + horizontalScrollBar()->value();
    const double y = m_area.height() < view.height() ? m_area.center().y() - view.height() / 2.0
                                                     : m_area.top() + verticalScrollBar()->value();
    return QPointF(x, y);
}

QPointF MapCanvasSlot::mapPointAt(const QPoint &viewportPoint) const {
    return origin() + QPointF(viewportPoint);
}

// Scroll values count from m_area's left and top edges: for x 1000, a left edge of -60 and a view
// of 800 the value is 660. The bars clamp it, so a point near the border lands off centre, and a
// map that fits the view does not move.
void MapCanvasSlot::centerOn(const QPointF &mapPoint) {
    const QSize view = viewport()->size();
    horizontalScrollBar()->setValue(int(mapPoint.x() - m_area.left() - view.width() / 2.0));
    verticalScrollBar()->setValue(int(mapPoint.y() - m_area.top() - view.height() / 2.0));
    viewport()->update();
}

void MapCanvasSlot::scrollElementVisible(MindMapElement *element) {
    if (!element)
        return;
    // A location already in view leaves the scroll position alone, so the map does not jump.
    const QRectF visible(origin(), QSizeF(viewport()->size()));
    if (!visible.contains(element->location()))
        centerOn(element->location());
}

void MapCanvasSlot::scrollElementToCenter(MindMapElement *element, bool) {
    if (element)
        centerOn(element->location());
}

void MapCanvasSlot::scrollMindMapToCenter() {
    if (!m_area.isEmpty())
        centerOn(m_area.center());
}

void MapCanvasSlot::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateArea();
}

void MapCanvasSlot::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    // A disabled map counts as no map, matching updateArea, which leaves m_area empty for it.
    if (!m_map || !m_map->enabled()) {
        painter.fillRect(event->rect(), palette().color(QPalette::Window).darker(104));
        const QRect box = viewport()->rect().adjusted(40, 0, -40, 0);
        QFont titleFont = font();
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
        titleFont.setBold(true);
        painter.setFont(titleFont);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        // The title's box ends 10 pixels above this line and the hint starts on it, so the pair
        // stays centred at any height.
        const int middle = box.center().y();
        painter.drawText(QRect(box.left(), middle - 60, box.width(), 50), Qt::AlignHCenter | Qt::AlignBottom,
                         m_placeholderTitle);
        QColor hint = palette().color(QPalette::WindowText);
        hint.setAlpha(170);
        painter.setPen(hint);
        painter.setFont(font());
        painter.drawText(QRect(box.left(), middle, box.width(), 80),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_placeholderHint);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QPointF topLeft = origin();
    // The exposed rectangle in map coordinates, which the painter pass takes as its clip.
    const QRectF clip = QRectF(event->rect()).translated(topLeft);
    MindMapPaintSelection selection(m_map);
    selection.setToMindMap();
    MindMapPainter pass(painter, &selection, 0, clip);
    // The fill uses viewport coordinates and so has to come before the translation; afterwards it
    // would land shifted by the scroll offset.
    painter.fillRect(event->rect(), pass.backgroundColor().toQColor());
    painter.translate(-topLeft);
    pass.paintStructure();
}

void MapCanvasSlot::mousePressEvent(QMouseEvent *event) {
    // Focus is taken before the checks, so a right click or a click on the placeholder gives it
    // too.
    setFocus(Qt::MouseFocusReason);
    if (!m_map || !m_map->enabled() || event->button() != Qt::LeftButton)
        return;
    const QPointF point = mapPointAt(event->position().toPoint());
    MindMapNode *node = m_map->hitTestNodes(point, nullptr);
    m_map->setSelectedElement(node);
    viewport()->update();
}

} // namespace quorvix
