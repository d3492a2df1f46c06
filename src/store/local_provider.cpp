/*
 * Connects editors to the maps of the local store: it resolves map ids to store items, makes
 * storages for them, and passes the store's notifications on to the storages that are open. A
 * general store change updates the recycle-bin flags at once and starts a short timer, after which
 * the storages compare hashes. Deletions and external commits name one map by GUID and act on its
 * storages directly. The search cache is kept between calls and brought up to date by
 * buildSearchCache.
 */
#include "store/local_provider.h"

#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/local_mind_map_storage.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"
#include "store/mind_map_store.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

QImage resourceImage(const QString &name) {
    return ResourceImages::readFile(resourceDirectory() + QStringLiteral("/images/") + name + QStringLiteral(".png"));
}

} // namespace

// The observers are registered with this as their owner, which lets the destructor remove them
// together. The timer is single-shot, so each start leads to at most one check.
LocalProvider::LocalProvider(MindMapStore *store) : MindMapProvider(ProviderType::Local) {
    m_changeCheck.setSingleShot(true);
    m_changeCheck.setInterval(ChangeCheckDelayMs);
    m_changeCheck.callOnTimeout([this] { performDetectExternalChanges(); });
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(
        MindMapStoreChangedNotification, store,
        [this](const Notification &n) { mindMapStoreChangedNotification(n); }, this);
    center.addObserver(
        MindMapDeletedNotification, store, [this](const Notification &n) { mindMapDeletedNotification(n); },
        this);
    center.addObserver(
        MindMapExternalCommittedNotification, store,
        [this](const Notification &n) { mindMapExternalCommittedNotification(n); }, this);
}

// The observers go first because their callbacks hold a bare this pointer; a notification arriving
// during the teardown would otherwise reach a provider that is partly taken apart.
LocalProvider::~LocalProvider() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    m_changeCheck.stop();
    m_searchCache.reset();
    disposeAllStorages();
}

QString LocalProvider::title() const {
    return localizedString(QStringLiteral("provider_local_title"));
}

QImage LocalProvider::iconImage() const {
    // Read from disk on the first call only; later calls share the same image.
    static const QImage icon = resourceImage(QStringLiteral("qv-icon-16x16"));
    return icon;
}

QImage LocalProvider::largeIcon() const {
    static const QImage icon = resourceImage(QStringLiteral("icon_transparent"));
    return icon;
}

ProviderCapabilities LocalProvider::capabilities() const {
    return ProviderCapability::ReceivesCopies | ProviderCapability::MapLinks;
}

// Without a store, ids count as case-sensitive, the stricter reading, so two ids differing only in
// case are not taken for one map.
bool LocalProvider::hasCaseSensitiveIds() const {
    const MindMapStore *store = MindMapStore::sharedStore();
    return !store || store->hasCaseSensitiveIds();
}

