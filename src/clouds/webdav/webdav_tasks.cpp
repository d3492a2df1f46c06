#include "clouds/webdav/webdav_tasks.h"

#include <QDir>
#include <QFileInfo>

#include "clouds/kit/cloud_lister_base.h"
#include "clouds/webdav/webdav_browsing_cache.h"
#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_provider.h"
#include "platform/string_table.h"
#include "store/editor_interfaces.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

QString lastComponent(const QString &path) {
    return cloudPathWithoutTrailingSlash(path).section(QLatin1Char('/'), -1);
}

// A path a task may change on the server: below the root, with no empty,
// "." or ".." component and no NUL.
bool isChangeablePath(const QString &path) {
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2)
        return false;
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    return std::all_of(parts.cbegin(), parts.cend(), isPlainCloudName);
}

} // namespace

// ---- WebDAVUserTask ----

WebDAVUserTask::WebDAVUserTask(WebDAVCloud *delegate) : m_delegate(delegate) {}

WebDAVUserTask::~WebDAVUserTask() {
    m_delegate = nullptr;
    m_life.renew();
    setBusy(false);
}

void WebDAVUserTask::cancel() {
    m_delegate = nullptr;
    m_life.renew();
    clearState();
    setBusy(false);
    CloudTask::cancel();
}

WebDAVCloud *WebDAVUserTask::startAfresh() {
    WebDAVCloud *service = delegate();
    if (busy() || !service) {
        reportCompleted();
        return nullptr;
    }
    clearState();
    return service;
}

bool WebDAVUserTask::connected() const {
    return m_delegate && m_delegate->isInitialized() && manager();
}

void WebDAVUserTask::reportCompleted() {
    if (WebDAVCloud *service = m_delegate)
        service->cloudTaskCompleted(this);
}

WebDAVRequestManager *WebDAVUserTask::manager() const {
    return m_delegate ? m_delegate->webDavManager() : nullptr;
}

QString WebDAVUserTask::errorDescription(const WebDAVResult &result) {
    if (!result.errorText().isEmpty())
        return result.errorText();
    return QStringLiteral("HTTP %1").arg(result.status());
}

WebDAVRequestManager::Completion WebDAVUserTask::guarded(std::function<void(const WebDAVResult &)> answer) {
    return m_life.guard([this, answer = std::move(answer)](const WebDAVResult &result) {
        if (!isCancelled())
            answer(result);
    });
}

// ---- WebDAVAddFolderTask ----

void WebDAVAddFolderTask::clearState() {
    m_folderPath.clear();
}

void WebDAVAddFolderTask::addFolder(const QString &name, const QString &parentFolderId) {
    WebDAVCloud *service = startAfresh();
    if (!service)
        return;
    const QString parent = cloudPathWithoutTrailingSlash(parentFolderId.isEmpty() ? QStringLiteral("/") : parentFolderId);
    if (!connected()) {
        m_folderPath = WebDAVCloud::joinPath(parent, name);
        addFolderCompleted(service->webDAVProvider()->cloudDisconnectedStateString());
        return;
    }
    m_folderPath = WebDAVCloud::joinPath(parent, service->uniqueFileName(name, parent, true));
    // A name is one component: never a path that reaches elsewhere on the server.
    if (name.contains(QLatin1Char('/')) || !isChangeablePath(m_folderPath)) {
        addFolderCompleted(localizedString(QStringLiteral("webdav_invalid_name")));
        return;
    }
    if (!service->networkAvailable()) {
        addFolderCompleted(localizedString(QStringLiteral("no_network_available")));
        return;
    }
    setBusy(true);
    manager()->mkcol(service->buildDavURLString(m_folderPath), guarded([this](const WebDAVResult &result) {
                         if (result.ok() || (result.status() == 405 && rules().existingFolderIsSuccess))
                             addFolderCompleted(QString());
                         else
                             addFolderCompleted(errorDescription(result));
                     }));
}

void WebDAVAddFolderTask::addFolderCompleted(const QString &error) {
    if (isCancelled())
        return;
    WebDAVCloud *service = delegate();
    const QString folderPath = m_folderPath;
    setBusy(false);
    clearState();
    WebDAVProvider *provider = service->webDAVProvider();
    if (reportCloudTaskEnd({error, provider->createFolderOnCloudError(), QStringLiteral("%1\n%2").arg(folderPath, error),
                            provider->iconImage(), true, provider->createFolderOnCloudSuccessString(), folderPath,
                            provider->iconImage()}))
        service->dispatchFolderChanged(WebDAVCloud::parentFolderId(folderPath));
    reportCompleted();
}

// ---- WebDAVDeleteTask ----

