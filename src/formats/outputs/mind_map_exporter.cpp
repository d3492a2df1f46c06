/*
 * Turns a map into PDF, EPS, bitmap or outline output, handing back bytes or filling a file. PDF
 * and EPS both start from one PDF drawn in memory by a MindMapRenderingView: the first is then
 * fitted to its page and given links, the second is converted from it. Bitmap and outline files
 * are instead written straight to the open device. File output from either route ends in
 * writeAtomically(), which alone opens, cancels and commits the target. The class holds no data of
 * its own; a failing step reports through the error pointer handed down to it.
 */
#include "formats/outputs/mind_map_exporter.h"

#include <QBuffer>

#include <algorithm>
#include <optional>

#include "formats/document/export_formats.h"
#include "formats/outputs/eps_converter.h"
#include "formats/outputs/pdf_link_annotator.h"
#include "formats/outputs/pdf_outline_generator.h"
#include "formats/outputs/pdf_page_fitter.h"
#include "layout/rendering/mind_map_rendering_view.h"
#include "layout/rendering/print_preview.h"
#include "layout/rendering/render_progress.h"
#include "model/mind_map.h"
#include "platform/atomic_file.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

QuorvixError exportError(const char *reasonKey) {
    return QuorvixErrorWithDetails(ExportFailedError, localizedString(QStringLiteral("export_failed_error")),
                                   localizedString(QString::fromLatin1(reasonKey)));
}

// The file could not be written, for the system's reason.
QuorvixError writeError(const QString &reason) {
    QString text = localizedString(QStringLiteral("export_file_write_error"));
    if (!reason.isEmpty())
        text += QLatin1Char(' ') + reason;
    return QuorvixErrorWithDetails(ExportFailedError, localizedString(QStringLiteral("export_failed_error")),
                                   text);
}

// Runs `write` into an atomic file at `path`; the file is replaced only when it succeeds.
template <typename Write> bool writeAtomically(const QString &path, QuorvixError *error, Write write) {
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, writeError(file.errorString()));
        return false;
    }
    // The writer is expected to fill the error itself when it returns false; only a system error
    // of the file overrides that here.
    if (!write(&file)) {
        // A write the disk refused is the reason, whatever the writer made of it.
        if (file.systemError())
            setError(error, writeError(file.errorString()));
        file.cancelWriting();
        return false;
    }
    // A writer that reports success but leaves nothing in the file counts as a failure, so an
    // existing file is not swapped for an empty one.
    if (file.size() == 0) {
        file.cancelWriting();
        setError(error, exportError("export_pdf_error"));
        return false;
    }
    if (!file.commit()) {
        setError(error, writeError(file.errorString()));
        return false;
    }
    return true;
}

// The view drawn as a PDF in memory, with the areas of its links when `links` is given; nothing
// when the drawing failed.
std::optional<QByteArray> pdfOfView(MindMapRenderingView &view, QList<PdfLinkArea> *links,
                                    QuorvixError *error) {
    // The buffer writes into this array, so the array has to outlive the drawing. Returning an
    // optional keeps a failed drawing, which has no value, apart from one that succeeded with zero
    // bytes.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    if (!view.writePdf(&buffer, links, error))
        return std::nullopt;
    buffer.close();
    return pdf;
}

} // namespace

QByteArray MindMapExporter::pdfDataWithMindMap(MindMap *map, bool selectionOnly, QuorvixError *error) {
    if (!map) {
        setError(error, exportError("export_pdf_error"));
        return QByteArray();
    }
    MindMapRenderingView view(map, selectionOnly);
    QList<PdfLinkArea> links;
    const std::optional<QByteArray> drawn = pdfOfView(view, &links, error);
    // No value means writePdf() failed with the error pointer in hand, so nothing is set here; a
    // drawing that succeeded but is empty gets its error below.
    if (!drawn)
        return QByteArray();
    if (drawn->isEmpty()) {
        setError(error, exportError("export_pdf_error"));
        return QByteArray();
    }
    // A map larger than readers take a page to be is drawn smaller, whole, on a page they take. The
    // page is as large as the view (rounded up to whole points): one that fits is not read again.
    double scale = 1;
    // The longer side decides. The scale stays 1 when the page is left alone; fitPage() gets its
    // address to report how far it shrank the page.
    const QSizeF page = view.bounds().size();
    const QByteArray pdf = std::max(page.width(), page.height()) > PdfPageFitter::MaxPagePoints
                               ? PdfPageFitter::fitPage(*drawn, 0, &scale, error)
                               : *drawn;
    if (pdf.isEmpty() || links.isEmpty())
        return pdf;
    // The areas were recorded at the size of the view, so they must shrink with the page or clicks
    // would land beside the topics. With a scale of 0.5, an area at (100, 40) sized 60 by 20
    // becomes one at (50, 20) sized 30 by 10.
    for (PdfLinkArea &link : links)
        link.rect = QRectF(link.rect.topLeft() * scale, link.rect.size() * scale);
    return PdfLinkAnnotator::addLinkAnnotations(pdf, 0, links, error);
}

