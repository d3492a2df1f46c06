#pragma once

#include <QByteArray>

#include "platform/quorvix_error.h"

namespace quorvix {

// Brings a page of a PDF document within the size readers take: PDF readers keep a page to 200
// inches (14,400 points) a side and refuse or clip a larger one. A larger page is drawn smaller as
// a whole, its content scaled by the PDF itself, so every element stays as it was drawn.
class PdfPageFitter {
public:
    static constexpr double MaxPagePoints = 14400;

    // The document with page `pageIndex` at most `maxSide` points on either side; `scale` gets the
    // factor its content was drawn at (1 when the page fitted: the document is then answered as it
    // is). Null (error filled) when the PDF cannot be read.
    static QByteArray fitPage(const QByteArray &pdf, int pageIndex, double *scale,
                              QuorvixError *error = nullptr, double maxSide = MaxPagePoints);
};

} // namespace quorvix
