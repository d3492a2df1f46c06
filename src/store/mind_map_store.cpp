#include "store/mind_map_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "base/data_helpers.h"
#include "base/string_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/conversions/mind_map_importer.h"
#include "model/diagram_link.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/app_paths.h"
#include "store/local_provider.h"
#include "store/mind_map_providers.h"
#include "store/object_format.h"
#include "store/store_files.h"

namespace quorvix {

namespace {

const QString sortingModeKey = QStringLiteral("LocalExplorer.SortingMode");
const QString rootFolderId = QStringLiteral("/.root");
const QString recyclerFolderId = QStringLiteral("/.recycler");

MindMapStore *s_sharedStore = nullptr;
std::unique_ptr<MindMapStore> &ownedStore() {
    static std::unique_ptr<MindMapStore> store;
    return store;
}

// The program's placeholder form of a localized format.
QString localizedFormat(const char *key, const QString &argument) {
    QString format = localizedString(QString::fromLatin1(key));
    format.replace(QLatin1String("%s"), QLatin1String("%@"));
    return stringWithObjectFormat(format, {argument});
}

// Whether the map's own file (only a store file with the extension "qvrx") could be removed now,
// judged without touching it: a folder standing where the file is, or a store folder that takes no
// removal (read-only, or not the user's to change), keeps it. False with the system's reason.
bool mapFileRemovable(const MindMapInfoItem &item, QString *reason) {
    const QString path = item.mindMapFilePath();
    if (path.isEmpty() || !item.mindMapFile().endsWith(QLatin1String(".qvrx")) || !QFile::exists(path))
        return true;
    const QFileInfo file(path);
    int error = 0;
    if (file.isDir() && !file.isSymLink())
        error = EISDIR;
    else if (::faccessat(AT_FDCWD, QFile::encodeName(file.absolutePath()).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        error = errno;
    if (!error)
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

// A store step that failed, as the editor's error notification.
void showFailure(const QuorvixError &error) {
    FeedbackCenter::feedbackCenter().showEditorNotification(error.description, error.failureReason,
                                                            FeedbackStateError);
}

} // namespace

// ---- shared instance and life cycle ----

MindMapStore::MindMapStore(const QString &storeFolder, const QString &cachesFolder)
    : m_storeFolder(storeFolder), m_cachesFolder(cachesFolder) {
    // Shared at once, so that the items made while loading reach this store.
    s_sharedStore = this;
    // Links to maps of the store find them through the shared store, whichever one it is now.
    DiagramLink::setLocalMapTitleLookup([](const QString &guid) -> std::optional<QString> {
        const MindMapInfoItemPtr item = safeGetMindMapByGuid(guid);
        return item ? std::optional<QString>(item->title()) : std::nullopt;
    });
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.hasStoredValue(sortingModeKey))
        m_sortingMode = StoreSortingMode(defaults.integerForKey(sortingModeKey));

    m_indexWriteTimer.setSingleShot(true);
    m_indexWriteTimer.setInterval(IndexWriteDelayMs);
    m_indexWriteTimer.callOnTimeout([this] { saveFolderIndexFile(); });

    beginUpdate();
    m_rootFolder =
        MindMapStoreFolder::create(nullptr, localizedString(QStringLiteral("mindmaps_title")), rootFolderId);
    m_rootFolder->setFolderKind(StoreFolderKind::Root);
    registerFolder(m_rootFolder);
    // A run killed while it saved left the hidden copy it was writing beside the map, as large
    // as the map: nothing else ever removes it. The data root's lock keeps other runs out.
    removeAbandonedTemporaryFiles(m_storeFolder);
    validateIndex();
    loadFolderIndexFile();
    m_lockedChanges = true;
    endUpdate();

    m_outsideChangeCheck.setSingleShot(true);
    m_outsideChangeCheck.setInterval(OutsideChangeCheckDelayMs);
    m_outsideChangeCheck.callOnTimeout([this] { detectOutsideChanges(); });
    if (!m_storeFolder.isEmpty() && QFileInfo(m_storeFolder).isDir()) {
        m_watcher.addPath(m_storeFolder);
        QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged,
                         [this](const QString &) { scheduleOutsideChangeCheck(); });
        QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged,
                         [this](const QString &) { scheduleOutsideChangeCheck(); });
    }

