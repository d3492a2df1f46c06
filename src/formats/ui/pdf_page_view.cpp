/*
 * Lays the pages out as rectangles in scaled pixels, lets the scroll bars move over them and
 * paints those in view. A change of document, mode, scale or size goes through relayout(), which
 * rebuilds the rectangles before it sets the scroll ranges. Scrolling and jumps both end in
 * noteCurrentPage(), the one place that emits pageChanged. In the single-page modes all rows share
 * the same top and m_shownPage picks the row to draw; in the continuous modes the scroll position
 * alone decides the current page.
 */
#include "formats/ui/pdf_page_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <poppler-qt6.h>

#include <cmath>

namespace quorvix {

namespace {

constexpr double PageGap = 8;
constexpr double Margin = 8;

} // namespace

PdfPageView::PdfPageView(QWidget *parent) : QAbstractScrollArea(parent) {
    // About forty screen pages of pictures; pages out of view are dropped first.
    m_cache.setMaxCost(40 * 1024 * 1024);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

PdfPageView::~PdfPageView() = default;

void PdfPageView::setDocument(Poppler::Document *document) {
    m_document = document;
    // Cache keys hold only page index and pixel size, so pictures of the previous document would
    // otherwise be served for the new one.
    m_cache.clear();
    m_pageSizes.clear();
    m_shownPage = 0;
    // With -1 here a new document reports its first page even if the old one also stood on page 0.
    // A null document stays at -1 and emits nothing.
    m_lastCurrent = -1;
    if (document) {
        const int count = document->numPages();
        m_pageSizes.reserve(count);
        for (int i = 0; i < count; ++i) {
            const std::unique_ptr<Poppler::Page> page(document->page(i));
            // A page that cannot be loaded still gets a size, so that list positions keep matching
            // page indexes.
            m_pageSizes.append(page ? page->pageSizeF() : QSizeF(612, 792));
        }
    }
    relayout();
    verticalScrollBar()->setValue(0);
    noteCurrentPage();
}

void PdfPageView::setDisplayMode(int mode) {
    if (mode < SinglePage || mode > TwoUpContinuous || mode == m_displayMode)
        return;
    // Read before relayout(), which moves the pages under the old scroll position.
    const int page = currentPage();
    m_displayMode = mode;
    relayout();
    if (page >= 0)
        goToPage(page);
}

void PdfPageView::setAutoScales(bool on) {
    m_autoScales = on;
    relayout();
}

void PdfPageView::setScaleFactor(double scale) {
    // Written as a negation so that NaN is refused too. A value such as 0.02 passes and is raised
    // to 0.05 below.
    if (!(scale > 0.01))
        return;
    // Left on, relayout() would replace the given scale with the fitted one.
    m_autoScales = false;
    const int page = currentPage();
    m_scale = qBound(0.05, scale, 20.0);
    relayout();
    if (page >= 0)
        goToPage(page);
}

void PdfPageView::relayout() {
    m_pageRects.clear();
    if (m_pageSizes.isEmpty()) {
        m_contentSize = QSizeF();
        updateScrollBars();
        viewport()->update();
        return;
    }
    const int cols = columns();
    if (m_autoScales) {
        // The widest row fits the width of the view.
        double widest = 0;
        for (int i = 0; i < m_pageSizes.size(); i += cols) {
            double row = 0;
            for (int c = 0; c < cols && i + c < m_pageSizes.size(); ++c)
                row += m_pageSizes.at(i + c).width();
            widest = qMax(widest, row);
        }
        // Margins and gaps do not scale, so they come off before dividing. A view 816 wide leaves
        // 800 for one column, and a page 612 points wide gets a scale of about 1.31. With 20
        // pixels or less the old scale stays.
        const double available = viewport()->width() - 2 * Margin - (cols - 1) * PageGap;
        if (widest > 0 && available > 20)
            m_scale = available / widest;
    }
    double y = Margin, width = 0;
    for (int i = 0; i < m_pageSizes.size(); i += cols) {
        // In the single-page modes every row starts at the top: only the shown row is drawn.
        if (!continuous())
            y = Margin;
        double x = Margin, rowHeight = 0;
        for (int c = 0; c < cols && i + c < m_pageSizes.size(); ++c) {
            const QSizeF size = m_pageSizes.at(i + c) * m_scale;
            m_pageRects.append(QRectF(QPointF(x, y), size));
            x += size.width() + PageGap;
            rowHeight = qMax(rowHeight, size.height());
        }
        // x has already moved one gap past the last page of the row; that gap is replaced by the
        // right margin.
        width = qMax(width, x - PageGap + Margin);
        y += rowHeight + PageGap;
        if (!continuous())
            m_contentSize = QSizeF(width, qMax(m_contentSize.height(), y - PageGap + Margin));
    }
    if (continuous())
        m_contentSize = QSizeF(width, y - PageGap + Margin);
    else
        m_contentSize.setWidth(width);
    // Centre narrower content.
    const double shift = qMax(0.0, (viewport()->width() - m_contentSize.width()) / 2);
    for (QRectF &rect : m_pageRects)
        rect.translate(shift, 0);
    // Comes after the rectangles are complete, because a changed range can move the scroll value
    // and so call scrollContentsBy(), which reads them.
    updateScrollBars();
    viewport()->update();
}

void PdfPageView::updateScrollBars() {
    const QSize view = viewport()->size();
    // Rounded up so that the last fraction of a pixel can still be reached; content smaller than
    // the view gives the range 0 to 0.
    horizontalScrollBar()->setRange(0, qMax(0, int(std::ceil(m_contentSize.width())) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, qMax(0, int(std::ceil(m_contentSize.height())) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(40);
}

int PdfPageView::currentPage() const {
    if (m_pageRects.isEmpty())
        return -1;
    if (!continuous())
        return m_shownPage;
    // The first page whose lower edge lies below the top quarter of the view.
    const double line = verticalScrollBar()->value() + viewport()->height() / 4.0;
    for (int i = 0; i < m_pageRects.size(); ++i)
        if (m_pageRects.at(i).bottom() + PageGap > line)
            return i;
    return int(m_pageRects.size()) - 1;
}

void PdfPageView::goToPage(int index, double top) {
    if (index < 0 || index >= m_pageRects.size())
        return;
    if (!continuous()) {
        // Goes back to the first page of the row: with two columns, index 5 shows the row starting
        // at 4.
        m_shownPage = index - index % columns();
        verticalScrollBar()->setValue(top > 0 ? int(m_pageRects.at(index).top() + top * m_scale - Margin)
                                              : 0);
        viewport()->update();
    } else {
        const double y = m_pageRects.at(index).top() - Margin + (top > 0 ? top * m_scale : 0);
        verticalScrollBar()->setValue(int(std::round(y)));
    }
    // Needed even after setValue(), which triggers no scrolling when the value stays the same, as
    // when one unscrolled page replaces another.
    noteCurrentPage();
}

void PdfPageView::noteCurrentPage() {
    const int page = currentPage();
    if (page != m_lastCurrent) {
        // Stored before the signal, so a slot that moves the view compares against the new page.
        m_lastCurrent = page;
        emit pageChanged();
    }
}

QImage PdfPageView::pageImage(int index, const QSize &pixels) {
    // The pixel size is part of the key, so a new scale or screen ratio renders afresh instead of
    // stretching an old picture.
    const quint64 key =
        (quint64(index) << 32) | (quint64(pixels.width()) << 16) | quint64(pixels.height() & 0xFFFF);
    if (QImage *cached = m_cache.object(key))
        return *cached;
    const std::unique_ptr<Poppler::Page> page(m_document ? m_document->page(index) : nullptr);
    if (!page)
        return QImage();
    const QSizeF points = m_pageSizes.at(index);
    // Poppler takes dots per inch and a point is 1/72 inch: 612 points across 1224 pixels need
    // 144. Each axis has its own value because the pixel size was rounded separately.
    const double dpiX = 72.0 * pixels.width() / points.width(),
                 dpiY = 72.0 * pixels.height() / points.height();
    QImage image = page->renderToImage(dpiX, dpiY);
    ++m_renderedPages;
    if (image.isNull())
        return image;
    // The cache owns the copy and may delete it at once if it costs too much, so the local image
    // is returned, not the cached one.
    m_cache.insert(key, new QImage(image), int(qMin<qint64>(image.sizeInBytes(), INT_MAX)));
    return image;
}

void PdfPageView::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());
    if (!m_document)
        return;
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRectF visible(QPointF(0, 0), viewport()->size());
    const qreal ratio = devicePixelRatioF();
    int first = 0, last = int(m_pageRects.size()) - 1;
    if (!continuous()) {
        first = m_shownPage;
        // The last row can be short: with 5 pages in two columns, the row at 4 ends at 4.
        last = qMin(last, m_shownPage + columns() - 1);
    }
    for (int i = first; i <= last; ++i) {
        const QRectF rect = m_pageRects.at(i).translated(offset);
        // Skipped before pageImage() is called, so pages out of view are not rendered.
        if (!rect.intersects(visible))
            continue;
        painter.fillRect(rect.translated(2, 2), QColor(0, 0, 0, 60));
        painter.fillRect(rect, Qt::white);
        // Device pixels: at a ratio of 2, a rectangle of 400 by 500 asks for 800 by 1000. Setting
        // the same ratio on the image brings it back to the rectangle's size.
        const QSize pixels = (rect.size() * ratio).toSize();
        QImage image = pageImage(i, pixels);
        if (!image.isNull()) {
            image.setDevicePixelRatio(ratio);
            painter.drawImage(rect.topLeft(), image);
        }
    }
}

void PdfPageView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    const int page = currentPage();
    relayout();
    // Only fitted pages change size with the view. Page 0 is left out because goToPage() would
    // throw a reader partway down it back to the top.
    if (page > 0 && m_autoScales)
        goToPage(page);
}

void PdfPageView::scrollContentsBy(int, int) {
    viewport()->update();
    noteCurrentPage();
}

void PdfPageView::keyPressEvent(QKeyEvent *event) {
    const int page = currentPage();
    switch (event->key()) {
    case Qt::Key_PageDown:
        // The continuous modes leave this key to the base class, which scrolls by a page step.
        if (!continuous())
            return goToPage(qMin(pageCount() - 1, page + columns()));
        break;
    case Qt::Key_PageUp:
        if (!continuous())
            return goToPage(qMax(0, page - columns()));
        break;
    case Qt::Key_Home:
        return goToPage(0);
    case Qt::Key_End:
        return goToPage(pageCount() - 1);
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void PdfPageView::wheelEvent(QWheelEvent *event) {
    // At the bottom of the shown row a further turn downwards moves to the next row. If the row
    // fits the view, maximum and value are both 0, so each such event turns the page.
    if (!continuous() && verticalScrollBar()->maximum() == verticalScrollBar()->value() &&
        event->angleDelta().y() < 0) {
        goToPage(qMin(pageCount() - 1, currentPage() + columns()));
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace quorvix
