// The OneDrive folder lister against the fake Graph: interim and online
// answers, listings of many pages (every page read, the caches updated only
// from a complete listing), throttled pages, searches (the text quoted
// safely, only maps kept), sign-in failures and offline listings.
#include "onedrive_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include "clouds/onedrive/onedrive_folder_lister.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// Checks what the folder lister answers and what it leaves in the service's caches. A test fills
// the fake drive, starts a lister and waits while the event loop runs; the recording delegate
// keeps the answers in the order they came, as ListerAnswer values. A folder the cache already
// knows gives an interim answer before the online one, so the number of answers to wait for
// depends on what was cached earlier. Error texts do not come through the delegate but through the
// fixture's feedback, which wasShown() searches.
struct ListerAnswer {
    std::optional<FileListItems> items;
    QString folderId;
    ListerResult result;
};

// Keeps missing items apart from an empty list, because a failed listing and an empty folder are
// different answers.
class RecordingListerDelegate : public CloudListerDelegate {
public:
    void listerCompleted(const std::optional<FileListItems> &items, const QString &folderId,
                         ListerResult result) override {
        answers.append({items, folderId, result});
    }
    QList<ListerAnswer> answers;
};

// Gives an empty list for an answer without items too, so tests that care about the difference
// look at the items themselves.
QStringList listedNames(const ListerAnswer &answer) {
    QStringList names;
    if (answer.items) {
        for (const FileListItemPtr &item : *answer.items)
            names << item->fileName();
    }
    return names;
}

} // namespace

// One delegate serves all listers of a test, so answers of several listers land in one list. Tests
// that list more than once clear it in between.
class OneDriveLister : public OneDriveFixture {
protected:
    std::shared_ptr<OneDriveFolderLister> makeLister() {
        auto lister = std::make_shared<OneDriveFolderLister>(service.get(), &delegate);
        return lister;
    }
    // Waits for `count` answers while the clock runs a second per poll (throttled requests wait on it).
    bool waitForAnswers(int count, int timeoutMs = 20000) {
        return QTest::qWaitFor(
            [&] {
                // The clock moves only while no request is waiting for its answer. Time then
                // passes for requests held back by a throttling wait, not for those under way.
                if (service->http()->awaitedAnswerCount() == 0)
                    clock.advance(1);
                // True as soon as there are enough answers, even if more follow. A test that must
                // rule out further answers waits a little longer and checks the exact number.
                return delegate.answers.size() >= count;
            },
            timeoutMs);
    }
    // Compares only the text of a message, not its title.
    bool wasShown(const QString &message) const {
        for (const auto &[title, text] : feedback.shown) {
            if (text == message)
                return true;
        }
        return false;
    }
    RecordingListerDelegate delegate;
};

TEST_F(OneDriveLister, FolderOfFiveThousandChildrenReadsEveryPage) {
    signedInService();
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Big"));
    // The number is padded to four digits, as in "Map 0007.qvrx". With the ten folders below this
    // makes 5000 children.
    for (int i = 0; i < 4990; ++i)
        fake.putFile(folder, QStringLiteral("Map %1.qvrx").arg(i, 4, 10, QLatin1Char('0')), "m");
    for (int i = 0; i < 10; ++i)
        fake.addFolder(folder, QStringLiteral("Sub %1").arg(i));
    // The last page holds "Sub 9"; the cache knows it from an earlier run, and one folder gone from the
    // drive.
    OneDriveFolderCache *folders = service->folderCache();
    // The folder has to be in the cache for the interim answer expected below; an unknown folder
    // gives only the online one.
    folders->assureFolder(folder);
    const QString lastPageFolder = fake.findChild(folder, QStringLiteral("Sub 9"));
    auto known = OneDriveMetadata::folder(lastPageFolder);
    known->setName(QStringLiteral("Sub 9"));
    known->setParentIdentifier(folder);
    folders->folderUpdated(*known);
    // This folder is put in the cache only and never on the fake drive, so a complete listing has
    // to remove it.
    auto gone = OneDriveMetadata::folder(QStringLiteral("GONE!1"));
    gone->setName(QStringLiteral("Gone"));
    gone->setParentIdentifier(folder);
    folders->folderUpdated(*gone);
    // Leaves only the listing's own requests to be counted below.
    fake.http().clearRequests();

    auto lister = makeLister();
    lister->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
    EXPECT_TRUE(delegate.answers.isEmpty()) << "answers come on the event loop";
    EXPECT_TRUE(lister->busy());
    // The first answer comes from the cache, the second from the drive once all pages are read.
    ASSERT_TRUE(waitForAnswers(2));

    ASSERT_EQ(delegate.answers.size(), 2);
    EXPECT_EQ(delegate.answers.at(0).result, ListerResult::Interim);
    const ListerAnswer &online = delegate.answers.at(1);
    EXPECT_EQ(online.result, ListerResult::Online);
    EXPECT_EQ(online.folderId, folder);
    ASSERT_TRUE(online.items);
    EXPECT_EQ(online.items->size(), 5000);
    EXPECT_TRUE(online.items->first()->isDirectory()) << "folders sort first";
    // 5000 children in 25 requests are 200 to a page, with no page asked for twice.
    EXPECT_EQ(requestsTo(QStringLiteral("/children"), "GET").size(), 25);
    EXPECT_FALSE(lister->busy());
    EXPECT_NE(folders->get(lastPageFolder), nullptr) << "a folder on the last page stays cached";
    EXPECT_EQ(folders->get(QStringLiteral("GONE!1")), nullptr)
        << "a folder gone from the drive leaves the cache";
    // The nine folders the cache did not know were added, and "Sub 9" was not entered a second
    // time.
    EXPECT_EQ(folders->getSubFoldersForFolderId(folder).size(), 10);
}