    m_localProvider = std::make_shared<LocalProvider>(this);
    MindMapProviders::instance().registerProvider(m_localProvider);
}

MindMapStore::~MindMapStore() {
    // Tearing the tree down announces nothing.
    ++m_lockCount;
    m_indexWriteTimer.stop();
    m_outsideChangeCheck.stop();
    m_watcher.disconnect();
    if (m_localProvider) {
        // A provider kept alive elsewhere no longer hears of this store.
        NotificationCenter::defaultCenter().removeObserversOwnedBy(m_localProvider.get());
        MindMapProviders::instance().unregisterProvider(m_localProvider.get());
        m_localProvider->disposeAllStorages();
        m_localProvider.reset();
    }
    m_mapsByGuid.clear();
    m_foldersByGuid.clear();
    m_rootFolder.reset();
    m_mindMaps.clear();
    if (s_sharedStore == this)
        s_sharedStore = nullptr;
}

MindMapStore *MindMapStore::mindMapStoreInstance() {
    if (!s_sharedStore) {
        const AppPaths &paths = AppPaths::instance();
        ownedStore() = std::make_unique<MindMapStore>(paths.documentsDirectory(), paths.cachesDirectory());
    }
    return s_sharedStore;
}

void MindMapStore::releaseMindMapStoreInstance() {
    if (!ownedStore())
        return;
    ownedStore()->saveIndexToFile();
    ownedStore().reset();
}

MindMapStore *MindMapStore::sharedStore() {
    return s_sharedStore;
}

MindMapInfoItemPtr MindMapStore::safeGetMindMapByGuid(const QString &guid) {
    return s_sharedStore ? s_sharedStore->mindMapByGuid(guid) : nullptr;
}

bool MindMapStore::isValidMindMapGuid(const QString &guid) {
    if (guid.isEmpty())
        return false;
    return !stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(guid, false))
                .isEmpty();
}

// ---- batches and notifications ----

MindMapStore::UpdateBatch::UpdateBatch() : m_store(MindMapStore::sharedStore()) {
    if (m_store)
        m_store->beginUpdate();
}

MindMapStore::UpdateBatch::~UpdateBatch() {
    if (m_store && m_store == MindMapStore::sharedStore())
        m_store->endUpdate();
}

MindMapStore::KeptTreeChange::KeptTreeChange(MindMapStore *store) : m_store(store), m_treeChanged(false) {
    if (!m_store || !m_store->m_rootFolder)
        return;
    m_store->beginUpdate();
    m_treeChanged = m_store->m_treeChanged;
    QList<MindMapStoreFolderPtr> folders{m_store->m_rootFolder};
    m_store->m_rootFolder->getContainedFolders(folders);
    m_folders.reserve(folders.size());
    for (const MindMapStoreFolderPtr &folder : std::as_const(folders))
        m_folders.append({folder, folder->children()});
}

MindMapStore::KeptTreeChange::~KeptTreeChange() {
    if (m_store && m_store->m_rootFolder)
        m_store->endUpdate();
}

bool MindMapStore::KeptTreeChange::commit(QuorvixError *error) {
    if (!m_store || !m_store->m_rootFolder || m_store->m_storeFolder.isEmpty() ||
        m_store->writeFolderIndexFile(error))
        return true;
    takeBack();
    return false;
}

void MindMapStore::KeptTreeChange::takeBack() {
    if (!m_store || !m_store->m_rootFolder)
        return;
    // Every noted folder lets go of its children first, so that each item goes back to the folder
    // it was in; a folder the change made (the recycle bin on first use) is left out with them.
    for (const auto &[folder, children] : std::as_const(m_folders))
        folder->takeAllChildren();
    for (const auto &[folder, children] : std::as_const(m_folders))
        for (const MindMapStoreItemPtr &child : children)
            folder->insertChild(child);
    // The tree is again the one the folder index had or was waiting to get.
    m_store->m_treeChanged = m_treeChanged;
}

void MindMapStore::beginUpdate() {
    if (m_lockCount++ == 0)
        m_lockedChanges = false;
}

