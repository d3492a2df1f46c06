/*
 * Keeps one level of the map tree and walks the levels below it by recursion. A folder owns its
 * children through shared pointers, while a child points back with a plain pointer that is cleared
 * when it leaves or the folder dies. The children stand in two lists: m_children in stored order,
 * which the index-based methods use, and m_orderedChildren in display order. Changes to the first
 * list set a flag and tell the store; a newly inserted child reaches the second list only when
 * updateOrderedChildren() runs afterwards.
 */
#include "store/mind_map_store_folder.h"

#include <algorithm>
#include <vector>

#include "platform/string_table.h"
#include "store/mind_map_info_item.h"

namespace quorvix {

MindMapStoreFolder::MindMapStoreFolder(const QString &guid) : MindMapStoreItem(guid) {}

std::shared_ptr<MindMapStoreFolder> MindMapStoreFolder::create(MindMapStoreFolder *parent,
                                                               const QString &title, const QString &guid) {
    std::shared_ptr<MindMapStoreFolder> folder(new MindMapStoreFolder(guid));
    folder->setParent(parent);
    folder->setTitle(title);
    return folder;
}

MindMapStoreFolder::~MindMapStoreFolder() {
    // Children that outlive the folder (maps are also held by the store's list)
    // must not point back at it.
    for (const MindMapStoreItemPtr &child : std::as_const(m_children)) {
        // A child that has since been given another parent keeps it.
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
}

// An empty id is ignored. The comparison is exact, so an id that differs only in letter case is
// still taken over, although folderByGuid() treats the two as equal.
void MindMapStoreFolder::forceGuid(const QString &guid) {
    if (!guid.isEmpty() && guid != this->guid())
        setGuidValue(guid);
}

QImage MindMapStoreFolder::thumbnail() {
    // Both pictures are loaded on the first call and then shared by all folders; returning a
    // QImage copies no pixels.
    static const QImage folderImage(resourceDirectory() + QStringLiteral("/images/folder_blue_16.png"));
    static const QImage binImage(resourceDirectory() + QStringLiteral("/images/trash.png"));
    return m_folderKind == StoreFolderKind::RecycleBin ? binImage : folderImage;
}

MindMapStoreItemPtr MindMapStoreFolder::childAtIndex(int index) const {
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.at(index);
}

int MindMapStoreFolder::indexOfChild(const MindMapStoreItem *item) const {
    if (!item)
        return -1;
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        if (m_children.at(i).get() == item)
            return int(i);
    }
    return -1;
}

// With a map, a folder and a map as children this gives 1. Without a folder it gives -1, so the
// result plus one is a usable insert position in both cases.
int MindMapStoreFolder::indexOfLastFolder() const {
    for (qsizetype i = m_children.size() - 1; i >= 0; --i) {
        if (m_children.at(i)->isFolder())
            return int(i);
    }
    return -1;
}

// The item must not be a folder that holds this one; that test is isValidParentForItem() and is
// not repeated here. An item already in this folder keeps its position.
void MindMapStoreFolder::insertChild(const MindMapStoreItemPtr &item) {
    if (!item || item->m_parent == this)
        return;
    // Leaving the old folder first keeps the item in one list at a time. removeChild() tells the
    // store as well, so a move between folders reports twice unless an update batch joins the
    // reports.
    if (item->m_parent)
        item->m_parent->removeChild(item.get());
    m_children.append(item);
    m_childrenChanged = true;
    item->m_parent = this;
    tellStoreChanged();
}

void MindMapStoreFolder::removeChild(MindMapStoreItem *item) {
    const int index = indexOfChild(item);
    if (index < 0)
        return;
    // The list may have held the last reference, so this one keeps the item alive for the lines
    // below. After the return, the caller's plain pointer is valid only if something else owns the
    // item.
    const MindMapStoreItemPtr keepAlive = m_children.takeAt(index);
    m_childrenChanged = true;
    if (keepAlive->m_parent == this)
        keepAlive->m_parent = nullptr;
    m_orderedChildren.removeAll(keepAlive);
    tellStoreChanged();
}

// The returned list becomes the owner of the children; dropping it frees those that nothing else
// holds.
QList<MindMapStoreItemPtr> MindMapStoreFolder::takeAllChildren() {
    QList<MindMapStoreItemPtr> children;
    children.swap(m_children);
    m_orderedChildren.clear();
    m_childrenChanged = true;
    for (const MindMapStoreItemPtr &child : std::as_const(children)) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
    if (!children.isEmpty())
        tellStoreChanged();
    return children;
}

void MindMapStoreFolder::moveChild(MindMapStoreItem *item, int index) {
    const int position = indexOfChild(item);
    if (m_children.isEmpty() || position < 0)
        return;
    // The size itself is allowed and means behind the last child. With A B C D, moving A to 3
    // gives B C A D, moving A to 4 gives B C D A, and moving D to 1 gives A D B C.
    const int target = std::clamp(index, 0, int(m_children.size()));
    if (target == position)
        return;
    // A drop position further on ends just before the item that stood there.
    m_children.move(position, target > position ? target - 1 : target);
    m_childrenChanged = true;
    tellStoreChanged();
}

// Appends depth first in stored order and does not clear the list, so one list can collect from
// several folders.
void MindMapStoreFolder::getContainedMaps(QList<std::shared_ptr<MindMapInfoItem>> &maps) const {
    for (const MindMapStoreItemPtr &child : m_children) {
        if (child->isFolder())
            static_cast<const MindMapStoreFolder *>(child.get())->getContainedMaps(maps);
        else if (auto map = std::dynamic_pointer_cast<MindMapInfoItem>(child))
            maps.append(map);
    }
}

// A folder comes before the folders inside it, and this folder itself is not added.
void MindMapStoreFolder::getContainedFolders(QList<std::shared_ptr<MindMapStoreFolder>> &folders) const {
    for (const MindMapStoreItemPtr &child : m_children) {
        if (!child->isFolder())
            continue;
        const auto folder = std::static_pointer_cast<MindMapStoreFolder>(child);
        folders.append(folder);
        folder->getContainedFolders(folders);
    }
}

MindMapStoreFolder *MindMapStoreFolder::folderByGuid(const QString &guid) {
    if (guid.isEmpty())
        return nullptr;
    if (guid.compare(this->guid(), Qt::CaseInsensitive) == 0)
        return this;
    for (const MindMapStoreItemPtr &child : std::as_const(m_children)) {
        if (!child->isFolder())
            continue;
        if (MindMapStoreFolder *found = static_cast<MindMapStoreFolder *>(child.get())->folderByGuid(guid))
            return found;
    }
    return nullptr;
}

// Looks at direct children only and compares letter case; of two folders with the same title the
// first in stored order wins.
MindMapStoreFolder *MindMapStoreFolder::subFolderNamed(const QString &title) const {
    for (const MindMapStoreItemPtr &child : m_children) {
        if (child->isFolder() && child->title() == title)
            return static_cast<MindMapStoreFolder *>(child.get());
    }
    return nullptr;
}

// A folder counts as inside itself, and a null argument gives false.
bool MindMapStoreFolder::isInside(const MindMapStoreFolder *folder) const {
    for (const MindMapStoreFolder *f = this; f; f = f->parent()) {
        if (f == folder)
            return true;
    }
    return false;
}

bool MindMapStoreFolder::isValidParentForItem(const MindMapStoreItem *item) const {
    if (!item)
        return false;
    if (!item->isFolder())
        return true;
    // A folder put into itself or its own subfolder would close a ring, and the walks up the
    // parents and down the children would not end.
    return !isInside(static_cast<const MindMapStoreFolder *>(item));
}

void MindMapStoreFolder::updateOrderedChildren(StoreSortingMode mode) {
    sortChildren(mode);
    for (const MindMapStoreItemPtr &child : std::as_const(m_children)) {
        if (child->isFolder())
            static_cast<MindMapStoreFolder *>(child.get())->updateOrderedChildren(mode);
    }
}

void MindMapStoreFolder::sortChildren(StoreSortingMode mode) {
    const bool unchanged = !m_childrenChanged && m_orderedMode == mode &&
                           m_orderedChildren.size() == m_children.size();
    // Copied before the flag is reset, because the shortcut for name order still needs it.
    const bool titlesChanged = m_childTitlesChanged;
    m_childrenChanged = false;
    m_childTitlesChanged = false;
    m_orderedMode = mode;
    // In the remaining modes the display order is simply the stored order, so titles do not
    // matter.
    if (mode != StoreSortingMode::ByName && mode != StoreSortingMode::ByDate) {
        if (!unchanged)
            m_orderedChildren = m_children;
        return;
    }
    // Name order depends only on the titles; dates may change unannounced.
    if (unchanged && !titlesChanged && mode == StoreSortingMode::ByName)
        return;
    const auto order = [mode](const MindMapStoreItem &a, const MindMapStoreItem &b) {
        return mode == StoreSortingMode::ByName ? a.compare(b) : a.compareDate(b);
    };
    // Most changes (a rename, a map's new content) leave a folder's order as it
    // was: with the same children still in strictly increasing order, sorting
    // would give this very order again, so one pass over them is enough.
    if (unchanged) {
        bool sorted = true;
        // Equal neighbours fail this test on purpose: their order comes from m_children, which
        // only the full sort looks at.
        for (qsizetype i = 1; i < m_orderedChildren.size() && sorted; ++i)
            sorted = order(*m_orderedChildren[i - 1], *m_orderedChildren[i]) < 0;
        if (sorted)
            return;
    }
    // Sorting plain pointers spares the shared pointers' counting.
    std::vector<const MindMapStoreItemPtr *> sorted;
    sorted.reserve(size_t(m_children.size()));
    for (const MindMapStoreItemPtr &child : std::as_const(m_children))
        sorted.push_back(&child);
    // Stable, so children that compare equal keep their stored order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&order](const MindMapStoreItemPtr *a, const MindMapStoreItemPtr *b) {
                         return order(**a, **b) < 0;
                     });
    QList<MindMapStoreItemPtr> ordered;
    ordered.reserve(m_children.size());
    for (const MindMapStoreItemPtr *child : sorted)
        ordered.append(*child);
    m_orderedChildren = std::move(ordered);
}

} // namespace quorvix