// A drive whose next links never end: one it sent before, or a new one on
// every page. The listing stops at the repeated link or at the limits, shows
// what it read with the error, and leaves the caches as they were.
TEST_F(OneDriveLister, NextLinksThatNeverEndStopTheListingWithWhatItRead) {
    for (const EndlessListingCase &c : EndlessListingCases) {
        SCOPED_TRACE(c.name);
        // Every case has its own limits and starts with a new service; the old one is released at
        // the end of the pass.
        listingLimits = c.limits;
        signedInService();
        delegate.answers.clear();
        feedback.shown.clear();
        const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Loop"));
        int page = 0;
        fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (!request.path.endsWith(QLatin1String("/children")))
                return std::nullopt;
            ++page;
            // The case decides whether the token repeats an earlier one or is new on each page.
            const QString token = c.continuation(page);
            QJsonArray values;
            for (int i = 0; i < 2; ++i) {
                // The page number is part of the id and the name, so even a page reached through a
                // repeated link brings new items, and the item count below tells how many pages
                // were used.
                values.append(QJsonObject{
                    {QStringLiteral("id"), QStringLiteral("LOOP!%1-%2").arg(page).arg(i)},
                    {QStringLiteral("name"), QStringLiteral("Map %1-%2.qvrx").arg(page).arg(i)},
                    {QStringLiteral("size"), 1},
                    {QStringLiteral("file"), QJsonObject()},
                    {QStringLiteral("parentReference"), QJsonObject{{QStringLiteral("id"), folder}}}});
            }
            // A next link is sent with every page, so nothing in the answers themselves ends the
            // listing.
            const QString next =
                fake.baseUrl().toString() + request.path + QStringLiteral("?$skiptoken=") + token;
            return FakeHttpResponse::json(
                200, {{QStringLiteral("value"), values}, {QStringLiteral("@odata.nextLink"), next}});
        });
        auto lister = makeLister();
        lister->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
        ASSERT_TRUE(waitForAnswers(1));
        // Gives a further page request or a second answer time to show up before the counts are
        // checked.
        QTest::qWait(20);
        // The script holds references to the page counter, the case and the folder of this pass,
        // so it is removed before they go out of scope.
        fake.http().setScript({});
        EXPECT_EQ(page, c.pages);
        EXPECT_EQ(delegate.answers.size(), 1);
        const ListerAnswer &last = delegate.answers.last();
        EXPECT_EQ(last.result, ListerResult::Online);
        // Two items from each page read: the listing that was stopped still hands over everything
        // it had.
        EXPECT_EQ(listedNames(last).size(), 2 * c.pages);
        EXPECT_TRUE(wasShown(CloudListingBounds::didNotEndText()));
        const auto *cached = service->folderCache()->get(folder);
        // The folder may be missing from the cache or be there without items; both mean that the
        // partial listing was not stored.
        EXPECT_TRUE(!cached || cached->items().isEmpty());
        OneDrive::releaseShared();
        service.reset();
    }
}

