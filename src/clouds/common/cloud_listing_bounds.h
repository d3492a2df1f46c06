#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace quorvix {

// How long a listing read page by page may go on.
struct CloudListingLimits {
    // Pages of one listing at most: a folder of 100,000 entries lists in
    // pages of 50 entries or more.
    static constexpr int DefaultMaxPages = 2000;
    // Entries of one listing at most (what is kept in memory).
    static constexpr qsizetype DefaultMaxEntries = 250000;

    int maxPages = DefaultMaxPages;
    qsizetype maxEntries = DefaultMaxEntries;
};

// The bounds of one listing read page by page (a cursor, a page token or a
// next link naming the page after each). A server that never stops
// answering cannot hold the listing forever nor fill the memory: the listing
// stops at a continuation it has already followed, or when the page or the
// entry limit is reached while more pages are announced. It then ends with
// didNotEndText() and keeps the entries it has read.
class CloudListingBounds {
public:
    explicit CloudListingBounds(const CloudListingLimits &limits = CloudListingLimits()) : m_limits(limits) {}

    // Counts a page of `entries` entries just read; answers whether the page
    // that `next` names may be asked for. False, and didNotEnd() from then
    // on, when `next` names a page followed before or a limit is reached.
    bool follow(qsizetype entries, const QString &next);
    // Counts the last page (none announced after it).
    void lastPage(qsizetype entries);

    bool didNotEnd() const { return m_didNotEnd; }
    int pages() const { return m_pages; }
    qsizetype entries() const { return m_entries; }

    // "The server's listing did not end." in the user's language.
    static QString didNotEndText();

private:
    CloudListingLimits m_limits;
    // Digests of the continuations followed: a long cursor costs no more memory than a short one.
    QSet<QByteArray> m_followed;
    int m_pages = 0;
    qsizetype m_entries = 0;
    bool m_didNotEnd = false;
};

} // namespace quorvix
