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

WebDAVUserTask::WebDAVUserTask(WebDAVCloud *delegate) : CloudStatefulCommandTask(delegate) {}

WebDAVUserTask::~WebDAVUserTask() {
    m_delegate = nullptr;
    m_life.renew();
    setBusy(false);
}

const MindMapProvider &WebDAVUserTask::commandProvider() const {
    return *m_delegate->webDAVProvider();
}

void WebDAVUserTask::folderChanged(const QString &folder) {
    if (WebDAVCloud *service = m_delegate)
        service->dispatchFolderChanged(folder);
}

WebDAVCloud *WebDAVUserTask::startAfresh() {
    WebDAVCloud *service = delegate();
    return service && CloudStatefulCommandTask::startAfresh() ? service : nullptr;
}

bool WebDAVUserTask::connected() const {
    return m_delegate && m_delegate->isInitialized() && manager();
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
        end(service->webDAVProvider()->cloudDisconnectedStateString());
        return;
    }
    m_folderPath = WebDAVCloud::joinPath(parent, service->uniqueFileName(name, parent, true));
    // A name is one component: never a path that reaches elsewhere on the server.
    if (name.contains(QLatin1Char('/')) || !isChangeablePath(m_folderPath)) {
        end(localizedString(QStringLiteral("webdav_invalid_name")));
        return;
    }
    if (!endUnlessOnline(service->networkAvailable()))
        return;
    setBusy(true);
    manager()->mkcol(service->buildDavURLString(m_folderPath), guarded([this](const WebDAVResult &result) {
                         if (result.ok() || (result.status() == 405 && rules().existingFolderIsSuccess))
                             end(QString());
                         else
                             end(errorDescription(result));
                     }));
}

CloudCommandEnd WebDAVAddFolderTask::commandEnd(const QString &error) const {
    return {.failureMessage = QStringLiteral("%1\n%2").arg(m_folderPath, error),
            .successMessage = m_folderPath,
            .changedFolder = WebDAVCloud::parentFolderId(m_folderPath)};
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
    if (!endUnlessConnected(connected()))
        return;
    // Never the root, never a path with "." or ".." components.
    if (!isChangeablePath(m_fileId)) {
        end(localizedString(QStringLiteral("webdav_invalid_name")));
        return;
    }
    if (endIfNeverUploaded(service, m_fileId, isFolder))
        return;
    if (!endUnlessOnline(service->networkAvailable()))
        return;
    setBusy(true);
    manager()->remove(service->buildDavURLString(m_fileId), guarded([this](const WebDAVResult &result) {
                          if (result.ok() || (result.status() == 404 && rules().missingIsSuccess)) {
                              forgetCloudPath(delegate(), m_fileId, m_isFolder);
                              end(QString());
                          } else {
                              end(errorDescription(result));
                          }
                      }));
}

CloudCommandEnd WebDAVDeleteTask::commandEnd(const QString &error) const {
    return {.failureMessage = QStringLiteral("%1\n%2").arg(error, lastComponent(m_fileId)),
            .successMessage = m_fileId,
            .changedFolder = WebDAVCloud::parentFolderId(m_fileId)};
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
    if (!endUnlessConnected(connected()))
        return;
    // Never the root, never into the item itself, never a path with "." or "..".
    if (!isChangeablePath(source) || !isChangeablePath(target) ||
        target.startsWith(source + QLatin1Char('/'))) {
        end(localizedString(QStringLiteral("webdav_invalid_name")));
        return;
    }
    if (neverUploadedFile(service->fileInfo(), source, isFolder)) {
        if (updateCacheForMovedItem())
            end(QString());
        return;
    }
    if (!endUnlessOnline(service->networkAvailable()))
        return;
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
                                end(errorDescription(result));
                                return;
                            }
                            const bool folder = !result.resources.isEmpty() &&
                                                result.resources.first().isCollection;
                            QString format = localizedString(folder
                                                                 ? QStringLiteral("explorer_directory_already_exists")
                                                                 : QStringLiteral("explorer_file_already_exists"));
                            format.replace(QLatin1String("%s"), QLatin1String("%@"));
                            delegate()->dispatchFolderChanged(WebDAVCloud::parentFolderId(m_sourceFileId));
                            end(stringWithObjectFormat(format, {m_targetFileId}));
                        }));
}

void WebDAVMoveTask::performMove() {
    WebDAVCloud *service = delegate();
    WebDAVRequestManager *requests = manager();
    if (!requests) {
        end(service->webDAVProvider()->cloudDisconnectedStateString());
        return;
    }
    requests->move(
        service->buildDavURLString(m_sourceFileId), service->buildDavURLString(m_targetFileId),
        guarded([this](const WebDAVResult &result) {
            if (result.ok()) {
                if (updateCacheForMovedItem())
                    end(QString());
                return;
            }
            const int status = result.status();
            if (rules().reportedMoveStatuses.contains(status)) {
                end(QStringLiteral("(%1) %2").arg(status).arg(unableToMoveText()));
                return;
            }
            if (status == 404 && rules().forgetsMissingSource) {
                end(forgetCloudPathGone(delegate(), commandProvider(), m_sourceFileId, m_isDirectory));
                return;
            }
            end(errorDescription(result));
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
            end(QStringLiteral("(-500) ") + unableToMoveText());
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

CloudCommandEnd WebDAVMoveTask::commandEnd(const QString &error) const {
    return {.failureMessage = QStringLiteral("%1\n%2").arg(m_sourceFileId, error),
            .successMessage = QStringLiteral("%1\n%2").arg(m_sourceFileId, m_targetFileId),
            .changedFolder = WebDAVCloud::parentFolderId(m_sourceFileId),
            .failureIcon = false,
            .refreshAfterFailure = rules().refreshesAfterFailure && !m_sourceFileId.isEmpty()};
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
