/*
 * Turns a file path into an item id, by a Graph request when possible and otherwise from the
 * caches. execute() chooses the way, and both end in the private pathResolved(), which posts the
 * answer to the delegate. The task must be owned by a shared_ptr before execute() is called, since
 * the request and the delivery use shared_from_this().
 */
#include "clouds/onedrive/onedrive_path_resolver_task.h"

#include <QJsonObject>
#include <QUrl>

#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"

namespace quorvix {

OneDrivePathResolverTask::OneDrivePathResolverTask(OneDrive *service, OneDrivePathResolverDelegate *delegate,
                                                   const QString &filePath, int tag, const QVariant &info,
                                                   const QString &editorId)
    : CloudPathResolverTask(filePath, tag, info, editorId), m_service(service), m_delegate(delegate) {}

OneDrivePathResolverTask::~OneDrivePathResolverTask() {
    m_delegate = nullptr;
    CloudTask::cancel();
}

// Two kinds of pending work are stopped: a running request finds no delegate when it answers, and
// renewing the life drops a delivery already posted.
void OneDrivePathResolverTask::cancel() {
    m_delegate = nullptr;
    m_life.renew();
    CloudTask::cancel();
}

// "/Maps/My Plan.qvrx" becomes "root:/Maps/My%20Plan.qvrx". "/" leaves one empty component and
// gives an empty address.
QString OneDrivePathResolverTask::graphPathAddress(const QString &filePath) {
    const QStringList components =
        filePath.mid(filePath.startsWith(QLatin1Char('/')) ? 1 : 0).split(QLatin1Char('/'));
    QStringList encoded;
    for (const QString &component : components) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return QString();
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(component));
    }
    return QStringLiteral("root:/") + encoded.join(QLatin1Char('/'));
}

void OneDrivePathResolverTask::execute() {
    // Before the service is ready the answer is empty; the caches are not asked.
    if (!m_service->isInitialized() || !m_service->httpClient()) {
        pathResolved(QString());
        return;
    }
    // A path without a Graph address still goes to the caches, which skip empty components:
    // "/Maps//Plan.qvrx" can be found there.
    if (!m_service->networkAvailable() || graphPathAddress(m_filePath).isEmpty()) {
        pathResolved(offlineResolvePath());
        return;
    }
    onlineResolvePath();
}

void OneDrivePathResolverTask::onlineResolvePath() {
    setBusy(true);
    // The captured pointer keeps the task alive until the request is answered.
    const auto self = shared_from_this();
    m_service->httpClient()->get(graphPathAddress(m_filePath), [self](const CloudHttpResponse &response) {
        // Cleared before the delegate test, so that a cancelled task stops being busy too.
        self->setBusy(false);
        if (!self->m_delegate)
            return;
        QString id;
        if (response.ok() && response.status == 200)
            id = response.json().value(QStringLiteral("id")).toString();
        // Whatever the drive could not answer, the caches may know.
        if (id.isEmpty())
            id = self->offlineResolvePath();
        self->pathResolved(id);
    });
}

void OneDrivePathResolverTask::pathResolved(const QString &oneDriveId) {
    // Delivered on the event loop, never from inside the caller's call.
    m_life.later(DeliveryDelayMs, [this, oneDriveId] {
        if (!m_delegate)
            return;
        // Keeps the task alive during the call, even if the delegate releases its last other
        // reference.
        const auto self = shared_from_this();
        m_delegate->pathResolved(this, m_filePath, oneDriveId, m_tag, m_info, m_editorId);
    });
}

// For "/Maps/Work/Plan.qvrx" the stack is "Work", "Maps": the descent starts below the root with
// the last entry, and the file name is then looked up in the folder reached.
QString OneDrivePathResolverTask::offlineResolvePath() const {
    const QStringList components = m_filePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return QString();
    // The folders above the file, the top-most last.
    QStringList stack(components.crbegin() + 1, components.crend());
    OneDriveFolderCache *folders = m_service->folderCache();
    const QString folderId = descendCachedCloudFolders(
        folders, folders->rootFolderId(), stack, [](const OneDriveFolderInfoItem &folder) { return folder.oneDriveId(); });
    // Folders left over mean that the descent stopped early, so folderId is not the file's folder.
    if (!stack.isEmpty())
        return QString();
    const OneDriveFileInfoItemPtr record = m_service->fileInfo()->findFileName(components.last(), folderId);
    return record ? record->oneDriveId() : QString();
}

} // namespace quorvix
