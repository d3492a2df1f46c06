/*
 * Adds clickable links to one page of a finished PDF. editExportedPdfPage() gets the document, the
 * page index and a callback that turns each usable area into a link annotation, converting its
 * rectangle to PDF coordinates on the way. The callback answers whether it added anything.
 */
#include "formats/outputs/pdf_link_annotator.h"

#include "formats/outputs/qpdf_page_edit.h"
#include "platform/link_opener.h"

namespace quorvix {

QByteArray PdfLinkAnnotator::addLinkAnnotations(const QByteArray &pdf, int pageIndex,
                                                const QList<PdfLinkArea> &areas, QuorvixError *error) {
    return editExportedPdfPage(
        pdf, pageIndex, "export_pdf_links_error", error,
        [&areas](QPDF &document, QPDFPageObjectHelper &pageHelper) {
            QPDFObjectHandle page = pageHelper.getObjectHandle();
            const QPDFObjectHandle::Rectangle media = pageHelper.getMediaBox().getArrayAsRectangle();
            QPDFObjectHandle annots = page.getKey("/Annots");
            // Annotations already on the page are kept and the new ones appended.
            if (!annots.isArray())
                annots = QPDFObjectHandle::newArray();
            int added = 0;
            for (const PdfLinkArea &area : areas) {
                // A mail address keeps only the fields of a message, as the program opens it
                // itself.
                const QUrl target =
                    isActivePdfLinkUrl(area.url) ? LinkOpener::addressForDesktop(area.url) : QUrl();
                // A refused address left target as an empty QUrl, which is invalid, so it drops
                // out here along with areas without width or height.
                if (!target.isValid() || area.rect.isEmpty())
                    continue;
                // Page points, y down from the top, into PDF space, y up from the media box's
                // bottom.
                const double x0 = media.llx + area.rect.left(), x1 = media.llx + area.rect.right();
                const double y0 = media.ury - area.rect.bottom(), y1 = media.ury - area.rect.top();
                QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
                action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
                action.replaceKey("/URI", QPDFObjectHandle::newString(target.toEncoded().toStdString()));
                QPDFObjectHandle border = QPDFObjectHandle::newArray();
                // Three zeros switch the frame off; without /Border the PDF default is a solid
                // frame one unit wide.
                for (int i = 0; i < 3; ++i)
                    border.appendItem(QPDFObjectHandle::newInteger(0));
                QPDFObjectHandle link = QPDFObjectHandle::newDictionary();
                link.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
                link.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
                link.replaceKey("/Rect",
                                QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(x0, y0, x1, y1)));
                link.replaceKey("/Border", border);
                link.replaceKey("/A", action);
                annots.appendItem(document.makeIndirectObject(link));
                ++added;
            }
            if (added > 0)
                page.replaceKey("/Annots", annots);
            return added > 0;
        });
}

} // namespace quorvix
