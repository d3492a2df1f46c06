/*
 * Opens, saves and closes one map of the local store for the editor, and notices when the map no
 * longer has the version the editor last saw. Two hashes carry this: m_baseSha1 decides in
 * commitMindMap whether a save may overwrite the file, while m_sha1 serves detectExternalChanges
 * and is emptied by a failed save. The conflict check needs open to have run first, because an
 * empty m_baseSha1 switches it off.
 */
#include "store/local_mind_map_storage.h"

#include <QFile>
#include <QFileInfo>

#include "base/file_helpers.h"
#include "formats/document/slides_filer.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_folder.h"
#include "store/store_files.h"

namespace quorvix {

std::shared_ptr<MindMapInfoItem> LocalMindMapStorage::mapItem() const {
    return MindMapStore::safeGetMindMapByGuid(id());
}

std::shared_ptr<CustomImageStore> LocalMindMapStorage::imageStore() const {
    return MindMapInfoItem::storeImageStore();
}

QString LocalMindMapStorage::title() const {
    const auto item = mapItem();
    return item ? item->singleLineTitle() : QStringLiteral("");
}

void LocalMindMapStorage::centralThemeChanged(const QString &title) {
    if (const auto item = mapItem())
        item->setTitle(title);
}

QUrl LocalMindMapStorage::mindMapFileUrl() const {
    const auto item = mapItem();
    return item ? item->mindMapFileUrl() : QUrl();
}

QUrl LocalMindMapStorage::getSlidesFileUrl() const {
    const auto item = mapItem();
    return item ? item->slidesFileUrl() : QUrl();
}

QByteArray LocalMindMapStorage::getMindMapExportData() const {
    const auto item = mapItem();
    return item ? item->getMindMapExportData() : QByteArray();
}

// An outside change is taken in before the hash is read; the other way round, the first save would
// meet an unknown version and make a conflict copy. When the map is gone, both hashes end up
// empty.
void LocalMindMapStorage::open() {
    MindMapStorage::open();
    const auto item = mapItem();
    MindMapStore *store = MindMapStore::sharedStore();
    if (item && store) {
        item->checkForOutsideChange();
        // The path is kept so that a second open does not watch the file twice, and so that close
        // releases this same path even if the map's file has moved since.
        if (m_watchedPath.isEmpty()) {
            m_watchedPath = item->mindMapFilePath();
            store->watchMapFile(m_watchedPath, true);
        }
    }
    m_sha1 = item ? item->sha1() : QStringLiteral("");
    m_baseSha1 = m_sha1;
}

void LocalMindMapStorage::close() {
    if (!m_watchedPath.isEmpty()) {
        if (MindMapStore *store = MindMapStore::sharedStore())
            store->watchMapFile(m_watchedPath, false);
        m_watchedPath.clear();
    }
    MindMapStorage::close();
}

// Opened at hash A and saved with the item still at A, the map is written and both hashes take the
// new value. If the item has meanwhile gone to B, the edits go to commitConflictCopy and the file
// keeps B.
bool LocalMindMapStorage::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    const auto item = mapItem();
    if (item && mindMap && !m_baseSha1.isEmpty()) {
        // A file another program changed is taken in before anything is written.
        item->checkForOutsideChange();
        if (item->sha1() != m_baseSha1)
            return commitConflictCopy(*item, mindMap, slides, error);
    }
    if (!item || !item->commitMindMap(mindMap, error)) {
        // An empty m_sha1 keeps detectExternalChanges quiet after the failure. m_baseSha1 stays,
        // so the next save can still recognise a version it never saw.
        m_sha1 = QStringLiteral("");
        if (item)
            item->nameMapInWriteError(error, mindMap ? mindMap->title() : QString());
        return false;
    }
    // Both hashes advance before the slides are written. The map file is already new by then, so
    // if the slides failed with the old base hash in place, the next save would be mistaken for a
    // conflict.
    m_sha1 = item->sha1();
    m_baseSha1 = m_sha1;
    if (!writeSlidesFile(*item, slides, error)) {
        item->nameMapInWriteError(error, mindMap ? mindMap->title() : QString());
        return false;
    }
    return true;
}

bool LocalMindMapStorage::writeSlidesFile(const MindMapInfoItem &item, MapSlides *slides,
                                          QuorvixError *error) {
    const QString path = item.slidesFilePath();
    if (!slides || slides->count() == 0) {
        QFile::remove(path);
        return true;
    }
    // A slides file that is not written fails the save: the editor keeps the
    // map edited and the next save writes both files again.
    const QByteArray data = SlidesFiler::slidesDocumentData(slides);
    if (data.isEmpty()) {
        setLocalizedError(error, StoreErrorWriteFailed, "store_error_cannot_write",
                          QFileInfo(path).fileName());
        return false;
    }
    return writeStoreFileAtomically(path, data, error);
}

bool LocalMindMapStorage::commitConflictCopy(const MindMapInfoItem &item, MindMap *mindMap, MapSlides *slides,
                                             QuorvixError *error) {
    MindMapStore *store = MindMapStore::sharedStore();
    // Serialising comes before the store is touched, so a map that yields no data leaves no new
    // item behind.
    const QByteArray ours = mindMap->dataOfType(MindMapFormatXml, error);
    if (!store || ours.isEmpty())
        return false;
    MindMapStore::UpdateBatch batch;
    MindMapStoreFolder *folder = item.parent();
    const MindMapInfoItemPtr copy = store->createMindMapInfoItemAndAssignGuid(folder);
    if (!copy) {
        setLocalizedError(error, StoreErrorWriteFailed, "store_error_map_missing");
        return false;
    }
    // Titled apart from the maps beside it: "Plan Conflict Copy", "Plan Conflict Copy (1)", ...
    const QString wanted = CloudSyncDecision::conflictCopyTitle(mindMap->title());
    // Only other maps of the same folder block a title: the copy itself is skipped, and a
    // subfolder may bear the same name.
    auto taken = [&](const QString &title) {
        if (!folder)
            return false;
        for (const MindMapStoreItemPtr &child : folder->children())
            if (child != copy && !child->isFolder() && child->title() == title)
                return true;
        return false;
    };
    const QString title = firstFreeName(wanted, {wanted}, taken);
    // The title is set on a second map, read from the bytes under the copy's GUID, so the map in
    // the editor keeps its own title.
    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    if (!map.readFromData(ours, copy->guid(), MindMapFormatXml, error)) {
        store->deleteMindMap(copy.get());
        return false;
    }
    map.setCustomTitle(title);
    // A copy that lost its slides is no copy: it goes, as when its map is not written.
    if (!copy->commitMindMap(&map, error) || !writeSlidesFile(*copy, slides, error)) {
        store->deleteMindMap(copy.get());
        return false;
    }
    announceConflictCopy("store_conflict_copy_message", item.title(), copy->title());
    // The editor shows the version the file keeps.
    runLater([this] { detectExternalChanges(); });
    return true;
}

void LocalMindMapStorage::updateRecyclerStatus() {
    const auto item = mapItem();
    const MindMapStore *store = MindMapStore::sharedStore();
    setInRecycler(item && store && item->parent() && store->isRecyclerFolder(item->parent()));
}

void LocalMindMapStorage::detectExternalChanges() {
    if (!isOpen() || m_sha1.isEmpty())
        return;
    const auto item = mapItem();
    if (item && item->sha1() != m_sha1)
        externallyChanged();
}

} // namespace quorvix
