/*
 * Checks the tree of folders and maps: paths and levels, refused moves, drop positions, and the
 * orders by name, by date and as stored. A folder has two lists, children() in stored order and
 * orderedChildren(), which updateOrderedChildren rebuilds for a sorting mode, so the tests change
 * titles first, rebuild, and only then read the order. The StoreItems tests build loose trees with
 * create(), while the date test runs on StoreTest because it needs real files whose times it can
 * set.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "store/mind_map_info_item.h"
#include "store/mind_map_store_folder.h"
#include "store/mind_map_store_ref_folder.h"
#include "store_fixture.h"

using namespace quorvix;
using quorvix::test::StoreTest;

namespace {

// Gives the order as of the last rebuild, since it does not ask for one itself. StoreTest::titles
// is the counterpart for the stored order.
QStringList orderedTitles(const MindMapStoreFolder &folder) {
    QStringList list;
    for (const MindMapStoreItemPtr &child : folder.orderedChildren())
        list << child->title();
    return list;
}

} // namespace

TEST(StoreItems, FolderPathsLevelsAndCycles) {
    const auto root = MindMapStoreFolder::create(nullptr, QStringLiteral("Maps"), QStringLiteral("/.root"));
    const auto a = MindMapStoreFolder::create(root.get(), QStringLiteral("A"), QStringLiteral("/A1"));
    const auto b = MindMapStoreFolder::create(a.get(), QStringLiteral("B/C"), QStringLiteral("/B1"));
    const auto map = MindMapInfoItem::create(b.get(), QStringLiteral("0123.qvrx"));
    const auto top = MindMapInfoItem::create(root.get(), QStringLiteral("4567.qvrx"));
    EXPECT_EQ(map->guid(), QStringLiteral("0123"));
    EXPECT_EQ(map->folderPath(), QStringLiteral("/A/B/C")) << "titles are joined unescaped";
    // Levels count folders, not slashes in the path: root is 0, A is 1, "B/C" is 2, so the map is
    // at 3. The slash inside the title adds no level.
    EXPECT_EQ(map->folderLevel(), 3);
    EXPECT_EQ(top->folderPath(), QStringLiteral("/"));
    EXPECT_EQ(root->folderLevel(), 0);

    // A folder never moves below itself.
    a->setParent(b.get());
    // With the move under its own child b before it, this covers both ways to form a cycle. Each
    // is ignored, and a stays under root.
    a->setParent(a.get());
    EXPECT_EQ(a->parent(), root.get());
    EXPECT_FALSE(b->isValidParentForItem(a.get()));
    EXPECT_TRUE(a->isValidParentForItem(map.get()));

    // The guid lookup ignores case and searches below the first level, as b sits inside a. The
    // lookup by name in the next lines does heed case.
    EXPECT_EQ(root->folderByGuid(QStringLiteral("/b1")), b.get());
    EXPECT_EQ(root->subFolderNamed(QStringLiteral("a")), nullptr);
    EXPECT_EQ(root->subFolderNamed(QStringLiteral("A")), a.get());

    // A map outlives the folder that held it without pointing back at it.
    const auto loose = MindMapInfoItem::create(nullptr, QStringLiteral("89AB.qvrx"));
    {
        const auto temporary = MindMapStoreFolder::create(nullptr, QString(), QString());
        loose->setParent(temporary.get());
    }
    EXPECT_EQ(loose->parent(), nullptr);
}

TEST(StoreItems, MoveChildToDropPositions) {
    // The index names a gap in the list as it stands before the move. Moving A from 0 to 3 in ABCD
    // puts it before D, giving BCAD, so it ends at position 2. Moving B from 1 to 2 puts it before
    // C, where it already was. Indexes outside the list are clamped to its ends.
    struct Case {
        const char *name;
        int from;
        int index;
        QString expected;
    } cases[] = {
        {"forward ends before the item at the index", 0, 3, QStringLiteral("BCAD")},
        {"backward takes the index", 3, 1, QStringLiteral("ADBC")},
        {"one further keeps the order", 1, 2, QStringLiteral("ABCD")},
        {"beyond the end becomes last", 1, 40, QStringLiteral("ACDB")},
        {"below zero becomes first", 2, -5, QStringLiteral("CABD")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so that one move does not shift the start of the next.
        const auto folder = MindMapStoreFolder::create(nullptr, QString(), QString());
        QList<MindMapStoreItemPtr> items;
        for (const char *name : {"A", "B", "C", "D"})
            items << MindMapStoreFolder::create(folder.get(), QString::fromLatin1(name), QString());
        folder->moveChild(items[c.from].get(), c.index);
        QString order;
        for (const MindMapStoreItemPtr &child : folder->children())
            order += child->title();
        EXPECT_EQ(order, c.expected);
    }
}

TEST(StoreItems, NameOrderPutsFoldersFirstAndReadsDigitRunsAsNumbers) {
    const auto folder = MindMapStoreFolder::create(nullptr, QString(), QString());
    for (const char *file : {"m10.qvrx", "m9.qvrx", "mb.qvrx"})
        MindMapInfoItem::create(folder.get(), QString::fromLatin1(file));
    folder->childAtIndex(0)->setTitle(QStringLiteral("map 10"));
    folder->childAtIndex(1)->setTitle(QStringLiteral("Map 9"));
    folder->childAtIndex(2)->setTitle(QStringLiteral("map\nb"));
    MindMapStoreFolder::create(folder.get(), QStringLiteral("Z"), QStringLiteral("/Z"));

    folder->updateOrderedChildren(StoreSortingMode::ByName);
    // Z leads because it is a folder, though its title would sort last. "Map 9" precedes "map 10"
    // since case is ignored and 9 is less than 10; compared character by character, 10 would come
    // first.
    EXPECT_EQ(orderedTitles(*folder), QStringList({QStringLiteral("Z"), QStringLiteral("Map 9"),
                                                   QStringLiteral("map 10"), QStringLiteral("map\nb")}));
    EXPECT_EQ(folder->childAtIndex(2)->singleLineTitle(), QStringLiteral("map b"));
    folder->updateOrderedChildren(StoreSortingMode::Manual);
    QStringList stored;
    for (const MindMapStoreItemPtr &child : folder->children())
        stored << child->title();
    EXPECT_EQ(orderedTitles(*folder), stored);

    // Search results list items without adopting them, always by name.
    const auto results = MindMapStoreRefFolder::create(QStringLiteral("Results"));
    results->referToItem(folder->childAtIndex(1));
    results->referToItem(folder->childAtIndex(3));
    // Manual would give the order of referral, Map 9 then Z. The expected result is the reverse,
    // which shows that the mode is overridden here.
    results->updateOrderedChildren(StoreSortingMode::Manual);
    EXPECT_EQ(orderedTitles(*results), QStringList({QStringLiteral("Z"), QStringLiteral("Map 9")}));
    EXPECT_EQ(folder->childAtIndex(1)->parent(), folder.get());
}

// The order is rebuilt from the titles as they are now, also when only a
// title changed, and equal titles keep their stored order.
TEST(StoreItems, NameOrderFollowsRenamesAndKeepsStoredOrderForEqualTitles) {
    const auto folder = MindMapStoreFolder::create(nullptr, QString(), QString());
    for (const char *file : {"b.qvrx", "c.qvrx", "d.qvrx"})
        MindMapInfoItem::create(folder.get(), QString::fromLatin1(file));
    const auto sub = MindMapStoreFolder::create(folder.get(), QStringLiteral("sub"), QStringLiteral("/sub"));
    MindMapInfoItem::create(sub.get(), QStringLiteral("x.qvrx"))->setTitle(QStringLiteral("x"));
    MindMapInfoItem::create(sub.get(), QStringLiteral("y.qvrx"))->setTitle(QStringLiteral("y"));
    // The handles are taken by stored position, which renaming does not change, so b, c and d keep
    // meaning the same items however they are titled later.
    const MindMapStoreItemPtr b = folder->childAtIndex(0), c = folder->childAtIndex(1),
                              d = folder->childAtIndex(2);
    b->setTitle(QStringLiteral("b"));
    c->setTitle(QStringLiteral("c"));
    d->setTitle(QStringLiteral("d"));
    folder->updateOrderedChildren(StoreSortingMode::ByName);
    ASSERT_EQ(orderedTitles(*folder), QStringList({"sub", "b", "c", "d"}));

    struct Case {
        MindMapStoreItemPtr item;
        const char *title;
        QList<MindMapStoreItemPtr> order;
    };
    // The steps build on each other, because titles carry over. After the third step d is "bb", c
    // is "c" and b is "z"; the fifth makes c "bb" as well, and c comes first since it is stored at
    // index 1 and d at 2.
    const Case cases[] = {
        {d, "a", {sub, d, b, c}},  // to the front
        {d, "bb", {sub, b, d, c}}, // one step back
        {b, "z", {sub, d, c, b}},  // to the end
        {c, "c2", {sub, d, c, b}}, // in place
        {c, "bb", {sub, c, d, b}}, // equal titles: c stands before d as stored
        {c, "c", {sub, d, c, b}},
    };
    for (const Case &step : cases) {
        step.item->setTitle(QString::fromLatin1(step.title));
        folder->updateOrderedChildren(StoreSortingMode::ByName);
        // Items are compared, not titles: in the fifth step two items share a title and swapping
        // them would go unnoticed.
        EXPECT_EQ(folder->orderedChildren(), step.order) << step.title;
    }
    // A subfolder's rename re-sorts that subfolder only, and a mode switch re-sorts all.
    sub->childAtIndex(1)->setTitle(QStringLiteral("a"));
    folder->updateOrderedChildren(StoreSortingMode::ByName);
    // Only the top folder was asked to update, so the new order shows that the call reaches
    // subfolders too. The child stored second, once "y", is now "a" and comes first.
    EXPECT_EQ(orderedTitles(*sub), QStringList({"a", "x"}));
    folder->updateOrderedChildren(StoreSortingMode::Manual);
    EXPECT_EQ(orderedTitles(*sub), QStringList({"x", "a"}));
    folder->updateOrderedChildren(StoreSortingMode::ByName);
    EXPECT_EQ(orderedTitles(*sub), QStringList({"a", "x"}));
}

TEST_F(StoreTest, DateOrderIsNewestFirstWithNamesBreakingTies) {
    const auto older = addMap(QStringLiteral("Older"));
    const auto newer = addMap(QStringLiteral("Newer"));
    const auto alsoOlder = addMap(QStringLiteral("Also older"));
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-2);
    // Older and Also older get the very same time, so only their names can order them, while Newer
    // is an hour later. Setting the times by hand keeps the result independent of how fast the
    // maps were written.
    for (const auto &[item, offset] : {std::pair{older, 0}, {alsoOlder, 0}, {newer, 3600}}) {
        QFile file(item->mindMapFilePath());
        // QFile can set a file's time only while the file is open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addSecs(offset), QFileDevice::FileModificationTime));
    }
    store->addNewFolder(nullptr, QStringLiteral("Folder"));
    store->setSortingMode(StoreSortingMode::ByDate);
    QStringList order;
    for (const MindMapStoreItemPtr &child : store->rootFolder()->orderedChildren())
        order << child->title();
    EXPECT_EQ(order, QStringList({QStringLiteral("Folder"), QStringLiteral("Newer"),
                                  QStringLiteral("Also older"), QStringLiteral("Older")}));
}