void WebDAVDeleteTask::clearState() {
    m_fileId.clear();
    m_isFolder = false;
}

void WebDAVDeleteTask::deleteItem(const QString &fileId, bool isFolder) {
    WebDAVCloud *service = startAfresh();
    if (!service)
        return;
    m_fileId = cloudPathWithoutTrailingSlash(fileId);
    m_isFolder = isFolder;
    if (!connected()) {
        deleteCompleted(service->webDAVProvider()->cloudDisconnectedStateString());
        return;
    }
    // Never the root, never a path with "." or ".." components.
    if (!isChangeablePath(m_fileId)) {
        deleteCompleted(localizedString(QStringLiteral("webdav_invalid_name")));
        return;
    }
    if (neverUploadedFile(service->fileInfo(), m_fileId, isFolder)) {
        service->deleteLocalFile(m_fileId);
        deleteCompleted(QString());
        return;
    }
    if (!service->networkAvailable()) {
        deleteCompleted(localizedString(QStringLiteral("no_network_available")));
        return;
    }
    setBusy(true);
    manager()->remove(service->buildDavURLString(m_fileId), guarded([this](const WebDAVResult &result) {
                          if (result.ok() || (result.status() == 404 && rules().missingIsSuccess)) {
                              forgetLocally();
                              deleteCompleted(QString());
                          } else {
                              deleteCompleted(errorDescription(result));
                          }
                      }));
}

void WebDAVDeleteTask::forgetLocally() {
    WebDAVCloud *service = delegate();
    if (m_isFolder)
        service->directoryDeleted(m_fileId);
    else
        service->deleteLocalFile(m_fileId);
}

void WebDAVDeleteTask::deleteCompleted(const QString &error) {
    if (isCancelled())
        return;
    WebDAVCloud *service = delegate();
    const QString fileId = m_fileId;
    setBusy(false);
    clearState();
    WebDAVProvider *provider = service->webDAVProvider();
    if (reportCloudTaskEnd({error, provider->deleteFromCloudErrorString(),
                            QStringLiteral("%1\n%2").arg(error, lastComponent(fileId)), provider->iconImage(), true,
                            provider->deleteFromCloudSuccessString(), fileId, provider->iconImage()}))
        service->dispatchFolderChanged(WebDAVCloud::parentFolderId(fileId));
    reportCompleted();
}

// ---- WebDAVMoveTask ----

QString WebDAVMoveTask::stateAsString() const {
    return busy() ? QStringLiteral("Moving") : QStringLiteral("Idle");
}

void WebDAVMoveTask::clearState() {
    m_sourceFileId.clear();
    m_targetFileId.clear();
    m_isDirectory = false;
}

QString WebDAVMoveTask::unableToMoveText() const {
    return localizedString(m_isDirectory ? QStringLiteral("explorer_unable_to_move_folder")
                                         : QStringLiteral("explorer_unable_to_move_file"));
}

void WebDAVMoveTask::moveFile(const QString &sourceFileId, const QString &targetFileId, bool isFolder) {
    const QString source = cloudPathWithoutTrailingSlash(sourceFileId);
    const QString target = cloudPathWithoutTrailingSlash(targetFileId);
    if (source == target) {
        reportCompleted();
        return;
    }
    WebDAVCloud *service = startAfresh();
    if (!service)
        return;
    m_sourceFileId = source;
    m_targetFileId = target;
    m_isDirectory = isFolder;
    if (!connected()) {
        moveCompleted(service->webDAVProvider()->cloudDisconnectedStateString());
        return;
    }
    // Never the root, never into the item itself, never a path with "." or "..".
    if (!isChangeablePath(source) || !isChangeablePath(target) ||
        target.startsWith(source + QLatin1Char('/'))) {
        moveCompleted(localizedString(QStringLiteral("webdav_invalid_name")));
        return;
    }
    if (neverUploadedFile(service->fileInfo(), source, isFolder)) {
        if (updateCacheForMovedItem())
            moveCompleted(QString());
        return;
    }
    if (!service->networkAvailable()) {
        moveCompleted(localizedString(QStringLiteral("no_network_available")));
        return;
    }
    setBusy(true);
    if (rules().checksTargetFirst)
        checkTarget();
    else
        performMove();
}

