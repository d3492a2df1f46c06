#pragma once

#include <QByteArray>
#include <QString>

#include "platform/quorvix_error.h"

namespace quorvix {

// Turns the first page of one of our PDF documents into an Encapsulated
// PostScript picture through the PDF library's PostScript converter, in process.
class EpsConverter {
public:
    // Null (error filled) when the PDF cannot be read or converted.
    static QByteArray epsFromPdf(const QByteArray &pdf, const QString &title, QuorvixError *error = nullptr);
};

} // namespace quorvix