void MindMapStore::endUpdate() {
    if (m_lockCount <= 0) {
        qWarning("MindMapStore::endUpdate without beginUpdate");
        return;
    }
    if (--m_lockCount == 0 && m_lockedChanges) {
        m_lockedChanges = false;
        mindMapStoreChanged(Change::MapContent);
    }
}

void MindMapStore::mindMapStoreChanged(Change change) {
    if (change == Change::Tree)
        m_treeChanged = true;
    if (m_lockCount > 0 || !m_rootFolder) {
        m_lockedChanges = true;
        return;
    }
    m_rootFolder->updateOrderedChildren(m_sortingMode);
    if (m_treeChanged)
        scheduleIndexWrite();
    NotificationCenter::defaultCenter().postNotification(MindMapStoreChangedNotification, this);
}

void MindMapStore::mindMapExternalCommitted(MindMapInfoItem *item) {
    if (!item)
        return;
    NotificationCenter::defaultCenter().postNotification(MindMapExternalCommittedNotification, this,
                                                         {{QStringLiteral("guid"), item->guid()}});
}

void MindMapStore::scheduleIndexWrite() {
    // Written at most a second after the first unsaved change, however many follow.
    if (!m_storeFolder.isEmpty() && !m_indexWriteTimer.isActive())
        m_indexWriteTimer.start();
}

void MindMapStore::setSortingMode(StoreSortingMode mode) {
    if (mode == m_sortingMode)
        return;
    m_sortingMode = mode;
    UserDefaults::standardUserDefaults().setInteger(sortingModeKey, qint64(mode));
    mindMapStoreChanged(Change::MapContent);
}

// ---- maps ----

QString MindMapStore::guidKey(const QString &guid) const {
    return hasCaseSensitiveIds() ? guid : guid.toLower();
}

void MindMapStore::addToMapIndex(const MindMapInfoItemPtr &item, bool first) {
    // The table answers the first map in list order, as a scan would.
    const QString key = guidKey(item->guid());
    if (first)
        m_mindMaps.prepend(item);
    else
        m_mindMaps.append(item);
    if (first || !m_mapsByGuid.contains(key))
        m_mapsByGuid.insert(key, item.get());
}

void MindMapStore::removeFromMapIndex(const MindMapInfoItem *item) {
    const QString key = guidKey(item->guid());
    m_mindMaps.removeIf([item](const MindMapInfoItemPtr &map) { return map.get() == item; });
    if (m_mapsByGuid.value(key) != item)
        return;
    m_mapsByGuid.remove(key);
    for (const MindMapInfoItemPtr &map : std::as_const(m_mindMaps)) {
        if (guidKey(map->guid()) == key) {
            m_mapsByGuid.insert(key, map.get());
            break;
        }
    }
}

MindMapInfoItemPtr MindMapStore::getFirstMindMap() const {
    return m_mindMaps.isEmpty() ? nullptr : m_mindMaps.first();
}

MindMapInfoItemPtr MindMapStore::mindMapByGuid(const QString &guid) const {
    if (guid.isEmpty())
        return nullptr;
    MindMapInfoItem *item = m_mapsByGuid.value(guidKey(guid));
    return item ? std::static_pointer_cast<MindMapInfoItem>(item->shared_from_this()) : nullptr;
}

QString MindMapStore::unusedGuid() const {
    if (m_storeFolder.isEmpty())
        return QString();
    const QDir store(m_storeFolder);
    QString guid;
    do {
        guid = createGUIDString();
    } while (m_mapsByGuid.contains(guidKey(guid)) ||
             QFile::exists(store.filePath(guid + QStringLiteral(".qvrx"))));
    return guid;
}

MindMapInfoItemPtr MindMapStore::createMindMapInfoItemAndAssignGuid(MindMapStoreFolder *folder) {
    if (m_storeFolder.isEmpty())
        return nullptr;
    const QString guid = unusedGuid();
    const MindMapInfoItemPtr item =
        MindMapInfoItem::create(assureValidParentFolder(folder), guid + QStringLiteral(".qvrx"));
    addToMapIndex(item, true);
    return item;
}

