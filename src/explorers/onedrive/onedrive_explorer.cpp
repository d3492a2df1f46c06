/*
 * Feeds a folder browser from the service's folder cache. A folder id becomes a path stack by
 * following parent links up to the root, and similar walks produce the breadcrumb captions and the
 * readable path. Change notifications are first filtered against the folder shown, then either
 * handed over while a lister is busy or held by a short timer, so that several lead to one
 * listing. The lister, the stack and the names all draw on the one service object in m_oneDrive.
 */
#include "explorers/onedrive/onedrive_explorer.h"

#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_folder_lister.h"
#include "clouds/onedrive/onedrive_metadata.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/network_controller.h"

namespace quorvix {

namespace {

std::shared_ptr<OneDrive> serviceOrShared(std::shared_ptr<OneDrive> service) {
    return service ? std::move(service) : OneDrive::sharedInstance();
}

} // namespace

// The base is initialised before m_oneDrive, so the fallback to the shared service is worked out
// once for each. Both calls copy the parameter, which leaves it intact for the second one.
OneDriveExplorer::OneDriveExplorer(int mode, std::shared_ptr<OneDrive> service, QObject *parent)
    : CloudIdDriveExplorer(mode, serviceOrShared(service), OneDriveFolderCache::RootAlias, Qt::CaseInsensitive,
                           parent),
      m_oneDrive(serviceOrShared(service)) {
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(RefreshCoalescingMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { asyncRefreshListing(); });
    // Any sender: the service posts it, and so may its tasks.
    NotificationCenter::defaultCenter().addObserver(
        OneDriveFolderChangedNotification, nullptr,
        [this](const Notification &note) {
            directoryChangedNotification(note.userInfo.value(QStringLiteral("folder-id")).toString());
        },
        this);
}

OneDriveExplorer::~OneDriveExplorer() {
    // The observer's lambda captures this, so it has to be gone before the object is.
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

std::shared_ptr<CloudListerTask> OneDriveExplorer::instantiateLister() {
    return std::make_shared<OneDriveFolderLister>(m_oneDrive.get(), this);
}

QString OneDriveExplorer::folderName(const OneDriveFolderInfoItem *folder) {
    if (folder && !folder->name().isEmpty())
        return folder->name();
    if (folder && !folder->oneDriveId().isEmpty())
        return folder->oneDriveId();
    return QStringLiteral("undefined folder");
}

// Walks upwards and prepends, so for B in A the stack grows from [B] to [A, B] to [root, A, B]. A
// null folder skips the loop and yields the root's id alone.
QStringList OneDriveExplorer::stackDownTo(const OneDriveFolderInfoItem *folder) const {
    OneDriveFolderCache *folders = m_oneDrive->folderCache();
    QStringList stack;
    // A chain of parents that loops ends after every folder was seen once.
    for (int steps = folders->count() + 1; folder && steps > 0; --steps) {
        stack.prepend(folder->oneDriveId());
        if (folder->isRootFolder())
            break;
        folder = folder->parentFolder();
    }
    // The walk can end short of the root, when a parent is null or the step limit is reached.
    // Adding the root's id here keeps it at the bottom in those cases too: B without a parent
    // becomes [root, B].
    const QString root = folders->rootFolderId();
    if (stack.isEmpty() || !isSameFolderId(stack.first(), root))
        stack.prepend(root);
    return stack;
}

void OneDriveExplorer::rebuildStackForCurrentMindMap() {
    OneDriveFolderCache *folders = m_oneDrive->folderCache();
    const OneDriveFolderInfoItem *start = nullptr;
    const QString shown = shownMapId();
    // The map shown leads to its file record, and the record's parent id to a cached folder. If
    // there is no map, no record or no such folder, start stays null and the root folder is used.
    if (const OneDriveFileInfoItemPtr record = shown.isNull() ? nullptr : m_oneDrive->fileInfo()->get(shown))
        start = folders->get(record->parentId());
    if (!start)
        start = folders->rootFolder();
    setPathStack(stackDownTo(start));
}

// The root itself is left out of the items, so asking for the root gives an empty list. An id that
// the cache does not know becomes a single item with the id as its caption.
BreadcrumbBarPathItems OneDriveExplorer::getBreadcrumbPathItems(const QString &folderId) {
    OneDriveFolderCache *folders = m_oneDrive->folderCache();
    const OneDriveFolderInfoItem *folder = folders->get(folderId);
    if (!folder)
        return {BreadcrumbBarPathItem::pathItemWithCaption(folderId, folderId)};
    BreadcrumbBarPathItems items;
    for (int steps = folders->count() + 1; folder && !folder->isRootFolder() && steps > 0; --steps) {
        items.prepend(BreadcrumbBarPathItem::pathItemWithCaption(folderName(folder), folder->oneDriveId()));
        folder = folder->parentFolder();
    }
    return items;
}

void OneDriveExplorer::navigateToBreadcrumbPath(const QString &path) {
    if (path.isEmpty() || !canChangePathStack())
        return;
    OneDriveFolderCache *folders = m_oneDrive->folderCache();
    const QString id = path == OneDriveFolderCache::RootAlias ? folders->rootFolderId() : path;
    const OneDriveFolderInfoItem *folder = folders->get(id);
    // An unknown id leaves both the stack and the listing as they were.
    if (!folder)
        return;
    setPathStack(stackDownTo(folder));
    refreshListing();
}

// An empty id gives an empty string, the root gives just the name in guillemets, and an unknown id
// is put behind that name as it stands.
QString OneDriveExplorer::normalizedPathName(const QString &folderId) const {
    if (folderId.isEmpty())
        return QString();
    OneDriveFolderCache *folders = m_oneDrive->folderCache();
    QStringList components;
    const OneDriveFolderInfoItem *folder = folders->get(folderId);
    if (!folder)
        components << folderId;
    for (int steps = folders->count() + 1; folder && !folder->isRootFolder() && steps > 0; --steps) {
        components.prepend(folderName(folder));
        folder = folder->parentFolder();
    }
    // The first component depends on the connection, so the same folder reads differently online
    // and offline.
    const QString rootName = NetworkController::online()
                                 ? m_oneDrive->oneDriveProvider()->title()
                                 : localizedString(QStringLiteral("db_offline_root_name"));
    components.prepend(QStringLiteral("\u00ab%1\u00bb").arg(rootName));
    return components.join(QLatin1Char('/'));
}

void OneDriveExplorer::recordPickedFile(const FileListItem &item) {
    recordPickedFileIn<OneDriveMetadata>(m_oneDrive->fileInfo(), item);
}

void OneDriveExplorer::directoryChangedNotification(const QString &folderId) {
    // A change that arrives while the pane is inactive is dropped here; no listing is scheduled
    // for later.
    if (!active())
        return;
    if (searchFilter().isEmpty() && !isSameFolderId(folderId, pathStackTop()))
        return;
    if (listerBusy()) {
        folderChanged(folderId); // listed again once the answer on its way is in
        return;
    }
    m_refreshTimer.start(); // a burst restarts the wait
}

void OneDriveExplorer::asyncRefreshListing() {
    // When called directly, this keeps a pending timeout from listing a second time.
    m_refreshTimer.stop();
    refreshListing();
}

void registerOneDriveExplorer() {
    ExplorerBrowserController::registerExplorerFactory(
        ProviderType::OneDrive, [](int mode) -> MindMapExplorerBase * { return new OneDriveExplorer(mode); });
}

} // namespace quorvix
