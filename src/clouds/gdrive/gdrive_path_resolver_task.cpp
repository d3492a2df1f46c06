#include "clouds/gdrive/gdrive_path_resolver_task.h"

#include <QTimer>

#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "platform/string_table.h"

namespace quorvix {

GDrivePathResolverTask::GDrivePathResolverTask(GDrive *service, GDrivePathResolverDelegate *delegate,
                                               const QString &filePath, int tag, const QVariant &info,
                                               const QString &editorId)
    : m_service(service), m_delegate(delegate), m_tag(tag), m_info(info), m_editorId(editorId),
      m_filePath(filePath) {
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    m_folderStack = buildFolderStack(slash > 0 ? filePath.left(slash) : QString());
}

GDrivePathResolverTask::~GDrivePathResolverTask() {
    cancel();
}

QStringList GDrivePathResolverTask::buildFolderStack(const QString &folderPath) {
    QStringList stack;
    QString rest = folderPath;
    while (!rest.isEmpty() && rest != QLatin1String("/")) {
        const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
        const QString component = rest.mid(slash + 1);
        if (!component.isEmpty())
            stack << component;
        rest = slash < 0 ? QString() : rest.left(slash);
    }
    return stack;
}

void GDrivePathResolverTask::cancel() {
    ++m_generation;
    m_serviceTicket.cancel();
    m_serviceTicket = CloudHttpCall();
    m_finished = true;
    CloudTask::cancel();
}

void GDrivePathResolverTask::terminate() {
    resolved(QString());
}

void GDrivePathResolverTask::resolved(const QString &gdriveId) {
    if (std::exchange(m_finished, true))
        return;
    setProgress(QString());
    if (m_delegate)
        m_delegate->pathResolver(this, m_filePath, gdriveId, m_tag, m_info, m_editorId);
}

void GDrivePathResolverTask::execute() {
    if (!m_service->isInitialized()) {
        terminate();
        return;
    }
    if (!m_folderStack.isEmpty() && m_folderStack.last() == GDriveFolderCache::SharedWithMeId) {
        m_folderStack.removeLast();
        m_parentFolderId = GDriveFolderCache::SharedWithMeId;
    } else {
        m_parentFolderId = m_service->folderCache()->rootFolderId();
    }
    processFolderStack();
}

void GDrivePathResolverTask::processFolderStack() {
    GDriveFolderCache *folders = m_service->folderCache();
    while (!m_folderStack.isEmpty()) {
        const GDriveFolderInfoItem *sub = folders->findSubFolder(m_folderStack.last(), m_parentFolderId);
        if (!sub) {
            if (m_refreshing) {
                terminate();
                return;
            }
            m_refreshing = true;
            refreshCurrentParentFolder(false);
            return;
        }
        m_parentFolderId = sub->gdriveId();
        m_folderStack.removeLast();
        m_refreshing = false;
    }
    m_refreshing = false;
    locateFileInCurrentParent();
}

void GDrivePathResolverTask::locateFileInCurrentParent() {
    const GDriveFolderInfoItem *folder = m_service->folderCache()->get(m_parentFolderId);
    if (!folder) {
        terminate();
        return;
    }
    const QString name = m_filePath.mid(m_filePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty()) {
        terminate();
        return;
    }
    if (!m_refreshing) {
        if (const GDriveFileInfoItemPtr record = m_service->fileInfo()->findFileName(name, m_parentFolderId)) {
            resolved(record->gdriveId());
            return;
        }
    }
    if (folder->items()) {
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
    setProgress(localizedString(QStringLiteral("cloud_resolving_path_progress")));
    const QString folderId = m_parentFolderId;
    // Shared with Me is no folder of Drive: its items are asked for as shared ones.
    const QString parentTerm = folderId == GDriveFolderCache::SharedWithMeId
                                   ? QStringLiteral("sharedWithMe")
                                   : QStringLiteral("'%1' in parents").arg(GDriveClient::escapeQueryValue(folderId));
    const QString query = withFiles ? parentTerm
                                    : QStringLiteral("mimeType = '%1' and %2")
                                          .arg(GDriveMetadata::FolderMimeType, parentTerm);
    const quint64 generation = m_generation;
    m_serviceTicket = client->listFiles(
        query, withFiles ? GDriveClient::FileFields : GDriveClient::FolderFields,
        [this, generation, folderId, withFiles](const QList<QJsonObject> &files, const GDriveError &error) {
            if (generation != m_generation)
                return;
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
            QTimer::singleShot(ContinueDelayMs, m_service, [this, life = std::weak_ptr<char>(m_life), generation,
                                                            withFiles] {
                if (life.expired() || generation != m_generation)
                    return;
                if (withFiles)
                    locateFileInCurrentParent();
                else
                    processFolderStack();
            });
        });
}

} // namespace quorvix
