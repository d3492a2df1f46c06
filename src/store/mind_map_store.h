#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

#include <optional>

#include "model/custom_image_store.h"
#include "platform/quorvix_error.h"
#include "platform/xml_element.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store_folder.h"
#include "store/mind_map_store_import_result.h"

namespace quorvix {

class LocalProvider;

// Posted (object: the store) once per change batch, after the tree was re-sorted.
inline const QString MindMapStoreChangedNotification =
    QStringLiteral("com.FenwrightLabs.MindMapStoreChanged");
// Posted (object: the store, "guid": the map's id) while a deleted map's files still exist.
inline const QString MindMapDeletedNotification = QStringLiteral("com.FenwrightLabs.MindMapDeleted");
// Posted (object: the store, "guid") when a map file was replaced outside an editor.
inline const QString MindMapExternalCommittedNotification =
    QStringLiteral("quorvix.store.MindMapExternalCommitted");

// The local store of maps: one folder ("Mind Maps" under the data root) with a
// plain XML file per map named by its GUID, a slides file beside it, the folder
// index "folder-index.xml" (the user's folder tree) and the index cache
// "mind_map_index_v3.plist" (title, SHA-1 and has-pictures flag of each map
// file, so that start-up parses only changed files). In memory: the list of
// every map, the folder tree with its root and optional recycle bin, and
// look-up tables of maps and folders by id.
//
// Map files are written as changes are committed. The folder index is written
// about a second after a change of the tree (and at release), so a crash
// loses at most that last second of filing, binning and folder names; the
// index cache is written at release, and after a crash the SHA-1 test finds
// the maps it no longer describes.
//
// Every id or name that comes from outside (imports, archives, the index
// files) becomes part of a path only when it has the GUID alphabet; the index
// files name maps only by id and are never trusted into a path, and a damaged
// folder index is repaired on load (bad, duplicate or reserved folder ids get
// new ids). Main thread only.
class MindMapStore {
public:
    // Opens the store in the folders (the store folder, and the caches folder of
    // the thumbnails). The new store becomes the shared one at once, loads its
    // maps and tree and registers the local provider.
    MindMapStore(const QString &storeFolder, const QString &cachesFolder);
    // Announces nothing; unregisters the local provider.
    ~MindMapStore();
    MindMapStore(const MindMapStore &) = delete;
    MindMapStore &operator=(const MindMapStore &) = delete;

    // The shared store over the data root's folders, made and loaded on first call.
    static MindMapStore *mindMapStoreInstance();
    // Writes both index files and releases the shared store.
    static void releaseMindMapStoreInstance();
    // The shared store, or null when none exists (never makes one).
    static MindMapStore *sharedStore();
    static MindMapInfoItemPtr safeGetMindMapByGuid(const QString &guid);
    // Not empty once characters a file name cannot have are removed and it is
    // cut to a sane length.
    static bool isValidMindMapGuid(const QString &guid);

    // The version in the index cache's name.
    static constexpr long IndexVersion = 3;
    // How long after a change the index files are written.
    static constexpr int IndexWriteDelayMs = 1000;

    // ---- update batches ----
    void beginUpdate();
    void endUpdate();
    // What changed: the tree (folders, positions, folder titles), which the
    // folder index records, or only what the index cache records of a map.
    enum class Change { Tree, MapContent };
    // Outside a batch: re-sorts, notifies and, after a change of the tree,
    // schedules the folder index write; inside one it only notes the change.
    void mindMapStoreChanged(Change change = Change::Tree);
    void mindMapExternalCommitted(MindMapInfoItem *item);

    // A batch of the shared store for the scope (nothing without a store).
    class UpdateBatch {
    public:
        UpdateBatch();
        ~UpdateBatch();
        UpdateBatch(const UpdateBatch &) = delete;
        UpdateBatch &operator=(const UpdateBatch &) = delete;

    private:
        MindMapStore *m_store;
    };

    // A change of the folder tree that the folder index keeps at once or that is not made: the
    // tree is noted as the change begins (in one update batch with it), and commit() writes the
    // folder index. When that fails, every folder gets back the children it had, in their order,
    // and commit() answers why, so that nothing shows a map deleted, put back or moved that the
    // next start would show where it was. Without commit() the change waits for the usual write.
    class KeptTreeChange {
    public:
        explicit KeptTreeChange(MindMapStore *store);
        ~KeptTreeChange();
        KeptTreeChange(const KeptTreeChange &) = delete;
        KeptTreeChange &operator=(const KeptTreeChange &) = delete;
        bool commit(QuorvixError *error);
        // Puts the tree back as it was noted.
        void takeBack();

