#include "store/mind_map_store_ref_folder.h"

#include <algorithm>

namespace quorvix {

std::shared_ptr<MindMapStoreRefFolder> MindMapStoreRefFolder::create(const QString &title) {
    std::shared_ptr<MindMapStoreRefFolder> folder(new MindMapStoreRefFolder);
    folder->setTitle(title);
    return folder;
}

MindMapStoreRefFolder::~MindMapStoreRefFolder() = default;

void MindMapStoreRefFolder::clear() {
    m_children.clear();
    m_orderedChildren.clear();
    m_childrenChanged = true;
}

void MindMapStoreRefFolder::referToItem(const MindMapStoreItemPtr &item) {
    if (item) {
        m_children.append(item);
        m_childrenChanged = true;
    }
}

void MindMapStoreRefFolder::updateOrderedChildren() {
    // Search results are always in name order.
    sortChildren(StoreSortingMode::ByName);
}

void MindMapStoreRefFolder::updateOrderedChildren(StoreSortingMode mode) {
    (void)mode;
    updateOrderedChildren();
}

} // namespace quorvix
