#pragma once

// Included only by the files built as C++17 (see src/CMakeLists.txt): the qpdf headers do not
// build as C++20 with clang.

// Smart pointers of the library as std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QByteArray>

#include <exception>
#include <optional>

#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

// A PDF document in memory with page `pageIndex` changed by `edit` (QPDF &, QPDFPageObjectHelper &
// → whether it changed anything), written again with the page streams passed through as they
// are. The data as it is when nothing changed; nothing when there is no such page. Throws what
// the library throws for a document it cannot read.
template <class Edit> std::optional<QByteArray> editPdfPage(const QByteArray &pdf, int pageIndex, Edit edit) {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("map", pdf.constData(), size_t(pdf.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
    if (pageIndex < 0 || size_t(pageIndex) >= pages.size())
        return std::nullopt;
    if (!edit(document, pages[size_t(pageIndex)]))
        return pdf;
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// editPdfPage for an export: without such a page, or with a document the library cannot read, the
// answer is empty and `error` the export's failure, its reason the text of `reasonKey`.
template <class Edit>
QByteArray editExportedPdfPage(const QByteArray &pdf, int pageIndex, const char *reasonKey,
                               QuorvixError *error, Edit edit) {
    try {
        if (std::optional<QByteArray> edited = editPdfPage(pdf, pageIndex, edit))
            return *edited;
    } catch (const std::exception &) {
    }
    setError(error, QuorvixErrorWithDetails(ExportFailedError,
                                            localizedString(QStringLiteral("export_failed_error")),
                                            localizedString(QString::fromLatin1(reasonKey))));
    return QByteArray();
}

} // namespace quorvix
