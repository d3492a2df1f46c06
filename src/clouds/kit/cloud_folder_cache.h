#pragma once

#include <QList>
#include <QString>

#include <initializer_list>

namespace quorvix {

// The folder caches of the id-keyed clouds: each known folder with its id,
// name and parent, kept in "<service>-folder-cache.xml" (the root
// "folder-cache" with "root-id" once the drive's real root id is known, and
// one "folder" per folder: "id", "title", "parent").

// Where the disconnected-folder sweep stands with a folder (scratch, not stored).
enum CloudFolderState { CloudFolderUnresolved = 0, CloudFolderDisconnected = 1, CloudFolderConnected = 2 };

// Resolves the folder from its chain of parents: connected when the chain
// reaches a connected folder, disconnected when it ends at an unknown id or
// runs in a circle (a folder being resolved counts as disconnected).
template <typename Folder, typename ParentOf>
int resolveCloudFolderState(Folder *folder, ParentOf parentOf) {
    if (folder->folderState() != CloudFolderUnresolved)
        return folder->folderState();
    folder->setFolderState(CloudFolderDisconnected);
    if (Folder *parent = parentOf(folder))
        folder->setFolderState(resolveCloudFolderState(parent, parentOf));
    return folder->folderState();
}

// The folders of the list that hang under none of the roots.
template <typename Folder, typename ParentOf>
QList<Folder *> collectDisconnectedCloudFolders(const QList<Folder *> &folders,
                                                std::initializer_list<Folder *> roots, ParentOf parentOf) {
    for (Folder *folder : folders)
        folder->setFolderState(CloudFolderUnresolved);
    for (Folder *root : roots) {
        if (root)
            root->setFolderState(CloudFolderConnected);
    }
    QList<Folder *> disconnected;
    for (Folder *folder : folders) {
        if (resolveCloudFolderState(folder, parentOf) == CloudFolderDisconnected)
            disconnected.append(folder);
    }
    return disconnected;
}

} // namespace quorvix