// When the store ignores case, "AB12" and "ab12" name the same map; otherwise they are two maps.
bool LocalProvider::sameMapId(const QString &a, const QString &b) const {
    return QString::compare(a, b, hasCaseSensitiveIds() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

QList<std::shared_ptr<LocalMindMapStorage>> LocalProvider::localStorages() const {
    return storagesOf<LocalMindMapStorage>();
}

std::shared_ptr<MindMapListInfo> LocalProvider::getMindMapListInfo(const QString &storageId) {
    const auto item = MindMapStore::safeGetMindMapByGuid(storageId);
    if (!item)
        return nullptr;
    return MindMapListInfo::infoWithTitle(item->singleLineTitle(), item->folderPath());
}

bool LocalProvider::isValidMapId(const QString &storageId) const {
    return MindMapStore::safeGetMindMapByGuid(storageId) != nullptr;
}

QUrl LocalProvider::getSourceFileURL(const QString &storageId) const {
    const auto item = MindMapStore::safeGetMindMapByGuid(storageId);
    return item ? item->mindMapFileUrl() : QUrl();
}

QByteArray LocalProvider::getMindMapXmlScanData(const QString &storageId) {
    const auto item = MindMapStore::safeGetMindMapByGuid(storageId);
    return item ? item->getMindMapData() : QByteArray();
}

// Collects the entries for the maps now in the store in a temporary cache, reusing known ones, and
// then hands them to the lasting cache. A map that has left the store is never added to the
// temporary one, so its old entry is not carried over.
std::shared_ptr<MindMapSearchCache> LocalProvider::buildSearchCache() {
    if (!m_searchCache)
        m_searchCache = std::make_shared<MindMapSearchCache>(this);
    MindMapSearchCache fresh(this);
    if (const MindMapStore *store = MindMapStore::sharedStore()) {
        for (const MindMapInfoItemPtr &map : store->mindMaps()) {
            const QDateTime modified = map->lastModified();
            std::shared_ptr<MindMapSearchInfo> info = m_searchCache->get(map->guid());
            if (info) {
                fresh.mergeSearchInfo(info);
                // A loaded text stays only while the file is the one it was read from.
                if (!(modified.isValid() && info->timestamp().isValid() && modified == info->timestamp()))
                    info->clearFullText();
            } else {
                info = fresh.addSearchInfo(map->guid());
            }
            // The new time is stored only after the comparison above; set earlier, it would always
            // match and outdated text would stay searchable.
            info->setTimestamp(modified);
            info->setTitle(map->singleLineTitle());
            info->setInfo(std::static_pointer_cast<MindMapStoreItem>(map));
        }
    }
    m_searchCache->replaceItems(&fresh);
    return m_searchCache;
}

MindMapStoragePtr LocalProvider::createStorage(const QString &storageId) {
    const auto item = MindMapStore::safeGetMindMapByGuid(storageId);
    if (!item)
        return nullptr;
    auto storage = MindMapStorage::make<LocalMindMapStorage>(this, storageId);
    const MindMapStore *store = MindMapStore::sharedStore();
    // The flag is set here because updateRecyclerStatus runs only on a store change, and a map
    // opened straight from the bin must not wait for one.
    storage->setInRecycler(store && item->parent() && store->isRecyclerFolder(item->parent()));
    return storage;
}

QString LocalProvider::createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                                     const QString &title) {
    MindMapStore *store = MindMapStore::sharedStore();
    if (!store)
        return QString();
    MindMapStoreFolder *folder = nullptr;
    // A null reference, or a storage that is not a local one, leaves the folder null.
    if (auto *local = dynamic_cast<LocalMindMapStorage *>(reference)) {
        const auto item = store->mindMapByGuid(local->guid());
        // Never into the recycle bin: a map made there goes into the root.
        if (item && item->parent() && !store->isRecyclerFolder(item->parent()))
            folder = item->parent();
    }
    const auto made = store->addMindMapInFolder(folder, templateFile, title);
    return made ? made->guid() : QString();
}

// The copy is made before the editor is looked up, so an unknown editor id still leaves the
// duplicate in the store, merely unopened.
void LocalProvider::duplicateMindMap(MindMapStorage *storage, const QString &editorId) {
    auto *local = dynamic_cast<LocalMindMapStorage *>(storage);
    MindMapStore *store = MindMapStore::sharedStore();
    if (!local || !store)
        return;
    const auto source = store->mindMapByGuid(local->guid());
    const auto copy = source ? store->duplicateMindMap(source.get()) : nullptr;
    if (!copy)
        return;
    if (EditorInterface *editor = EditorInterfaces::getEditorInterfaceOnId(editorId))
        editor->openStorage(this, copy->guid(), QVariant());
}

// Imports the data as a new map, files it in the wanted folder and tells the user where it went.
// Null data, a missing store or a failed import shows an error and answers an empty string.
QString LocalProvider::performCopyToCloud(const QString &folderId, const QString &title,
                                          const QByteArray &data) {
    (void)title; // the map keeps the title inside its data
    MindMapStore *store = MindMapStore::sharedStore();
    const MindMapStoreFolderPtr folder = store ? store->folderByGuid(folderId) : nullptr;
    MindMapInfoItemPtr map = (store && !data.isNull()) ? store->importMindMap(data) : nullptr;
    if (!map) {
        FeedbackCenter::feedbackCenter().showEditorNotification(getCopyToCloudFeedbackErrorString(),
                                                                QStringLiteral(""), 2);
        return QString();
    }
    // An unknown folder id is no failure: the map stays where the import put it.
    if (folder)
        map->setParent(folder.get());
    // The first character of the folder path is dropped because the slash is added here: "Local"
    // and "/Work" give "Local/Work".
    const QString location = this->title() + QLatin1Char('/') + map->folderPath().mid(1);
    QString format = localizedString(QStringLiteral("copy_to_cloud_feedback"));
    format.replace(QLatin1String("%s"), QLatin1String("%@"));
    FeedbackCenter::feedbackCenter().addItemWithTitle(stringWithObjectFormat(format, {location}),
                                                      map->singleLineTitle(), 0, iconImage(), map->guid());
    return map->guid();
}

// Changes at 0, 60 and 90 ms lead to a single check at about 190 ms. Changes that keep coming less
// than the delay apart keep postponing it.
void LocalProvider::detectExternalChanges() {
    m_changeCheck.start(); // restarting cancels the check already scheduled
}

void LocalProvider::performDetectExternalChanges() {
    // A direct call also cancels a scheduled check, which would only repeat this one.
    m_changeCheck.stop();
    for (const auto &storage : localStorages())
        storage->detectExternalChanges();
}

void LocalProvider::mindMapStoreChangedNotification(const Notification &) {
    for (const auto &storage : localStorages())
        storage->updateRecyclerStatus();
    detectExternalChanges();
}

void LocalProvider::mindMapDeletedNotification(const Notification &notification) {
    const QString guid = notification.userInfo.value(QStringLiteral("guid")).toString();
    if (guid.isEmpty())
        return;
    // The loop walks its own copy of the list, so its indexes hold even if disposing a storage
    // alters the provider's list.
    const QList<MindMapStoragePtr> open = storages();
    for (qsizetype i = open.size() - 1; i >= 0; --i) {
        const MindMapStoragePtr storage = open.at(i); // alive while it is disposed
        if (sameMapId(storage->id(), guid))
            storage->dispose();
    }
}

// The commit is already known to come from outside, so the storage is told at once, without the
// delay or the hash comparison of detectExternalChanges.
void LocalProvider::mindMapExternalCommittedNotification(const Notification &notification) {
    const QString guid = notification.userInfo.value(QStringLiteral("guid")).toString();
    if (guid.isEmpty())
        return;
    for (const auto &storage : localStorages()) {
        if (sameMapId(storage->id(), guid))
            storage->externallyChanged();
    }
}

} // namespace quorvix