void WebDAVMoveTask::checkTarget() {
    WebDAVCloud *service = delegate();
    manager()->propfind(service->buildDavURLString(m_targetFileId), 0, guarded([this](const WebDAVResult &result) {
                            if (result.status() == 404) {
                                performMove();
                                return;
                            }
                            if (!result.ok()) {
                                moveCompleted(errorDescription(result));
                                return;
                            }
                            const bool folder = !result.resources.isEmpty() &&
                                                result.resources.first().isCollection;
                            QString format = localizedString(folder
                                                                 ? QStringLiteral("explorer_directory_already_exists")
                                                                 : QStringLiteral("explorer_file_already_exists"));
                            format.replace(QLatin1String("%s"), QLatin1String("%@"));
                            delegate()->dispatchFolderChanged(WebDAVCloud::parentFolderId(m_sourceFileId));
                            moveCompleted(stringWithObjectFormat(format, {m_targetFileId}));
                        }));
}

void WebDAVMoveTask::performMove() {
    WebDAVCloud *service = delegate();
    WebDAVRequestManager *requests = manager();
    if (!requests) {
        moveCompleted(service->webDAVProvider()->cloudDisconnectedStateString());
        return;
    }
    requests->move(
        service->buildDavURLString(m_sourceFileId), service->buildDavURLString(m_targetFileId),
        guarded([this](const WebDAVResult &result) {
            if (result.ok()) {
                if (updateCacheForMovedItem())
                    moveCompleted(QString());
                return;
            }
            const int status = result.status();
            if (rules().reportedMoveStatuses.contains(status)) {
                moveCompleted(QStringLiteral("(%1) %2").arg(status).arg(unableToMoveText()));
                return;
            }
            if (status == 404 && rules().forgetsMissingSource) {
                WebDAVCloud *service = delegate();
                const QString source = m_sourceFileId;
                moveCompleted(forgetCloudItemGone(
                    *service->webDAVProvider(), service->fileInfo(), source, m_isDirectory,
                    [&] { service->directoryDeleted(source); }, [&] { service->deleteLocalFile(source); }));
                return;
            }
            moveCompleted(errorDescription(result));
        }));
}

bool WebDAVMoveTask::updateCacheForMovedItem() {
    WebDAVCloud *service = delegate();
    WebDAVProvider *provider = service->webDAVProvider();
    const QString source = m_sourceFileId;
    const QString target = m_targetFileId;
    // A folder's local copy is its directory (its name encoded whole).
    const QString sourceCache = provider->cacheFilePathForFileId(source, m_isDirectory);
    if (!sourceCache.isEmpty() && QFileInfo::exists(sourceCache)) {
        const QString targetCache = provider->cacheFilePathForFileId(target, m_isDirectory);
        const bool moved = !targetCache.isEmpty() && QDir().mkpath(QFileInfo(targetCache).absolutePath()) &&
                           !QFileInfo::exists(targetCache) && QDir().rename(sourceCache, targetCache);
        if (!moved) {
            moveCompleted(QStringLiteral("(-500) ") + unableToMoveText());
            return false;
        }
        if (m_isDirectory)
            provider->directoryRenamedFrom(source, target);
        else
            provider->fileRenamedFrom(source, target);
        EditorInterfaces::mindMapRenamed(provider, source, target);
    }
    if (m_isDirectory) {
        service->fileInfo()->directoryRenamed(source, target);
        service->browsingCache()->directoryDeleted(source);
    } else {
        service->fileInfo()->fileRenamed(source, target);
        service->browsingCache()->fileDeleted(source);
    }
    return true;
}

void WebDAVMoveTask::moveCompleted(const QString &error) {
    if (isCancelled())
        return;
    WebDAVCloud *service = delegate();
    const QString source = m_sourceFileId;
    const QString target = m_targetFileId;
    setBusy(false);
    clearState();
    WebDAVProvider *provider = service->webDAVProvider();
    const bool succeeded = reportCloudTaskEnd({error, provider->moveOnCloudError(),
                                               QStringLiteral("%1\n%2").arg(source, error), QImage(), true,
                                               provider->moveOnCloudSuccessString(),
                                               QStringLiteral("%1\n%2").arg(source, target), provider->iconImage()});
    if (succeeded || (rules().refreshesAfterFailure && !source.isEmpty()))
        service->dispatchFolderChanged(WebDAVCloud::parentFolderId(source));
    reportCompleted();
}

// ---- the family's rules ----

const WebDAVCommandRules NextCloudCommandRules{.existingFolderIsSuccess = true,
                                               .missingIsSuccess = true,
                                               .checksTargetFirst = false,
                                               .reportedMoveStatuses = {409, 412},
                                               .forgetsMissingSource = true,
                                               .refreshesAfterFailure = true};
const WebDAVCommandRules NutstoreCommandRules{.existingFolderIsSuccess = false,
                                              .missingIsSuccess = false,
                                              .checksTargetFirst = true,
                                              .reportedMoveStatuses = {404, 409, 412, 500},
                                              .forgetsMissingSource = false,
                                              .refreshesAfterFailure = false};

} // namespace quorvix
