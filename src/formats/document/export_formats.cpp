/*
 * Translates between export format codes and file extensions, keeps sets of formats as bit masks
 * and picks the import format for an extension. Both export look-ups share one table indexed by
 * format code, while imports have a table of their own.
 */
#include "formats/document/export_formats.h"

#include <array>

namespace quorvix {

namespace {

// The order must follow the ExportFormat values, as the position is the code: "txt" stands at 6,
// which is ExportFormatTxt.
const std::array<QString, 9> &extensions() {
    static const std::array<QString, 9> e = {
        QStringLiteral("qvrx"), QStringLiteral("pdf"),  QStringLiteral("png"),
        QStringLiteral("tiff"), QStringLiteral("eps"),  QStringLiteral("html"),
        QStringLiteral("txt"),  QStringLiteral("opml"), QStringLiteral("mm")};
    return e;
}

// The mask keeps the shift below the 32 bits of the type, beyond which C++ leaves it undefined.
// Png (2) gives 4; code 32 would share bit 0 with Qvrx.
quint32 bitOf(int format) {
    return quint32(1) << (unsigned(format) & 31u);
}

} // namespace

QString exportFormatExtension(int format) {
    return format >= 0 && format < int(extensions().size()) ? extensions()[format] : QStringLiteral("");
}

bool extensionToExportFormat(QAnyStringView extension, ExportFormat *format) {
    if (extension.isEmpty())
        return false;
    for (int f = 0; f < int(extensions().size()); ++f)
        if (QAnyStringView::compare(extension, extensions()[f], Qt::CaseInsensitive) == 0) {
            // A caller that just asks whether the extension is known may pass null.
            if (format)
                *format = ExportFormat(f);
            return true;
        }
    return false;
}

ExportFormatSet includeExportFormat(ExportFormatSet set, int format) {
    return set | bitOf(format);
}

bool isExportFormatIncluded(ExportFormatSet set, int format) {
    return (set & bitOf(format)) != 0;
}

bool isBitmapImageExportFormat(int format) {
    return format == ExportFormatPng || format == ExportFormatTiff;
}

// Relies on Pdf to Txt being the unbroken run 1 to 6; a format numbered in between would be
// included too.
bool formatSupportsSelectionRange(int format) {
    return format >= ExportFormatPdf && format <= ExportFormatTxt;
}

ImportFormat extensionToImportFormat(QAnyStringView extension) {
    struct Entry {
        const char *extension;
        ImportFormat format;
    };
    static constexpr Entry entries[] = {{"mm", ImportFormatFreeMind},
                                        {"opml", ImportFormatOpml},
                                        {"pdf", ImportFormatPdfOutline},
                                        {"txt", ImportFormatText}};
    if (extension.isEmpty())
        return ImportFormatUnsupported;
    for (const Entry &e : entries)
        if (QAnyStringView::compare(extension, QLatin1StringView(e.extension), Qt::CaseInsensitive) == 0)
            return e.format;
    return ImportFormatUnsupported;
}

} // namespace quorvix
