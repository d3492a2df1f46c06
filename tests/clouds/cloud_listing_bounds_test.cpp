// The bounds of a listing read page by page: a large folder lists whole, a
// server that never ends is stopped at a repeated continuation or at the
// page and entry limits.
#include <gtest/gtest.h>

#include "clouds/common/cloud_listing_bounds.h"

namespace quorvix::test {

TEST(CloudListingBounds, AFolderOfAHundredThousandEntriesListsInPagesOfFiftyOrMore) {
    for (const int perPage : {50, 200, 1000, 2000}) {
        SCOPED_TRACE(perPage);
        CloudListingBounds bounds;
        const int pages = 100000 / perPage;
        for (int page = 1; page < pages; ++page)
            ASSERT_TRUE(bounds.follow(perPage, QStringLiteral("cursor %1").arg(page))) << page;
        bounds.lastPage(perPage);
        EXPECT_FALSE(bounds.didNotEnd());
        EXPECT_EQ(bounds.entries(), 100000);
    }
}

TEST(CloudListingBounds, AListingThatDoesNotEndStops) {
    struct Case {
        const char *name;
        bool repeat; // A, B, A, … or a new continuation on every page
        CloudListingLimits limits;
        int pagesRead;
    } cases[] = {
        {"repeated continuation", true, {}, 3},
        {"page limit", false, {10, 1000}, 10},
        {"entry limit", false, {1000, 25}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CloudListingBounds bounds(c.limits);
        int page = 0;
        while (page < 100000) {
            ++page;
            const QString next = c.repeat ? QString(page % 2 ? QLatin1Char('A') : QLatin1Char('B'))
                                          : QStringLiteral("next %1").arg(page);
            if (!bounds.follow(5, next))
                break;
        }
        EXPECT_EQ(page, c.pagesRead);
        EXPECT_TRUE(bounds.didNotEnd());
        // Once stopped it stays stopped.
        EXPECT_FALSE(bounds.follow(1, QStringLiteral("anything new")));
    }
}

} // namespace quorvix::test
