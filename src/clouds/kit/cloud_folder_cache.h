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

// What every folder cache knows of one folder: its id, name and parent, and
// the sweep's state. `Cache` gives `sameFolderText(a, b)` (whether a new name
// or parent is no change), `changed()`, `rootFolder()` and `getParentFolder()`.
template <typename Cache, typename Folder> class CloudFolderInfoRecord {
public:
    // Where the disconnected-folder sweep stands with the folder (scratch, not stored).
    enum FolderState {
        Unresolved = CloudFolderUnresolved,
        Disconnected = CloudFolderDisconnected,
        Connected = CloudFolderConnected
    };

    QString name() const { return m_name; }
    QString parentId() const { return m_parentId; }
    // Each stores a different value and tells the cache.
    void setName(const QString &name) { storeText(m_name, name); }
    void setParentId(const QString &parentId) { storeText(m_parentId, parentId); }
    bool isRootFolder() const {
        return m_cache && m_cache->rootFolder() == static_cast<const Folder *>(this);
    }
    Folder *parentFolder() const {
        return m_cache ? m_cache->getParentFolder(static_cast<const Folder *>(this)) : nullptr;
    }
    int folderState() const { return m_folderState; }
    void setFolderState(int state) { m_folderState = state; }

protected:
    CloudFolderInfoRecord(const QString &id, Cache *cache) : m_cache(cache), m_id(id) {}

    Cache *m_cache;
    QString m_id;

private:
    void storeText(QString &field, const QString &value) {
        if (Cache::sameFolderText(value, field))
            return;
        field = value;
        if (m_cache)
            m_cache->changed();
    }

    QString m_name;
    QString m_parentId;
    int m_folderState = CloudFolderUnresolved;
};

// Resolves the folder from its chain of parents: connected when the chain
// reaches a connected folder, disconnected when it ends at an unknown id or
// runs in a circle (a folder being resolved counts as disconnected).
template <typename Folder, typename ParentOf> int resolveCloudFolderState(Folder *folder, ParentOf parentOf) {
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
