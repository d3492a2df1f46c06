#include "layout/rendering/print_preview.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include "base/string_helpers.h"
#include "platform/atomic_file.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

bool openInDesktop(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

PrintPreview::Opener &PrintPreview::opener() {
    static Opener open = openInDesktop;
    return open;
}

void PrintPreview::setOpener(Opener open) {
    opener() = open ? std::move(open) : Opener(openInDesktop);
}

QString PrintPreview::printFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("quorvix-print"));
}

bool PrintPreview::showPdf(const QByteArray &pdf, const QString &jobTitle, QuorvixError *error) {
    const auto fail = [error] {
        setError(error, QuorvixErrorWithDetails(PrintFailedError, localizedString(QStringLiteral("print_failed_error")),
                                                localizedString(QStringLiteral("export_file_write_error"))));
        return false;
    };
    if (pdf.isEmpty() || !QDir().mkpath(printFolder()))
        return fail();
    QString name = stringByRemovingInvalidFileNameCharsAllowSpaces(jobTitle, true).trimmed();
    if (name.isEmpty())
        name = localizedString(QStringLiteral("mindmap_mindmap"));
    const QString path =
        QDir(printFolder()).filePath(stringWithSaneFileNameLength(name) + QStringLiteral(".pdf"));
    if (!writeFileAtomically(path, pdf))
        return fail();
    if (!opener()(path)) {
        setError(error, QuorvixErrorWithDetails(PrintFailedError, localizedString(QStringLiteral("print_failed_error"))));
        return false;
    }
    return true;
}

} // namespace quorvix
