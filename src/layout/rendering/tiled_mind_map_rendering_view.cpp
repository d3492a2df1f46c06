/*
 * Spreads a map over a grid of equal pages and prints them to a paged device, or through an
 * in-memory PDF to the print preview. The constructor fixes the grid, the orientation and the page
 * size, and all later geometry derives from these. printScale gives one scale for the whole grid,
 * mapRectForPage cuts out each page's share of the map, and pageTransform moves that share into
 * the page's printable area. printMindMapTiled drives the chain: it builds the view, writes the
 * PDF through print and passes the bytes to PrintPreview.
 */
#include "layout/rendering/tiled_mind_map_rendering_view.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>

#include "base/page_format.h"
#include "base/print_utils.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "layout/rendering/mind_map_rendering_view.h"
#include "layout/rendering/print_preview.h"
#include "layout/rendering/render_progress.h"
#include "model/mind_map.h"
#include "platform/string_table.h"
#include "styles/mind_map_style.h"

namespace quorvix {

namespace {

QuorvixError printError(const char *reasonKey) {
    return QuorvixErrorWithDetails(PrintFailedError, localizedString(QStringLiteral("print_failed_error")),
                                   localizedString(QString::fromLatin1(reasonKey)));
}

} // namespace

TiledMindMapRenderingView::TiledMindMapRenderingView(MindMap *map, bool selectionOnly, quint64 printMode,
                                                     double tileScale, const QSizeF &pageSize,
                                                     quint64 options)
    : m_selection(MindMapPaintSelection::mindMapPaintSelection(map, selectionOnly)), m_printMode(printMode),
      m_tileScale(tileScale), m_options(options) {
    const QRectF area = m_selection->visualArea();
    switch (printMode) {
    case PrintFitToPage:
    case PrintShrinkToPage:
        m_printMatrix = PrintMatrix(area.size());
        break;
    case PrintTileFit:
    // The grid is chosen in points against the paper less its margins, because the margins of
    // every page stay free of the map.
    case PrintTileScaled: {
        const QRectF p = visualAreaToPrintBounds(area);
        m_printMatrix =
            PrintUtils::calcPrintMatrix(p.size() * PrintPointsPerMapUnit,
                                        pageSize - QSizeF(PrintPageMargins, PrintPageMargins), tileScale);
        break;
    }
    // The grid keeps its default value here, but pageCount answers 0 and print refuses the job.
    default:
        m_hasGrid = false;
        break;
    }
    // From here on m_pageSize is the page as it is seen, wide for landscape; print has to turn it
    // back to name the paper.
    m_pageSize = m_printMatrix.isPortrait() ? pageSize : pageSize.transposed();
    m_jobTitle = map ? map->singleLineTitle() : QString();
}

TiledMindMapRenderingView::~TiledMindMapRenderingView() = default;

QRectF TiledMindMapRenderingView::frame() const {
    return QRectF(0, 0, m_printMatrix.columns() * m_pageSize.width(),
                  m_printMatrix.rows() * m_pageSize.height());
}

QRectF TiledMindMapRenderingView::rectForPage(int page) const {
    const qint64 columns = m_printMatrix.columns();
    // Pages count from 1, row by row. With 3 columns, page 5 has index 4 and lands in column 1,
    // row 1, both counted from 0. The grid needs at least one column, or this divides by zero.
    const qint64 c = (page - 1) % columns, r = (page - 1) / columns;
    return QRectF(QPointF(c * m_pageSize.width(), r * m_pageSize.height()), m_pageSize);
}

double TiledMindMapRenderingView::printScale() const {
    const QRectF p = visualAreaToPrintBounds(m_selection->visualArea());
    const double pw = m_pageSize.width() - PrintPageMargins, ph = m_pageSize.height() - PrintPageMargins;
    // The largest scale at which the print bounds fit the joined printable areas. Bounds of 1000
    // by 400 on two pages side by side, each 480 by 720 printable, give min(960 / 1000, 720 / 400)
    // = 0.96.
    double s = std::min(m_printMatrix.columns() * pw / p.width(), m_printMatrix.rows() * ph / p.height());
    // The other modes may enlarge a small map to fill the grid; these two set an upper limit. In
    // the scaled mode a tile scale of 1 allows at most 0.54 points per map unit.
    if (m_printMode == PrintShrinkToPage)
        s = std::min(s, PrintPointsPerMapUnit);
    else if (m_printMode == PrintTileScaled)
        s = std::min(s, m_tileScale * 1.2 * 72 / 160);
    return s;
}

QRectF TiledMindMapRenderingView::printableRect() const {
    return QRectF(PrintPageMargin, PrintPageMargin, m_pageSize.width() - PrintPageMargins,
                  m_pageSize.height() - PrintPageMargins);
}

QRectF TiledMindMapRenderingView::mapRectForPage(int page) const {
    // Centred over the whole grid: the grid's printable areas side by side hold the print bounds
    // in their middle.
    const QRectF p = visualAreaToPrintBounds(m_selection->visualArea());
    const QRectF printable = printableRect();
    const double pw = printable.width(), ph = printable.height(), s = printScale();
    const qint64 columns = m_printMatrix.columns(), rows = m_printMatrix.rows();
    const qint64 c = (page - 1) % columns, r = (page - 1) / columns;
    // Half the spare room goes before the map, in map units. With the 1000 by 400 bounds at scale
    // 0.96, a printable area of 480 by 720 shows 500 by 750 units. Two columns leave no spare
    // width, so page 1 starts at p.x() and page 2 at p.x() + 500; the spare height of 350 puts the
    // top edge 175 above p.y().
    const double ox = (columns * pw / s - p.width()) / 2 - p.x();
    const double oy = (rows * ph / s - p.height()) / 2 - p.y();
    return QRectF(c * pw / s - ox, r * ph / s - oy, pw / s, ph / s);
}

QTransform TiledMindMapRenderingView::pageTransform(int page) const {
    const QRectF shown = mapRectForPage(page);
    const QPointF origin = printableRect().topLeft();
    const double s = printScale();
    // Scales first and then shifts, so that the top-left corner of the shown map part falls
    // exactly on that of the printable area.
    return QTransform(s, 0, 0, s, origin.x() - s * shown.x(), origin.y() - s * shown.y());
}

void TiledMindMapRenderingView::drawPage(QPainter &painter, int page) {
    const QRectF printable = printableRect();
    painter.save();
    // The border comes before the clip: its line runs from 0.25 to 0.75 points outside the
    // printable area and would be cut away.
    drawPageBounds(painter, printable, m_options);
    // Set while the painter still counts in page points; after the map transform the same
    // rectangle would mean map units.
    painter.setClipRect(printable);
    painter.setTransform(pageTransform(page), true);
    // Only what reaches into the page is painted: the page's part of the map, and the elements
    // of branches outside it whose lines, call-outs or borders run into it.
    const double margin = MindMapRenderingView::CullMargin;
    MindMapPainter::paintMindMap(painter, m_selection.get(), 0,
                                 mapRectForPage(page).adjusted(-margin, -margin, margin, margin));
    painter.restore();
}

void TiledMindMapRenderingView::drawPageBounds(QPainter &painter, const QRectF &rect, quint64 options) {
    const QRectF r = rect.adjusted(-0.5, -0.5, 0.5, 0.5);
    QPainterPath path;
    // The rectangle wins when both options are set; with neither, nothing is drawn.
    if (options & PageBorderRectangle) {
        path.addRect(r);
    } else if (options & PageBorderCornerMarks) {
        const double l = 18;
        const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        // Matches the order of the corners: for each one, the steps to the two ends of its mark.
        // The bottom-right corner, for example, runs 18 points to the left and 18 upwards.
        const QPointF along[][2] = {
            {{l, 0}, {0, l}}, {{-l, 0}, {0, l}}, {{-l, 0}, {0, -l}}, {{l, 0}, {0, -l}}};
        for (int i = 0; i < 4; ++i) {
            path.moveTo(corners[i] + along[i][0]);
            path.lineTo(corners[i]);
            path.lineTo(corners[i] + along[i][1]);
        }
    } else {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(Qt::lightGray), 0.5));
    painter.drawPath(path);
    painter.restore();
}

