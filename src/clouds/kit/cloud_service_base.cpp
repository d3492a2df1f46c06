/*
 * Carries out the file operations that the cloud services share, leaving cached copies to the
 * provider and newest-version fetches to the downloader. Offline, duplicate, copy and import
 * requests first check that the downloader is available, then start an operation described by a
 * small map holding its number and arguments. Duplicate and copy also commit open editors
 * beforehand. The rest handles local traces of files, user notices, shared-instance release, and
 * the splitting and choosing of names.
 */
#include "clouds/kit/cloud_service_base.h"

#include <QDir>
#include <QPointer>

#include "clouds/kit/cloud_provider_base.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_services.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interfaces.h"

namespace quorvix {

// ---- the provider's cached copies ----

QString CloudServiceBase::cachedFilePathForFileId(const QString &fileId) const {
    CloudProviderBase *provider = cloudProvider();
    return provider ? provider->cacheFilePathForFileId(fileId) : QString();
}

QString CloudServiceBase::appSupportFile(const QString &name) const {
    const QString appSupport = paths()->appSupportDirectory();
    // The empty case is caught because QDir treats an empty path as the current directory, which
    // would give a file beside wherever the program was started.
    return appSupport.isEmpty() ? QString() : QDir(appSupport).filePath(name);
}

QString CloudServiceBase::providerCacheRootDirectory() const {
    CloudProviderBase *provider = cloudProvider();
    return provider ? provider->rootDirectory() : QString();
}

MindMapStoragePtr CloudServiceBase::createTempStorage(const QString &fileId) {
    // Unlike the path lookups above, this needs the provider to exist already; there is no null
    // fallback.
    return cloudProvider()->createTempStorage(fileId);
}

QString CloudServiceBase::createNewMindMapInFolder(const QString &folderId, const QString &title,
                                                   const QByteArray &data) {
    return cloudProvider()->createNewMindMapInFolder(folderId, title, data);
}

QString CloudServiceBase::createDuplicate(const DuplicatePlan &plan, const QByteArray &data) {
    // The plan's name goes in as it stands. createNewMindMapInFolder() would treat it as a title
    // and append ".qvrx" to a name that already has its extension.
    return cloudProvider()->createNewFile(plan.copyName, plan.parentFolderId, data);
}

void CloudServiceBase::checkPendingEvents() {
    CloudService::checkPendingEvents();
    // Read after the base's work, so a state change during that work is respected.
    if (!isTerminating() && isActive())
        checkOwnPendingEvents();
}

// ---- the local traces of a file ----

void CloudServiceBase::fileExternallyChanged(const QString &fileId) {
    CloudProviderBase *provider = cloudProvider();
    // The provider is told by cached path, not by id, so the id is resolved first.
    provider->fileExternallyChanged(provider->cacheFilePathForFileId(fileId));
    deleteThumbnail(fileId);
}

void CloudServiceBase::deleteThumbnail(const QString &fileId) {
    if (auto thumbnails = thumbnailImages())
        thumbnails->deleteCustomImage(thumbnailHashForFileId(fileId));
}

void CloudServiceBase::showDisconnected(const QString &message) const {
    CloudProviderBase *provider = cloudProvider();
    FeedbackCenter::feedbackCenter().showEditorNotification(
        provider->cloudDisconnectedStateString(),
        message.isNull() ? provider->reauthenticationWithCloudRequiredString() : message, FeedbackStateError);
}

// ---- the operations on the newest version ----

void CloudServiceBase::setOffLineAvailable(const QString &fileId, bool value) {
    if (!isInitialized())
        return;
    // Switching off only changes the record, so it works without the downloader. Switching on does
    // not set the flag here; it only starts the operation.
    if (!value) {
        setRecordOfflineAvailable(fileId, false);
        return;
    }
    if (checkDownloaderAvailable())
        startDownloaderOperation(fileId, {{QStringLiteral("operation"), 3}});
}

void CloudServiceBase::duplicateFile(const QString &fileId, const QString &editorId) {
    if (!checkDownloaderAvailable())
        return;
    // The cached copy holds the latest edits, or no copy is made of an older version.
    if (!EditorInterfaces::commitAllEditorsSavingMaps(provider().get(), {fileId}))
        return;
    startDownloaderOperation(fileId,
                             {{QStringLiteral("operation"), 4}, {QStringLiteral("editorId"), editorId}});
}

void CloudServiceBase::copyToCloud(const QString &fileId, MindMapProvider *targetProvider,
                                   const QString &targetDirectory) {
    // The checks run left to right, so editors are committed only once the downloader and a target
    // are there. The target then travels as its id, not as a pointer.
    if (!checkDownloaderAvailable() || !targetProvider ||
        !EditorInterfaces::commitAllEditorsSavingMaps(provider().get(), {fileId}))
        return;
    startDownloaderOperation(fileId, {{QStringLiteral("operation"), 5},
                                      {QStringLiteral("sourceFileId"), fileId},
                                      {QStringLiteral("targetProvider"), targetProvider->id()},
                                      {QStringLiteral("targetDirectory"), targetDirectory}});
}

void CloudServiceBase::importNonNativeMindMap(const QString &fileId, const QString &editorId) {
    if (!checkDownloaderAvailable())
        return;
    startDownloaderOperation(fileId,
                             {{QStringLiteral("operation"), 6}, {QStringLiteral("editorId"), editorId}});
}

void CloudServiceBase::releaseSharedService() {
    // Runs after the shared slot was emptied: existingInstance() is already null here, and calling
    // instance() would make a second service. The caller's pointer keeps this one alive until both
    // steps are done.
    terminateSession();
    CloudServices::instance().unregisterCloud(this);
}

QString CloudServiceBase::duplicateName(const QString &name) {
    const auto [base, extension] = CloudSyncDecision::splitExtension(name);
    return base + QStringLiteral(" Copy") + extension;
}

void CloudServiceBase::openFromCacheOrDownload(const QString &fileId, const QVariant &info,
                                               const QString &editorId) {
    if (openCachedMindMap(fileId, info, editorId))
        return;
    if (isInitialized())
        openMindMapThroughDownloader(fileId, info, editorId);
}

std::function<void()> CloudServiceBase::authorizationChangedCallback() {
    // The sign-in may outlive the service; the guarded pointer turns null on destruction and the
    // callback then does nothing.
    QPointer<CloudServiceBase> self(this);
    return [self] {
        if (self)
            self->performAuthorizedChanged();
    };
}

std::pair<QString, QString> CloudServiceBase::splitPdfPageLink(const QString &link) {
    qsizetype at = link.indexOf(QLatin1String(".pdf#"), 0, Qt::CaseInsensitive);
    if (at < 0)
        at = link.indexOf(QLatin1String(".pdf?"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {link, QString()};
    // For "/a/Plan.pdf#page=3" the match is at 7: left(11) gives "/a/Plan.pdf" and mid(12) gives
    // "page=3", dropping the separator.
    return {link.left(at + 4), link.mid(at + 5)};
}

bool CloudServiceBase::pathResolverEnded(CloudTask *resolver, const QString &filePath, const QString &fileId) {
    // The task ends on success and failure alike, before the result is looked at.
    userTaskCompleted(resolver);
    if (!fileId.isEmpty())
        return true;
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("cloud_path_resolution_error")), filePath, FeedbackStateError);
    return false;
}

QString CloudServiceBase::firstFreeFolderName(const QString &name,
                                              const std::function<bool(const QString &)> &taken) {
    if (!taken(name))
        return name;
    for (int n = 1;; ++n) {
        // Both values go into one arg() call, so a "%2" inside the name is not replaced. With
        // "Plans" and "Plans (1)" taken, the result is "Plans (2)". The loop ends only when
        // `taken` answers no.
        const QString candidate = QStringLiteral("%1 (%2)").arg(name, QString::number(n));
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace quorvix
