#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include "clouds/common/cloud_index_batch.h"

namespace quorvix {

// What a cloud's file index and folder cache share: their items in memory,
// keyed by what identifies them (a path or an id) in the service's normal
// form, and the one file they are written to whole through a
// `CloudIndexBatch` (at once, at the end of the outermost batch, or after the
// write-behind delay). Main thread only.
//
// `Cache` derives from it and gives `static QString normalizeKey(const QString &)`
// and its `Filer` (`saveCache`); `Item` gives `cacheKey()`. `Cache` may hide
// `changed()`, which its own changes call through `self()`.
template <typename Cache, typename Item> class CloudKeyedStore {
public:
    using ItemPtr = std::shared_ptr<Item>;

    CloudKeyedStore(const CloudKeyedStore &) = delete;
    CloudKeyedStore &operator=(const CloudKeyedStore &) = delete;

    QString fileName() const { return m_fileName; }
    QList<ItemPtr> itemsList() const { return m_items.values(); }
    int count() const { return int(m_items.size()); }
    void reserve(int count) { m_items.reserve(count); }
    // Stores the item under its key, replacing any of that key (the reader).
    void itemLoaded(const ItemPtr &item) {
        if (item)
            m_items.insert(Cache::normalizeKey(item->cacheKey()), item);
    }

    // Writes the file; false when it could not (what is in memory stays as it is).
    bool save() { return m_batch.save(); }
    void changed() { m_batch.changed(); }
    void beginUpdate() { m_batch.beginUpdate(); }
    void endUpdate() { m_batch.endUpdate(); }
    CloudIndexBatch &batch() { return m_batch; }
    int lockCount() const { return m_batch.lockCount(); }
    // With a delay, a change outside a batch is written that many
    // milliseconds later together with every change made meanwhile; 0, the
    // default, writes at once.
    void setWriteBehind(int milliseconds) { m_batch.setWriteBehind(milliseconds); }
    // Writes now what waits for the write-behind delay.
    void flush() { m_batch.flush(); }
    bool hasPendingWrite() const { return m_batch.hasPendingWrite(); }
    // How often the file was written.
    int saveCount() const { return m_batch.saveCount(); }

protected:
    explicit CloudKeyedStore(const QString &fileName)
        : m_batch([this] { return Cache::Filer::saveCache(&self()); }), m_fileName(fileName) {}
    ~CloudKeyedStore() = default;

    void setFileName(const QString &fileName) { m_fileName = fileName; }
    Cache &self() { return static_cast<Cache &>(*this); }
    const Cache &self() const { return static_cast<const Cache &>(*this); }

    QHash<QString, ItemPtr> m_items;
    CloudIndexBatch m_batch;

private:
    QString m_fileName;
};

} // namespace quorvix
