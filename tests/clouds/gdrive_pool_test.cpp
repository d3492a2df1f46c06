// The identifier pool: refills while online, the reservation before copies,
// the answers offline, its file rewritten on every change, and emptied with
// the rest of the account's data when the user disconnects.
#include "gdrive_fixture.h"

namespace quorvix::test {

// The tests build pools of their own, with a separate file and their own online switch, but these
// ask for ids through the signed-in service's Drive client.
class GDrivePool : public GDriveFixture {
protected:
    void SetUp() override {
        GDriveFixture::SetUp();
        signedInService();
        // The service's own pool has been filled; from here on only the tests' pools ask.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->identifierPool()->count() == 100; }, 30000));
        fake.http().clearRequests();
        fileName = paths->appSupportDirectory() + QStringLiteral("/test-identifier-pool.xml");
    }
    // Adds id-0, id-1 and so on behind whatever the pool has read from the file, so makePool(0)
    // shows exactly what the file holds. The second callback reads the member on demand, which
    // lets a test go offline after the pool has been made.
    std::unique_ptr<GDriveIdentifierPool> makePool(int ids) {
        auto pool = std::make_unique<GDriveIdentifierPool>(
            fileName, [this] { return service->driveClient(); }, [this] { return online; });
        for (int i = 0; i < ids; ++i)
            pool->identifierLoaded(QStringLiteral("id-%1").arg(i));
        return pool;
    }
    // The counts asked for by generateIds since the last call.
    QList<int> askedCounts() {
        // The request log is cleared at the end, so each call reports only what was asked since
        // the one before. The list also shows the number of requests: two refills would give two
        // entries.
        QList<int> counts;
        for (const FakeHttpRequest &request : fake.http().requests()) {
            if (request.path == QLatin1String("/drive/v3/files/generateIds"))
                counts << request.query.queryItemValue(QStringLiteral("count")).toInt();
        }
        fake.http().clearRequests();
        return counts;
    }
    QString fileName;
    bool online = true;
};

TEST_F(GDrivePool, RefillsBelow75UpTo100WhileOnline) {
    fake.http().clearRequests();
    auto pool = makePool(75);
    // 75 is the boundary and still enough, so this check starts nothing. The next extraction
    // leaves 74 and has to start the refill by itself.
    pool->checkIdentifierPoolSize();
    EXPECT_FALSE(pool->isFilling());
    pool->extractIdentifierFromPool(); // 74 left: asks for 26
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool->count() == 100; }, 30000));
    EXPECT_EQ(askedCounts(), QList<int>{26});
    // While a refill runs no second one starts.
    for (int i = 0; i < 30; ++i)
        pool->extractIdentifierFromPool();
    // Of the 30 extractions, the 26th brings the pool from 100 to 74 and asks for 26 ids. The last
    // four leave 70, and neither they nor this check may ask again. The answer then makes 70 + 26
    // = 96, not 100.
    pool->checkIdentifierPoolSize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pool->isFilling(); }, 30000));
    EXPECT_EQ(askedCounts(), QList<int>{26});
    EXPECT_EQ(pool->count(), 96);
    // Offline the pool only shrinks: 96 - 50 = 46, far below 75 and still without a request.
    online = false;
    for (int i = 0; i < 50; ++i)
        pool->extractIdentifierFromPool();
    EXPECT_TRUE(askedCounts().isEmpty());
    EXPECT_EQ(pool->count(), 46);
}

// One row of the reservation table: the state of the pool, the number of copies wanted, and the
// expected answer.
struct CopyCase {
    const char *name;
    bool online;
    int ids;
    int copies;
    bool answer;
    int asked; // ids asked for before answering; 0 for none
};

class GDrivePoolCopies : public GDrivePool, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(GDrivePoolCopies, EnoughIdsBeforeCopying) {
    const CopyCase c = GetParam();
    online = c.online;
    fake.http().clearRequests();
    auto pool = makePool(c.ids);
    // Left unset until the callback runs, so that a "no" is not confused with no answer yet.
    std::optional<bool> answer;
    pool->checkIdentifierPoolSize(c.copies, [&](bool ok) { answer = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000));
    EXPECT_EQ(*answer, c.answer);
    EXPECT_EQ(askedCounts(), c.asked ? QList<int>{c.asked} : QList<int>());
    // The check takes no ids out of the pool, it only adds those it asked for: 35 + 30 = 65 in the
    // first row.
    EXPECT_EQ(pool->count(), c.ids + c.asked);
}

