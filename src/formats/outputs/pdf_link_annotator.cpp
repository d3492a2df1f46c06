#include "formats/outputs/pdf_link_annotator.h"

// Smart pointers of the library as std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

#include "platform/link_opener.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

QuorvixError linksError() {
    return QuorvixErrorWithDetails(ExportFailedError, localizedString(QStringLiteral("export_failed_error")),
                                   localizedString(QStringLiteral("export_pdf_links_error")));
}

} // namespace

QByteArray PdfLinkAnnotator::addLinkAnnotations(const QByteArray &pdf, int pageIndex,
                                                const QList<PdfLinkArea> &areas, QuorvixError *error) {
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("map", pdf.constData(), size_t(pdf.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
        if (pageIndex < 0 || size_t(pageIndex) >= pages.size()) {
            setError(error, linksError());
            return QByteArray();
        }
        QPDFObjectHandle page = pages[size_t(pageIndex)].getObjectHandle();
        const QPDFObjectHandle::Rectangle media =
            pages[size_t(pageIndex)].getMediaBox().getArrayAsRectangle();
        QPDFObjectHandle annots = page.getKey("/Annots");
        if (!annots.isArray())
            annots = QPDFObjectHandle::newArray();
        int added = 0;
        for (const PdfLinkArea &area : areas) {
            // A mail address keeps only the fields of a message, as the program opens it itself.
            const QUrl target =
                isActivePdfLinkUrl(area.url) ? LinkOpener::addressForDesktop(area.url) : QUrl();
            if (!target.isValid() || area.rect.isEmpty())
                continue;
            // Page points, y down from the top, into PDF space, y up from the media box's bottom.
            const double x0 = media.llx + area.rect.left(), x1 = media.llx + area.rect.right();
            const double y0 = media.ury - area.rect.bottom(), y1 = media.ury - area.rect.top();
            QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
            action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
            action.replaceKey("/URI", QPDFObjectHandle::newString(target.toEncoded().toStdString()));
            QPDFObjectHandle border = QPDFObjectHandle::newArray();
            for (int i = 0; i < 3; ++i)
                border.appendItem(QPDFObjectHandle::newInteger(0));
            QPDFObjectHandle link = QPDFObjectHandle::newDictionary();
            link.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            link.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
            link.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(x0, y0, x1, y1)));
            link.replaceKey("/Border", border);
            link.replaceKey("/A", action);
            annots.appendItem(document.makeIndirectObject(link));
            ++added;
        }
        if (added == 0)
            return pdf;
        page.replaceKey("/Annots", annots);
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none); // the page streams pass through as they are
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        setError(error, linksError());
        return QByteArray();
    }
}

} // namespace quorvix
