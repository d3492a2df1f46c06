/*
 * Runs the OneDrive service on top of the shared drive framework, leaving sign-in to the auth
 * manager and a rename to its task. An account change arrives as a notification subscribed to in
 * init() and leads to performAuthorizedChanged(). There are two ways out of an account: a plain
 * sign-out leaves the caches alone, while a switch to another account first saves unsent maps to
 * the local store and then drops them. The file index feeds naming, duplicating and that switch.
 */
#include "clouds/onedrive/onedrive.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "clouds/onedrive/onedrive_auth_manager.h"
#include "clouds/onedrive/onedrive_cache_manager.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_file_synchronizer.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "clouds/onedrive/onedrive_initialization_task.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "clouds/onedrive/onedrive_tasks.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_services.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_store.h"
#include "store/object_format.h"

namespace quorvix {

OneDrive::OneDrive(const OneDriveEnvironment &environment)
    : CloudIdDriveService(QStringLiteral("OneDrive"), QStringLiteral("onedrive-cache"), environment,
                          OneDriveFolderChangedNotification) {
    // Made here because init() names this manager as the sender it observes, and the authorization
    // hooks use it without a null check.
    m_authManager = new OneDriveAuthManager(m_http, m_settings, networkStatus(), m_openBrowser, this);
}

OneDrive::~OneDrive() {
    // The observer added in init() captures `this`, so it is removed before anything else is torn
    // down.
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    releaseProviderAndRequests();
}

void OneDrive::init(const std::shared_ptr<CloudService> &self) {
    CloudService::init(self);
    openIndexes(QStringLiteral("onedrive-file-info-cache.xml"), QStringLiteral("onedrive-folder-cache.xml"),
                FileInfoWriteBehindMs);
    // The last argument makes this object the observer's owner, which is the key the destructor
    // removes it by.
    NotificationCenter::defaultCenter().addObserver(
        OneDriveAuthManagerAccountChangedNotification, m_authManager,
        [this](const Notification &) { performAuthorizedChanged(); }, this);
}

// ---- the hooks of the cloud framework ----

bool OneDrive::isAuthorized() const {
    return m_authManager->isAuthorized();
}

OneDriveGraphClient *OneDrive::httpClient() const {
    return m_authManager->httpClient();
}

void OneDrive::restoreAuthorization() {
    // A kept sign-in the identity platform no longer takes is said, as a refusal later is.
    m_authManager->restoreAuthorization([this] { showDisconnected(); });
    // Runs whatever the restore came to, so the service's state is brought up to date for a
    // missing sign-in too.
    performAuthorizedChanged();
}

void OneDrive::authorize(QObject *presenter) {
    m_authManager->authorizeInteractive(presenter);
}

void OneDrive::setActivationHandler(std::function<void()> handler) {
    m_authManager->setActivationHandler(std::move(handler));
}

// True tells the caller that the response was a refused sign-in and is dealt with here; any other
// response is left to the caller.
bool OneDrive::checkAuthorizationError(const CloudHttpResponse &response) {
    if (!response.signInRefused)
        return false;
    // Put off to the event loop, so the sign-out does not happen inside the handling of the
    // response. If several refused responses queue this, a later run returns at once when it finds
    // the account already signed out.
    QTimer::singleShot(0, this, [this] { reauthorize(); });
    return true;
}

void OneDrive::handle401ResponseStatus() {
    // The account stays; the next request tries again with it.
    QTimer::singleShot(0, this, [this] {
        FeedbackCenter::feedbackCenter().showEditorMessage(
            m_provider->reauthenticationWithCloudRequiredString(), FeedbackStateError);
    });
}

void OneDrive::reauthorize() {
    if (!isAuthorized())
        return;
    // The cached copies, both caches and the thumbnails stay: maps never
    // uploaded or changed here go up after the next sign-in.
    m_authManager->deauthorize(nullptr);
    // The manager has let go of the account by now, so the framework's part and the message both
    // run in the signed-out state.
    CloudService::reauthorize();
    showDisconnected();
}

// Works in two phases: every unsent map is first copied to the local store, and only if all copies
// succeeded are the index entries and caches dropped. A single failed copy turns the switch into a
// plain sign-out.
void OneDrive::reauthorizeForAnotherAccount() {
    if (!isAuthorized())
        return;
    // What exists only here belongs to the account signed in before: it goes
    // to the local store before that account's caches are dropped.
    QStringList kept;
    // Ids are collected rather than removed in the loop, because a later map may still fail and
    // then the index has to stay whole.
    QStringList keptIds;
    QStringList lost;
    for (const OneDriveFileInfoItemPtr &item : m_fileInfo->itemsList()) {
        // Maps that were uploaded and not changed since are skipped, as the service has them.
        if (!item->isNew() && !isLocallyChanged(*item))
            continue;
        const QString name = item->name().isEmpty() ? item->oneDriveId() : item->name();
        // Called without a notification of its own; the maps are named together in one message
        // below.
        if (keepInLocalStore(*item, false)) {
            kept << name;
            keptIds << item->oneDriveId();
        } else
            lost << name;
    }
    FeedbackCenter &feedback = FeedbackCenter::feedbackCenter();
    if (!lost.isEmpty()) {
        // Nothing is dropped: the previous account's caches wait for it to sign in again.
        m_authManager->deauthorize(nullptr);
        CloudService::reauthorize();
        showDisconnected(
            stringWithObjectFormat(localizedString(QStringLiteral("onedrive_other_account_maps_kept_fmt")),
                                   {lost.join(QStringLiteral(", "))}));
        // Returns before dropPersonality(), which is what leaves the failed maps in the cache.
        return;
    }
    if (!kept.isEmpty())
        feedback.showEditorNotification(
            localizedString(QStringLiteral("cloud_maps_moved_to_local_store_title")),
            stringWithObjectFormat(localizedString(QStringLiteral("onedrive_maps_moved_to_local_store_fmt")),
                                   {QString::number(kept.size()), kept.join(QStringLiteral(", "))}),
            FeedbackStateWarning);
    // Kept already: the sign-out does not keep them a second time.
    for (const QString &id : std::as_const(keptIds))
        m_fileInfo->remove(id);
    dropPersonality();
    performAuthorizedChanged();
}

// Clears what belongs to one account: the framework's data first, then the id table and
// thumbnails, and the sign-in last.
void OneDrive::dropPersonality() {
    CloudIdDriveService::dropPersonality();
    m_updatedNewFileIds.clear();
    // Thumbnails named after item ids are not the picture store's own keys.
    cleanupThumbnails();
    m_authManager->deauthorize(nullptr);
}

// Tries the item's own record, then, for an id given before upload, the record under the id it got
// from the service, and at last falls back to the id itself. A reference to a new file thus still
// shows its name after the upload changed its id.
QString OneDrive::fileIdToFileDisplayName(const QString &fileId) {
    if (const OneDriveFileInfoItemPtr item = m_fileInfo->get(fileId); item && !item->name().isEmpty())
        return item->name();
    if (isNewOneDriveId(fileId)) {
        const OneDriveFileInfoItemPtr uploaded = m_fileInfo->get(updatedNewFileId(fileId));
        if (uploaded && !uploaded->name().isEmpty())
            return uploaded->name();
    }
    return fileId;
}

void OneDrive::registerNewFileIdChange(const QString &newFileId, const QString &oneDriveId) {
    // Keys are lower-cased here and in updatedNewFileId(), so the lookup ignores case; change both
    // together. Registering the same new id again replaces the earlier entry.
    if (!newFileId.isEmpty() && !oneDriveId.isEmpty())
        m_updatedNewFileIds.insert(newFileId.toLower(), oneDriveId);
}

QString OneDrive::updatedNewFileId(const QString &newFileId) const {
    // Gives an empty string for an id that was not registered.
    return m_updatedNewFileIds.value(newFileId.toLower());
}

bool OneDrive::isLocallyChanged(const OneDriveFileInfoItem &item) const {
    // Without a recorded checksum there is nothing to compare the copy with, so the answer is
    // false; the account switch therefore asks isNew() separately.
    return !item.md5Checksum().isEmpty() && copyDiffersFromRecord(item);
}

// ---- thumbnails ----

QString OneDrive::thumbnailHashForFileId(const QString &fileId) const {
    return oneDriveThumbnailHash(fileId);
}

void OneDrive::deleteThumbnail(const QString &fileId) {
    const QString path = thumbnailFilePath(thumbnailHashForFileId(fileId));
    // An empty path means there is no file to remove. The result is ignored, so a thumbnail that
    // does not exist is no error.
    if (!path.isEmpty())
        QFile::remove(path);
}

// ---- the user's operations ----

namespace {

// "Plan.qvrx" → "Plan Copy.qvrx".
QString copyNameOf(const QString &name) {
    const QFileInfo info(name);
    const QString extension = info.suffix();
    // Only the last suffix is split off: "Plan.v2.qvrx" gives "Plan.v2 Copy.qvrx", and "Plan"
    // without a suffix gives "Plan Copy".
    const QString base = extension.isEmpty() ? name : info.completeBaseName();
    return extension.isEmpty() ? base + QStringLiteral(" Copy") : base + QStringLiteral(" Copy.") + extension;
}

} // namespace

bool OneDrive::isPathReference(const QString &reference) const {
    // A reference the index knows is an id even if it starts with a slash; the slash decides only
    // for unknown ones.
    return !m_fileInfo->get(reference) && reference.startsWith(QLatin1Char('/'));
}

// ---- the second halves, on the downloaded copy ----

QString OneDrive::openedDocumentName(const QString &fileId) {
    return fileIdToFileDisplayName(fileId);
}

std::optional<CloudService::DuplicatePlan> OneDrive::duplicatePlan(const QString &fileId) {
    const OneDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    // Without a record neither the cached copy nor the parent folder is known, so there is no
    // plan.
    if (!item)
        return std::nullopt;
    return DuplicatePlan{m_provider->cacheFilePathForCacheFileInfo(item.get()),
                         copyNameOf(item->name().isEmpty() ? item->cacheFileName() : item->name()),
                         item->parentId(), QString(), m_provider->iconImage()};
}

QString OneDrive::duplicateDisplayName(const QString &newId, const DuplicatePlan &plan) {
    (void)plan;
    return fileIdToFileDisplayName(newId);
}

QString OneDrive::copyTitle(const QString &sourceFileId) {
    const OneDriveFileInfoItemPtr item = m_fileInfo->get(sourceFileId);
    // Drops only the last suffix, so "Plan.v2.qvrx" is titled "Plan.v2"; an unknown file is titled
    // by its id.
    return item ? QFileInfo(item->name()).completeBaseName() : sourceFileId;
}

// ---- the drive's structure ----

void OneDrive::renameFile(const QString &id, bool isFolder, const QString &currentName,
                          const QString &newName, const QString &parentFolderId) {
    // The idle check stands last, so an empty or unchanged name ends here without reaching it.
    // Names are compared with case, so "plan" to "Plan" is a real rename.
    if (newName.isEmpty() || newName == currentName || !checkUserTaskIdle())
        return;
    // Editors commit before the task is started, so their pending changes are not left behind by
    // the rename.
    EditorInterfaces::commitAllEditors();
    // No task may come back, in which case nothing is renamed.
    if (auto task = startUserTask<OneDriveRenameTask>(this, this))
        task->renameFile(id, isFolder, newName, parentFolderId);
}

// ---- local bookkeeping ----

bool OneDrive::keepInLocalStore(const OneDriveFileInfoItem &item, bool notify) {
    const QString name = item.name().isEmpty() ? item.oneDriveId() : item.name();
    // Works from the cached file, not from the service, so it needs no connection. The account
    // switch counts a false result as a lost map.
    return keepCachedMapInLocalStore(
        m_provider.get(), m_provider->cacheFilePathForCacheFileInfo(&item), item.extension(),
        stringWithObjectFormat(localizedString(QStringLiteral("cloud_map_kept_in_local_store_fmt")), {name}),
        notify);
}

} // namespace quorvix
