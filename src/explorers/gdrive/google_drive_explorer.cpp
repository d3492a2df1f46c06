/*
 * Navigates Google Drive through a stack of folder ids and derives the stack, the breadcrumbs and
 * the target line from the service's folder cache. Opening at the current map or at a breadcrumb
 * first finds a cached folder, then walks up its parents to get a chain, and replaces the stack
 * with the ids of that chain. The id on top of the stack then decides whether the view is
 * read-only, which commands it offers and whether it can be picked.
 */
#include "explorers/gdrive/google_drive_explorer.h"

#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_folder_lister.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "explorers/base/explorer_texts.h"
#include "store/object_format.h"

namespace quorvix {

const QString GoogleDriveExplorer::HomeFolderId = QStringLiteral("home");

// The base is initialized before m_gdrive, so it gets a copy of the pointer and only the later
// member initializer moves from it. Moving in the base's arguments would leave m_gdrive to fall
// back to the shared service while the base used the given one.
GoogleDriveExplorer::GoogleDriveExplorer(int mode, std::shared_ptr<GDrive> service, QObject *parent)
    : CloudIdDriveExplorer(mode, service ? service : GDrive::sharedInstance(), HomeFolderId, Qt::CaseSensitive,
                           parent),
      m_gdrive(service ? std::move(service) : GDrive::sharedInstance()) {
    observeFolderChangedNotification(GDriveFolderChangedNotification, QStringLiteral("folder-id"));
}

GoogleDriveExplorer::~GoogleDriveExplorer() = default;

GDrive *GoogleDriveExplorer::gdrive() const {
    return m_gdrive.get();
}

std::shared_ptr<CloudListerTask> GoogleDriveExplorer::instantiateLister() {
    // The task receives bare pointers, so it gets no share in the ownership of the service from
    // here.
    return std::make_shared<GDriveFolderLister>(this, m_gdrive.get());
}

QList<const GDriveFolderInfoItem *>
GoogleDriveExplorer::folderChain(const GDriveFolderInfoItem *folder) const {
    QList<const GDriveFolderInfoItem *> chain;
    const GDriveFolderCache *folders = m_gdrive->folderCache();
    // Prepending while walking up yields the outermost folder first: for C in B in A the chain
    // grows from [C] to [B, C] to [A, B, C]. A null folder gives an empty chain, so callers pass
    // cache lookups without checking them.
    for (; folder && !chain.contains(folder); folder = folders->getParentFolder(folder))
        chain.prepend(folder);
    return chain;
}

QStringList GoogleDriveExplorer::folderStackFor(const GDriveFolderInfoItem *folder) const {
    QStringList stack{HomeFolderId};
    for (const GDriveFolderInfoItem *step : folderChain(folder))
        stack << step->gdriveId();
    return stack;
}

void GoogleDriveExplorer::rebuildStackForCurrentMindMap() {
    GDriveFolderCache *folders = m_gdrive->folderCache();
    const GDriveFolderInfoItem *start = nullptr;
    const QString shown = shownMapId(true);
    if (const GDriveFileInfoItemPtr record = shown.isNull() ? nullptr : m_gdrive->fileInfo()->get(shown))
        start = record->parentId().isNull() ? folders->sharedRootFolder() : folders->get(record->parentId());
    // Reached with null when no map is shown, when the map has no record, or when its parent
    // folder was not found.
    if (!start)
        start = folders->sharedRootFolder();
    setPathStack(folderStackFor(start));
}

void GoogleDriveExplorer::showListerResult(const std::optional<FileListItems> &items, const QString &folderId,
                                          ListerResult result) {
    // Set again for each result, so leaving the home level lifts the read-only state.
    adapter()->setReadOnly(pathStackTop() == HomeFolderId);
    CloudExplorer::showListerResult(items, folderId, result);
}

BreadcrumbBarPathItems GoogleDriveExplorer::getBreadcrumbPathItems(const QString &folderId) {
    BreadcrumbBarPathItems items;
    for (const GDriveFolderInfoItem *folder : folderChain(m_gdrive->folderCache()->get(folderId)))
        items.append(BreadcrumbBarPathItem{folder->name(), folder->gdriveId()});
    return items;
}

void GoogleDriveExplorer::navigateToBreadcrumbPath(const QString &path) {
    if (path.isEmpty() || !canChangePathStack())
        return;
    GDriveFolderCache *folders = m_gdrive->folderCache();
    const QString id = path == GDriveFolderCache::RootId ? folders->rootFolderId() : path;
    // A null folder leaves just the home id on the stack, which is how the home level itself is
    // opened.
    setPathStack(folderStackFor(id == HomeFolderId ? nullptr : folders->get(id)));
    refreshListing();
}

QString GoogleDriveExplorer::selectedBrowserItem() const {
    const QString top = pathStackTop();
    if (top == HomeFolderId)
        return QString();
    if (top == GDriveFolderCache::SharedWithMeId &&
        (explorerMode() == ExplorerModeCopyTarget || explorerMode() == ExplorerModeMoveTarget))
        return QString();
    return CloudExplorer::selectedBrowserItem();
}

void GoogleDriveExplorer::recordPickedFile(const FileListItem &item) {
    recordPickedFileIn<GDriveMetadata>(m_gdrive->fileInfo(), item);
}

FolderCapabilities GoogleDriveExplorer::folderCapabilities() const {
    const QString top = pathStackTop();
    if (top == HomeFolderId)
        return 0;
    if (top == GDriveFolderCache::SharedWithMeId)
        return FolderCanRename | FolderCanCopyToCloud;
    return CloudExplorer::folderCapabilities();
}

QString GoogleDriveExplorer::normalizedPathName(const QString &folderId) const {
    // Only a null id ends here; an empty one that is not null still gets at least the root
    // caption.
    if (folderId.isNull())
        return QString();
    const QString rootCaption =
        isOnline() ? stringWithObjectFormat(QStringLiteral("«%@»"), {m_gdrive->gdriveProvider()->title()})
                   : stringWithObjectFormat(QStringLiteral("«%@»"), {explorerText("db_offline_root_name")});
    QStringList names{rootCaption};
    for (const GDriveFolderInfoItem *folder : folderChain(m_gdrive->folderCache()->get(folderId)))
        names << folder->name();
    return names.join(QLatin1Char('/'));
}

} // namespace quorvix
