#include "canvas/mind_map_viewer.h"

#include <QApplication>
#include <QPainter>
#include <QScopedValueRollback>

#include "canvas/auto_focusser.h"
#include "canvas/element_mover.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/map_slide.h"
#include "model/mind_map.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "styles/mind_map_style.h"

// The viewer's painting pass: the flags of a pass, the map painted in view, and the empty, locked and
// recycled looks.

namespace quorvix {

namespace {
// A picture of the resources, read once into `kept`, drawn opaque where `place` puts a picture of
// its size: in the widget's coordinates when `widgetCoordinates`, else in the painter's.
template <class Place>
void drawResourcePicture(QPainter &painter, QImage &kept, const QString &name, bool widgetCoordinates,
                         Place place) {
    if (kept.isNull())
        kept = ResourceImages::imageNamed(name);
    if (kept.isNull())
        return;
    painter.save();
    if (widgetCoordinates)
        painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(place(kept.size()), kept);
    painter.restore();
}
} // namespace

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
    drawResourcePicture(painter, m_recyclerImage, QStringLiteral("recyclebin_128"), true, [this](QSize size) {
        return QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    });
}

void MindMapViewer::drawLockImage(QPainter &painter) {
    drawResourcePicture(painter, m_lockImage, QStringLiteral("locked_64"), false,
                        [](QSize) { return QPointF(24, 24); });
}

} // namespace quorvix
