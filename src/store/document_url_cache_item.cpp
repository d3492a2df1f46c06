/*
 * Builds a list entry and its hash, which depends on the id alone, so a later setUrl leaves the
 * hash unchanged.
 */
#include "store/document_url_cache_item.h"

#include <QCryptographicHash>

namespace quorvix {

DocumentURLCacheItem::DocumentURLCacheItem(const QString &mindMapId, const QUrl &url)
    : m_mindMapId(mindMapId), m_url(url), m_hashValue(hashForId(mindMapId)) {}

QString DocumentURLCacheItem::hashForId(const QString &mindMapId) {
    return QString::fromLatin1(
        QCryptographicHash::hash(mindMapId.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace quorvix
