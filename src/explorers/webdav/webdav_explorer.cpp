/*
 * Turns a lister's outcome into rows, an error text or a step back in the path, for services whose
 * folders are addressed by paths. Results that do not depend on the folder shown are dealt with
 * first; the others count only if they answer for the top of the path stack. The derived explorers
 * supply the lister, and one of them also rewrites captions for display while the paths behind
 * them stay unchanged.
 */
#include "explorers/webdav/webdav_explorer.h"

#include "clouds/webdav/next_cloud.h"
#include "clouds/webdav/nutstore.h"
#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_lister.h"
#include "explorers/base/explorer_texts.h"

namespace quorvix {

// The base receives service as it is, and only the member initialiser after it moves from it.
// Bases are initialised first, so nothing reads the pointer once it has been emptied.
WebDAVExplorer::WebDAVExplorer(int mode, std::shared_ptr<WebDAVCloud> service, QObject *parent)
    : CloudPathExplorer(mode, service, &WebDAVCloud::parentFolderId, Qt::CaseSensitive,
                        {QStringLiteral("/"), QStringLiteral("/Quorvix")}, parent),
      m_service(std::move(service)) {
    // Only the own service's notifications (it is their object).
    observeFolderChangedNotification(WebDAVFolderChangedNotification, QStringLiteral("folder-id"));
}

QStringList WebDAVExplorer::folderStackForPath(const QString &path) {
    return folderStack(path, &WebDAVCloud::parentFolderId);
}

// Missing items are treated as an empty list, so the empty-folder text applies to both. The
// selection is restored last because it needs the new rows.
void WebDAVExplorer::showRows(const std::optional<FileListItems> &items, bool updateBreadcrumb) {
    if (updateBreadcrumb && breadcrumbBar()) {
        breadcrumbBar()->setPathItems(getBreadcrumbPathItems(pathStackTop()));
        breadcrumbBar()->setEnabled(true);
    }
    setEmptyText(explorerText("map_list_empty_folder"));
    adapter()->assignItems(items.value_or(FileListItems()), false);
    selectCurrentMindMap();
}

void WebDAVExplorer::showError(bool popAfterwards) {
    setEmptyText(explorerText("db_directory_listing_error_state_text"));
    adapter()->removeAllObjects();
    // Popping comes last, so the clearing above cannot wipe rows that the step back brings up.
    if (popAfterwards)
        popPath();
}

void WebDAVExplorer::showListerResult(const std::optional<FileListItems> &items, const QString &folderId,
                                     ListerResult result) {
    const QString top = pathStackTop();
    // This first switch returns for results that are valid whichever folder is on top; the rest
    // fall through to the folder check below it.
    switch (result) {
    case ListerResult::Interim:
        // The last listing shows at once, whichever folder it is for.
        showRows(items, true);
        return;
    case ListerResult::SearchError:
        setEmptyText(explorerText("explorer_search_error"));
        adapter()->assignItems(items.value_or(FileListItems()), false);
        return;
    case ListerResult::SearchResults:
        CloudExplorer::showListerResult(items, folderId, result);
        return;
    default:
        break;
    }
    // If "/B/" is on top when an answer for "/A/" arrives, the rows are cleared and "/B/" is
    // listed. An empty stack takes the same way.
    if (top.isEmpty() || !isSameFolderId(folderId, top)) {
        // An answer for a folder no longer shown: list the folder shown.
        setEmptyText(explorerText("db_directory_listing_error_state_text"));
        adapter()->removeAllObjects();
        refreshListing();
        return;
    }
    switch (result) {
    case ListerResult::Online:
        showRows(items, true);
        return;
    case ListerResult::Offline:
        // This tests whether a list is present, not whether it has rows: an empty list shows as an
        // empty folder, while no list at all shows the error and leaves the folder.
        if (items)
            showRows(items, false);
        else
            showError(true);
        return;
    case ListerResult::NotFound:
        showError(true);
        return;
    case ListerResult::Busy:
        adapter()->removeAllObjects();
        return;
    default:
        // Other failures show the error but keep the path, so the user stays in the folder.
        showError(false);
        return;
    }
}

// ---- NextCloudExplorer ----

NextCloudExplorer::NextCloudExplorer(int mode, QObject *parent)
    : NextCloudExplorer(mode, NextCloud::sharedInstance(), parent) {}

NextCloudExplorer::NextCloudExplorer(int mode, std::shared_ptr<WebDAVCloud> service, QObject *parent)
    : WebDAVExplorer(mode, std::move(service), parent) {}

std::shared_ptr<CloudListerTask> NextCloudExplorer::instantiateLister() {
    return std::make_shared<WebDAVLister>(this, webDAVCloud());
}

// ---- NutstoreExplorer ----

NutstoreExplorer::NutstoreExplorer(int mode, QObject *parent)
    : NutstoreExplorer(mode, Nutstore::sharedInstance(), Nutstore::isNonChinese(), parent) {}

// The language flag is a parameter, so it can be chosen apart from the system's language. It is
// fixed for the explorer's lifetime and reaches the lister, the title and the captions alike.
NutstoreExplorer::NutstoreExplorer(int mode, std::shared_ptr<WebDAVCloud> service, bool nonChinese,
                                   QObject *parent)
    : WebDAVExplorer(mode, std::move(service), parent), m_isNonChinese(nonChinese) {}

std::shared_ptr<CloudListerTask> NutstoreExplorer::instantiateLister() {
    return std::make_shared<NutstoreLister>(this, webDAVCloud(), m_isNonChinese);
}

QString NutstoreExplorer::selectedBrowserItemTitle() const {
    return Nutstore::displayPath(WebDAVExplorer::selectedBrowserItemTitle(), m_isNonChinese);
}

BreadcrumbBarPathItems NutstoreExplorer::getBreadcrumbPathItems(const QString &folderId) {
    BreadcrumbBarPathItems items = WebDAVExplorer::getBreadcrumbPathItems(folderId);
    // Only the caption is translated; the rest of the item stays as the base made it.
    for (BreadcrumbBarPathItem &item : items)
        item.caption = Nutstore::displayPath(item.caption, m_isNonChinese);
    return items;
}

} // namespace quorvix