MindMapInfoItemPtr MindMapStore::addMindMapInFolder(MindMapStoreFolder *folder, const QString &templateFile,
                                                    const QString &title, QuorvixError *error) {
    UpdateBatch batch;
    const MindMapInfoItemPtr item = createMindMapInfoItemAndAssignGuid(folder);
    if (!item)
        return nullptr;
    item->moveToParent(item->parent(), 0);
    if (!templateFile.isEmpty()) {
        const QByteArray data = readStoreFile(templateFile);
        // A damaged template makes no map: the store would list one that no
        // editor can open.
        const bool readable = MindMapImporter::readsAsMindMap(data);
        if (!readable)
            setLocalizedError(error, FilesErrorNotReadable, "files_read_failed", QFileInfo(templateFile).fileName());
        if (!readable || !item->commitExternalData(data)) {
            deleteMindMap(item.get());
            return nullptr;
        }
        if (!title.isEmpty()) {
            MindMap map(nullptr, MindMapInfoItem::storeImageStore());
            if (map.readFromData(item->getMindMapData(), item->guid(), MindMapFormatXml)) {
                map.setCustomTitle(title);
                map.setSelectedElement(map.mainCentralTheme());
                item->commitMindMap(&map);
            }
        }
        return item;
    }
    // The blank map's title is its central theme's text, so the row, the
    // search, the file and every copy say the same before and after a save.
    const QString blankTitle = QStringLiteral("New Mind Map");
    if (!item->saveDefaultData(blankTitle, error)) {
        deleteMindMap(item.get());
        return nullptr;
    }
    item->setTitle(blankTitle);
    return item;
}

MindMapInfoItemPtr MindMapStore::addMindMapWithExternalQvrxData(const QByteArray &data, const QString &guid,
                                                                MindMapStoreFolder *folder) {
    // The id becomes a file name: only the GUID alphabet is taken.
    if (m_storeFolder.isEmpty() || guid.isEmpty() || !isValidGuidString(guid) || mindMapByGuid(guid))
        return nullptr;
    UpdateBatch batch;
    const MindMapInfoItemPtr item =
        MindMapInfoItem::create(assureValidParentFolder(folder), guid + QStringLiteral(".qvrx"));
    addToMapIndex(item, false);
    if (!item->commitExternalData(data)) {
        deleteMindMap(item.get());
        return nullptr;
    }
    return item;
}

MindMapInfoItemPtr MindMapStore::duplicateMindMap(MindMapInfoItem *source) {
    if (!source)
        return nullptr;
    const QByteArray data = source->getMindMapData();
    if (data.isNull()) {
        // A map whose file is gone or unreadable has nothing to copy: said like any failed copy.
        showFailure(QuorvixErrorWithDetails(StoreErrorMapMissing,
                                            localizedString(QStringLiteral("store_error_map_missing"))));
        return nullptr;
    }
    UpdateBatch batch;
    MindMapStoreFolder *folder = source->parent();
    const MindMapInfoItemPtr item = createMindMapInfoItemAndAssignGuid(folder);
    if (!item)
        return nullptr;
    if (folder && item->parent() == folder)
        item->moveToParent(folder, source->indexInParent() + 1);
    QuorvixError error;
    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    bool ok = map.readFromData(data, item->guid(), MindMapFormatXml, &error);
    if (ok) {
        map.setCustomTitle(localizedFormat("document_name_copy_fmt", source->title()));
        ok = item->commitMindMap(&map, &error);
        // Said by the copy's title, never by the store's file.
        if (!ok)
            item->nameMapInWriteError(&error, map.title());
    }
    // The slides go with the map: a copy without them is no copy.
    if (ok) {
        const QByteArray slides = readStoreFile(source->slidesFilePath());
        ok = slides.isNull() || writeStoreFileAtomically(item->slidesFilePath(), slides, &error);
    }
    if (!ok) {
        if (!error.isNull())
            showFailure(error);
        deleteMindMap(item.get());
        return nullptr;
    }
    return item;
}

