#include "explorers/webdav/webdav_explorer.h"

#include "clouds/webdav/next_cloud.h"
#include "clouds/webdav/nutstore.h"
#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_lister.h"
#include "explorers/base/explorer_texts.h"
#include "store/editor_interface.h"
#include "store/mind_map_storage.h"

namespace quorvix {

namespace {

QString withSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

WebDAVExplorer::WebDAVExplorer(int mode, std::shared_ptr<WebDAVCloud> service, QObject *parent)
    : CloudExplorer(mode, service, parent), m_service(std::move(service)) {
    // Only the own service's notifications (it is their object).
    observeFolderChangedNotification(WebDAVFolderChangedNotification, QStringLiteral("folder-id"));
}

QWidget *WebDAVExplorer::loadView() {
    QWidget *view = CloudExplorer::loadView();
    if (BreadcrumbBar *bar = breadcrumbBar())
        bar->setRootPath(QStringLiteral("/"));
    return view;
}

QStringList WebDAVExplorer::folderStackForPath(const QString &path) {
    QStringList stack;
    QString folder = withSlash(path);
    while (!folder.isEmpty()) {
        stack.prepend(folder);
        if (folder == QLatin1String("/"))
            break;
        folder.chop(1);
        folder = withSlash(WebDAVCloud::parentFolderId(folder));
    }
    return stack;
}

void WebDAVExplorer::rebuildStackForCurrentMindMap() {
    QStringList stack;
    const QString shown = shownMapId();
    if (!shown.isNull())
        stack = folderStackForPath(WebDAVCloud::parentFolderId(shown));
    if (stack.isEmpty())
        stack = {QStringLiteral("/"), QStringLiteral("/Quorvix")};
    setPathStack(stack);
}

bool WebDAVExplorer::isSameFolderId(const QString &a, const QString &b) const {
    return !a.isEmpty() && !b.isEmpty() && withSlash(a) == withSlash(b);
}

BreadcrumbBarPathItems WebDAVExplorer::getBreadcrumbPathItems(const QString &folderId) {
    return BreadcrumbBar::relativePathToPathItems(folderId);
}

void WebDAVExplorer::navigateToBreadcrumbPath(const QString &path) {
    if (path.isEmpty() || !canChangePathStack())
        return;
    QStringList stack = folderStackForPath(path);
    if (stack.isEmpty())
        stack = {QStringLiteral("/")};
    setPathStack(stack);
    refreshListing();
}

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
    if (popAfterwards)
        popPath();
}

void WebDAVExplorer::showListerResult(const std::optional<FileListItems> &items, const QString &folderId,
                                     ListerResult result) {
    const QString top = pathStackTop();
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
    for (BreadcrumbBarPathItem &item : items)
        item.caption = Nutstore::displayPath(item.caption, m_isNonChinese);
    return items;
}

} // namespace quorvix
