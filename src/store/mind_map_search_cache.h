#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QCollatorSortKey>
#include <QString>

#include <memory>
#include <vector>

#include "store/mind_map_search_info.h"

namespace quorvix {

class MindMapProvider;

// One search record per map of a provider, keyed by the map id: as it stands
// when the provider's ids are case-sensitive, else lower-cased and decomposed.
// The provider refreshes the records; the cache answers title and full-text
// searches and reads full texts through the provider only when needed.
//
// The records are also kept in name order (the file browser's collation of
// their titles), with their folded titles one after another in one block: a
// title search reads that block from start to end instead of visiting every
// record, and its matches come in name order. The order is brought up to
// date at the next search after records or titles changed; records whose
// title stayed keep their place and their collation key.
class MindMapSearchCache {
public:
    explicit MindMapSearchCache(MindMapProvider *provider); // initWithProvider:
    MindMapSearchCache(const MindMapSearchCache &) = delete;
    MindMapSearchCache &operator=(const MindMapSearchCache &) = delete;

    // Takes over the records of another cache of the same provider (its own
    // are released); nothing for itself or another provider's cache.
    void replaceItems(MindMapSearchCache *other);
    void mergeSearchInfo(const MindMapSearchInfoPtr &info);
    QString normalizeKey(const QString &mapId) const;
    MindMapSearchInfoPtr get(const QString &mapId) const;
    // A new empty record for the id, in place of any earlier one.
    MindMapSearchInfoPtr addSearchInfo(const QString &mapId);
    // One map of a provider's fresh listing: its record of this cache moves
    // into `fresh` (its full text dropped unless its date is practically the
    // file's), or a new record with the title is added there; either takes
    // the file's date (invalid for a missing file).
    void carryInto(MindMapSearchCache &fresh, const QString &mapId, const QString &title,
                   const QDateTime &date);
    // The matching records; none for an empty text. A search of titles alone
    // answers in name order (while no record is marked by a cloud), others
    // in no particular order.
    QList<MindMapSearchInfoPtr> getSearchMatches(const QString &text, bool fullTextSearch);
    // Whether getSearchMatches answers that search in name order: the order
    // of the records' titles by the file browser's collator.
    bool answersInNameOrder(const QString &text, bool fullTextSearch) const;
    // Every record in name order (what title searches answer in).
    QList<MindMapSearchInfoPtr> recordsInNameOrder();
    void resetNativeMatches();

    int count() const { return int(m_items.size()); }
    MindMapProvider *provider() const { return m_provider; }
    bool caseSensitiveIds() const { return m_caseSensitiveIds; }

private:
    struct TitleEntry {
        MindMapSearchInfoPtr info;
        QString title; // the title the entry was placed by
        QCollatorSortKey key;
    };
    void updateTitleOrder();

    QHash<QString, MindMapSearchInfoPtr> m_items;
    std::vector<TitleEntry> m_titleOrder;
    // The folded titles in name order, each followed by an end mark, and
    // where each one starts (one more at the end).
    QString m_foldedTitles;
    std::vector<qsizetype> m_titleStarts;
    bool m_itemsChanged = true;
    quint64 m_orderedAtRevision = 0;
    MindMapProvider *m_provider = nullptr; // the provider owns its cache
    bool m_caseSensitiveIds = false;
};

} // namespace quorvix