QByteArray MindMapStore::assureQuorvixXDataFormat(const QByteArray &data, const QString &guid) {
    if (data.isNull())
        return QByteArray();
    const int format = MindMap::detectMindMapFormat(data);
    switch (format) {
    case MindMapFormatXml:
        return data;
    case MindMapFormatQvr:
    case MindMapFormatOpml:
    case MindMapFormatFreeMind:
    case MindMapFormatText: {
        MindMap map(nullptr, MindMapInfoItem::storeImageStore());
        if (!map.readFromData(data, guid, format))
            return QByteArray();
        return map.dataOfType(MindMapFormatXml);
    }
    default:
        return QByteArray();
    }
}

namespace {

// The map document of zipped data (null when it has none), or the data itself.
QByteArray mapDocumentOf(const QByteArray &data, std::unique_ptr<QvrxArchiveReader> &reader) {
    if (!hasPKZIPSignature(data))
        return data;
    reader = std::make_unique<QvrxArchiveReader>(data);
    return reader->isValid() ? reader->extractMindMapDocument() : QByteArray();
}

// A container's slides and pictures follow its map into the store; false when
// its slides could not be written.
bool takeContainerExtras(QvrxArchiveReader *reader, MindMapInfoItem *item) {
    return !reader || item->takeContainerExtras(*reader);
}

} // namespace

MindMapInfoItemPtr MindMapStore::importMindMap(const QByteArray &data) {
    if (data.isNull())
        return nullptr;
    UpdateBatch batch;
    const MindMapInfoItemPtr item = createMindMapInfoItemAndAssignGuid(nullptr);
    if (!item)
        return nullptr;
    std::unique_ptr<QvrxArchiveReader> reader;
    const QByteArray xml = assureQuorvixXDataFormat(mapDocumentOf(data, reader), item->guid());
    if (xml.isNull() || !item->commitQvrxXmlData(xml) || !takeContainerExtras(reader.get(), item.get())) {
        deleteMindMap(item.get());
        return nullptr;
    }
    return item;
}

MindMapInfoItemPtr MindMapStore::importMindMap(const QByteArray &data, const QString &guid) {
    if (guid.isEmpty())
        return importMindMap(data);
    // The id becomes a file name: only the GUID alphabet is taken.
    if (m_storeFolder.isEmpty() || !isValidGuidString(guid))
        return nullptr;
    std::unique_ptr<QvrxArchiveReader> reader;
    const QByteArray xml = assureQuorvixXDataFormat(mapDocumentOf(data, reader), guid);
    if (xml.isNull())
        return nullptr;
    UpdateBatch batch;
    MindMapInfoItemPtr item = mindMapByGuid(guid);
    const bool made = !item;
    if (made) {
        item = MindMapInfoItem::create(m_rootFolder.get(), guid + QStringLiteral(".qvrx"));
        addToMapIndex(item, true);
    }
    // A map whose slides are not written is no import: a new one goes again, and
    // one replaced under its id answers the failure too.
    if (!item->commitQvrxXmlData(xml) || !takeContainerExtras(reader.get(), item.get())) {
        if (made)
            deleteMindMap(item.get());
        return nullptr;
    }
    return item;
}

bool MindMapStore::deleteMindMap(MindMapInfoItem *item, QString *reason) {
    if (!item)
        return true;
    const MindMapInfoItemPtr keepAlive = std::static_pointer_cast<MindMapInfoItem>(item->shared_from_this());
    // A map whose file would stay is back at the next start: it stays listed, and the editors
    // showing it keep it open.
    if (!mapFileRemovable(*item, reason))
        return false;
    beginUpdate();
    // Open editors let go of the map while its files still exist.
    NotificationCenter::defaultCenter().postNotification(MindMapDeletedNotification, this,
                                                         {{QStringLiteral("guid"), item->guid()}});
    const bool removed = item->deleteAssociatedFiles(reason);
    if (removed) {
        item->setParent(nullptr);
        removeFromMapIndex(item);
        m_lockedChanges = true;
    }
    endUpdate();
    return removed;
}

// ---- folders ----

QString MindMapStore::createFolderGuid() {
    return QLatin1Char('/') + createGUIDString();
}

MindMapStoreFolder *MindMapStore::assureValidParentFolder(MindMapStoreFolder *folder) const {
    return folder ? folder : m_rootFolder.get();
}

