#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "platform/quorvix_error.h"

namespace quorvix {

// Where print jobs go: the pages are written as a PDF into a folder of the user's own
// and shown in the system's PDF viewer, from which the user prints.
class PrintPreview {
public:
    using Opener = std::function<bool(const QString &pdfPath)>;

    // Writes the PDF (atomically) as "<title>.pdf" in the print folder and opens it.
    static bool showPdf(const QByteArray &pdf, const QString &jobTitle, QuorvixError *error);
    // The folder of the print jobs' files.
    static QString printFolder();
    // Replaces the opener (the desktop's default application); null restores it.
    static void setOpener(Opener opener);

private:
    static Opener &opener();
};

} // namespace quorvix
