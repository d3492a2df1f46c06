/*
 * Supplies the map's picture store, or the null store while the map has none of its own.
 */
#include "model/custom_image_store.h"
#include "model/mind_map.h"

namespace quorvix {

CustomImageStore *MindMap::imageStore() const {
    return m_imageStore ? m_imageStore.get() : CustomImageStore::nullImageStore().get();
}

void MindMap::setImageStore(std::shared_ptr<CustomImageStore> store) {
    m_imageStore = std::move(store);
}

} // namespace quorvix