    private:
        MindMapStore *m_store;
        bool m_treeChanged;
        QList<std::pair<MindMapStoreFolderPtr, QList<MindMapStoreItemPtr>>> m_folders;
    };

    // ---- queries ----
    const QList<MindMapInfoItemPtr> &mindMaps() const { return m_mindMaps; }
    int count() const { return int(m_mindMaps.size()); }
    MindMapInfoItemPtr getFirstMindMap() const;
    // By a table, as the local provider compares ids (see hasCaseSensitiveIds()).
    MindMapInfoItemPtr mindMapByGuid(const QString &guid) const;
    MindMapStoreFolderPtr rootFolder() const { return m_rootFolder; }
    StoreSortingMode sortingMode() const { return m_sortingMode; }
    void setSortingMode(StoreSortingMode mode);
    // File names on Linux differ by letter case, so map ids do too.
    bool hasCaseSensitiveIds() const { return true; }
    QString storeFolder() const { return m_storeFolder; }
    QString cachesFolder() const { return m_cachesFolder; }
    std::shared_ptr<LocalProvider> localProvider() const { return m_localProvider; }

    // ---- maps ----
    // A new map item with a fresh id in the folder (root for none), first in
    // the list of maps; no file is written.
    MindMapInfoItemPtr createMindMapInfoItemAndAssignGuid(MindMapStoreFolder *folder);
    // A new GUID that no map of the store has or had a file for; empty without a store folder.
    QString unusedGuid() const;
    // A new map in the folder from the template file (a blank map for none),
    // or none with *error when its file could not be made; nothing is left behind.
    MindMapInfoItemPtr addMindMapInFolder(MindMapStoreFolder *folder, const QString &templateFile,
                                          const QString &title, QuorvixError *error = nullptr);
    MindMapInfoItemPtr addMindMapWithExternalQvrxData(const QByteArray &data, const QString &guid,
                                                      MindMapStoreFolder *folder);
    MindMapInfoItemPtr duplicateMindMap(MindMapInfoItem *item);
    // Map XML of the data (older, OPML, FreeMind and text maps converted), or null.
    QByteArray assureQuorvixXDataFormat(const QByteArray &data, const QString &guid);
    MindMapInfoItemPtr importMindMap(const QByteArray &data);
    MindMapInfoItemPtr importMindMap(const QByteArray &data, const QString &guid); // withGuid
    // Takes the map out of the store with its files. A map file that cannot be
    // removed keeps the map where it was: false, with the system's reason.
    bool deleteMindMap(MindMapInfoItem *item, QString *reason = nullptr);

    // ---- folders ----
    static QString createFolderGuid();
    MindMapStoreFolder *assureValidParentFolder(MindMapStoreFolder *folder) const;
    MindMapStoreFolderPtr addFolder(MindMapStoreFolder *parent, const QString &title, const QString &guid,
                                    bool insertAfterLastFolder);
    MindMapStoreFolderPtr addNewFolder(MindMapStoreFolder *parent, const QString &title);
    // By a table; ids compare ignoring case.
    MindMapStoreFolderPtr folderByGuid(const QString &guid) const;
    MindMapStoreFolderPtr recycleBin() const;
    MindMapStoreFolderPtr assureRecycleBin();
    bool isRecyclerFolder(const MindMapStoreFolder *folder) const;
    void fixupSystemFolders();
    void moveSystemFolderToRoot(MindMapStoreFolder *folder);
    void moveFolderToRecycleBin(MindMapStoreFolder *folder);
    // Deletes the folder with the maps and folders in it. The maps whose files
    // cannot be removed stay, in the folders that hold them, and are added to
    // *kept; *reason gets the system's reason of the first one.
    void deleteFolder(MindMapStoreFolder *folder, QList<MindMapInfoItemPtr> *kept = nullptr,
                      QString *reason = nullptr);

