/*
 * Turns a map or its selected branches into one PDF page or into a bitmap. Bitmap calls first
 * build a BitmapPlan, which fixes the map area, scale, pixel size and background. runBands then
 * has worker threads paint slices of it, while the calling thread takes the results in order and
 * handles progress and cancelling. A whole picture is painted straight into one shared image,
 * whereas PNG bands are painted and compressed by the workers and written by the calling thread.
 * The page path paints once, in points, and collects the link areas on the way.
 */
#include "layout/rendering/mind_map_rendering_view.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <atomic>
#include <cmath>

#include "base/page_format.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/rendering/band_pipeline.h"
#include "layout/rendering/png_stream_writer.h"
#include "layout/rendering/render_progress.h"
#include "model/mind_map.h"
#include "platform/string_table.h"
#include "styles/mind_map_style.h"

namespace quorvix {

namespace {

// Stays within 0 to 9 because the setter clamps it.
std::atomic<int> g_pngLevel{1};

// Counted at four bytes a pixel of painted image, not of compressed output; the setter keeps it at
// 1 or more.
std::atomic<qint64> g_bandBytes{8 * 1024 * 1024};

// The main message is the same for each failure here; reasonKey is a string table key that picks
// the details.
QuorvixError exportError(const char *reasonKey) {
    return QuorvixErrorWithDetails(ExportFailedError, localizedString(QStringLiteral("export_failed_error")),
                                   localizedString(QString::fromLatin1(reasonKey)));
}

// Without a map or style the colour comes from fromRgb(1, 1, 1). A clear background becomes white,
// so that an opaque picture does not get a colourless fill.
QColor mapBackground(MindMap *map) {
    Color c = map && map->style() ? map->style()->backgroundColor() : Color::fromRgb(1, 1, 1);
    return c.isClear() ? QColor(Qt::white) : c.toQColor();
}

// What one bitmap export paints and how large it is.
struct BitmapPlan {
    // The painters of all workers use this one selection through a raw pointer, so the plan must
    // outlive the run of its bands.
    std::unique_ptr<MindMapPaintSelection> selection;
    QRectF bounds; // map coordinates
    double scale = 1;
    QSize size;
    bool transparent = false;
    QColor background;

    // Both formats take four bytes a pixel, which bandRows and the size limit in makePlan count
    // on.
    QImage::Format format() const {
        return transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    }
    // As many rows as the band's bytes hold: every worker draws and compresses a band of its
    // own, so a very wide picture (a long chain laid out in a line) is drawn a row or a few at a
    // time rather than in bands many times the band's bytes.
    int bandRows() const {
        // With 8 MiB and a width of 4000 pixels, 8388608 / 16000 gives 524 rows. A row larger than
        // the band's bytes gives 0, which the clamp lifts to 1. The inner max calls prevent a
        // division by zero and keep the clamp's upper limit from falling below its lower one.
        const qint64 rows = g_bandBytes.load() / (qint64(std::max(1, size.width())) * 4);
        return int(std::clamp<qint64>(rows, 1, std::max(1, size.height())));
    }
    // Rounds up so that the remainder gets a band: 3000 rows in bands of 524 make 6 bands, the
    // last with 380 rows.
    int bandCount() const { return (size.height() + bandRows() - 1) / bandRows(); }
    // Takes a map unit as 1/72 inch at scale 1, which gives 2835 dots per metre; scale 2 gives
    // 5669.
    int dotsPerMeter() const { return int(std::lround(72.0 * scale / 0.0254)); }