bool TiledMindMapRenderingView::print(QPagedPaintDevice *device, QuorvixError *error,
                                      RenderProgress *progress) {
    if (!m_hasGrid) {
        setError(error, printError("print_mode_unknown_error"));
        return false;
    }
    // The paper as given, turned by the orientation: the device's pages are m_pageSize.
    const bool portrait = m_printMatrix.isPortrait();
    const QSizeF paper = portrait ? m_pageSize : m_pageSize.transposed();
    // QPageLayout turns the paper itself for landscape, so it needs the upright size: an 842 by
    // 595 page goes in as 595 by 842 paper. The margins are zero because printableRect already
    // keeps them free.
    const QPageLayout layout(QPageSize(paper.toSize(), QString(), QPageSize::ExactMatch),
                             portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                             QMarginsF(0, 0, 0, 0));
    // The layout has to be in place before the painter begins, or the first page would not get it.
    if (!device->setPageLayout(layout)) {
        setError(error, printError("export_pdf_error"));
        return false;
    }
    QPainter painter;
    if (!painter.begin(device)) {
        setError(error, printError("export_pdf_error"));
        return false;
    }
    // Device units to points, whatever the device's resolution.
    const double toDevice = device->logicalDpiX() / 72.0;
    // At 72 dpi the factor is 1, at 144 dpi it is 2. drawPage saves and restores the painter, so
    // this scale holds for every page.
    painter.scale(toDevice, toDevice);
    const int pages = pageCount();
    bool cancelled = false;
    for (int page = 1; page <= pages && !cancelled; ++page) {
        if (page > 1 && !device->newPage())
            break;
        drawPage(painter, page);
        if (progress) {
            progress->setFraction(double(page) / pages);
            // A request that arrives during the last page is ignored, as the document is complete
            // by then.
            cancelled = page < pages && progress->isCancelled();
        }
    }
    // end() stands first so that it runs after a cancelled print too; the cancellation then
    // decides which error is reported.
    if (!painter.end() || cancelled) {
        setError(error, printError(cancelled ? "print_cancelled_error" : "export_pdf_error"));
        return false;
    }
    return true;
}

