/*
 * Puts a finished PDF into a folder that only the user can read and hands its path to an opener.
 * showPdf runs the steps in order: prepare the folder, clear old files, derive a file name from
 * the job title, write, open. The first step that fails ends the job with an error. The opener is
 * one process-wide function that setOpener can exchange.
 */
#include "layout/rendering/print_preview.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "platform/atomic_file.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

bool openInDesktop(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

// Hands out a reference to the one stored function, so that setOpener can assign through it. It is
// made on first use and starts as the desktop opener.
PrintPreview::Opener &PrintPreview::opener() {
    static Opener open = openInDesktop;
    return open;
}

void PrintPreview::setOpener(Opener open) {
    opener() = open ? std::move(open) : Opener(openInDesktop);
}

QString PrintPreview::printFolder() {
    // In the user's own cache folder: the temporary folder is shared by every account.
    QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without any usable location the path stays empty, which preparePrivateFolder refuses.
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("print"));
}

namespace {

// Makes the print folder and keeps it to its owner; false when it is no folder of the user's.
bool preparePrivateFolder(const QString &path) {
    // mkpath also succeeds for a folder that exists already, so the checks below must decide
    // whether it is the user's.
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileInfo info(path);
    // isDir follows a symbolic link to its target, hence the separate test for a link.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        return false;
    // Set on every job, since a new folder gets its permissions from the process's umask and an
    // old one may have been opened up.
    return QFile::setPermissions(path, ownerOnly);
}

} // namespace

bool PrintPreview::showPdf(const QByteArray &pdf, const QString &jobTitle, QuorvixError *error) {
    const auto fail = [error] {
        setError(error, QuorvixErrorWithDetails(PrintFailedError, localizedString(QStringLiteral("print_failed_error")),
                                                localizedString(QStringLiteral("export_file_write_error"))));
        return false;
    };
    if (pdf.isEmpty() || !preparePrivateFolder(printFolder()))
        return fail();
    // The viewer has long finished with the pages printed a day ago.
    removeEntriesChangedBefore(QDir(printFolder()), {}, OldEntryKind::RegularFiles,
                               QDateTime::currentDateTime().addDays(-1));
    QString name = stringByRemovingInvalidFileNameCharsAllowSpaces(jobTitle, true).trimmed();
    // A title that is blank once cleaned would give a file called just ".pdf".
    if (name.isEmpty())
        name = localizedString(QStringLiteral("mindmap_mindmap"));
    // Two jobs with the same title share one path, so the later one replaces the earlier file.
    const QString path =
        QDir(printFolder()).filePath(stringWithSaneFileNameLength(name) + QStringLiteral(".pdf"));
    if (!writeFileAtomically(path, pdf))
        return fail();
    // The file stays in the folder when the opener fails; a later job clears it by age.
    if (!opener()(path)) {
        setError(error, QuorvixErrorWithDetails(PrintFailedError, localizedString(QStringLiteral("print_failed_error"))));
        return false;
    }
    return true;
}

} // namespace quorvix
