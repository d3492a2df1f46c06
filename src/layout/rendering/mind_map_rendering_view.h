#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

#include "base/mind_map_export_options.h"
#include "layout/mind_map_painter.h"
#include "platform/quorvix_error.h"

class QIODevice;

namespace quorvix {

class MindMap;
class MindMapPaintSelection;
class RenderProgress;

// Renders a map, or its selected branches, as one page for PDF and EPS and as
// the bitmap pictures of an export. The page uses 0.54 points per map unit over
// the selection's image bounds; a bitmap uses the export options' scale factor.
// Large bitmaps are painted in bands on all cores, each band with its own image
// and painter, and a PNG is encoded while its bands are painted, so that its
// memory stays bounded by the bands in flight.
class MindMapRenderingView {
public:
    // Four bytes a pixel above this are refused.
    static constexpr double MaxBitmapBytes = 4.0e9;
    // Map units around a band or a printed page that still count as inside it when elements are
    // culled (strokes, shadows and markers reach a little past an element's bounds).
    static constexpr double CullMargin = 24.0;

    MindMapRenderingView(MindMap *map, bool selectionOnly);
    ~MindMapRenderingView();

    // The image bounds of the selection, every component times 0.54.
    QRectF originalPage() const { return m_originalPage; }
    // The view's bounds: (0, 0) and the page's size in points.
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_originalPage.size()); }
    QString jobTitle() const { return m_jobTitle; }
    MindMapPaintSelection *paintSelection() const { return m_paintSelection.get(); }
    // One page, counted from 1.
    int pageCount() const { return 1; }
    QRectF rectForPage(int) const { return bounds(); }

    // Paints the page into a painter whose origin is the page's top-left corner
    // in points; topic links become link areas when the device is a PDF.
    QList<PdfLinkArea> draw(QPainter &painter);

    // The page as PDF (without link annotations: the links come back in page
    // points, y downwards from the top, for the caller to attach).
    bool writePdf(QIODevice *device, QList<PdfLinkArea> *linkAreas, QuorvixError *error);

    // ---- bitmaps ----
    // The pixel size of a bitmap export; empty when nothing can be drawn.
    static QSize bitmapSize(MindMap *map, const MindMapExportOptions &options);
    // The whole picture in memory; null (error filled) when it would be too large.
    static QImage createImageWithMindMap(MindMap *map, const MindMapExportOptions &options,
                                         QuorvixError *error = nullptr, RenderProgress *progress = nullptr);
    // The picture encoded as TIFF; null without image.
    static QByteArray tiffDataWithMindMap(MindMap *map, const MindMapExportOptions &options,
                                          QuorvixError *error = nullptr);
    // The picture in a bitmap file type of the image writer ("png", "tiff", "jpeg", "bmp" ...).
    static QByteArray bitmapDataWithMindMap(MindMap *map, const QByteArray &fileType,
                                            const MindMapExportOptions &options,
                                            QuorvixError *error = nullptr,
                                            RenderProgress *progress = nullptr);
    // Writes the picture to a device. PNG is streamed band by band; other types
    // are painted whole and handed to the image writer.
    static bool writeBitmap(MindMap *map, const QByteArray &fileType, const MindMapExportOptions &options,
                            QIODevice *device, QuorvixError *error = nullptr,
                            RenderProgress *progress = nullptr);
    // The zlib level of streamed PNG pictures (fast; maps are mostly flat colour).
    static int pngCompressionLevel();
    static void setPngCompressionLevel(int level);
    // The size of one band at four bytes a pixel (about 8 MiB; at least one row).
    static qint64 bandBytes();
    static void setBandBytes(qint64 bytes);

private:
    std::unique_ptr<MindMapPaintSelection> m_paintSelection;
    QRectF m_originalPage;
    QString m_jobTitle;
};

} // namespace quorvix
