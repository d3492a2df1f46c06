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
}

void MindMapStoreRefFolder::referToItem(const MindMapStoreItemPtr &item) {
    if (item)
        m_children.append(item);
}

void MindMapStoreRefFolder::updateOrderedChildren() {
    m_orderedChildren = m_children;
    std::stable_sort(
        m_orderedChildren.begin(), m_orderedChildren.end(),
        [](const MindMapStoreItemPtr &a, const MindMapStoreItemPtr &b) { return a->compare(*b) < 0; });
}

void MindMapStoreRefFolder::updateOrderedChildren(StoreSortingMode mode) {
    (void)mode;
    updateOrderedChildren();
}

} // namespace quorvix
