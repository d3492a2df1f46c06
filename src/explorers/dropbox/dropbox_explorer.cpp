#include "explorers/dropbox/dropbox_explorer.h"

#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_lister.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "store/editor_interface.h"
#include "store/mind_map_storage.h"

namespace quorvix {

namespace {

QString folderWithSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

DropboxExplorer::DropboxExplorer(int mode, QObject *parent)
    : CloudExplorer(mode, Dropbox::sharedInstance(), parent) {}

QStringList DropboxExplorer::stackForPath(const QString &path) {
    QStringList stack;
    QString folder = path.isEmpty() ? QString() : folderWithSlash(path);
    while (!folder.isEmpty()) {
        stack.prepend(folder);
        if (folder == QLatin1String("/"))
            break;
        QString parent = dropboxParentFolder(folder.chopped(1));
        folder = parent.isEmpty() ? QString() : folderWithSlash(parent);
    }
    if (stack.isEmpty())
        stack << QStringLiteral("/");
    return stack;
}

std::shared_ptr<CloudListerTask> DropboxExplorer::instantiateLister() {
    return std::make_shared<DropboxLister>(Dropbox::sharedInstance().get(), this);
}

void DropboxExplorer::rebuildStackForCurrentMindMap() {
    const QString shown = shownMapId();
    setPathStack(stackForPath(shown.isNull() ? QString() : dropboxParentFolder(shown)));
}

BreadcrumbBarPathItems DropboxExplorer::getBreadcrumbPathItems(const QString &folderId) {
    return BreadcrumbBar::relativePathToPathItems(folderId);
}

void DropboxExplorer::navigateToBreadcrumbPath(const QString &path) {
    if (path.isEmpty() || !canChangePathStack())
        return;
    setPathStack(stackForPath(path));
    refreshListing();
}

bool DropboxExplorer::isSameFolderId(const QString &a, const QString &b) const {
    if (a.isEmpty() || b.isEmpty())
        return false;
    return folderWithSlash(a).compare(folderWithSlash(b), Qt::CaseInsensitive) == 0;
}

QWidget *DropboxExplorer::loadView() {
    QWidget *view = CloudExplorer::loadView();
    if (BreadcrumbBar *bar = breadcrumbBar())
        bar->setRootPath(QStringLiteral("/"));
    observeFolderChangedNotification(DropboxDirectoryChangedNotification, QStringLiteral("path"));
    return view;
}

} // namespace quorvix
