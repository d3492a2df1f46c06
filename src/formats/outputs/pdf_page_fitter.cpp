/*
 * Shrinks a page whose longer side exceeds a limit, by wrapping its content in a scaling transform
 * and rewriting its page boxes. The change is a callback run by editExportedPdfPage(): its false
 * answer returns the input bytes untouched, its true answer has the document written anew.
 */
#include "formats/outputs/pdf_page_fitter.h"

#include <algorithm>

#include "formats/outputs/qpdf_page_edit.h"

namespace quorvix {

QByteArray PdfPageFitter::fitPage(const QByteArray &pdf, int pageIndex, double *scale, QuorvixError *error,
                                  double maxSide) {
    *scale = 1;
    return editExportedPdfPage(
        pdf, pageIndex, "export_pdf_error", error, [&](QPDF &document, QPDFPageObjectHelper &page) {
            const QPDFObjectHandle::Rectangle media = page.getMediaBox(true).getArrayAsRectangle();
            const double width = media.urx - media.llx, height = media.ury - media.lly;
            const double side = std::max(width, height);
            // A side exactly at the limit counts as fitting, and `scale` keeps its initial 1.
            if (!(side > maxSide))
                return false;
            // With a limit of 14400, a page of 28800 by 7200 gets 0.5 and becomes 14400 by 3600.
            const double s = maxSide / side;
            // The page's content drawn at the scale from the page's origin, between a saved and
            // a restored graphics state.
            const auto number = [](double value) { return QPDFObjectHandle::newReal(value, 6).unparse(); };
            // The offsets are scaled too, since `cm` adds them after scaling: a left edge at 100
            // with scale 0.5 needs -50 to land on 0.
            const std::string matrix = "q " + number(s) + " 0 0 " + number(s) + " " + number(-media.llx * s) +
                                       " " + number(-media.lly * s) + " cm\n";
            page.addPageContents(QPDFObjectHandle::newStream(&document, matrix), true);
            page.addPageContents(QPDFObjectHandle::newStream(&document, "\nQ\n"), false);
            QPDFObjectHandle object = page.getObjectHandle();
            object.replaceKey("/MediaBox",
                              QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                  0, 0, std::min(maxSide, width * s), std::min(maxSide, height * s))));
            for (const char *box : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
                if (object.hasKey(box))
                    object.removeKey(box);
            *scale = s;
            return true;
        });
}

} // namespace quorvix
