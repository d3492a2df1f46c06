#pragma once

#include <QByteArray>
#include <QString>

#include "base/mind_map_export_options.h"
#include "formats/outputs/outline_options.h"
#include "platform/quorvix_error.h"

namespace quorvix {

class MindMap;
class RenderProgress;

// The pictures and the outline PDF of a map as data or as files: PDF with live
// links, EPS, PNG, TIFF and the other bitmap types, and the paginated outline.
// Files are written atomically: on any failure the file of that name is left as
// it was and the error says why.
class MindMapExporter {
public:
    // One page of the map or of its selected branches, topic web links clickable; a map larger
    // than a PDF page may be is drawn smaller on a page within the limit (PdfPageFitter).
    static QByteArray pdfDataWithMindMap(MindMap *map, bool selectionOnly, QuorvixError *error = nullptr);
    // The same page as Encapsulated PostScript.
    static QByteArray epsDataWithMindMap(MindMap *map, bool selectionOnly, QuorvixError *error = nullptr);

    // The picture formats of an export by ExportFormat code (1 PDF, 2 PNG, 3 TIFF,
    // 4 EPS), with the options each reads; null (error filled) for other codes.
    static QByteArray exportData(MindMap *map, int exportFormat, const MindMapExportOptions &options,
                                 QuorvixError *error = nullptr);
    // The same into a file; PNG is streamed to the file while its bands are drawn.
    static bool exportToFile(MindMap *map, int exportFormat, const MindMapExportOptions &options,
                             const QString &path, QuorvixError *error = nullptr,
                             RenderProgress *progress = nullptr);
    // Any bitmap type of the image writer into a file.
    static bool exportBitmapToFile(MindMap *map, const QByteArray &fileType,
                                   const MindMapExportOptions &options, const QString &path,
                                   QuorvixError *error = nullptr, RenderProgress *progress = nullptr);
    // The outline PDF into a file.
    static bool exportOutlineToFile(MindMap *map, bool selectionOnly, OutlineOptions options, int pageFormat,
                                    const QString &path, QuorvixError *error = nullptr,
                                    RenderProgress *progress = nullptr);
    // The outline as a print job: shown in the system's PDF viewer to be printed.
    static bool printMindMapOutline(MindMap *map, bool selectionOnly, OutlineOptions options, int pageFormat,
                                    QuorvixError *error = nullptr);

    // Writes data atomically; empty data is refused, never written as a file.
    static bool writeDataToFile(const QByteArray &data, const QString &path, QuorvixError *error = nullptr);
};

} // namespace quorvix
