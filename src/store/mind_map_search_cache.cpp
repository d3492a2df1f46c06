/*
 * Holds the search records of one provider and answers searches over them. Changes to the records
 * only set m_itemsChanged, and title changes raise a revision shared by all records;
 * updateTitleOrder() looks at both and rebuilds the name order and the title block when a search
 * or listing needs them. Plain title searches scan that block, while full-text searches, or any
 * search while cloud marks exist, ask each record in turn. A refresh fills a second cache through
 * carryInto() and then hands its records over with replaceItems().
 */
#include "store/mind_map_search_cache.h"

#include "base/date_helpers.h"
#include "base/string_helpers.h"
#include "store/cloud/file_list_item.h"
#include "store/mind_map_provider.h"

#include <QCollator>

#include <algorithm>
#include <unordered_set>

namespace quorvix {

namespace {

// Ends each folded title in the block; a search text that holds it is
// compared record by record.
constexpr QChar searchCacheTitleEnd(0xFFFF);

// Whether a search of the folded text goes through the block of titles in
// name order (else every record is visited, in no particular order).
bool searchCacheUsesTitleBlock(const QString &folded, bool fullTextSearch) {
    // A marked record matches whatever its title says, which the block can't show, so a single
    // mark in any cache sends searches to the record-by-record path.
    return !fullTextSearch && MindMapSearchInfo::nativeMatchCount() == 0 &&
           !folded.contains(searchCacheTitleEnd);
}

} // namespace

// The case rule is read once because the keys already in m_items depend on it; without a provider,
// ids count as case-insensitive.
MindMapSearchCache::MindMapSearchCache(MindMapProvider *provider)
    : m_provider(provider), m_caseSensitiveIds(provider && provider->hasCaseSensitiveIds()) {}

void MindMapSearchCache::replaceItems(MindMapSearchCache *other) {
    if (!other || other == this || other->m_provider != m_provider)
        return;
    // m_titleOrder is left alone here, so records found in both lists can keep their place and
    // sort key at the next updateTitleOrder().
    m_items = std::move(other->m_items);
    other->m_items.clear();
    m_itemsChanged = true;
    other->m_itemsChanged = true;
}

QString MindMapSearchCache::normalizeKey(const QString &mapId) const {
    // With case-insensitive ids, "Map1" and "map1" share one key, so a later insert replaces the
    // earlier record.
    return m_caseSensitiveIds ? mapId : canonicalForFileSystem(mapId.toLower());
}

void MindMapSearchCache::mergeSearchInfo(const MindMapSearchInfoPtr &info) {
    if (info) {
        m_items.insert(normalizeKey(info->mindMapId()), info);
        m_itemsChanged = true;
    }
}

MindMapSearchInfoPtr MindMapSearchCache::get(const QString &mapId) const {
    return m_items.value(normalizeKey(mapId));
}

MindMapSearchInfoPtr MindMapSearchCache::addSearchInfo(const QString &mapId) {
    auto info = std::make_shared<MindMapSearchInfo>(mapId, m_provider);
    m_items.insert(normalizeKey(mapId), info);
    m_itemsChanged = true;
    return info;
}

void MindMapSearchCache::updateTitleOrder() {
    // The revision covers the records of every cache, so a title change elsewhere also causes a
    // pass here; such a pass reuses the existing entries.
    const quint64 revision = MindMapSearchInfo::titleRevision();
    if (!m_itemsChanged && revision == m_orderedAtRevision)
        return;
    m_itemsChanged = false;
    m_orderedAtRevision = revision;

    std::unordered_set<const MindMapSearchInfo *> current;
    current.reserve(size_t(m_items.size()));
    for (const MindMapSearchInfoPtr &info : std::as_const(m_items))
        current.insert(info.get());
    // Records still here under the same title keep their place and key.
    std::unordered_set<const MindMapSearchInfo *> placed;
    placed.reserve(current.size());
    std::vector<TitleEntry> kept;
    kept.reserve(current.size());
    for (TitleEntry &entry : m_titleOrder) {
        const MindMapSearchInfo *info = entry.info.get();
        // The title is tested before placed.insert(), so a renamed record stays out of the set and
        // is picked up below as added. The set also keeps a record stored under two keys from
        // being listed twice.
        if (current.count(info) && entry.title == info->title() && placed.insert(info).second)
            kept.push_back(std::move(entry));
    }
    std::vector<TitleEntry> added;
    const QCollator &collator = fileBrowserCollator();
    for (const MindMapSearchInfoPtr &info : std::as_const(m_items)) {
        if (placed.insert(info.get()).second) {
            const QString title = info->title();
            // The title is stored beside its key so that the next pass can tell whether the key
            // still holds.
            added.push_back(TitleEntry{info, title, collator.sortKey(title)});
        }
    }
    const auto before = [](const TitleEntry &a, const TitleEntry &b) { return a.key.compare(b.key) < 0; };
    std::stable_sort(added.begin(), added.end(), before);
    m_titleOrder.clear();
    m_titleOrder.reserve(kept.size() + added.size());
    // The kept entries are still sorted, since dropping some doesn't disturb the order of the
    // rest, so sorting the added ones and merging is enough. On equal keys the kept entry goes
    // first.
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(m_titleOrder), before);

