#include "formats/ui/share_service.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "base/file_helpers.h"
#include "base/mind_map_export_options.h"
#include "formats/conversions/full_size_image_unembedder.h"
#include "formats/document/export_formats.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "platform/atomic_file.h"
#include "platform/desktop_command.h"
#include "platform/quorvix_error_codes.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {

QuorvixError shareError(const QString &reason) {
    return QuorvixErrorWithDetails(ShareErrorFailed, localizedString(QStringLiteral("share_failed_error")),
                                   reason);
}

void fail(QuorvixError *error, const QString &reason) {
    if (error)
        *error = shareError(reason);
}

// A mail program reads the attachments while the mail is written, for as long
// as that takes: the folders of shares a day old are done with.
void removeFinishedShares(const QDir &root) {
    removeEntriesChangedBefore(root, {QStringLiteral("share-*")}, OldEntryKind::Folders,
                               QDateTime::currentDateTime().addDays(-1));
}

} // namespace

ShareService &ShareService::instance() {
    static ShareService service;
    return service;
}

QList<SharingService> ShareService::availableServices() const {
    QList<SharingService> services;
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty()) {
        const QString title = localizedString(QStringLiteral("share_service_email"));
        services.append({QString::fromLatin1(EmailService), title,
                         QStringLiteral("%1 [%2]").arg(title, QLatin1String(EmailService)),
                         QIcon::fromTheme(QStringLiteral("mail-message-new"))});
    }
    const QString title = localizedString(QStringLiteral("share_service_save_to_folder"));
    services.append({QString::fromLatin1(FolderService), title,
                     QStringLiteral("%1 [%2]").arg(title, QLatin1String(FolderService)),
                     QIcon::fromTheme(QStringLiteral("folder"))});
    return services;
}

QString ShareService::sharingServiceIdentifier(const SharingService &service) {
    const QString &text = service.description;
    const qsizetype open = text.indexOf(QLatin1Char('['));
    if (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close > open + 1)
            return text.mid(open + 1, close - open - 1);
    }
    return service.title;
}

QString ShareService::attachmentFileName(const QString &title, const QString &extension) {
    QString base = FullSizeImageUnembedder::fileNameForText(title);
    base.chop(4); // the sanitiser's ".png"
    return base + QLatin1Char('.') + extension;
}

QString ShareService::attachmentsRoot() const {
    // In the user's runtime or cache folder, never readable by others.
    QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (root.isEmpty())
        root = QDir::tempPath();
    root = QDir(root).filePath(QStringLiteral("shared-attachments"));
    QDir().mkpath(root);
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return root;
}

QString ShareService::newShareFolder(QuorvixError *error) {
    const QDir root(attachmentsRoot());
    removeFinishedShares(root);
    // A folder of its own for each share (0700), so names never collide and nobody else reads them.
    QTemporaryDir dir(root.filePath(QStringLiteral("share-XXXXXX")));
    if (!dir.isValid()) {
        fail(error, localizedString(QStringLiteral("share_folder_error")));
        return QString();
    }
    dir.setAutoRemove(false);
    return dir.path();
}

QStringList ShareService::writeAttachments(const QString &title,
                                           const QList<QPair<QString, QByteArray>> &files,
                                           QuorvixError *error) {
    const QString folder = newShareFolder(error);
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    QStringList paths;
    for (const auto &file : files) {
        const QString name =
            FullSizeImageUnembedder::uniqueFileName(attachmentFileName(title, file.first), folder);
        const QString path = dir.filePath(name);
        if (!writeFileAtomically(path, file.second)) {
            fail(error, localizedString(QStringLiteral("share_write_error")).arg(name));
            QDir(folder).removeRecursively();
            return {};
        }
        paths.append(path);
    }
    return paths;
}

QStringList ShareService::emailArguments(const QString &subject, const QString &body,
                                         const QStringList &files) {
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject};
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << body;
    for (const QString &file : files)
        arguments << QStringLiteral("--attach") << file;
    return arguments;
}

bool ShareService::perform(const QString &serviceIdentifier, const QString &subject, const QString &body,
                           const QStringList &files, QuorvixError *error) {
    if (serviceIdentifier == QLatin1String(EmailService)) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        // The mail program may still give up after it started: that is shown when it does.
        auto failedLater = [](const QString &reason) {
            FeedbackCenter::feedbackCenter().showEditorNotification(
                localizedString(QStringLiteral("share_mail_start_error")), reason, FeedbackStateError);
        };
        if (program.isEmpty() || !startDesktopCommand(program, emailArguments(subject, body, files), failedLater)) {
            fail(error, localizedString(QStringLiteral("share_mail_start_error")));
            return false;
        }
        return true;
    }
    return saveToFolder(files, error);
}

bool ShareService::saveToFolder(const QStringList &files, QuorvixError *error) {
    const QString folder = m_folderChooser
                               ? m_folderChooser()
                               : QFileDialog::getExistingDirectory(
                                     nullptr, localizedString(QStringLiteral("share_choose_folder_title")));
    if (folder.isEmpty()) {
        fail(error, localizedString(QStringLiteral("share_cancelled")));
        return false;
    }
    for (const QString &file : files) {
        const QString name = FullSizeImageUnembedder::uniqueFileName(QFileInfo(file).fileName(), folder);
        // A new file only: nothing in the chosen folder is ever replaced.
        QFile source(file);
        const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
        if (bytes.isNull() ||
            createFileExclusively(QDir(folder).filePath(name), bytes) != NewFileResult::Created) {
            fail(error, localizedString(QStringLiteral("share_copy_error")).arg(name, folder));
            return false;
        }
    }
    if (m_folderRevealer)
        m_folderRevealer(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    return true;
}

bool ShareService::shareMindMap(MindMap *map, const QByteArray &containerData, quint32 formats,
                                bool includeViewerLink, const MindMapExportOptions &options,
                                const QString &serviceIdentifier, QuorvixError *error) {
    QList<QPair<QString, QByteArray>> files;
    QString body;
    for (int format = ExportFormatQvrx; format <= ExportFormatMm; ++format) {
        if (!isExportFormatIncluded(formats, format))
            continue;
        QByteArray data;
        if (format == ExportFormatQvrx) {
            data = containerData;
            if (includeViewerLink) {
                QString address =
                    UserDefaults::standardUserDefaults().stringForKey(QLatin1String(ViewerAddressKey));
                body = localizedString(QStringLiteral("download_quorvix_viewer_to_open_mind_map"));
                if (!address.isEmpty())
                    body += QLatin1Char('\n') + address;
            }
        } else {
            data = map->exportDataOfFormat(format, options);
        }
        // Every export must have worked: nothing is shared otherwise.
        if (data.isEmpty()) {
            if (error)
                *error = QuorvixErrorWithDetails(
                    ExportNoDataError, localizedString(QStringLiteral("export_failed_error")), QString());
            return false;
        }
        files.append({exportFormatExtension(format), data});
    }
    if (files.isEmpty()) {
        fail(error, QString());
        return false;
    }
    const QStringList paths = writeAttachments(map->exportFileName(), files, error);
    if (paths.isEmpty())
        return false;
    const QString subject = localizedString(QStringLiteral("share_subject_fmt")).arg(map->singleLineTitle());
    return perform(serviceIdentifier, subject, body, paths, error);
}

} // namespace quorvix
