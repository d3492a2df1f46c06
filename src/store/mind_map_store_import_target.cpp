/*
 * Passes an importer's calls on to one MindMapStore held by reference, turning the store's items
 * into GUID strings and GUIDs back into items, with a null string as the answer for failure.
 */
#include "store/mind_map_store_import_target.h"

#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_folder.h"

namespace quorvix {

bool MindMapStoreImportTarget::containsMindMapWithGuid(const QString &guid) {
    return m_store.mindMapByGuid(guid) != nullptr;
}

void MindMapStoreImportTarget::beginUpdate() {
    m_store.beginUpdate();
}

void MindMapStoreImportTarget::endUpdate() {
    m_store.endUpdate();
}

QString MindMapStoreImportTarget::importMindMap(const QByteArray &data, const QString &guid) {
    const MindMapInfoItemPtr item = m_store.importMindMap(data, guid);
    return item ? item->guid() : QString();
}

// Both ids are looked up first; when either is unknown the map stays where it is and the caller is
// not told.
void MindMapStoreImportTarget::moveItemToFolder(const QString &itemId, const QString &folderId) {
    const MindMapInfoItemPtr item = m_store.mindMapByGuid(itemId);
    const MindMapStoreFolderPtr folder = m_store.folderByGuid(folderId);
    if (item && folder)
        item->setParent(folder.get());
}

// The null string stands for an unknown id as well as for data the item did not take.
QString MindMapStoreImportTarget::commitExternalData(const QString &guid, const QByteArray &data) {
    const MindMapInfoItemPtr item = m_store.mindMapByGuid(guid);
    return item && item->commitExternalData(data) ? item->guid() : QString();
}

QString MindMapStoreImportTarget::unusedGuid() {
    return m_store.unusedGuid();
}

} // namespace quorvix
