#pragma once

#include <QString>
#include <QStringList>

#include "clouds/kit/cloud_user_task.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

// What the user commands of a drive known by ids (a `CloudIdDriveService`
// with its folder cache and file index) do here once the drive confirmed
// them. `Provider` is the drive's provider; its ids compare as
// `hasCaseSensitiveIds` says.

// The maps open over `provider` that may have lain in the deleted folder
// `folderId`: those whose cached parents do not lead to the root without
// passing it (nor, with `loopStays`, round in a circle).
template <class Service, class Provider>
QStringList openCloudMapsPerhapsInFolder(Service *service, Provider *provider, const QString &folderId,
                                         bool loopStays) {
    QStringList ids;
    for (MindMapStorage *storage : openCloudStorages(provider)) {
        const auto record = service->fileInfo()->get(storage->id());
        if (!record)
            continue;
        const CloudFolderChain chain =
            followCloudFolderChain(service->folderCache(), record->parentId(), folderId,
                                   provider->hasCaseSensitiveIds() ? Qt::CaseSensitive : Qt::CaseInsensitive);
        if (chain == CloudFolderChain::ReachesRoot || (loopStays && chain == CloudFolderChain::Circular))
            continue;
        ids << storage->id();
    }
    return ids;
}

// A deletion the drive confirmed: a folder leaves the folder cache, its
// parent's listing changes and the open maps that may have lain in it are
// synchronised (`synchronize(id)`, which finds them gone); a file loses every
// local trace.
template <class Service, class Provider, class Synchronize>
void forgetDeletedCloudItem(Service *service, Provider *provider, const QString &id, bool isFolder,
                            const QString &parentFolderId, bool loopStays, Synchronize synchronize) {
    if (!isFolder) {
        service->deleteLocalFile(id, parentFolderId);
        return;
    }
    service->folderCache()->folderDeleted(id);
    service->dispatchFolderChanged(parentFolderId);
    for (const QString &mapId : openCloudMapsPerhapsInFolder(service, provider, id, loopStays))
        synchronize(mapId);
}

// A new folder the drive confirmed with `metadata` (under `parentFolderId`
// when the answer names no parent) enters the folder cache, and the parent's
// listing changes.
template <class Service, class Metadata>
void followCloudFolderAdded(Service *service, Metadata &metadata, const QString &parentFolderId) {
    if (metadata.parentIdentifier().isEmpty())
        metadata.setParentIdentifier(parentFolderId);
    service->folderCache()->folderUpdated(metadata);
    service->dispatchFolderChanged(parentFolderId);
}

// A rename or move the drive confirmed with `metadata`, the item as it
// answered: a folder follows it in the folder cache; a file follows in the
// folder cache (`fileChanged(folders)`), the index (`indexed`, the answer as
// the index takes it) and the open editors, which learn its id `newId`.
template <class Service, class Provider, class Metadata, class Indexed, class FileChanged>
void followCloudItemChange(Service *service, Provider *provider, const Metadata &metadata,
                           const Indexed &indexed, const QString &id, const QString &newId, bool isFolder,
                           FileChanged fileChanged) {
    if (isFolder) {
        service->folderCache()->folderUpdated(metadata);
        return;
    }
    fileChanged(service->folderCache());
    service->fileInfo()->updateBrowsingInfoWithMetadata({indexed});
    EditorInterfaces::mindMapRenamed(provider, id, newId);
}

} // namespace quorvix
