#pragma once

#include <QByteArray>
#include <QList>

#include "layout/mind_map_painter.h"
#include "platform/quorvix_error.h"

namespace quorvix {

// Makes the link areas of a drawn page clickable: adds a /Link annotation with a
// URI action for each area to a PDF document through the PDF library. Only the
// addresses that isActivePdfLinkUrl() accepts become links; others are left out.
class PdfLinkAnnotator {
public:
    // `areas` are in the page's points, y downwards from its top edge. Answers the
    // rewritten document, or null (error filled) when the PDF cannot be read.
    static QByteArray addLinkAnnotations(const QByteArray &pdf, int pageIndex,
                                         const QList<PdfLinkArea> &areas, QuorvixError *error = nullptr);
};

} // namespace quorvix
