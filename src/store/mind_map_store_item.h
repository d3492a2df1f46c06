#pragma once

#include <QCollatorSortKey>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace quorvix {

class MindMapStoreFolder;

// Display orders of the store's tree.
enum class StoreSortingMode : int {
    Manual = 0, // the stored order
    ByName = 1, // folders first, then titles as a file browser orders them
    ByDate = 2, // folders first, then the newest map first
};

// One node of the local store's tree: a map or a folder. A folder owns its
// children; an item points back to its parent without owning it. Items are
// always held by std::shared_ptr (made through the subclasses' create()).
//
// Every change of a title or a position tells the shared store
// (MindMapStore::mindMapStoreChanged), which re-sorts and notifies; without a
// store nothing is told. Main thread only.
class MindMapStoreItem : public std::enable_shared_from_this<MindMapStoreItem> {
public:
    virtual ~MindMapStoreItem();
    MindMapStoreItem(const MindMapStoreItem &) = delete;
    MindMapStoreItem &operator=(const MindMapStoreItem &) = delete;

    // A map: its file name without the extension. A folder: "/" and a GUID, or
    // "/.root" and "/.recycler". Loose folders have none.
    QString guid() const { return m_guid; }
    virtual QString title() const { return m_title; }
    // Ignored for a null title or the current one.
    void setTitle(const QString &title);
    // The title with every line feed turned into a space.
    QString singleLineTitle() const;

    virtual QImage thumbnail() { return QImage(); }
    virtual QImage defaultThumbnail() { return thumbnail(); }
    virtual int childCount() const { return 0; }
    virtual std::shared_ptr<MindMapStoreItem> childAtIndex(int index) const;
    virtual bool isFolder() const { return false; }

    MindMapStoreFolder *parent() const { return m_parent; }
    // "/" and the titles of the ancestors below the root joined by "/": "/" for
    // an item in the root, "/A/B" two levels down. Titles are not escaped.
    QString folderPath() const;
    // The number of ancestors: 0 for the root, 1 for an item in the root.
    int folderLevel() const;
    // Leaves the old parent and is appended to the new one; nothing when the
    // parent is unchanged, or the new parent is the item itself or lies below it.
    void setParent(MindMapStoreFolder *parent);
    int indexInParent() const;
    // In one store update batch: setParent(), then the parent's moveChild().
    void moveToParent(MindMapStoreFolder *parent, int index);
    // Name order: a folder before a map, else the single-line titles compared
    // ignoring case with digit runs by value. Answers <0, 0 or >0.
    int compare(const MindMapStoreItem &other) const;
    // Date order: of two maps the newer first, then name order; name order as
    // soon as a folder is involved.
    virtual int compareDate(const MindMapStoreItem &other) const;

protected:
    explicit MindMapStoreItem(const QString &guid);
    // The store's tree changed (the shared store re-sorts, notifies and writes
    // its folder index), or only what the index cache keeps of a map.
    static void tellStoreChanged(bool treeChanged = true);
    void setGuidValue(const QString &guid) { m_guid = guid; }

private:
    friend class MindMapStoreFolder;
    const QCollatorSortKey &sortKey() const;

    QString m_guid;
    QString m_title;
    MindMapStoreFolder *m_parent = nullptr;
    mutable std::optional<QCollatorSortKey> m_sortKey;
};

using MindMapStoreItemPtr = std::shared_ptr<MindMapStoreItem>;

} // namespace quorvix
