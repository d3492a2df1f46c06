/*
 * Counts the pages and entries of a listing and remembers each continuation followed, to end one
 * that loops or grows too long.
 */
#include "clouds/common/cloud_listing_bounds.h"

#include <QCryptographicHash>

#include "platform/string_table.h"

namespace quorvix {

bool CloudListingBounds::follow(qsizetype entries, const QString &next) {
    lastPage(entries);
    if (m_didNotEnd)
        return false;
    const QByteArray digest = QCryptographicHash::hash(next.toUtf8(), QCryptographicHash::Sha256);
    // Limits matter only while more is announced: with maxPages 2000, a 2000th page naming another
    // ends the listing, but a final one does not.
    if (m_pages >= m_limits.maxPages || m_entries >= m_limits.maxEntries || m_followed.contains(digest)) {
        m_didNotEnd = true;
        return false;
    }
    m_followed.insert(digest);
    return true;
}

void CloudListingBounds::lastPage(qsizetype entries) {
    ++m_pages;
    m_entries += entries;
}

QString CloudListingBounds::didNotEndText() {
    return localizedString(QStringLiteral("cloud_listing_did_not_end"));
}

} // namespace quorvix
