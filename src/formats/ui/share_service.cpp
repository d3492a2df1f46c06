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

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <vector>

#include "base/file_helpers.h"
#include "base/mind_map_export_options.h"
#include "formats/conversions/full_size_image_unembedder.h"
#include "formats/document/export_formats.h"
#include "formats/ui/export_save_panel.h"
#include "layout/rendering/mind_map_rendering_view.h"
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
                                     nullptr, localizedString(QStringLiteral("share_choose_folder_title")),
                                     ExportSavePanel::startFolder());
    if (folder.isEmpty()) {
        fail(error, localizedString(QStringLiteral("share_cancelled")));
        return false;
    }
    ExportSavePanel::rememberExportFolder(folder);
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

ShareService::ViewerAddressLookup &ShareService::viewerLookup() {
    static ViewerAddressLookup lookup;
    return lookup;
}

void ShareService::setViewerAddressLookup(ViewerAddressLookup lookup) {
    viewerLookup() = std::move(lookup);
}

QUrl ShareService::viewerAddress() {
    const QUrl address = viewerLookup() ? viewerLookup()()
                                        : QUrl(UserDefaults::standardUserDefaults().stringForKey(
                                                   QString::fromLatin1(ViewerAddressKey)),
                                               QUrl::StrictMode);
    // Only a secure web address is ever put into a message.
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty())
        return QUrl();
    return address;
}

bool ShareService::shareMindMap(MindMap *map, const QByteArray &containerData, quint32 formats,
                                bool includeViewerLink, const MindMapExportOptions &options,
                                const QString &serviceIdentifier, QuorvixError *error) {
    const auto exportFailed = [error] {
        if (error)
            *error = QuorvixErrorWithDetails(ExportNoDataError, localizedString(QStringLiteral("export_failed_error")),
                                             QString());
        return false;
    };
    const QString title = map->exportFileName();
    // The pictures first. A picture is encoded straight into its file, and each file is flushed to
    // the disk and put in place on a thread of its own while the next format is exported, so that
    // neither the largest file's write nor its flush comes last.
    QList<int> order;
    for (int format = ExportFormatQvrx; format <= ExportFormatMm; ++format)
        if (isExportFormatIncluded(formats, format))
            order << format;
    if (order.isEmpty())
        return exportFailed();
    // The attachments go into a folder of this share's own, where the mail program still finds
    // them after the application was started again (which empties the scratch folder).
    const QString folder = newShareFolder(error);
    if (folder.isEmpty())
        return false;
    std::stable_partition(order.begin(), order.end(), isBitmapImageExportFormat);
    bool failed = false;
    // The picture files stay this thread's: only their flush and rename run elsewhere.
    std::vector<std::unique_ptr<AtomicFile>> pictures;
    std::map<int, std::pair<QString, std::future<bool>>> writes;
    for (int format : std::as_const(order)) {
        // The map's title made safe for a file name: each format has its own extension, so the
        // names of one share never meet.
        const QString path = QDir(folder).filePath(attachmentFileName(title, exportFormatExtension(format)));
        if (isBitmapImageExportFormat(format)) {
            AtomicFile *file = pictures.emplace_back(std::make_unique<AtomicFile>(path)).get();
            const QByteArray type = format == ExportFormatPng ? QByteArrayLiteral("png") : QByteArrayLiteral("tiff");
            if (!file->open(QIODevice::WriteOnly) || !MindMapRenderingView::writeBitmap(map, type, options, file) ||
                file->size() == 0) {
                file->cancelWriting();
                failed = true;
                continue;
            }
            writes[format] = {path, std::async(std::launch::async, [file] { return file->commit(); })};
            continue;
        }
        const QByteArray data = format == ExportFormatQvrx ? containerData : map->exportDataOfFormat(format, options);
        if (data.isEmpty()) {
            failed = true;
            continue;
        }
        writes[format] = {path, std::async(std::launch::async, [path, data] { return writeFileAtomically(path, data); })};
    }
    // The files in the formats' order.
    QStringList files;
    for (auto &[format, write] : writes) {
        if (write.second.get())
            files << write.first;
        else
            failed = true;
    }
    // One failed format and nothing is shared.
    if (failed) {
        QDir(folder).removeRecursively();
        return exportFailed();
    }
    QStringList texts;
    if (includeViewerLink && isExportFormatIncluded(formats, ExportFormatQvrx)) {
        texts << localizedString(QStringLiteral("download_quorvix_viewer_to_open_mind_map"));
        if (const QUrl address = viewerAddress(); !address.isEmpty())
            texts << address.toString();
    }
    const QString subject = localizedString(QStringLiteral("share_subject_fmt")).arg(map->singleLineTitle());
    return perform(serviceIdentifier, subject, texts.join(QLatin1Char('\n')), files, error);
}

} // namespace quorvix
