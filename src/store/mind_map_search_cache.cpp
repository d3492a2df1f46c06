#include "store/mind_map_search_cache.h"

#include "base/date_helpers.h"
#include "base/string_helpers.h"
#include "store/mind_map_provider.h"

namespace quorvix {

MindMapSearchCache::MindMapSearchCache(MindMapProvider *provider)
    : m_provider(provider), m_caseSensitiveIds(provider && provider->hasCaseSensitiveIds()) {}

void MindMapSearchCache::replaceItems(MindMapSearchCache *other) {
    if (!other || other == this || other->m_provider != m_provider)
        return;
    m_items = std::move(other->m_items);
    other->m_items.clear();
}

QString MindMapSearchCache::normalizeKey(const QString &mapId) const {
    return m_caseSensitiveIds ? mapId : canonicalForFileSystem(mapId.toLower());
}

void MindMapSearchCache::mergeSearchInfo(const MindMapSearchInfoPtr &info) {
    if (info)
        m_items.insert(normalizeKey(info->mindMapId()), info);
}

MindMapSearchInfoPtr MindMapSearchCache::get(const QString &mapId) const {
    return m_items.value(normalizeKey(mapId));
}

MindMapSearchInfoPtr MindMapSearchCache::addSearchInfo(const QString &mapId) {
    auto info = std::make_shared<MindMapSearchInfo>(mapId, m_provider);
    m_items.insert(normalizeKey(mapId), info);
    return info;
}

QList<MindMapSearchInfoPtr> MindMapSearchCache::getSearchMatches(const QString &text, bool fullTextSearch) {
    QList<MindMapSearchInfoPtr> matches;
    if (text.isEmpty())
        return matches;
    const QString folded = MindMapSearchInfo::foldForSearch(text);
    if (folded.isEmpty())
        return matches; // only marks: it would be found everywhere
    for (const MindMapSearchInfoPtr &info : std::as_const(m_items)) {
        if (info->isFoldedSearchMatch(folded, fullTextSearch))
            matches.append(info);
    }
    return matches;
}

void MindMapSearchCache::resetNativeMatches() {
    for (const MindMapSearchInfoPtr &info : std::as_const(m_items))
        info->setNativeMatch(false);
}

void MindMapSearchCache::carryInto(MindMapSearchCache &fresh, const QString &mapId, const QString &title,
                                   const QDateTime &date) {
    MindMapSearchInfoPtr info = get(mapId);
    if (info) {
        fresh.mergeSearchInfo(info);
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
