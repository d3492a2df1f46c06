/*
 * Names folders by ids instead of paths while the base explorer keeps the view and the stack. The
 * picker's title is the drive's path of the top folder when a target is chosen, and the selected
 * file's name otherwise.
 */
#include "explorers/cloud/cloud_id_drive_explorer.h"

namespace quorvix {

CloudIdDriveExplorer::CloudIdDriveExplorer(int mode, std::shared_ptr<CloudService> service, QString rootPath,
                                           Qt::CaseSensitivity idCase, QObject *parent)
    : CloudExplorer(mode, std::move(service), parent), m_rootPath(std::move(rootPath)), m_idCase(idCase) {}

QWidget *CloudIdDriveExplorer::loadView() {
    QWidget *view = CloudExplorer::loadView();
    if (BreadcrumbBar *bar = breadcrumbBar())
        bar->setRootPath(m_rootPath);
    return view;
}

QString CloudIdDriveExplorer::selectedBrowserItemTitle() const {
    if (explorerMode() == ExplorerModeCopyTarget || explorerMode() == ExplorerModeMoveTarget)
        return normalizedPathName(pathStackTop());
    const FileListItemPtr item = pickableSelectedItem();
    return item ? item->fileName() : QString();
}

void CloudIdDriveExplorer::willReturnSelectedItem(const QString &selection) {
    const int mode = explorerMode();
    if (mode != ExplorerModeDocumentLink && mode != ExplorerModeCloudImage && mode != ExplorerModeMapLink)
        return;
    // The row is recorded only if its path still equals the returned selection under the drive's
    // case rule. With no row selected, or another one, nothing is recorded.
    const FileListItemPtr item = selectedFileListItem();
    if (item && item->path().compare(selection, m_idCase) == 0)
        recordPickedFile(*item);
}

} // namespace quorvix
