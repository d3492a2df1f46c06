#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "store/mind_map_store_item.h"

namespace quorvix {

class MindMapInfoItem;

enum class StoreFolderKind : qint32 {
    Ordinary = 0,
    Root = 1,
    RecycleBin = 2,
};

// A folder of the store's tree: children in the stored order (the manual order,
// written to the folder index) and a separate display order for the store's
// sorting mode.
class MindMapStoreFolder : public MindMapStoreItem {
public:
    // initWithParent:title:guid:
    static std::shared_ptr<MindMapStoreFolder> create(MindMapStoreFolder *parent, const QString &title,
                                                      const QString &guid);
    // Detaches the children that are still its own.
    ~MindMapStoreFolder() override;

    // Takes a non-empty id that differs from the current one.
    void forceGuid(const QString &guid);
    StoreFolderKind folderKind() const { return m_folderKind; }
    void setFolderKind(StoreFolderKind kind) { m_folderKind = kind; }

    QImage thumbnail() override;
    int childCount() const override { return int(m_children.size()); }
    MindMapStoreItemPtr childAtIndex(int index) const override;
    bool isFolder() const override { return true; }
    const QList<MindMapStoreItemPtr> &children() const { return m_children; }

    int indexOfChild(const MindMapStoreItem *item) const;
    // The highest stored position that holds a folder, -1 when none.
    int indexOfLastFolder() const;
    // Appends the item and becomes its parent (nothing when it already is).
    // Called by setParent(); the item must have no other parent.
    void insertChild(const MindMapStoreItemPtr &item);
    // Clears the child's parent and removes it.
    void removeChild(MindMapStoreItem *item);
    // Detaches every child at once and answers them in stored order.
    QList<MindMapStoreItemPtr> takeAllChildren();
    // Moves a child to a drop position in the list as it stands (clamped to
    // 0..count): a higher index ends just before the item that stood there.
    void moveChild(MindMapStoreItem *item, int index);

    // Every map here and below, depth first in stored order.
    void getContainedMaps(QList<std::shared_ptr<MindMapInfoItem>> &maps) const;
    // Every folder below, each before its own subfolders.
    void getContainedFolders(QList<std::shared_ptr<MindMapStoreFolder>> &folders) const;
    // This folder when its id equals the text ignoring case, else the first
    // match depth first; null for none.
    MindMapStoreFolder *folderByGuid(const QString &guid);
    // The first direct subfolder titled exactly so.
    MindMapStoreFolder *subFolderNamed(const QString &title) const;
    // Any map; a folder unless it is this folder or one of its ancestors.
    bool isValidParentForItem(const MindMapStoreItem *item) const;
    // Whether this folder lies below the folder (or is it).
    bool isInside(const MindMapStoreFolder *folder) const;

    // Rebuilds the display order (and those of the subfolders) for the mode.
    virtual void updateOrderedChildren(StoreSortingMode mode);
    // A child's title changed: its place in name order is checked at the next update.
    void childTitleChanged() { m_childTitlesChanged = true; }
    const QList<MindMapStoreItemPtr> &orderedChildren() const { return m_orderedChildren; }

protected:
    explicit MindMapStoreFolder(const QString &guid);
    // This folder's own display order (not the subfolders'), rebuilt only
    // when the children or their order changed.
    void sortChildren(StoreSortingMode mode);

    QList<MindMapStoreItemPtr> m_children;
    QList<MindMapStoreItemPtr> m_orderedChildren;
    // Set whenever m_children gains, loses or moves an item.
    bool m_childrenChanged = true;
    // Set when a child's title changed since the last sort.
    bool m_childTitlesChanged = false;
    StoreSortingMode m_orderedMode = StoreSortingMode::Manual;

private:
    StoreFolderKind m_folderKind = StoreFolderKind::Ordinary;
};

using MindMapStoreFolderPtr = std::shared_ptr<MindMapStoreFolder>;

} // namespace quorvix