// A bare match is not enough. Online, 35 ids for 30 copies still lead to a request, while 41 do
// not, although 41 is below the usual refill mark of 75. The amount asked for is the number of
// copies, not the shortfall. Offline, 5 ids serve 3 copies but not 4, and an empty pool answers no
// even for 0 copies.
INSTANTIATE_TEST_SUITE_P(Table, GDrivePoolCopies,
                         ::testing::Values(CopyCase{"OnlineShortAsksFirst", true, 35, 30, true, 30},
                                           CopyCase{"OnlineEnough", true, 41, 30, true, 0},
                                           CopyCase{"OnlineSmallPool", true, 5, 3, true, 3},
                                           CopyCase{"OfflineEnough", false, 5, 3, true, 0},
                                           CopyCase{"OfflineShort", false, 5, 4, false, 0},
                                           CopyCase{"OfflineEmpty", false, 0, 0, false, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GDrivePool, ARunningOrFailingRefillAnswersNo) {
    auto pool = makePool(20);
    // Queued before the first check, so that the refill it starts meets this error instead of a
    // list of ids.
    fake.http().enqueue(QStringLiteral("/drive/v3/files/generateIds"),
                        FakeGDriveServer::driveError(403, QStringLiteral("dailyLimitExceeded"),
                                                     QStringLiteral("Daily Limit Exceeded")));
    QList<bool> answers;
    pool->checkIdentifierPoolSize(30, [&](bool ok) { answers << ok; });
    // While that refill runs another request for copies is refused.
    pool->checkIdentifierPoolSize(15, [&](bool ok) { answers << ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 30000));
    // The first answer is no because its refill fails, the second because a refill is already
    // running. Neither changes the 20 ids in the pool.
    EXPECT_EQ(answers, (QList<bool>{false, false}));
    EXPECT_EQ(pool->count(), 20);
}

TEST_F(GDrivePool, EveryExtractionRewritesTheFileInOrder) {
    // Three ids are far below the refill mark, so online the first extraction would fetch new ones
    // and upset the expected order.
    online = false;
    {
        auto pool = makePool(3);
        // Puts all three ids into the file. The extraction that follows is not saved by the test,
        // so the second pool finds id-0 gone only if the extraction rewrote the file itself.
        pool->save();
        EXPECT_EQ(pool->extractIdentifierFromPool(), QStringLiteral("id-0"));
    }
    auto again = makePool(0);
    EXPECT_EQ(again->identifiers(), (QStringList{QStringLiteral("id-1"), QStringLiteral("id-2")}));
    EXPECT_EQ(again->extractIdentifierFromPool(), QStringLiteral("id-1"));
    EXPECT_EQ(again->extractIdentifierFromPool(), QStringLiteral("id-2"));
    // Null, not just empty, tells the caller that no id was left.
    EXPECT_TRUE(again->extractIdentifierFromPool().isNull());
    // An empty pool is the root element alone.
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<identifier-pool/>"));
}

// The name of the root element is matched without regard to letter case, but a different root
// yields nothing. Identifiers with a missing or empty id and elements of other names are skipped.
// Broken XML yields an empty pool, even though the id "a" stands before the break.
TEST_F(GDrivePool, TheFileIsReadStrictly) {
    const auto loaded = [&](const QByteArray &content) {
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing writes out the buffered content, which has to be on disk before the new pool
        // reads the file.
        file.close();
        return makePool(0)->identifiers();
    };
    EXPECT_EQ(loaded("<IDENTIFIER-POOL><identifier id=\"a\"/><identifier/><identifier id=\"\"/>"
                     "<other id=\"x\"/><identifier id=\"b\"/></IDENTIFIER-POOL>"),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(loaded("<folder-cache><identifier id=\"a\"/></folder-cache>").isEmpty());
    EXPECT_TRUE(loaded("<identifier-pool><identifier id=\"a\"").isEmpty());
}

TEST_F(GDrivePool, DisconnectingEmptiesThePoolAndTheCaches) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->identifierPool()->count() == 100; }, 30000));
    const QString id = fake.putFile(QStringLiteral("Plan.qvrx"), fake.rootId, "plan");
    cacheFile(id);
    // Read while still connected, because the check for the deleted copy needs the path after the
    // account's data is gone.
    const QString cacheRoot = service->gdriveProvider()->rootDirectory();
    service->performDeauthorize();
    EXPECT_FALSE(service->isAuthorized());
    // The pool and the caches are checked right after the call, without a wait, so they must be
    // emptied within it. Only the removal of the kept secret may finish later.
    EXPECT_EQ(service->identifierPool()->count(), 0);
    EXPECT_EQ(service->fileInfo()->count(), 0);
    EXPECT_FALSE(service->folderCache()->hasRealGDriveRootFolderId());
    // A cleared folder cache still counts two entries, so 2 and not 0 is its empty state.
    EXPECT_EQ(service->folderCache()->count(), 2);
    EXPECT_FALSE(QFileInfo::exists(cacheRoot + QStringLiteral("/") +
                                   GDriveFileInfoItem::cacheFileNameFor(id, "qvrx")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keptSecret().isEmpty(); }, 30000));
    // The next account starts empty and the first check of the active service refills.
    keepTokens(fakeTokens());
    // The new tokens have to be kept before this call, since disconnecting removed the old ones.
    service->restoreAuthorization();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->identifierPool()->count() == 100; }, 30000));
}

} // namespace quorvix::test