void MindMapStore::registerFolder(const MindMapStoreFolderPtr &folder) const {
    if (folder && !folder->guid().isEmpty())
        m_foldersByGuid.insert(folder->guid().toLower(), folder);
}

bool MindMapStore::isInTree(const MindMapStoreFolder *folder) const {
    return folder && m_rootFolder && folder->isInside(m_rootFolder.get());
}

MindMapStoreFolderPtr MindMapStore::addFolder(MindMapStoreFolder *parent, const QString &title,
                                              const QString &guid, bool insertAfterLastFolder) {
    const QString id = guid.isEmpty() ? createFolderGuid() : guid;
    beginUpdate();
    MindMapStoreFolder *target = assureValidParentFolder(parent);
    const int lastFolder = target->indexOfLastFolder();
    const MindMapStoreFolderPtr folder = MindMapStoreFolder::create(target, title, id);
    if (insertAfterLastFolder)
        target->moveChild(folder.get(), lastFolder + 1);
    const MindMapStoreFolderPtr listed = m_foldersByGuid.value(id.toLower()).lock();
    if (!listed || !isInTree(listed.get()))
        registerFolder(folder);
    m_lockedChanges = true;
    endUpdate();
    return folder;
}

MindMapStoreFolderPtr MindMapStore::addNewFolder(MindMapStoreFolder *parent, const QString &title) {
    return addFolder(parent, title, createFolderGuid(), true);
}

MindMapStoreFolderPtr MindMapStore::folderByGuid(const QString &guid) const {
    if (guid.isEmpty() || !m_rootFolder)
        return nullptr;
    const QString key = guid.toLower();
    if (const MindMapStoreFolderPtr folder = m_foldersByGuid.value(key).lock()) {
        if (folder->guid().compare(guid, Qt::CaseInsensitive) == 0 && isInTree(folder.get()))
            return folder;
    }
    // The table missed (a folder left the tree, or was made elsewhere): the
    // tree decides, and the table learns the answer.
    MindMapStoreFolder *found = m_rootFolder->folderByGuid(guid);
    if (!found) {
        m_foldersByGuid.remove(key);
        return nullptr;
    }
    const auto folder = std::static_pointer_cast<MindMapStoreFolder>(found->shared_from_this());
    registerFolder(folder);
    return folder;
}

MindMapStoreFolderPtr MindMapStore::recycleBin() const {
    return folderByGuid(recyclerFolderId);
}

MindMapStoreFolderPtr MindMapStore::assureRecycleBin() {
    if (MindMapStoreFolderPtr bin = recycleBin())
        return bin;
    beginUpdate();
    const MindMapStoreFolderPtr bin = addFolder(
        m_rootFolder.get(), localizedString(QStringLiteral("trash_folder_name")), recyclerFolderId, true);
    bin->setFolderKind(StoreFolderKind::RecycleBin);
    m_lockedChanges = true;
    endUpdate();
    return bin;
}

bool MindMapStore::isRecyclerFolder(const MindMapStoreFolder *folder) const {
    if (!folder)
        return false;
    if (folder->folderKind() == StoreFolderKind::RecycleBin)
        return true;
    const MindMapStoreFolderPtr bin = recycleBin();
    return bin && folder->isInside(bin.get());
}

void MindMapStore::fixupSystemFolders() {
    if (const MindMapStoreFolderPtr bin = recycleBin())
        bin->setFolderKind(StoreFolderKind::RecycleBin);
}

void MindMapStore::moveSystemFolderToRoot(MindMapStoreFolder *folder) {
    if (!folder || folder == m_rootFolder.get() || folder->parent() == m_rootFolder.get())
        return;
    folder->moveToParent(m_rootFolder.get(), 0);
}

void MindMapStore::moveFolderToRecycleBin(MindMapStoreFolder *folder) {
    if (!folder || folder == m_rootFolder.get() || folder->folderKind() == StoreFolderKind::RecycleBin)
        return;
    beginUpdate();
    QList<MindMapStoreFolderPtr> below;
    folder->getContainedFolders(below);
    for (const MindMapStoreFolderPtr &sub : std::as_const(below)) {
        if (sub->folderKind() != StoreFolderKind::Ordinary)
            moveSystemFolderToRoot(sub.get());
    }
    folder->setParent(assureRecycleBin().get());
    m_lockedChanges = true;
    endUpdate();
}

