/*
 * Exercises the back stack and the recent list of visited maps: how points compare, how many are
 * kept, which ones go when maps vanish or providers are turned off, and what comes back from a
 * saved file. The tests share two registered providers, one blind to case in map ids and one
 * strict, because the comparison of two points depends on the provider they name. Back stacks are
 * local to a test, while the recent list is a single shared instance and has to be emptied before
 * each test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/history_list.h"
#include "app_test_support.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Keeps the order of items(), so a back stack reads oldest first and the recent list newest first.
QStringList ids(const HistoryList &list) {
    QStringList out;
    for (const auto &point : list.items())
        out << point->provider() + QLatin1Char(':') + point->mindMap();
    return out;
}

// Members are built in declaration order: dir must exist before the providers take paths inside
// it, and the providers before the scopes that receive them. Destruction runs the other way round.
struct HistoryFixture : ::testing::Test {
    QTemporaryDir dir;
    // "Local" ignores case in map ids; "Files" (paths on Linux) does not.
    std::shared_ptr<FileTestProvider> local =
        std::make_shared<FileTestProvider>(ProviderType::Local, dir.filePath("local"));
    std::shared_ptr<FileTestProvider> files =
        std::make_shared<FileTestProvider>(ProviderType::Files, dir.filePath("files"));
    ScopedProvider localScope{local};
    ScopedProvider filesScope{files};
    void SetUp() override {
        files->caseSensitiveIds = true;
        RecentHistoryList::instance().clear();
    }
};

} // namespace

TEST_F(HistoryFixture, PointsCompareProviderIdsExactlyAndMapIdsAsTheProviderSays) {
    struct Case {
        const char *name;
        QString provider, map;
        bool equal;
    } cases[] = {
        {"same ids", "Local", "abc", true},
        {"map id in other case, case-blind provider", "Local", "ABC", true},
        {"provider id in other case", "local", "abc", false},
        {"other provider, same map id", "Files", "abc", false},
        {"null map id", "Local", QString(), false},
    };
    const HistoryPoint point("Local", "abc");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(point.isEqualTo(c.provider, c.map), c.equal);
    }
    // Paths of the Files provider differ in case: two different files.
    EXPECT_FALSE(HistoryPoint("Files", "/maps/Plan.qvrx").isEqualTo("Files", "/maps/plan.qvrx"));
    // The counterpart of the check above: with the same case the paths match, so case alone made
    // the difference there.
    EXPECT_TRUE(HistoryPoint("Files", "/maps/Plan.qvrx").isEqualTo("Files", "/maps/Plan.qvrx"));
    // A provider that is not registered: ids compare without case.
    EXPECT_TRUE(HistoryPoint("Dropbox", "/A").isEqualTo("Dropbox", "/a"));
}

TEST_F(HistoryFixture, BackStackKeeps32AndRecentList20) {
    HistoryStack stack;
    for (int i = 1; i <= 33; ++i)
        stack.push(HistoryPoint::historyPoint("Local", QString::number(i)));
    // A null point is ignored. Had it been stored in the full stack, "2" would have been pushed
    // out and pop() would not return "33".
    stack.push(nullptr);
    ASSERT_EQ(stack.count(), 32);
    EXPECT_EQ(stack.items().first()->mindMap(), "2"); // the oldest went
    EXPECT_EQ(stack.pop()->mindMap(), "33");

    RecentHistoryList &recent = RecentHistoryList::instance();
    // New points go in at the front here, so the overflow drops from the end: after 21 points the
    // list runs from m21 down to m2.
    for (int i = 1; i <= 21; ++i)
        recent.addPoint(HistoryPoint::historyPoint("Local", QString("m%1").arg(i)));
    ASSERT_EQ(recent.count(), 20);
    EXPECT_EQ(recent.items().first()->mindMap(), "m21");
    EXPECT_EQ(recent.items().last()->mindMap(), "m2"); // m1, the last, went

    // A point already there, its id in other case: moved to the front, not doubled.
    recent.addPoint(HistoryPoint::historyPoint("Local", "M5"));
    EXPECT_EQ(recent.count(), 20);
    EXPECT_EQ(recent.items().first()->mindMap(), "M5");
    // The count of 20 can't reveal a double, since a full list would drop its last point to make
    // room, so the entries matching m5 in either case are counted.
    EXPECT_EQ(ids(recent)
                  .filter(QRegularExpression("^Local:m5$", QRegularExpression::CaseInsensitiveOption))
                  .size(),
              1);
    // For a provider with case-sensitive ids both stay.
    recent.addPoint(HistoryPoint::historyPoint("Files", "/a/Plan"));
    recent.addPoint(HistoryPoint::historyPoint("Files", "/a/plan"));
    EXPECT_EQ(ids(recent).mid(0, 2), QStringList({"Files:/a/plan", "Files:/a/Plan"}));
}

TEST_F(HistoryFixture, RemovingRenamingAndValidatingPoints) {
    HistoryStack stack;
    local->addMap("valid", "Valid");
    for (const char *id : {"gone-1", "valid", "gone-2", "gone-3"})
        stack.push(HistoryPoint::historyPoint("Local", id));
    stack.push(HistoryPoint::historyPoint("Files", "valid"));

    // Another provider's point with the same map id is not the same point.
    const HistoryPoint filesValid("Files", "VALID");
    // The removals work on a copy so that stack still has its five points for the validation
    // below.
    HistoryStack copy = stack;
    EXPECT_FALSE(copy.removeFromHistory(&filesValid)); // Files ids keep their case
    EXPECT_TRUE(copy.removeFromHistory(stack.items().last().get()));
    EXPECT_EQ(copy.count(), 4);

    // Only the end of the list is made valid: the invalid top points go, up to the first valid one.
    stack.validate(false);
    // From the end, Files:valid (no such map in that provider), gone-3 and gone-2 go, then
    // Local:valid stops the walk. The invalid gone-1 below it stays.
    EXPECT_EQ(ids(stack), QStringList({"Local:gone-1", "Local:valid"}));
    // With true the whole list is checked, so gone-1 goes as well.
    stack.validate(true);
    EXPECT_EQ(ids(stack), QStringList({"Local:valid"}));

    // A disabled provider's points are all invalid.
    local->enabledFlag = false;
    stack.validate(true);
    EXPECT_EQ(stack.count(), 0);

    HistoryStack renamed;
    renamed.push(HistoryPoint::historyPoint("Local", "old"));
    renamed.push(HistoryPoint::historyPoint("Files", "old"));
    // "OLD" finds "old" because Local ignores case; the Files point with the same map id must keep
    // its id.
    renamed.mindMapIdChanged("Local", "OLD", "new");
    EXPECT_EQ(ids(renamed), QStringList({"Local:new", "Files:old"}));
    renamed.removeProvider("Files");
    // A null provider id matches no point and removes nothing.
    renamed.removeProvider(QString());
    EXPECT_EQ(ids(renamed), QStringList({"Local:new"}));
}

TEST_F(HistoryFixture, TheHistoryFileRestoresIdsInOrderWithoutSelections) {
    RecentHistoryList &recent = RecentHistoryList::instance();
    auto withSelection = HistoryPoint::historyPoint("Files", "/maps/Ünïcode map.qvrx");
    withSelection->setSelectionParcel(std::make_shared<SelectionParcel>());
    recent.addPoint(HistoryPoint::historyPoint("Local", "first"));
    recent.addPoint(withSelection);
    const QString path = dir.filePath("navigation-history.bin");
    ASSERT_TRUE(recent.saveNavigationHistory(path));

    // Emptied so that the points checked below can only come from the file.
    recent.clear();
    ASSERT_TRUE(recent.loadNavigationHistory(path));
    EXPECT_EQ(ids(recent), QStringList({"Files:/maps/Ünïcode map.qvrx", "Local:first"}));
    EXPECT_FALSE(recent.items().first()->selectionParcel());
}

TEST_F(HistoryFixture, ADamagedHistoryFileReadsAsNothing) {
    RecentHistoryList &recent = RecentHistoryList::instance();
    recent.addPoint(HistoryPoint::historyPoint("Local", "a"));
    const QString good = dir.filePath("good.bin");
    ASSERT_TRUE(recent.saveNavigationHistory(good));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();

    // Each changed copy differs from the good file in a single byte, so the load has to fail
    // because of that byte.
    QByteArray hugeLength = bytes;
    hugeLength[12] = char(0x7f); // the first id's length, far past the end
    QByteArray otherVersion = bytes;
    otherVersion[7] = 9;
    struct Case {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},           {"truncated", bytes.left(bytes.size() - 3)},
        {"garbage", QByteArray(200, 'x')}, {"length past the end", hugeLength},
        {"unknown version", otherVersion},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".bin");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.data);
        // Closing writes out the buffered bytes; otherwise the load could meet an empty file and
        // fail for the wrong reason.
        file.close();
        // Starting from an empty list, a count of 0 afterwards shows that no point read before the
        // damage was kept.
        recent.clear();
        EXPECT_FALSE(recent.loadNavigationHistory(path));
        EXPECT_EQ(recent.count(), 0);
    }
    EXPECT_FALSE(recent.loadNavigationHistory(dir.filePath("missing.bin")));
}