bool TiledMindMapRenderingView::writePdf(QIODevice *device, QuorvixError *error, RenderProgress *progress) {
    QPdfWriter writer(device);
    // Makes one device unit one point. It must precede print, which reads the resolution for its
    // scale.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Quorvix"));
    writer.setTitle(m_jobTitle);
    return print(&writer, error, progress);
}

bool TiledMindMapRenderingView::printMindMapTiled(MindMap *map, bool selectionOnly, quint64 printMode,
                                                  double tileScale, int pageFormat, quint64 options,
                                                  QuorvixError *error, RenderProgress *progress) {
    TiledMindMapRenderingView view(map, selectionOnly, printMode, tileScale, pageFormatSize(pageFormat),
                                   options);
    // Thousands of pages of a large map take seconds: they are counted on the progress stack, as
    // an export's bands are.
    std::unique_ptr<RenderProgress> own;
    // An unknown print mode has a page count of 0, so it puts nothing on the progress stack before
    // it fails.
    if (!progress && view.pageCount() > 1) {
        own = std::make_unique<RenderProgress>(localizedString(QStringLiteral("print_rendering_progress")));
        progress = own.get();
    }
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    // A failed or cancelled print ends here, before anything reaches the print folder or the
    // viewer.
    if (!view.writePdf(&buffer, error, progress))
        return false;
    buffer.close();
    return PrintPreview::showPdf(pdf, view.jobTitle(), error);
}

} // namespace quorvix
