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

void MindMapStoreRefFolder::referToItem(MindMapStoreItemPtr item) {
    if (item) {
        m_children.append(std::move(item));
        m_childrenChanged = true;
    }
}

void MindMapStoreRefFolder::updateOrderedChildren() {
    // Search results are always in name order. They usually arrive in it
    // (the search caches answer in it): then one pass confirms it, and the
    // order is the one a stable sort would give.
    if (m_childrenChanged) {
        bool ordered = true;
        for (qsizetype i = 1; i < m_children.size() && ordered; ++i)
            ordered = m_children[i - 1]->compare(*m_children[i]) <= 0;
        if (ordered) {
            m_orderedChildren = m_children;
            m_childrenChanged = false;
            m_childTitlesChanged = false;
            m_orderedMode = StoreSortingMode::ByName;
            return;
        }
    }
    sortChildren(StoreSortingMode::ByName);
}

void MindMapStoreRefFolder::updateOrderedChildren(StoreSortingMode mode) {
    (void)mode;
    updateOrderedChildren();
}

} // namespace quorvix