QByteArray MindMapExporter::epsDataWithMindMap(MindMap *map, bool selectionOnly, QuorvixError *error) {
    if (!map) {
        setError(error, exportError("export_eps_error"));
        return QByteArray();
    }
    MindMapRenderingView view(map, selectionOnly);
    // Passing null for the links means no areas are collected; the PDF here is only the source for
    // the conversion.
    const std::optional<QByteArray> pdf = pdfOfView(view, nullptr, error);
    if (!pdf)
        return QByteArray();
    return EpsConverter::epsFromPdf(*pdf, view.jobTitle(), error);
}

QByteArray MindMapExporter::exportData(MindMap *map, int exportFormat, const MindMapExportOptions &options,
                                       QuorvixError *error) {
    switch (exportFormat) {
    case ExportFormatPdf:
        return pdfDataWithMindMap(map, options.selectionOnly(), error);
    case ExportFormatEps:
        return epsDataWithMindMap(map, options.selectionOnly(), error);
    case ExportFormatPng:
        return MindMapRenderingView::bitmapDataWithMindMap(map, "png", options, error);
    case ExportFormatTiff:
        return MindMapRenderingView::tiffDataWithMindMap(map, options, error);
    default:
        setError(error, QuorvixErrorWithDetails(
                            ExportFailedError, localizedString(QStringLiteral("export_failed_error")),
                            localizedString(QStringLiteral("share_handler_unsupported_format_error"))));
        return QByteArray();
    }
}

bool MindMapExporter::exportToFile(MindMap *map, int exportFormat, const MindMapExportOptions &options,
                                   const QString &path, QuorvixError *error, RenderProgress *progress) {
    if (exportFormat == ExportFormatPng || exportFormat == ExportFormatTiff)
        return exportBitmapToFile(map, exportFormat == ExportFormatPng ? "png" : "tiff", options, path, error,
                                  progress);
    // The error is caught locally so that empty data without a reason can be told from a failure
    // already explained: the first gets a general message, the second keeps its own. Progress is
    // used only by the bitmap route above.
    QuorvixError own;
    const QByteArray data = exportData(map, exportFormat, options, &own);
    if (data.isEmpty()) {
        setError(error, own.isNull() ? exportError("export_pdf_error") : own);
        return false;
    }
    return writeDataToFile(data, path, error);
}

bool MindMapExporter::exportBitmapToFile(MindMap *map, const QByteArray &fileType,
                                         const MindMapExportOptions &options, const QString &path,
                                         QuorvixError *error, RenderProgress *progress) {
    if (!map) {
        setError(error, exportError("export_image_empty_error"));
        return false;
    }
    return writeAtomically(path, error, [&](QIODevice *file) {
        return MindMapRenderingView::writeBitmap(map, fileType, options, file, error, progress);
    });
}

bool MindMapExporter::exportOutlineToFile(MindMap *map, bool selectionOnly, OutlineOptions options,
                                          int pageFormat, const QString &path, QuorvixError *error,
                                          RenderProgress *progress) {
    if (!map) {
        setError(error, exportError("export_pdf_error"));
        return false;
    }
    // Keeps a progress made here alive until the file is written; a caller's progress is used as
    // it is and stays the caller's.
    std::unique_ptr<RenderProgress> own;
    if (!progress) {
        own = std::make_unique<RenderProgress>(localizedString(QStringLiteral("outline_rendering_progress")));
        progress = own.get();
    }
    PdfOutlineGenerator generator(map, selectionOnly, options, pageFormat);
    return writeAtomically(path, error,
                           [&](QIODevice *file) { return generator.writeOutline(file, error, progress); });
}

bool MindMapExporter::printMindMapOutline(MindMap *map, bool selectionOnly, OutlineOptions options,
                                          int pageFormat, QuorvixError *error) {
    if (!map) {
        setError(error, exportError("export_pdf_error"));
        return false;
    }
    // Unlike the file export, the whole outline is held in memory here, and an empty result stops
    // before the viewer is opened.
    const QByteArray pdf =
        PdfOutlineGenerator::pdfOutlineDataWithMindMap(map, selectionOnly, options, pageFormat, error);
    if (pdf.isEmpty())
        return false;
    return PrintPreview::showPdf(pdf, map->singleLineTitle(), error);
}

bool MindMapExporter::writeDataToFile(const QByteArray &data, const QString &path, QuorvixError *error) {
    if (data.isEmpty()) {
        setError(error, exportError("export_pdf_error"));
        return false;
    }
    return writeAtomically(path, error, [&](QIODevice *file) {
        // A short write counts as a failure: 600 of 1000 bytes taken, or -1, both differ from
        // data.size(). The general error set next is replaced in writeAtomically() when the file
        // has a system error to give.
        if (file->write(data) == data.size())
            return true;
        setError(error, writeError(QString()));
        return false;
    });
}

} // namespace quorvix
