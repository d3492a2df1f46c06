#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace quorvix {

// The items of a keyed store under each parent id, so that a lookup by name
// in a folder does not read every item. Only a hint: it is rebuilt after
// invalidate() or when the number of items changed, an item found through it
// counts only while the store still holds it under its key, and a lookup it
// misses reads every item (and has it rebuilt, as a change made to an item
// directly may be what it missed). `Item` gives `cacheKey()` and `parentId()`.
template <typename Item> class CloudParentIndex {
public:
    using ItemPtr = std::shared_ptr<Item>;
    using Items = QHash<QString, ItemPtr>;

    void invalidate() { m_valid = false; }

    // The first item of `items` (keyed by `cacheKey()`) under `parentId`
    // that `matches`, or null.
    template <typename Matches>
    ItemPtr find(const Items &items, const QString &parentId, Matches matches) const {
        const auto children = childrenOf(items).constFind(parentId);
        if (children != m_children.cend()) {
            for (const std::weak_ptr<Item> &child : *children) {
                const ItemPtr item = child.lock();
                if (!item || !matches(*item))
                    continue;
                const auto known = items.constFind(item->cacheKey());
                if (known != items.cend() && known->get() == item.get())
                    return item;
            }
        }
        for (const ItemPtr &item : items) {
            if (matches(*item)) {
                m_valid = false;
                return item;
            }
        }
        return nullptr;
    }

private:
    const QHash<QString, QList<std::weak_ptr<Item>>> &childrenOf(const Items &items) const {
        if (!m_valid || m_count != items.size()) {
            m_children.clear();
            for (const ItemPtr &item : items)
                m_children[item->parentId()].append(item);
            m_valid = true;
            m_count = items.size();
        }
        return m_children;
    }

    mutable QHash<QString, QList<std::weak_ptr<Item>>> m_children;
    mutable bool m_valid = false;
    mutable qsizetype m_count = -1;
};

} // namespace quorvix