    // ---- index files ----
    QString folderIndexFileName() const;
    QString indexCacheFilePath() const;
    void validateIndex();
    void loadFolderIndexFile();
    void loadFolder(MindMapStoreFolder *folder, const XmlElement &element);
    void saveFolder(const MindMapStoreFolder *folder, XmlElement parentElement) const;
    QByteArray getFolderIndexData() const;
    // Writes the folder index; a failure is said once until a write succeeds again.
    bool saveFolderIndexFile();
    bool saveIndexCache();
    // Both index files, now; cancels a scheduled write.
    void saveIndexToFile();
    // The folder index written now when the tree changed since it was last written; says
    // nothing, but answers false with the system's reason when it could not be written.
    bool keepFolderIndex(QuorvixError *error);
    // The folder index write scheduled after a change of the tree.
    bool hasPendingIndexWrite() const { return m_indexWriteTimer.isActive(); }

    // ---- outside changes ----
    // The store folder is watched: files added or replaced by other programs
    // are taken in shortly after (new maps appear in the root, changed maps get
    // their new title and SHA-1, which open storages then report). The files
    // of open maps are watched as well, for writes in place.
    static constexpr int OutsideChangeCheckDelayMs = 250;
    void detectOutsideChanges();
    bool hasPendingOutsideChangeCheck() const { return m_outsideChangeCheck.isActive(); }
    // Counted: every watchMapFile(path, true) is balanced by one with false.
    void watchMapFile(const QString &path, bool watch);

    // ---- store archives ----
    // Packs every map, slides and custom style file of the store folder, every
    // picture of the local image store and a fresh folder index into a zip file
    // at the path (replaced only when the archive is complete). Callers make
    // open editors commit first. False with *error when any store file, the
    // folder index, a picture or the archive itself could not be packed
    // (packing goes on past a failed file, so the rest is still archived).
    bool exportToArchive(const QString &archivePath, QuorvixError *error = nullptr);
    // Merges an archive into the store in one update batch; never overwrites
    // (see StoreArchiveImporter). None, with *error, when it failed.
    std::optional<MindMapStoreImportResult> importFromArchive(const QString &archivePath,
                                                              QuorvixError *error = nullptr);
    // A map file just extracted into the store folder: a new map in the holding
    // folder, or the existing map of that GUID synchronised and announced. The
    // file's bytes, when the caller has them, spare reading it again.
    MindMapInfoItemPtr mindmapFileImported(const QString &path, MindMapStoreFolder *importFolder,
                                           const QByteArray &data = QByteArray());

    // ---- pictures ----
    // The picture names every map refers to; incomplete when a map that has
    // pictures could not be scanned.
    ReferencedImageKeys collectReferencedImages() const;
    void cleanupUnusedLocalImages();

private:
    QString guidKey(const QString &guid) const;
    void addToMapIndex(const MindMapInfoItemPtr &item, bool first);
    void removeFromMapIndex(const MindMapInfoItem *item);
    void registerFolder(const MindMapStoreFolderPtr &folder) const;
    bool isInTree(const MindMapStoreFolder *folder) const;
    // A folder id read from outside: the fixed bin id or "/" and a GUID, not used yet.
    bool isAcceptableLoadedFolderId(const QString &id) const;
    void scheduleIndexWrite();
    // Writes the folder index and answers why it could not; says nothing.
    bool writeFolderIndexFile(QuorvixError *error);
    void scheduleOutsideChangeCheck();
    MindMapInfoItemPtr takeInMapFile(const QString &fileName, const QByteArray &data, bool first);

    QString m_storeFolder;
    QString m_cachesFolder;
    QList<MindMapInfoItemPtr> m_mindMaps;
    QHash<QString, MindMapInfoItem *> m_mapsByGuid;
    mutable QHash<QString, std::weak_ptr<MindMapStoreFolder>> m_foldersByGuid;
    QSet<QString> m_loadedFolderIds; // ids taken while the folder index is read
    int m_lockCount = 0;
    bool m_lockedChanges = false;
    bool m_treeChanged = false; // since the folder index was last written
    bool m_folderIndexUnreadable = false; // set aside before it is first written over
    bool m_folderIndexFailureShown = false; // said once until a write succeeds again
    MindMapStoreFolderPtr m_rootFolder;
    StoreSortingMode m_sortingMode = StoreSortingMode::ByName;
    std::shared_ptr<LocalProvider> m_localProvider;
    QTimer m_indexWriteTimer;
    QFileSystemWatcher m_watcher;
    QHash<QString, int> m_watchedFiles;
    QTimer m_outsideChangeCheck;
};

} // namespace quorvix
