/*
 * Binds the path-based explorer to Dropbox by supplying the shared service, the parent-folder
 * function, case-insensitive paths and "/" as the start stack. Listing goes through a new
 * DropboxLister on each request, and the folder-changed notification is observed once the base
 * view is built.
 */
#include "explorers/dropbox/dropbox_explorer.h"

#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_lister.h"
#include "clouds/dropbox/dropbox_paths.h"

namespace quorvix {

DropboxExplorer::DropboxExplorer(int mode, QObject *parent)
    : CloudPathExplorer(mode, Dropbox::sharedInstance(), &dropboxParentFolder, Qt::CaseInsensitive,
                        {QStringLiteral("/")}, parent) {}

QStringList DropboxExplorer::stackForPath(const QString &path) {
    return folderStack(path, &dropboxParentFolder);
}

std::shared_ptr<CloudListerTask> DropboxExplorer::instantiateLister() {
    return std::make_shared<DropboxLister>(Dropbox::sharedInstance().get(), this);
}

QWidget *DropboxExplorer::loadView() {
    QWidget *view = CloudPathExplorer::loadView();
    observeFolderChangedNotification(DropboxDirectoryChangedNotification, QStringLiteral("path"));
    return view;
}

} // namespace quorvix
