/*
 * Resolves a file path to a Drive id in two phases: first down the folders, then to the file in
 * the last of them. Each phase tries the caches and, on a miss, requests a listing whose answer
 * updates the folder cache and re-enters the same phase through a short timer. The refreshing flag
 * records that Drive was already asked for the current step, so a second miss ends the search.
 * Success and failure both leave through resolved(), which reports once.
 */
#include "clouds/gdrive/gdrive_path_resolver_task.h"

#include <QTimer>

#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_folder_lister.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "platform/string_table.h"

namespace quorvix {

GDrivePathResolverTask::GDrivePathResolverTask(GDrive *service, GDrivePathResolverDelegate *delegate,
                                               const QString &filePath, int tag, const QVariant &info,
                                               const QString &editorId)
    : CloudPathResolverTask(filePath, tag, info, editorId), m_service(service), m_delegate(delegate) {
    // For "/Projects/Notes/Plan.qvrx" the folder part is "/Projects/Notes". A path with no slash,
    // or only a leading one, has no folder part, and the file is sought directly in the starting
    // folder.
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    m_folderStack = buildFolderStack(slash > 0 ? filePath.left(slash) : QString());
}

GDrivePathResolverTask::~GDrivePathResolverTask() {
    cancel();
}

void GDrivePathResolverTask::cancel() {
    m_life.renew();
    m_serviceTicket.cancel();
    m_serviceTicket = CloudHttpCall();
    // Marks the task as reported, so a later terminate() or resolved() stays silent. The flag is
    // not reset, which is why a cancelled task cannot be used again.
    m_finished = true;
    setBusy(false);
    CloudTask::cancel();
}

void GDrivePathResolverTask::terminate() {
    resolved(QString());
}

void GDrivePathResolverTask::resolved(const QString &gdriveId) {
    // The flag is set before the delegate is called, so a delegate that calls back into
    // terminate() or cancel() causes no second report.
    if (std::exchange(m_finished, true))
        return;
    setBusy(false);
    if (m_delegate)
        m_delegate->pathResolver(this, m_filePath, gdriveId, m_tag, m_info, m_editorId);
}

void GDrivePathResolverTask::execute() {
    if (!m_service->isInitialized()) {
        terminate();
        return;
    }
    // The topmost folder is the last entry of the stack. For "/sharedWithMe/Team/Plan.qvrx" that
    // entry is taken off and the walk starts in the virtual folder with only "Team" left.
    if (!m_folderStack.isEmpty() && m_folderStack.last() == GDriveFolderCache::SharedWithMeId) {
        m_folderStack.removeLast();
        m_parentFolderId = GDriveFolderCache::SharedWithMeId;
    } else {
        m_parentFolderId = m_service->folderCache()->rootFolderId();
    }
    processFolderStack();
}

void GDrivePathResolverTask::processFolderStack() {
    // Remembers the depth so that progress can be seen. With "Projects" and "Notes" both unknown,
    // the root is listed first; once "Projects" is found the stack shrinks from 2 to 1, the flag
    // is cleared and "Notes" gets a query of its own. If the stack is still at 1 after that query,
    // the path fails.
    const qsizetype unresolved = m_folderStack.size();
    m_parentFolderId = descendCachedCloudFolders(m_service->folderCache(), m_parentFolderId, m_folderStack,
                                                 [](const GDriveFolderInfoItem &folder) { return folder.gdriveId(); });
    // A step the cache does not know asks Drive once; unknown after that, the path leads nowhere.
    if (m_folderStack.size() < unresolved)
        m_refreshing = false;
    if (!m_folderStack.isEmpty()) {
        if (m_refreshing) {
            terminate();
            return;
        }
        m_refreshing = true;
        refreshCurrentParentFolder(false);
        return;
    }
    m_refreshing = false;
    locateFileInCurrentParent();
}

void GDrivePathResolverTask::locateFileInCurrentParent() {
    // The cache may not hold the starting folder, for instance while the root's id is unknown;
    // there is then nothing to search or refresh.
    const GDriveFolderInfoItem *folder = m_service->folderCache()->get(m_parentFolderId);
    if (!folder) {
        terminate();
        return;
    }
    // Without a slash lastIndexOf gives -1, so the whole path is the name. A path ending in a
    // slash gives an empty name and fails.
    const QString name = m_filePath.mid(m_filePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty()) {
        terminate();
        return;
    }
    // After a refresh only the new listing is searched, since the file-info cache has already
    // missed.
    if (!m_refreshing) {
        if (const GDriveFileInfoItemPtr record = m_service->fileInfo()->findFileName(name, m_parentFolderId)) {
            resolved(record->gdriveId());
            return;
        }
    }
    if (folder->items()) {
        // Drive allows several files of one name in a folder; the first match in the listing wins.
        for (const GDriveMetadata &entry : *folder->items()) {
            if (entry.name().compare(name, Qt::CaseInsensitive) == 0) {
                resolved(entry.gdriveId());
                return;
            }
        }
    }
    if (m_refreshing) {
        terminate();
        return;
    }
    m_refreshing = true;
    refreshCurrentParentFolder(true);
}

void GDrivePathResolverTask::refreshCurrentParentFolder(bool withFiles) {
    GDriveClient *client = m_service->isAuthorized() ? m_service->driveClient() : nullptr;
    if (!m_service->networkAvailable() || !client) {
        terminate();
        return;
    }
    setBusy(true);
    // Copied for the answer's callback, so the listing is stored under the folder that was asked
    // for.
    const QString folderId = m_parentFolderId;
    const QString parentTerm = GDriveFolderLister::folderListingQuery(folderId);
    const QString query = withFiles ? parentTerm
                                    : QStringLiteral("mimeType = '%1' and %2")
                                          .arg(GDriveMetadata::FolderMimeType, parentTerm);
    m_serviceTicket = client->listFiles(
        query, withFiles ? GDriveClient::FileFields : GDriveClient::FolderFields,
        m_life.guard([this, folderId, withFiles](const QList<QJsonObject> &files, const GDriveError &error) {
            // The ticket is dropped first, so busy() no longer counts this request when the task
            // reports or goes on.
            m_serviceTicket = CloudHttpCall();
            if (!error.isNull()) {
                terminate();
                return;
            }
            GDriveFolderCache *folders = m_service->folderCache();
            GDriveFolderInfoItem *folder = folders->assureFolder(folderId);
            QList<GDriveMetadata> metadata;
            metadata.reserve(files.size());
            for (const QJsonObject &file : files)
                metadata << GDriveMetadata::fromDriveFile(file);
            folders->updateFolder(folder, metadata, withFiles);
            // Continues with the phase that asked. The refreshing flag is still set here, which is
            // what makes a repeated miss final.
            QTimer::singleShot(ContinueDelayMs, m_service, m_life.guard([this, withFiles] {
                                   if (withFiles)
                                       locateFileInCurrentParent();
                                   else
                                       processFolderStack();
                               }));
        }));
}

} // namespace quorvix
