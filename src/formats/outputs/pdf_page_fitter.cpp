#include "formats/outputs/pdf_page_fitter.h"

// Smart pointers of the library as std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>

#include "platform/string_table.h"

namespace quorvix {

namespace {

QuorvixError fitError() {
    return QuorvixErrorWithDetails(ExportFailedError, localizedString(QStringLiteral("export_failed_error")),
                                   localizedString(QStringLiteral("export_pdf_error")));
}

} // namespace

QByteArray PdfPageFitter::fitPage(const QByteArray &pdf, int pageIndex, double *scale, QuorvixError *error,
                                  double maxSide) {
    *scale = 1;
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("map", pdf.constData(), size_t(pdf.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
        if (pageIndex < 0 || size_t(pageIndex) >= pages.size()) {
            setError(error, fitError());
            return QByteArray();
        }
        QPDFPageObjectHelper &page = pages[size_t(pageIndex)];
        const QPDFObjectHandle::Rectangle media = page.getMediaBox(true).getArrayAsRectangle();
        const double width = media.urx - media.llx, height = media.ury - media.lly;
        const double side = std::max(width, height);
        if (!(side > maxSide))
            return pdf;
        const double s = maxSide / side;
        // The page's content drawn at the scale from the page's origin, between a saved and a
        // restored graphics state.
        const std::string matrix = "q " + QPDFObjectHandle::newReal(s, 6).unparse() + " 0 0 " +
                                   QPDFObjectHandle::newReal(s, 6).unparse() + " " +
                                   QPDFObjectHandle::newReal(-media.llx * s, 6).unparse() + " " +
                                   QPDFObjectHandle::newReal(-media.lly * s, 6).unparse() + " cm\n";
        page.addPageContents(QPDFObjectHandle::newStream(&document, matrix), true);
        page.addPageContents(QPDFObjectHandle::newStream(&document, "\nQ\n"), false);
        const QPDFObjectHandle fitted = QPDFObjectHandle::newArray(
            QPDFObjectHandle::Rectangle(0, 0, std::min(maxSide, width * s), std::min(maxSide, height * s)));
        QPDFObjectHandle object = page.getObjectHandle();
        object.replaceKey("/MediaBox", fitted);
        for (const char *box : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
            if (object.hasKey(box))
                object.removeKey(box);
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none); // the page streams pass through as they are
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        *scale = s;
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        setError(error, fitError());
        return QByteArray();
    }
}

} // namespace quorvix