// Seven maps at two to a page make four pages. The token "4" asks for the third, after the four
// maps already read.
TEST_F(OneDriveLister, ThrottledPageIsReadAfterItsWait) {
    signedInService();
    fake.childrenPageSize = 2;
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Paged"));
    for (int i = 0; i < 7; ++i)
        fake.putFile(folder, QStringLiteral("Map %1.qvrx").arg(i), "m");
    int thirdPageRequests = 0;
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.query.queryItemValue(QStringLiteral("$skiptoken")) != QLatin1String("4"))
            return std::nullopt;
        // The first two requests for this page are refused and the third goes through to the fake,
        // which gives the three requests expected below.
        if (++thirdPageRequests > 2)
            return std::nullopt;
        return FakeGraphServer::graphError(503, QStringLiteral("serviceNotAvailable"), QStringLiteral("Busy"))
            .setHeader("Retry-After", "1");
    });
    auto lister = makeLister();
    lister->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
    // A single answer is enough because the folder was not cached, so no interim one comes first.
    // The clock moved by this wait also lets the Retry-After seconds pass.
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(delegate.answers.last().result, ListerResult::Online);
    EXPECT_EQ(listedNames(delegate.answers.last()).size(), 7);
    EXPECT_EQ(thirdPageRequests, 3);
}

// "A" and "B" fill the first page and "C" falls on the second, which fails. Were the first page
// taken for the whole folder, "C" would look deleted and leave the cache.
TEST_F(OneDriveLister, IncompleteListingLeavesTheCachesAlone) {
    signedInService();
    fake.childrenPageSize = 2;
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Paged"));
    fake.addFolder(folder, QStringLiteral("A"));
    fake.addFolder(folder, QStringLiteral("B"));
    const QString late = fake.addFolder(folder, QStringLiteral("C"));
    auto known = OneDriveMetadata::folder(late);
    known->setName(QStringLiteral("C"));
    known->setParentIdentifier(folder);
    service->folderCache()->folderUpdated(*known);
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // A request without a token is for the first page and gets the normal answer; every later
        // page gets the 404.
        if (request.query.queryItemValue(QStringLiteral("$skiptoken")).isEmpty())
            return std::nullopt;
        return FakeGraphServer::graphError(404, QStringLiteral("itemNotFound"), QStringLiteral("Gone"));
    });
    auto lister = makeLister();
    lister->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(delegate.answers.last().result, ListerResult::Error);
    EXPECT_FALSE(delegate.answers.last().items);
    EXPECT_NE(service->folderCache()->get(late), nullptr) << "the first page alone removes nothing";
    EXPECT_TRUE(wasShown(QStringLiteral("Error: status 404")));
}

// An answer of 200 that is no listing (a proxy's page, an empty or cut-off
// body, JSON without its value), on the first page or a later one, fails the
// listing with its reason and leaves the caches alone.
TEST_F(OneDriveLister, AnAnswerThatIsNoListingFailsAndLeavesTheCachesAlone) {
    signedInService();
    // One child to a page, so the folder's two children give a second page that can be spoilt.
    fake.childrenPageSize = 1;
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Paged"));
    const QString keep = fake.addFolder(folder, QStringLiteral("Keep"));
    fake.putFile(folder, QStringLiteral("Plan.qvrx"), "m");
    // This complete listing fills the caches with both children; the failed ones that follow are
    // checked against it.
    auto first = makeLister();
    first->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_EQ(delegate.answers.last().result, ListerResult::Online);
    ASSERT_NE(service->folderCache()->get(keep), nullptr);
    for (const NotAListing &c : notAListingAnswers("value")) {
        SCOPED_TRACE(c.name);
        delegate.answers.clear();
        feedback.shown.clear();
        fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            // Lets the fake answer every page but the one this case spoils. With laterPage set,
            // the first page has an empty token, the two sides are equal and the normal answer is
            // sent; a page with a token gets the bad body. Without laterPage it is the other way
            // round.
            if (!request.path.endsWith(QLatin1String("/children")) ||
                request.query.queryItemValue(QStringLiteral("$skiptoken")).isEmpty() == c.laterPage)
                return std::nullopt;
            return FakeHttpResponse::text(200, c.body);
        });
        auto lister = makeLister();
        lister->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
        // The folder is cached by now, so an interim answer comes before the error.
        ASSERT_TRUE(waitForAnswers(2));
        EXPECT_EQ(delegate.answers.first().result, ListerResult::Interim);
        EXPECT_EQ(delegate.answers.last().result, ListerResult::Error);
        EXPECT_FALSE(delegate.answers.last().items);
        EXPECT_NE(service->folderCache()->get(keep), nullptr);
        // Still "Keep" and "Plan.qvrx", as the complete listing stored them.
        EXPECT_EQ(service->folderCache()->get(folder)->items().size(), 2);
        EXPECT_TRUE(wasShown(localizedString(QStringLiteral("cloud_answer_not_a_listing"))));
    }
    // The script refers to the loop's last case, which no longer exists here.
    fake.http().setScript({});
}

