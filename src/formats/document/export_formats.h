#pragma once

#include <QAnyStringView>
#include <QString>
#include <QtGlobal>

// The export formats of the export, share and file-type views, and the import formats picked by a
// file's extension.
namespace quorvix {

enum ExportFormat : int {
    ExportFormatQvrx = 0,
    ExportFormatPdf = 1,
    ExportFormatPng = 2,
    ExportFormatTiff = 3,
    ExportFormatEps = 4,
    ExportFormatHtml = 5,
    ExportFormatTxt = 6,
    ExportFormatOpml = 7,
    ExportFormatMm = 8,
};

// A set of export formats: format f is bit f (the shift count taken modulo 32).
using ExportFormatSet = quint32;

// Import codes; 4 to 6 are the map's own reading formats, 7 the PDF outline import, 0 unsupported.
enum ImportFormat : int {
    ImportFormatUnsupported = 0,
    ImportFormatOpml = 4,
    ImportFormatFreeMind = 5,
    ImportFormatText = 6,
    ImportFormatPdfOutline = 7,
};

QString exportFormatExtension(int format); // the empty string for unknown codes
// Case-insensitive; answers false and leaves *format unchanged for unknown text.
bool extensionToExportFormat(QAnyStringView extension, ExportFormat *format);
ExportFormatSet includeExportFormat(ExportFormatSet set, int format);
bool isExportFormatIncluded(ExportFormatSet set, int format);
bool isBitmapImageExportFormat(int format);
// The formats that offer image options and a selection range (pdf, png, tiff, eps, html, txt).
bool formatSupportsSelectionRange(int format);
ImportFormat extensionToImportFormat(QAnyStringView extension);

} // namespace quorvix
