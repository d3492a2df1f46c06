/*
 * Builds and compares the folder stack of explorers whose folders are named by paths. The folder
 * of the open map and a chosen breadcrumb both become a stack through folderStack, which climbs
 * with the service's parent function.
 */
#include "explorers/cloud/cloud_path_explorer.h"

namespace quorvix {

CloudPathExplorer::CloudPathExplorer(int mode, std::shared_ptr<CloudService> service, ParentOf parentOf,
                                     Qt::CaseSensitivity pathCase, QStringList startStack, QObject *parent)
    : CloudExplorer(mode, std::move(service), parent), m_parentOf(parentOf), m_pathCase(pathCase),
      m_startStack(std::move(startStack)) {}

QString CloudPathExplorer::folderWithSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QStringList CloudPathExplorer::folderStack(const QString &path, ParentOf parentOf) {
    QStringList stack;
    QString folder = folderWithSlash(path);
    // Climbs from the folder and prepends, so the root ends up first. If the parent of "/a/b" is
    // "/a" and that of "/a" is "/", the result is "/", "/a/", "/a/b/". Stopping at "/" keeps an
    // empty path from reaching parentOf; an empty parent ends the climb too.
    while (!folder.isEmpty()) {
        stack.prepend(folder);
        if (folder == QLatin1String("/"))
            break;
        const QString parent = parentOf(folder.chopped(1));
        folder = parent.isEmpty() ? QString() : folderWithSlash(parent);
    }
    return stack;
}

QWidget *CloudPathExplorer::loadView() {
    QWidget *view = CloudExplorer::loadView();
    if (BreadcrumbBar *bar = breadcrumbBar())
        bar->setRootPath(QStringLiteral("/"));
    return view;
}

void CloudPathExplorer::rebuildStackForCurrentMindMap() {
    const QString shown = shownMapId();
    setPathStack(shown.isNull() ? m_startStack : folderStack(m_parentOf(shown), m_parentOf));
}

BreadcrumbBarPathItems CloudPathExplorer::getBreadcrumbPathItems(const QString &folderId) {
    return BreadcrumbBar::relativePathToPathItems(folderId);
}

void CloudPathExplorer::navigateToBreadcrumbPath(const QString &path) {
    if (path.isEmpty() || !canChangePathStack())
        return;
    setPathStack(folderStack(path, m_parentOf));
    refreshListing();
}

bool CloudPathExplorer::isSameFolderId(const QString &a, const QString &b) const {
    return !a.isEmpty() && !b.isEmpty() && folderWithSlash(a).compare(folderWithSlash(b), m_pathCase) == 0;
}

} // namespace quorvix