    qsizetype length = 0;
    for (const TitleEntry &entry : m_titleOrder)
        length += entry.info->foldedTitle().size() + 1;
    m_foldedTitles.clear();
    m_foldedTitles.reserve(length);
    m_titleStarts.clear();
    m_titleStarts.reserve(m_titleOrder.size() + 1);
    for (const TitleEntry &entry : m_titleOrder) {
        // Titles folding to "ab" and "abc" give starts 0, 3 and 7: each title takes its length
        // plus one for the end mark, and the last start is the length of the block.
        m_titleStarts.push_back(m_foldedTitles.size());
        m_foldedTitles.append(entry.info->foldedTitle());
        m_foldedTitles.append(searchCacheTitleEnd);
    }
    m_titleStarts.push_back(m_foldedTitles.size());
}

QList<MindMapSearchInfoPtr> MindMapSearchCache::recordsInNameOrder() {
    updateTitleOrder();
    QList<MindMapSearchInfoPtr> records;
    records.reserve(qsizetype(m_titleOrder.size()));
    for (const TitleEntry &entry : m_titleOrder)
        records.append(entry.info);
    return records;
}

QList<MindMapSearchInfoPtr> MindMapSearchCache::getSearchMatches(const QString &text, bool fullTextSearch) {
    QList<MindMapSearchInfoPtr> matches;
    if (text.isEmpty())
        return matches;
    const QString folded = MindMapSearchInfo::foldForSearch(text);
    if (folded.isEmpty())
        return matches; // only marks: it would be found everywhere
    if (!searchCacheUsesTitleBlock(folded, fullTextSearch)) {
        // Every record is visited (and full texts are read) anyway: no order is kept for these.
        for (const MindMapSearchInfoPtr &info : std::as_const(m_items)) {
            if (info->isFoldedSearchMatch(folded, fullTextSearch))
                matches.append(info);
        }
        return matches;
    }
    // This must come before the block and the starts are read below, as it may rebuild both.
    updateTitleOrder();
    // Titles only: one pass over the block; a match lies inside one title,
    // and the search goes on with the next title.
    const QStringView block(m_foldedTitles);
    const auto starts = m_titleStarts.cbegin();
    qsizetype from = 0;
    while (true) {
        const qsizetype hit = block.indexOf(folded, from);
        if (hit < 0)
            break;
        // The first start beyond the hit belongs to the next title, so the entry is the one before
        // it. In the block of "ab" and "abc", searching "b" hits 1, giving next 3 and entry 0; the
        // search resumes at 3, hits 4 and gives entry 1. The closing start guarantees that next
        // can be read.
        const auto next = std::upper_bound(starts, m_titleStarts.cend(), hit);
        const size_t entry = size_t(next - starts) - 1;
        if (hit + folded.size() < *next) // inside the title, before its end mark
            matches.append(m_titleOrder[entry].info);
        // Skipping the rest of the title lists a record once even if the text occurs in it several
        // times.
        from = *next;
    }
    return matches;
}

// The answer depends on the cloud marks at this moment, so it holds for a search only while those
// marks stay as they are.
bool MindMapSearchCache::answersInNameOrder(const QString &text, bool fullTextSearch) const {
    return searchCacheUsesTitleBlock(MindMapSearchInfo::foldForSearch(text), fullTextSearch);
}

void MindMapSearchCache::resetNativeMatches() {
    for (const MindMapSearchInfoPtr &info : std::as_const(m_items))
        info->setNativeMatch(false);
}

// The record is shared by both caches until this one is replaced or dropped, so the changes made
// here show in both.
void MindMapSearchCache::carryInto(MindMapSearchCache &fresh, const QString &mapId, const QString &title,
                                   const QDateTime &date) {
    MindMapSearchInfoPtr info = get(mapId);
    if (info) {
        fresh.mergeSearchInfo(info);
        // The old stamp has to be compared before setTimestamp() below overwrites it. If either
        // date is invalid, the texts are dropped too.
        if (!(info->timestamp().isValid() && date.isValid() &&
              isPracticallyEqualToDate(info->timestamp(), date)))
            info->clearFullText();
    } else {
        info = fresh.addSearchInfo(mapId);
        info->setTitle(title);
    }
    info->setTimestamp(date);
}

} // namespace quorvix
