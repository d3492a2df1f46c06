#include "store/local_mind_map_storage.h"

#include <QFile>

#include "formats/document/slides_filer.h"
#include "model/map_slides.h"
#include "store/mind_map_store.h"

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

void LocalMindMapStorage::open() {
    MindMapStorage::open();
    const auto item = mapItem();
    MindMapStore *store = MindMapStore::sharedStore();
    if (item && store) {
        item->checkForOutsideChange();
        if (m_watchedPath.isEmpty()) {
            m_watchedPath = item->mindMapFilePath();
            store->watchMapFile(m_watchedPath, true);
        }
    }
    m_sha1 = item ? item->sha1() : QStringLiteral("");
}

void LocalMindMapStorage::close() {
    if (!m_watchedPath.isEmpty()) {
        if (MindMapStore *store = MindMapStore::sharedStore())
            store->watchMapFile(m_watchedPath, false);
        m_watchedPath.clear();
    }
    MindMapStorage::close();
}

bool LocalMindMapStorage::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    const auto item = mapItem();
    if (!item || !item->commitMindMap(mindMap, error)) {
        m_sha1 = QStringLiteral("");
        return false;
    }
    m_sha1 = item->sha1();
    if (slides && slides->count() > 0)
        SlidesFiler::saveSlides(slides, item->slidesFileUrl());
    else
        QFile::remove(item->slidesFilePath());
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
