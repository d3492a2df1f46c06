/*
 * Carries out the commands to add, delete and move items on a WebDAV server, and brings the local
 * copies and caches in line with the result. A command goes through local checks, then one or two
 * requests, then an answer that finishes the task. The rule sets at the bottom decide how certain
 * statuses are read, so the same tasks serve servers that answer differently. In a move the server
 * comes first: local files and records follow only after it agreed, except for a file it never
 * had.
 */
#include "clouds/webdav/webdav_tasks.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "base/data_helpers.h"
#include "clouds/kit/cloud_paths.h"
#include "clouds/webdav/webdav_browsing_cache.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_provider.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/editor_interfaces.h"
#include "store/object_format.h"

namespace quorvix {

// ---- WebDAVUserTask ----

WebDAVUserTask::WebDAVUserTask(WebDAVCloud *delegate) : CloudStatefulCommandTask(delegate) {}

// With the service pointer cleared first, the helpers of this class find no service while the task
// shuts down: manager() gives null and folderChanged does nothing.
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

bool WebDAVUserTask::connectedNow() const {
    return m_delegate && m_delegate->isInitialized() && manager();
}

QString WebDAVUserTask::invalidName() {
    return localizedString(QStringLiteral("webdav_invalid_name"));
}

QString WebDAVUserTask::refusal(const QString &path) {
    // Never the root, never a path with empty, "." or ".." components.
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    // mid(1) drops the leading "/", which would otherwise give an empty first component.
    // "/Maps/a.qvrx" is tested as "Maps" and "a.qvrx"; "/Maps/" would end in an empty one, which
    // is why the move task strips trailing slashes beforehand.
    const bool changeable = path.startsWith(QLatin1Char('/')) && path.size() >= 2 &&
                            std::all_of(parts.cbegin(), parts.cend(), isPlainCloudName);
    return changeable ? QString() : invalidName();
}

QString WebDAVUserTask::parentFolderOf(const QString &path) {
    return WebDAVCloud::parentFolderId(path);
}

WebDAVRequestManager *WebDAVUserTask::manager() const {
    return m_delegate ? m_delegate->webDavManager() : nullptr;
}

QString WebDAVUserTask::errorDescription(const WebDAVResult &result) {
    // A failure without a text still needs one, as an empty error passed to end() means success.
    if (!result.errorText().isEmpty())
        return result.errorText();
    return QStringLiteral("HTTP %1").arg(result.status());
}

WebDAVRequestManager::Completion WebDAVUserTask::guarded(std::function<void(const WebDAVResult &)> answer) {
    // The answer captures the task, so it must not run once the task is gone or cancelled. The
    // requests of the three commands below pass their completions through here for that reason.
    return m_life.guard([this, answer = std::move(answer)](const WebDAVResult &result) {
        if (!isCancelled())
            answer(result);
    });
}

// ---- WebDAVAddFolderTask ----

void WebDAVAddFolderTask::addFolder(const QString &name, const QString &parentFolderId) {
    const QString parent =
        cloudPathWithoutTrailingSlash(parentFolderId.isEmpty() ? QStringLiteral("/") : parentFolderId);
    if (!startWith(cloudJoinPath(parent, name), true))
        return;
    WebDAVCloud *service = this->service();
    if (!endUnlessConnected(connectedNow()))
        return;
    m_path = cloudJoinPath(parent, service->uniqueFileName(name, parent, true));
    // A name is one component: never a path that reaches elsewhere on the server.
    if (name.contains(QLatin1Char('/'))) {
        end(invalidName());
        return;
    }
    if (endIfRefused(m_path) || !endUnlessOnline(service->networkAvailable()))
        return;
    setBusy(true);
    manager()->mkcol(service->buildDavURLString(m_path), guarded([this](const WebDAVResult &result) {
                         // MKCOL answers 405 when something already has that address. Depending on
                         // the rules this counts as the wished result or is shown as an error.
                         if (result.ok() || (result.status() == 405 && rules().existingFolderIsSuccess))
                             end(QString());
                         else
                             end(errorDescription(result));
                     }));
}

// ---- WebDAVDeleteTask ----

void WebDAVDeleteTask::deleteItem(const QString &fileId, bool isFolder) {
    if (!startDelete(cloudPathWithoutTrailingSlash(fileId), isFolder))
        return;
    manager()->remove(service()->buildDavURLString(m_path), guarded([this](const WebDAVResult &result) {
                          // 404 means the item was gone already; where the rules accept this, the
                          // task finishes just as after a real delete.
                          if (result.ok() || (result.status() == 404 && rules().missingIsSuccess))
                              deleted(m_path);
                          else
                              end(errorDescription(result));
                      }));
}

// ---- WebDAVMoveTask ----

QString WebDAVMoveTask::unableToMoveText() const {
    return localizedString(m_isFolder ? QStringLiteral("explorer_unable_to_move_folder")
                                      : QStringLiteral("explorer_unable_to_move_file"));
}

void WebDAVMoveTask::moveFile(const QString &sourceFileId, const QString &targetFileId, bool isFolder) {
    const QString source = cloudPathWithoutTrailingSlash(sourceFileId);
    const QString target = cloudPathWithoutTrailingSlash(targetFileId);
    // Compared after trailing slashes are stripped, so "/Maps/" to "/Maps" counts as done and
    // needs no connection.
    if (source == target) {
        reportCompleted();
        return;
    }
    if (!startWith(source, isFolder, target))
        return;
    WebDAVCloud *service = this->service();
    if (!endUnlessConnected(connectedNow()))
        return;
    if (endIfRefused(source) || endIfRefused(target))
        return;
    // Never into the item itself.
    if (target.startsWith(source + QLatin1Char('/'))) {
        end(cloudFolderIntoItselfRefusal());
        return;
    }
    // The server has no such file to move, so the change stays local. This comes before the
    // network test and so works offline.
    if (neverUploadedFile(service->fileInfo(), source, isFolder)) {
        // With false nothing under the new name is cleared, so a copy already there stops the move
        // of an existing local file.
        if (updateCacheForMovedItem(false))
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

// Asks about the target alone (Depth 0) and moves on only at 404. A success means the name is
// taken and ends the task with an error; the item's type picks the wording, and an empty listing
// is read as a file.
void WebDAVMoveTask::checkTarget() {
    WebDAVCloud *service = delegate();
    manager()->propfind(service->buildDavURLString(m_target), 0, guarded([this](const WebDAVResult &result) {
                            if (result.status() == 404) {
                                performMove();
                                return;
                            }
                            if (!result.ok()) {
                                end(errorDescription(result));
                                return;
                            }
                            const bool folder =
                                !result.resources.isEmpty() && result.resources.first().isCollection;
                            QString format =
                                localizedString(folder ? QStringLiteral("explorer_directory_already_exists")
                                                       : QStringLiteral("explorer_file_already_exists"));
                            format.replace(QLatin1String("%s"), QLatin1String("%@"));
                            delegate()->dispatchFolderChanged(WebDAVCloud::parentFolderId(m_path));
                            end(stringWithObjectFormat(format, {m_target}));
                        }));
}

QString WebDAVMoveTask::folderGone() {
    WebDAVCloud *service = delegate();
    WebDAVProvider *provider = service->webDAVProvider();
    const auto samePath = [](const QString &path) { return path; };
    // A copy counts as changed when its present MD5 differs from the recorded one; letter case is
    // ignored because both are hex text.
    const auto changedHere = [provider](const WebDAVFileInfoItem &record) {
        return md5HexStringOfFile(provider->cacheFilePathForFileId(record.path()))
                   .compare(record.md5Checksum(), Qt::CaseInsensitive) != 0;
    };
    // The local folder is dropped only if the changes below it could be kept. The error told is
    // the same either way.
    if (keepChangesBelowGoneCloudFolder(service->fileInfo(), provider, m_path, samePath, changedHere))
        service->directoryDeleted(m_path);
    return commandProvider().folderNotFoundOnCloudError();
}

void WebDAVMoveTask::performMove() {
    WebDAVCloud *service = delegate();
    // Fetched anew, since this may run from checkTarget's answer, by when the service may have
    // disconnected.
    WebDAVRequestManager *requests = manager();
    if (!requests) {
        end(service->webDAVProvider()->cloudDisconnectedStateString());
        return;
    }
    requests->move(service->buildDavURLString(m_path), service->buildDavURLString(m_target),
                   guarded([this](const WebDAVResult &result) {
                       if (result.ok()) {
                           if (updateCacheForMovedItem(true))
                               end(QString());
                           return;
                       }
                       const int status = result.status();
                       // These statuses come before the 404 case below, so a rule set that lists
                       // 404 shows it as a failed move. For 412 the text begins with "(412) ".
                       if (rules().reportedMoveStatuses.contains(status)) {
                           end(QStringLiteral("(%1) %2").arg(status).arg(unableToMoveText()));
                           return;
                       }
                       if (status == 404 && rules().forgetsMissingSource) {
                           end(m_isFolder ? folderGone() : forgetCloudPathGone(delegate(), commandProvider(), m_path, false));
                           return;
                       }
                       end(errorDescription(result));
                   }));
}

// Repeats the move on disk, then tells the provider and the editors, then the file index and the
// browsing cache. Without a local copy only the last two are changed. False means the error was
// already reported through end(), so callers must not end the task again.
bool WebDAVMoveTask::updateCacheForMovedItem(bool serverMoved) {
    WebDAVCloud *service = delegate();
    WebDAVProvider *provider = service->webDAVProvider();
    const QString source = m_path;
    const QString target = m_target;
    // A folder's local copy is its directory (its name encoded whole).
    const QString sourceCache = provider->cacheFilePathForFileId(source, m_isFolder);
    const QString targetCache = provider->cacheFilePathForFileId(target, m_isFolder);
    if (serverMoved && !clearStaleTarget(sourceCache, targetCache)) {
        end(QStringLiteral("(-500) ") + unableToMoveText());
        return false;
    }
    if (!sourceCache.isEmpty() && QFileInfo::exists(sourceCache)) {
        // The tests run in order and stop at the first failure. The target's parent folder is made
        // first because a rename does not create it, and an existing target is not written over.
        const bool moved = !targetCache.isEmpty() && QDir().mkpath(QFileInfo(targetCache).absolutePath()) &&
                           !QFileInfo::exists(targetCache) && QDir().rename(sourceCache, targetCache);
        if (!moved) {
            end(QStringLiteral("(-500) ") + unableToMoveText());
            return false;
        }
        if (m_isFolder)
            provider->directoryRenamedFrom(source, target);
        else
            provider->fileRenamedFrom(source, target);
        EditorInterfaces::mindMapRenamed(provider, source, target);
    }
    if (m_isFolder) {
        service->fileInfo()->directoryRenamed(source, target);
        service->browsingCache()->directoryDeleted(source);
    } else {
        service->fileInfo()->fileRenamed(source, target);
        service->browsingCache()->fileDeleted(source);
    }
    return true;
}

bool WebDAVMoveTask::clearStaleTarget(const QString &sourceCache, const QString &targetCache) {
    const QFileInfo stale(targetCache);
    // A broken symbolic link does not exist for QFileInfo, yet it still occupies the name, so
    // links are tested apart.
    if (targetCache.isEmpty() || (!stale.exists() && !stale.isSymLink()) || targetCache == sourceCache)
        return true;
    // The server took the move without overwriting, so it had nothing under
    // the new name: what the cache keeps there is a copy of an item gone from
    // the server. Changes made here to it go to the local store first.
    WebDAVCloud *service = delegate();
    WebDAVProvider *provider = service->webDAVProvider();
    WebDAVFileInfoCache *index = service->fileInfo();
    const auto changedHere = [provider](const WebDAVFileInfoItem &record) {
        return md5HexStringOfFile(provider->cacheFilePathForFileId(record.path()))
                   .compare(record.md5Checksum(), Qt::CaseInsensitive) != 0;
    };
    if (!m_isFolder) {
        if (stale.isDir())
            return false;
        const WebDAVFileInfoItemPtr record = index->get(m_target);
        const QString name = cloudPathName(m_target);
        bool kept = false;
        if (record) {
            CloudFileGone gone;
            gone.provider = provider;
            gone.fileId = m_target;
            gone.cachePath = targetCache;
            gone.name = name;
            gone.extension = QFileInfo(name).suffix();
            // A record marked new counts as changed at once; only for others is the file hashed.
            gone.changedHere = [record, changedHere] { return record->isNew() || changedHere(*record); };
            kept = keepChangesOfFileGoneFromCloud(gone);
        } else {
            // With no record there is no checksum to compare with, so the copy is kept whether it
            // was changed or not.
            kept = keepUnrecordedCopyInLocalStore(provider, targetCache, name);
        }
        if (!kept)
            return false;
        service->deleteLocalFile(m_target);
        return !QFileInfo::exists(targetCache);
    }
    // isDir() follows links, so a link to a folder passes the first test and needs the second:
    // what it points to must not be walked as if it were part of the cache.
    if (!stale.isDir() || stale.isSymLink())
        return false;
    const auto samePath = [](const QString &path) { return path; };
    if (!keepChangesBelowGoneCloudFolder(index, provider, m_target, samePath, changedHere))
        return false;
    // Copies without a record (a run stopped before writing it) may exist only here.
    QSet<QString> recorded;
    // The closing "/" keeps neighbours out: "/Maps/a.qvrx" lies below "/Maps", "/Maps2/a.qvrx"
    // does not.
    const QString below = m_target + QLatin1Char('/');
    for (const WebDAVFileInfoItemPtr &record : index->itemsList()) {
        if (record->path().startsWith(below))
            recorded.insert(QFileInfo(provider->cacheFilePathForFileId(record->path())).absoluteFilePath());
    }
    // Hidden and system entries are included because the directory is deleted afterwards, and a
    // copy the walk missed would be lost with it.
    QDirIterator files(targetCache, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = QFileInfo(files.next()).absoluteFilePath();
        // A name that is not in the cache's encoding decodes to null and is kept under the name it
        // has on disk.
        const QString decoded = decodeWebDAVCachePath(QFileInfo(file).fileName());
        if (!recorded.contains(file) &&
            !keepUnrecordedCopyInLocalStore(provider, file,
                                            decoded.isNull() ? QFileInfo(file).fileName() : decoded))
            return false;
    }
    service->directoryDeleted(m_target);
    return !QFileInfo::exists(targetCache);
}

CloudCommandEnd WebDAVMoveTask::commandEnd(const QString &error) const {
    CloudCommandEnd told = CloudPathMoveTask::commandEnd(error);
    told.refreshAfterFailure = rules().refreshesAfterFailure && !m_path.isEmpty();
    return told;
}

// ---- the family's rules ----

const WebDAVCommandRules NextCloudCommandRules{.existingFolderIsSuccess = true,
                                               .missingIsSuccess = true,
                                               .checksTargetFirst = false,
                                               .reportedMoveStatuses = {409, 412},
                                               .forgetsMissingSource = true,
                                               .refreshesAfterFailure = true};
// Stricter than the set above: an existing folder or a missing item is an error here. The target
// is asked about before the move, at the cost of one more request. As 404 is among the reported
// statuses, performMove ends there and does not come to the test of forgetsMissingSource.
const WebDAVCommandRules NutstoreCommandRules{.existingFolderIsSuccess = false,
                                              .missingIsSuccess = false,
                                              .checksTargetFirst = true,
                                              .reportedMoveStatuses = {404, 409, 412, 500},
                                              .forgetsMissingSource = false,
                                              .refreshesAfterFailure = false};

} // namespace quorvix
