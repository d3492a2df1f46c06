/*
 * Connects Google Drive to the general cloud service: sign-in goes to the auth helper, file
 * records to the index, and renaming to a user task. Files are known by id, so names, parent
 * folders and cache paths are looked up in the index record. init has to run before the identifier
 * pool is used, as it creates the pool. Before a sign-out, maps with unsent changes can be moved
 * to the local store.
 */
#include "clouds/gdrive/gdrive.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "clouds/gdrive/gdrive_cache_manager.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_file_synchronizer.h"
#include "clouds/gdrive/gdrive_identifier_pool.h"
#include "clouds/gdrive/gdrive_initialization_task.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/gdrive/gdrive_simple_tasks.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interface.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_folder.h"

namespace quorvix {

GDrive::GDrive(const GDriveEnvironment &environment)
    : CloudIdDriveService(QStringLiteral("GDrive"), QStringLiteral("googledrive"), environment,
                          GDriveFolderChangedNotification) {
    m_authHelper = new GDriveAuthHelper(m_http, m_settings, m_openBrowser, this);
}

// Done here because the members and overrides of this class no longer exist once the base
// destructor runs.
GDrive::~GDrive() {
    releaseProviderAndRequests();
}

void GDrive::init(const std::shared_ptr<CloudService> &self) {
    CloudService::init(self);
    openIndexes(QStringLiteral("gdrive-file-info-cache.xml"), QStringLiteral("gdrive-folder-cache.xml"),
                IndexWriteBehindMs);
    // The pool's callbacks hold a guarded pointer, which reads as null once the service is
    // destroyed. They then answer "no client" and "offline" in place of reaching into a dead
    // object; a signed-out service gives no client either.
    QPointer<GDrive> guard(this);
    m_identifierPool = std::make_unique<GDriveIdentifierPool>(
        appSupportFile(QStringLiteral("gdrive-identifier-pool.xml")),
        [guard]() -> GDriveClient * {
            return guard && guard->isAuthorized() ? guard->driveClient() : nullptr;
        },
        [guard] { return guard && guard->networkAvailable(); });
}

// ---- the hooks of the cloud framework ----

bool GDrive::isAuthorized() const {
    return m_authHelper->isAuthenticated();
}

GDriveClient *GDrive::driveClient() const {
    return m_authHelper->driveService();
}

void GDrive::restoreAuthorization() {
    m_authHelper->restoreAuthorization(authorizationChangedCallback());
}

void GDrive::authorize(QObject *presenter) {
    (void)presenter;
    m_authHelper->authenticate(authorizationChangedCallback());
}

void GDrive::reauthorize() {
    // A second refused request finds the service signed out already.
    if (!isAuthorized())
        return;
    // Signing out comes before the new sign-in, so that further refused requests stop at the check
    // above and do not start another one.
    m_authHelper->deauthenticate();
    // The caches stay: the same account signs in again.
    CloudService::reauthorize();
    m_authHelper->reauthenticate(authorizationChangedCallback());
}

// Unlike reauthorize, this also empties the identifier pool and starts no new sign-in.
void GDrive::dropPersonality() {
    CloudIdDriveService::dropPersonality();
    m_identifierPool->clear();
    m_authHelper->deauthenticate();
}

void GDrive::checkOwnPendingEvents() {
    m_identifierPool->checkIdentifierPoolSize();
}

// ---- the user's operations ----

QString GDrive::openedDocumentName(const QString &fileId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    return item ? item->name() : fileId;
}

void GDrive::duplicateFile(const QString &fileId, const QString &editorId) {
    if (!checkDownloaderAvailable())
        return;
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    // The copy is placed in the folder of its source, so a file with no record or no parent id has
    // nowhere to put one.
    if (!item || item->parentId().isEmpty()) {
        m_provider->showCannotCreateFilesInSharedWithMeMsg();
        return;
    }
    CloudServiceBase::duplicateFile(fileId, editorId);
}

// Without a record neither the cached copy nor the target folder can be named, so there is no
// plan.
std::optional<CloudService::DuplicatePlan> GDrive::duplicatePlan(const QString &fileId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    if (!item)
        return std::nullopt;
    return DuplicatePlan{m_provider->cacheFilePathForCacheFileInfo(item), duplicateName(item->name()),
                         item->parentId(), QString(), QImage()};
}

// The record of the copy is preferred, as it holds the name in force; the planned name serves
// while there is no record.
QString GDrive::duplicateDisplayName(const QString &newId, const DuplicatePlan &plan) {
    const GDriveFileInfoItemPtr copy = m_fileInfo->get(newId);
    return copy ? copy->name() : plan.copyName;
}

QString GDrive::copyTitle(const QString &sourceFileId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(sourceFileId);
    return item ? CloudSyncDecision::splitExtension(item->name()).first : sourceFileId;
}

void GDrive::renameFile(const QString &id, bool isFolder, const QString &currentName, const QString &newName,
                        const QString &parentFolderId) {
    // The comparison is exact, so "plan" to "Plan" gets past it and, differing in case alone, is
    // sent as typed. "plan" to "Budget" goes through the search for a free name in the parent
    // folder.
    if (!checkUserTaskIdle() || newName.isEmpty() || newName == currentName)
        return;
    QString name = newName;
    // A change of letter case alone keeps the name as typed.
    if (newName.compare(currentName, Qt::CaseInsensitive) != 0)
        name = isFolder ? uniqueFolderName(newName, parentFolderId) : uniqueFileName(newName, parentFolderId);
    if (auto task = startUserTask<GDriveSimpleTasks>(this, this))
        task->renameFile(id, isFolder, name, parentFolderId);
}

// ---- local bookkeeping ----

int GDrive::moveUnsentMapsToLocalStore() {
    // Collected in a first pass, because the second removes records from the index this loop
    // reads.
    QList<GDriveFileInfoItemPtr> unsent;
    for (const GDriveFileInfoItemPtr &item : m_fileInfo->itemsList()) {
        const QString cachePath = m_provider->cacheFilePathForCacheFileInfo(item);
        // A map qualifies when its cached file exists and is either new or changed since its
        // record. Unchanged maps, and those without a cached file, are left alone.
        if (item->itemType() == FileListItemType::MindMap && QFileInfo(cachePath).isFile() &&
            (item->isNew() || copyDiffersFromRecord(*item)))
            unsent << item;
    }
    if (unsent.isEmpty())
        return 0;
    MindMapStore *store = MindMapStore::sharedStore();
    if (!store)
        store = MindMapStore::mindMapStoreInstance();
    // Leaving here keeps the index as it was, since no record has been removed yet.
    if (!store || !store->rootFolder())
        return 0;
    const QString title = m_provider->title();
    MindMapStoreFolder *folder = store->rootFolder()->subFolderNamed(title);
    // Opened once for the whole batch and closed by endUpdate below; a return added in between
    // would leave the update open.
    store->beginUpdate();
    if (!folder)
        folder = store->addNewFolder(store->rootFolder().get(), title).get();
    // Counts the maps the store accepted: of three unsent maps with one refused, the result is 2,
    // and the refused one keeps its record.
    int moved = 0;
    for (const GDriveFileInfoItemPtr &item : std::as_const(unsent)) {
        if (store->addMindMapInFolder(folder, m_provider->cacheFilePathForCacheFileInfo(item), QString())) {
            ++moved;
            // Kept: the sign-out that follows does not keep it a second time.
            m_fileInfo->remove(item->cacheKey());
        } else
            qWarning("ERROR: GDrive: the unsent map \"%s\" could not be moved to the local store",
                     qPrintable(item->name()));
    }
    store->endUpdate();
    return moved;
}

} // namespace quorvix
