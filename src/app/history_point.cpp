/*
 * Decides whether two history points name the same map, leaving the case rule for map ids to their
 * provider.
 */
#include "app/history_point.h"

#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"

namespace quorvix {

bool HistoryPoint::mapIdsEqual(const QString &providerId, const QString &a, const QString &b) {
    // Null does not even equal null, so a point without a map id matches nothing, itself included.
    if (a.isNull() || b.isNull())
        return false;
    const auto provider = MindMapProviders::instance().getProviderById(providerId);
    const bool caseSensitive = provider && provider->hasCaseSensitiveIds();
    return QString::compare(a, b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool HistoryPoint::isEqualTo(const QString &provider, const QString &mindMap) const {
    if (provider.isNull() || mindMap.isNull() || m_provider.isNull())
        return false;
    return provider == m_provider && mapIdsEqual(provider, m_mindMap, mindMap);
}

} // namespace quorvix
