/*
 * Converts page one of an in-memory PDF with Poppler, collecting the PostScript in a byte array.
 * Each failure goes through one lambda, which fills the error and answers a null array.
 */
#include "formats/outputs/eps_converter.h"

#include <QBuffer>

#include <poppler-qt6.h>

#include <cmath>

#include "platform/string_table.h"

namespace quorvix {

QByteArray EpsConverter::epsFromPdf(const QByteArray &pdf, const QString &title, QuorvixError *error) {
    const auto fail = [error] {
        setError(error, QuorvixErrorWithDetails(ExportFailedError, localizedString(QStringLiteral("export_failed_error")),
                                                localizedString(QStringLiteral("export_eps_error"))));
        return QByteArray();
    };
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->isLocked() || document->numPages() < 1)
        return fail();
    std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return fail();
    const QSizeF size = page->pageSizeF();
    QByteArray eps;
    QBuffer buffer(&eps);
    if (!buffer.open(QIODevice::WriteOnly))
        return fail();
    std::unique_ptr<Poppler::PSConverter> converter = document->psConverter();
    converter->setOutputDevice(&buffer);
    // Page numbers count from 1 here but from 0 in page() above; both mean the first page.
    converter->setPageList({1});
    converter->setTitle(title);
    // The converter takes whole points, so fractions are rounded up to keep the page edge on the
    // paper: 595.28 x 841.89 becomes 596 x 842.
    converter->setPaperWidth(int(std::ceil(size.width())));
    converter->setPaperHeight(int(std::ceil(size.height())));
    converter->setPSOptions(Poppler::PSConverter::PrintToEPS);
    if (!converter->convert() || eps.isEmpty())
        return fail();
    return eps;
}

} // namespace quorvix