void MindMapStore::deleteFolder(MindMapStoreFolder *folder, QList<MindMapInfoItemPtr> *kept,
                                QString *reason) {
    if (!folder || folder == m_rootFolder.get())
        return;
    const MindMapStoreItemPtr keepAlive = folder->shared_from_this();
    beginUpdate();
    QList<MindMapInfoItemPtr> maps;
    folder->getContainedMaps(maps);
    bool anyKept = false;
    for (const MindMapInfoItemPtr &map : std::as_const(maps)) {
        QString why;
        if (deleteMindMap(map.get(), &why))
            continue;
        if (!anyKept && reason)
            *reason = why;
        anyKept = true;
        if (kept)
            kept->append(map);
    }
    // A folder still holding a map that stayed stays with it.
    const auto holdsMaps = [](const MindMapStoreFolder *f) {
        QList<MindMapInfoItemPtr> left;
        f->getContainedMaps(left);
        return !left.isEmpty();
    };
    QList<MindMapStoreFolderPtr> below;
    folder->getContainedFolders(below);
    for (const MindMapStoreFolderPtr &sub : std::as_const(below)) {
        if (sub->folderKind() != StoreFolderKind::Ordinary)
            moveSystemFolderToRoot(sub.get());
        else if (!anyKept || !holdsMaps(sub.get()))
            sub->setParent(nullptr);
    }
    if (folder->folderKind() == StoreFolderKind::Ordinary && (!anyKept || !holdsMaps(folder)))
        folder->setParent(nullptr);
    m_lockedChanges = true;
    endUpdate();
}

// ---- outside changes ----

void MindMapStore::scheduleOutsideChangeCheck() {
    if (!m_outsideChangeCheck.isActive())
        m_outsideChangeCheck.start();
}

void MindMapStore::watchMapFile(const QString &path, bool watch) {
    if (path.isEmpty())
        return;
    int &count = m_watchedFiles[path];
    count += watch ? 1 : -1;
    if (count > 0) {
        if (!m_watcher.files().contains(path))
            m_watcher.addPath(path);
        return;
    }
    m_watchedFiles.remove(path);
    m_watcher.removePath(path);
}

void MindMapStore::detectOutsideChanges() {
    m_outsideChangeCheck.stop();
    const QDir store(m_storeFolder);
    if (m_storeFolder.isEmpty() || !store.exists())
        return;
    UpdateBatch batch;
    const QList<StoreFolderEntry> entries =
        storeFolderEntriesWithExtension(m_storeFolder, QStringLiteral("qvrx"));
    for (const StoreFolderEntry &entry : entries) {
        const QString &name = entry.name;
        if (const MindMapInfoItemPtr item = mindMapByGuid(name.left(name.size() - 5))) {
            // Only a file whose size or time moved is read again.
            if (item->mindMapFile() == name && item->fileStamp() != entry.stamp)
                item->checkForOutsideChange();
            continue;
        }
        // A map file put into the folder by another program joins the root.
        const QByteArray data = readStoreFile(store.filePath(name));
        if (!data.isNull())
            takeInMapFile(name, data, true);
    }
    // A file replaced by renaming is no longer the one being watched.
    const QStringList watched = m_watcher.files();
    for (auto it = m_watchedFiles.cbegin(); it != m_watchedFiles.cend(); ++it) {
        if (!watched.contains(it.key()) && QFileInfo::exists(it.key()))
            m_watcher.addPath(it.key());
    }
}

// ---- pictures ----

ReferencedImageKeys MindMapStore::collectReferencedImages() const {
    ReferencedImageKeys collected;
    collected.complete = true;
    for (const MindMapInfoItemPtr &map : m_mindMaps) {
        if (!map->collectReferencedImages(collected.keys))
            collected.complete = false;
    }
    return collected;
}

void MindMapStore::cleanupUnusedLocalImages() {
    // Map files written behind the store's back count before anything goes.
    detectOutsideChanges();
    if (CustomImageStore::hasLocalImageStore())
        CustomImageStore::localImageStore()->deleteUnusedImages(collectReferencedImages());
}

} // namespace quorvix