// Four entries carry the text and each fills a page of its own. The folder is dropped although its
// name ends in ".qvrx", the PDF is dropped for its ending, and ".QVRX" counts as a map despite its
// capitals.
TEST_F(OneDriveLister, SearchQuotesTheTextAndKeepsOnlyMaps) {
    signedInService();
    fake.searchPageSize = 1;
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("a'b folder.qvrx"));
    const QString map = fake.putFile(fake.rootId(), QStringLiteral("a'b plan.qvrx"), "m");
    const QString upper = fake.putFile(folder, QStringLiteral("a'b upper.QVRX"), "m");
    fake.putFile(fake.rootId(), QStringLiteral("a'b notes.pdf"), "p");
    auto lister = makeLister();
    lister->loadSearchResults(QStringLiteral("a'b"), false);
    ASSERT_TRUE(waitForAnswers(1));
    // The fake reports the text as the drive understands it, with one quote; the request path
    // checked below carries that quote doubled.
    EXPECT_EQ(fake.lastSearchText, QStringLiteral(".qvrx a'b"));
    const QList<FakeHttpRequest> searches = requestsTo(QStringLiteral("')"), "GET");
    ASSERT_EQ(searches.size(), 4) << "every page of the search is read";
    EXPECT_TRUE(searches.first().path.endsWith(QStringLiteral("search(q='.qvrx a''b')")));
    const ListerAnswer &answer = delegate.answers.last();
    EXPECT_EQ(answer.result, ListerResult::SearchResults);
    QStringList paths;
    for (const FileListItemPtr &item : *answer.items)
        paths << item->path();
    // Both lists are sorted because the order of the results is not what is tested here.
    paths.sort();
    QStringList expected{map, upper};
    expected.sort();
    EXPECT_EQ(paths, expected);
}

TEST_F(OneDriveLister, SearchTextCannotEscapeTheQuotedArgument) {
    // The quote in the text is doubled and then encoded, so "')" becomes "%27%27%29", and the
    // bracket before the 1 becomes "%28". The only bare quotes left are the two that enclose the
    // argument.
    EXPECT_EQ(OneDriveFolderLister::searchAddress(QStringLiteral("x') or (1")),
              QStringLiteral("root/search(q='.qvrx%20x%27%27%29%20or%20%281')"));
}

TEST_F(OneDriveLister, FailuresOfTheDrive) {
    struct Case {
        int status;
        ListerResult result;
        QString message;
    };
    const QList<Case> cases{
        {401, ListerResult::Error, localizedString(QStringLiteral("authentication_error"))},
        {403, ListerResult::Error, QStringLiteral("Error: status 403")},
    };
    signedInService();
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Folder"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        delegate.answers.clear();
        // Queued for the children request of this pass; the next case queues its own answer.
        fake.http().enqueue(
            QStringLiteral("/children"),
            FakeGraphServer::graphError(c.status, QStringLiteral("refused"), QStringLiteral("No")));
        auto lister = makeLister();
        lister->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
        // One answer in each pass, also in the second: the failed listing before it left nothing
        // in the cache to give an interim answer from.
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(delegate.answers.last().result, c.result);
        EXPECT_FALSE(delegate.answers.last().items);
        EXPECT_TRUE(wasShown(c.message));
    }
}

TEST_F(OneDriveLister, BusyListerAnswersSevenAndFinishesTheFirst) {
    signedInService();
    const QString first = fake.addFolder(fake.rootId(), QStringLiteral("First"));
    fake.putFile(first, QStringLiteral("One.qvrx"), "m");
    auto lister = makeLister();
    lister->loadContentsOfFolderId(first, FileListAllTypesMask, false);
    // A second call does not replace or queue behind the running one. It is refused with its own
    // folder id, and that refusal arrives before the first listing's answer.
    lister->loadContentsOfFolderId(QStringLiteral("other"), FileListAllTypesMask, false);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(delegate.answers.first().result, ListerResult::Busy);
    EXPECT_EQ(delegate.answers.first().folderId, QStringLiteral("other"));
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(delegate.answers.last().result, ListerResult::Online);
    EXPECT_EQ(listedNames(delegate.answers.last()), QStringList{QStringLiteral("One.qvrx")});
}

// Cancelling drops the answer to the delegate, not the reading: the listing goes on and still
// updates the folder cache.
TEST_F(OneDriveLister, CancelledListerAnswersNothingButTheCachesFollow) {
    signedInService();
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Folder"));
    const QString sub = fake.addFolder(folder, QStringLiteral("Sub"));
    auto lister = makeLister();
    lister->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
    lister->cancel();
    // The subfolder in the cache is the sign that the listing got through. The short wait after it
    // gives an unwanted answer time to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->folderCache()->get(sub) != nullptr; }, 30000));
    QTest::qWait(20);
    EXPECT_TRUE(delegate.answers.isEmpty());
    EXPECT_FALSE(lister->busy());
}

