/*
 * Holds the title and place of a tree node and tells the shared store when the title changes. A
 * move runs through setParent(), which has the old folder remove the item and the new one insert
 * it; the parent pointer is written by those folders. Sorting runs through compare(), which relies
 * on a collation key cached per item until setTitle() drops it.
 */
#include "store/mind_map_store_item.h"

#include <QCollator>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>

#include "store/cloud/file_list_item.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_folder.h"

namespace quorvix {

MindMapStoreItem::MindMapStoreItem(const QString &guid) : m_guid(guid), m_title(QStringLiteral("")) {}

MindMapStoreItem::~MindMapStoreItem() = default;

void MindMapStoreItem::tellStoreChanged(bool treeChanged) {
    if (MindMapStore *store = MindMapStore::sharedStore())
        store->mindMapStoreChanged(treeChanged ? MindMapStore::Change::Tree
                                               : MindMapStore::Change::MapContent);
}

std::shared_ptr<MindMapStoreItem> MindMapStoreItem::childAtIndex(int index) const {
    (void)index;
    return nullptr;
}

void MindMapStoreItem::setTitle(const QString &title) {
    if (title.isNull() || title == m_title)
        return;
    m_title = title;
    // The key was made from the old title; without this the item would keep sorting under it.
    m_sortKey.reset();
    if (m_parent)
        m_parent->childTitleChanged();
    // The folder index names folders by their titles; the names of maps it
    // carries are for reference only.
    tellStoreChanged(isFolder());
}

QString MindMapStoreItem::singleLineTitle() const {
    QString line = title();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

const QCollatorSortKey &MindMapStoreItem::sortKey() const {
    if (!m_sortKey)
        m_sortKey.emplace(fileBrowserCollator().sortKey(singleLineTitle()));
    return *m_sortKey;
}

QString MindMapStoreItem::folderPath() const {
    // Written from the end, each folder's title before the one inside it.
    QVarLengthArray<QString, 8> titles;
    qsizetype length = 0;
    // The root has no parent, so the loop ends before it and its title stays out. For a map in B
    // inside A it collects B, then A, with a length of 2 + 2 = 4, and the path becomes /A/B.
    for (const MindMapStoreFolder *folder = m_parent; folder && folder->parent(); folder = folder->parent()) {
        titles.append(folder->title());
        length += 1 + titles.back().size();
    }
    if (titles.isEmpty())
        return QStringLiteral("/");
    QString path(length, Qt::Uninitialized);
    QChar *out = path.data();
    for (qsizetype i = titles.size() - 1; i >= 0; --i) {
        *out++ = QLatin1Char('/');
        out = std::copy(titles[i].cbegin(), titles[i].cend(), out);
    }
    return path;
}

int MindMapStoreItem::folderLevel() const {
    int level = 0;
    for (const MindMapStoreFolder *folder = m_parent; folder; folder = folder->parent())
        ++level;
    return level;
}

void MindMapStoreItem::setParent(MindMapStoreFolder *parent) {
    if (parent == m_parent)
        return;
    // Such a move would make a cycle of folders owning each other, and the walks up through
    // parent() would not end.
    if (parent && isFolder() && parent->isInside(static_cast<const MindMapStoreFolder *>(this)))
        return; // the item itself or one of its own subfolders
    // The old folder may hold the last reference, so removeChild() could otherwise destroy this
    // item before insertChild() gets it.
    const MindMapStoreItemPtr keepAlive = shared_from_this();
    if (m_parent)
        m_parent->removeChild(this);
    if (parent)
        parent->insertChild(keepAlive);
}

int MindMapStoreItem::indexInParent() const {
    return m_parent ? m_parent->indexOfChild(this) : -1;
}

void MindMapStoreItem::moveToParent(MindMapStoreFolder *parent, int index) {
    MindMapStore *store = MindMapStore::sharedStore();
    if (store)
        store->beginUpdate();
    setParent(parent);
    // setParent() appends an item that is new to the folder, so with three children already there
    // and index 1 it goes from place 3 to place 1.
    if (parent)
        parent->moveChild(this, index);
    if (store)
        store->endUpdate();
}

int MindMapStoreItem::compare(const MindMapStoreItem &other) const {
    if (isFolder() != other.isFolder())
        return isFolder() ? -1 : 1;
    return sortKey().compare(other.sortKey());
}

int MindMapStoreItem::compareDate(const MindMapStoreItem &other) const {
    return compare(other);
}

} // namespace quorvix
