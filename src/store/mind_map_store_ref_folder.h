#pragma once

#include "store/mind_map_store_folder.h"

namespace quorvix {

// A loose folder that only refers to items of the tree (search results): it
// has no parent and no id, and never becomes the parent of what it lists.
class MindMapStoreRefFolder : public MindMapStoreFolder {
public:
    static std::shared_ptr<MindMapStoreRefFolder> create(const QString &title); // initWithTitle:
    ~MindMapStoreRefFolder() override;

    void clear();
    // Room for that many items, so adding them moves none.
    void reserve(qsizetype count) { m_children.reserve(count); }
    void referToItem(MindMapStoreItemPtr item);
    // Always by name, whatever the store's mode; the items' own folders keep theirs.
    void updateOrderedChildren();
    void updateOrderedChildren(StoreSortingMode mode) override;

private:
    MindMapStoreRefFolder() : MindMapStoreFolder(QString()) {}
};

} // namespace quorvix