TEST_F(OneDriveLister, MapsNeverUploadedShowOnceInTheirFolder) {
    signedInService();
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Folder"));
    fake.putFile(folder, QStringLiteral("Drive.qvrx"), "m");
    // This map is only in the local records, not on the fake drive, so the online listing has to
    // merge it in.
    newLocalFile(QStringLiteral("Local.qvrx"), "local", folder);
    auto lister = makeLister();
    lister->loadContentsOfFolderId(folder, FileListFoldersAndMapsMask, false);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(delegate.answers.first().result, ListerResult::Online) << "no interim for an unknown folder";
    // The whole list is compared, so a map shown twice would fail the test as well.
    EXPECT_EQ(listedNames(delegate.answers.first()),
              (QStringList{QStringLiteral("Drive.qvrx"), QStringLiteral("Local.qvrx")}));
}

// A map made in the drive's root while its id was known only by the alias
// "root" is the root's once the id is learnt: online and offline, the root's
// listing shows it once.
TEST_F(OneDriveLister, AMapFiledUnderTheRootsAliasShowsInTheRoot) {
    QString idea;
    {
        // The record is made before the service starts, through a separate index. The scope closes
        // that index first, so the two do not work on the file at the same time.
        OneDriveFileInfoCache index(paths->appSupportDirectory() + QStringLiteral("/onedrive-file-info-cache.xml"));
        // Filed under the alias as its parent, as happens while the root's real id is not yet
        // known.
        const OneDriveFileInfoItemPtr record =
            index.updateNewFile(QStringLiteral("Idea.qvrx"), OneDriveFolderCache::RootAlias);
        ASSERT_NE(record, nullptr);
        idea = record->oneDriveId();
    }
    fake.putFile(fake.rootId(), QStringLiteral("Drive.qvrx"), "m");
    signedInService();
    writeLocal(idea, "idea");
    auto lister = makeLister();
    lister->loadContentsOfFolderId(fake.rootId(), FileListFoldersAndMapsMask, false);
    // Waits for the online answer rather than for a number of answers, so an interim one may come
    // first or not.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !delegate.answers.isEmpty() && delegate.answers.last().result == ListerResult::Online; },
        20000));
    EXPECT_EQ(listedNames(delegate.answers.last()),
              (QStringList{QStringLiteral("Drive.qvrx"), QStringLiteral("Idea.qvrx")}));
    delegate.answers.clear();

    network.setOnline(false);
    // The same lister is used again; the answer must now come from the caches, where the map has
    // to be found under the real id too.
    lister->loadContentsOfFolderId(fake.rootId(), FileListFoldersAndMapsMask, false);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(delegate.answers.first().result, ListerResult::Offline);
    EXPECT_TRUE(listedNames(delegate.answers.first()).contains(QStringLiteral("Idea.qvrx")));
}

TEST_F(OneDriveLister, OfflineListingComesFromTheCaches) {
    signedInService();
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Folder"));
    fake.addFolder(folder, QStringLiteral("Sub"));
    fake.putFile(folder, QStringLiteral("Picture.png"), "p");
    // This map is cached here as well as on the drive, while the picture exists only on the drive.
    cacheDriveFile(QStringLiteral("Cached.qvrx"), "m", folder);
    auto lister = makeLister();
    lister->loadContentsOfFolderId(folder, FileListAllTypesMask, false);
    // The online listing comes first because it fills the folder cache that the offline listing
    // reads.
    ASSERT_TRUE(waitForAnswers(1));
    delegate.answers.clear();

    network.setOnline(false);
    // The filter asks for maps only, so "Picture.png" is left out although the listing before saw
    // it.
    lister->loadContentsOfFolderId(folder, quint32(FileListItemType::MindMap), false);
    // Called right after the first without waiting, and still answered as offline: an offline
    // listing does not leave the lister busy for the next call.
    lister->loadContentsOfFolderId(QStringLiteral("NEVER!1"), FileListAllTypesMask, false);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(delegate.answers.at(0).result, ListerResult::Offline);
    EXPECT_EQ(listedNames(delegate.answers.at(0)),
              (QStringList{QStringLiteral("Sub"), QStringLiteral("Cached.qvrx")}))
        << "folders are listed whatever the filter";
    EXPECT_EQ(delegate.answers.at(1).result, ListerResult::Offline);
    EXPECT_FALSE(delegate.answers.at(1).items) << "a folder never listed has no offline listing";
}

} // namespace quorvix::test