    // Paints the rows from `top` into the band, an image of the picture's width.
    void paintBand(QImage &band, int top) const {
        // Filling comes first because the band's memory may be new or still hold the worker's
        // previous band.
        band.fill(transparent ? QColor(Qt::transparent) : background);
        QPainter painter(&band);
        // The offset is in pixels, so it has to be set before the scaling. With scale 2, bounds
        // starting at y 10 and top 100, map y 60 lands on row 120 - 20 - 100 = 0.
        painter.translate(-bounds.x() * scale, -bounds.y() * scale - top);
        painter.scale(scale, scale);
        // The same band in map coordinates: in that example it starts at 10 + 100 / 2 = 60. The
        // margin added below keeps elements whose strokes or shadows reach in from a neighbouring
        // band, which would otherwise be cut at the seam.
        const QRectF clip(bounds.x(), bounds.y() + top / scale, bounds.width(), band.height() / scale);
        MindMapPainter::paintMindMap(
            painter, selection.get(), PaintReadOnlyPass,
            clip.adjusted(-MindMapRenderingView::CullMargin, -MindMapRenderingView::CullMargin,
                          MindMapRenderingView::CullMargin, MindMapRenderingView::CullMargin));
    }
};

// Fills the plan and checks that its picture can be drawn. On false the plan may be partly filled,
// with size still unset, so callers must not go on with it.
bool makePlan(MindMap *map, const MindMapExportOptions &options, BitmapPlan &plan, QuorvixError *error) {
    plan.selection = MindMapPaintSelection::mindMapPaintSelection(map, options.selectionOnly());
    plan.bounds = MindMapPainter::visualAreaToImageBounds(plan.selection->visualArea());
    plan.scale = options.scaleFactor();
    plan.transparent = options.transparentBackground();
    plan.background = mapBackground(map);
    const double w = std::round(plan.bounds.width() * plan.scale);
    const double h = std::round(plan.bounds.height() * plan.scale);
    // Written as !(scale > 0) so that a NaN scale is refused too. Sides are rounded first: 0.5
    // pixel counts as 1, 0.4 as nothing.
    if (!std::isfinite(w) || !std::isfinite(h) || !(plan.scale > 0) || w < 1 || h < 1) {
        setError(error, exportError("export_image_empty_error"));
        return false;
    }
    // Computed in double, so huge sides cannot overflow. It must precede the casts below: with
    // both sides at least 1, passing it means neither exceeds 1e9, which fits an int. 40000 x
    // 25000 pixels is exactly the limit and still accepted.
    if (4.0 * w * h > MindMapRenderingView::MaxBitmapBytes) {
        setError(error, exportError("export_image_too_large_error"));
        return false;
    }
    plan.size = QSize(int(w), int(h));
    return true;
}

// Runs the bands, reporting to the caller's progress or to one of its own when
// the picture has more than one band.
template <typename Result>
bool runBands(const BitmapPlan &plan, RenderProgress *progress,
              const typename BandPipeline<Result>::Work &work,
              const std::function<bool(int, Result &)> &consume, QuorvixError *error) {
    // Lives until the function returns, so progress stays valid for the whole run.
    std::unique_ptr<RenderProgress> own;
    const int count = plan.bandCount();
    if (!progress && count > 1) {
        own = std::make_unique<RenderProgress>(localizedString(QStringLiteral("export_rendering_progress")));
        progress = own.get();
    }
    // Has to happen before the workers start, since they then paint the one selection at the same
    // time in read-only passes.
    MindMapPainter::prepareReadOnlyPasses(plan.selection.get(), 0);
    const int threads = BandPipeline<Result>::defaultThreadCount();
    bool cancelled = false;
    // With 8 threads the window is 10, so bands 0 to 9 may be started before band 0 is consumed.
    // The lambda below runs on the calling thread, so progress and the cancelled flag need no
    // lock. run joins its workers before returning, which keeps the captured references valid.
    const bool complete =
        BandPipeline<Result>::run(count, threads, threads + 2, work, [&](int band, Result &r) {
            if (!consume(band, r))
                return false;
            if (progress) {
                progress->setFraction(double(band + 1) / count);
                if (progress->isCancelled()) {
                    // Cancelling counts only while bands remain. With 6 bands, a cancel seen after
                    // band 4 stops the run; after band 5 the picture is complete and is kept.
                    cancelled = band + 1 < count;
                    return !cancelled;
                }
            }
            return true;
        });
    // Only cancelling is reported here. When consume itself answers false, the caller has to set
    // the error.
    if (cancelled)
        setError(error, exportError("export_cancelled_error"));
    return complete;
}

} // namespace

MindMapRenderingView::MindMapRenderingView(MindMap *map, bool selectionOnly)
    : m_paintSelection(MindMapPaintSelection::mindMapPaintSelection(map, selectionOnly)) {
    const QRectF b = MindMapPainter::visualAreaToImageBounds(m_paintSelection->visualArea());
    m_originalPage = QRectF(b.x() * PrintPointsPerMapUnit, b.y() * PrintPointsPerMapUnit,
                            b.width() * PrintPointsPerMapUnit, b.height() * PrintPointsPerMapUnit);
    m_jobTitle = map ? map->singleLineTitle() : QString();
}

// Defined here, where MindMapPaintSelection is a complete type, as the unique_ptr needs to delete
// it.
MindMapRenderingView::~MindMapRenderingView() = default;

QList<PdfLinkArea> MindMapRenderingView::draw(QPainter &painter) {
    painter.save();
    // Filled before the transforms, because bounds() is already in points from (0, 0).
    painter.fillRect(bounds(), mapBackground(m_paintSelection->mindMap()));
    // The page's corner is in points as well, so the shift comes before the scaling; the other way
    // round it would be scaled by 0.54 twice.
    painter.translate(-m_originalPage.topLeft());
    painter.scale(PrintPointsPerMapUnit, PrintPointsPerMapUnit);
    // A painter object is kept here, unlike in the bands, because the link areas are read from it
    // after painting.
    MindMapPainter pass(painter, m_paintSelection.get(), PaintInsertHyperlinkUrls, QRectF());
    pass.paintStructure();
    painter.restore();
    return pass.pdfLinkAreas();
}

bool MindMapRenderingView::writePdf(QIODevice *device, QList<PdfLinkArea> *linkAreas, QuorvixError *error) {
    QPdfWriter writer(device);
    writer.setResolution(72); // one device unit a point
    writer.setCreator(QStringLiteral("Quorvix"));
    writer.setTitle(m_jobTitle);
    // Rounds up to whole points so nothing is cut off. Subtracting 1e-9 absorbs floating point
    // noise: 540.0000000001 stays 540 instead of becoming 541. An empty selection still gets a
    // page of 1 x 1.
    const QSize points(std::max(1, int(std::ceil(m_originalPage.width() - 1e-9))),
                       std::max(1, int(std::ceil(m_originalPage.height() - 1e-9))));
    // ExactMatch keeps the page from snapping to a similar standard size, and zero margins keep
    // the painter's origin in the page corner, as draw expects.
    const QPageLayout layout(QPageSize(points, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0));
    if (!writer.setPageLayout(layout)) {
        setError(error, exportError("export_pdf_error"));
        return false;
    }
    QPainter painter;
    if (!painter.begin(&writer)) {
        setError(error, exportError("export_pdf_error"));
        return false;
    }
    const QList<PdfLinkArea> links = draw(painter);
    if (!painter.end()) {
        setError(error, exportError("export_pdf_error"));
        return false;
    }
    // Set only once the PDF has been ended successfully; on failure the caller's list is left as
    // it was.
    if (linkAreas)
        *linkAreas = links;
    return true;
}

QSize MindMapRenderingView::bitmapSize(MindMap *map, const MindMapExportOptions &options) {
    BitmapPlan plan;
    return makePlan(map, options, plan, nullptr) ? plan.size : QSize();
}

QImage MindMapRenderingView::createImageWithMindMap(MindMap *map, const MindMapExportOptions &options,
                                                    QuorvixError *error, RenderProgress *progress) {
    BitmapPlan plan;
    if (!makePlan(map, options, plan, error))
        return QImage();
    QImage image(plan.size, plan.format());
    if (image.isNull()) {
        setError(error, exportError("export_out_of_memory_error"));
        return QImage();
    }
    const int dpm = plan.dotsPerMeter();
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // bits() is called once, before the workers start, because it may detach the image. The
    // workers then use the raw pointer on separate rows and need no lock.
    uchar *bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    const int rows = plan.bandRows();
    const bool complete = runBands<bool>(
        plan, progress,
        [&](int band) {
            const int top = band * rows;
            const int height = std::min(rows, plan.size.height() - top);
            // A view onto the picture's own memory, not a copy, so painting the slice fills the
            // final image. Its line length must be the whole image's bpl.
            QImage slice(bits + top * bpl, plan.size.width(), height, bpl, plan.format());
            plan.paintBand(slice, top);
            return true;
        },
        [](int, bool &) { return true; }, error);
    // The consumer accepts each band, so an incomplete run means it was cancelled and runBands has
    // set the error.
    return complete ? image : QImage();
}

bool MindMapRenderingView::writeBitmap(MindMap *map, const QByteArray &fileType,
                                       const MindMapExportOptions &options, QIODevice *device,
                                       QuorvixError *error, RenderProgress *progress) {
    const QByteArray type = fileType.toLower();
    if (type != "png") {
        QImageWriter writer(device, type);
        // TIFF pictures are compressed without loss (the image writer's value 1 is LZW); a map's
        // picture is mostly background and shrinks many times.
        if (type == "tiff" || type == "tif")
            writer.setCompression(1);
        // Asked before painting, so an unsupported type fails without the cost of rendering.
        if (!writer.canWrite()) {
            setError(error, exportError("export_image_encode_error"));
            return false;
        }
        const QImage image = createImageWithMindMap(map, options, error, progress);
        if (image.isNull())
            return false;
        if (!writer.write(image)) {
            setError(error, exportError("export_image_encode_error"));
            return false;
        }
        return true;
    }

    BitmapPlan plan;
    if (!makePlan(map, options, plan, error))
        return false;
    // From here on bytes reach the device as they are made, so a failed or cancelled export leaves
    // a partial picture there.
    PngStreamWriter png(device, plan.size, plan.transparent, plan.dotsPerMeter());
    if (!png.writeHeader()) {
        setError(error, exportError("export_file_write_error"));
        return false;
    }
    const int rows = plan.bandRows(), count = plan.bandCount(), level = pngCompressionLevel();
    bool writeFailed = false, bandFailed = false;
    const bool complete = runBands<PngStreamWriter::Band>(
        plan, progress,
        [&](int band) {
            const int top = band * rows;
            const QSize size(plan.size.width(), std::min(rows, plan.size.height() - top));
            // Each worker keeps its band image from one band to the next.
            thread_local QImage image;
            // In practice a new image is needed for a worker's first band and for a shorter last
            // one.
            if (image.size() != size || image.format() != plan.format())
                image = QImage(size, plan.format());
            if (image.isNull())
                return PngStreamWriter::Band();
            plan.paintBand(image, top);
            // The last band must be marked, as it alone ends the deflate stream.
            return PngStreamWriter::compressBand(image, plan.transparent, band == count - 1, level);
        },
        [&](int, PngStreamWriter::Band &band) {
            // Runs on the calling thread in band order, which the single PNG data stream depends
            // on. The flags record why it stopped, since runBands returns just false.
            if (!band.ok) {
                bandFailed = true;
                return false;
            }
            if (png.writeBand(band))
                return true;
            writeFailed = true;
            return false;
        },
        error);
    if (bandFailed || writeFailed) {
        setError(error, exportError(bandFailed ? "export_out_of_memory_error" : "export_file_write_error"));
        return false;
    }
    // With both flags clear, only cancelling is left, and runBands has already reported it.
    if (!complete)
        return false;
    if (!png.finish()) {
        setError(error, exportError("export_file_write_error"));
        return false;
    }
    return true;
}

QByteArray MindMapRenderingView::bitmapDataWithMindMap(MindMap *map, const QByteArray &fileType,
                                                       const MindMapExportOptions &options,
                                                       QuorvixError *error, RenderProgress *progress) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Drops whatever was streamed before a failure, so the caller gets the whole file or an empty
    // array.
    if (!writeBitmap(map, fileType, options, &buffer, error, progress))
        return QByteArray();
    return data;
}

QByteArray MindMapRenderingView::tiffDataWithMindMap(MindMap *map, const MindMapExportOptions &options,
                                                     QuorvixError *error) {
    return bitmapDataWithMindMap(map, "tiff", options, error);
}

int MindMapRenderingView::pngCompressionLevel() {
    return g_pngLevel.load();
}

void MindMapRenderingView::setPngCompressionLevel(int level) {
    g_pngLevel.store(std::clamp(level, 0, 9));
}

qint64 MindMapRenderingView::bandBytes() {
    return g_bandBytes.load();
}

// A tiny value is allowed and simply gives bands of one row.
void MindMapRenderingView::setBandBytes(qint64 bytes) {
    g_bandBytes.store(std::max<qint64>(1, bytes));
}

} // namespace quorvix
