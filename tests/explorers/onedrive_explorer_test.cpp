// The OneDrive explorer over the service and the fake Graph: the stack for
// the open map, a folder of 5,000 entries shown whole, bursts of
// folder-changed notifications (and one while a listing is on its way),
// breadcrumbs and the folder picker's title.
#include "clouds/onedrive_fixture.h"

#include "explorers/onedrive/onedrive_explorer.h"
#include "picked_file_checks.h"
#include "store/network_controller.h"
#include "support/test_shots.h"

namespace quorvix::test {

// Runs the explorer against the fixture's service and fake drive. A test signs in, puts folders on
// the drive and into the service's folder cache, then makes an explorer and lets its listing
// finish before it reads the path stack, the rows or the request log. The folder cache supplies
// parent links and names for paths, while the rows come from listings sent over the fake HTTP
// layer. The offline flag and the stored view settings outlive a single test, so the fixture
// resets them.
class OneDriveExplorerTest : public OneDriveFixture {
protected:
    void SetUp() override {
        OneDriveFixture::SetUp();
        NetworkController::instance().setUserOffline(false);
        NetworkController::instance().setNetworkAvailable(true);
        // The stored keys are the class name plus a suffix, such as OneDriveExplorer.SortOnDate. A
        // value left by an earlier run could change the rows: the large folder test counts on the
        // default order when it expects Map 4999 last.
        for (const char *suffix : {".ShowThumbnails", ".SortOnDate", ".TypeFilter.ShowAllTypes"})
            UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("OneDriveExplorer") +
                                                                    QString::fromLatin1(suffix));
    }
    // The explorers were built on the fixture's service, so they go before the base class takes it
    // down. The breadcrumb test ends with the user offline, which is undone here.
    void TearDown() override {
        explorers.clear();
        NetworkController::instance().setUserOffline(false);
        OneDriveFixture::TearDown();
    }
    // The vector keeps ownership and the caller borrows the pointer. It stays valid when more
    // explorers are made, since a growing vector moves the unique_ptrs and not the explorers.
    OneDriveExplorer *makeExplorer(int mode = ExplorerModeBrowsing) {
        auto explorer = std::make_unique<OneDriveExplorer>(mode, service);
        explorer->view()->resize(360, 600);
        explorer->setActive(true);
        explorers.push_back(std::move(explorer));
        return explorers.back().get();
    }
    // Runs the event loop until the lister is idle and returns false on timeout. Idle does not
    // mean up to date: a refresh that is merely scheduled leaves listerBusy false, so wait for
    // scheduledRefreshes to reach 0 first where one is due.
    static bool settle(OneDriveExplorer *explorer, int timeoutMs = 10000) {
        return QTest::qWaitFor([explorer] { return !explorer->listerBusy(); }, timeoutMs);
    }
    // A folder on the drive that the folder cache knows.
    QString cachedFolder(const QString &name, const QString &parent) {
        const QString id = fake.addFolder(parent, name);
        // The cache record carries the same id as the drive's folder and names its parent.
        // Following those parents upwards gives a path: B inside A yields root, A, B.
        auto record = OneDriveMetadata::folder(id);
        record->setName(name);
        record->setParentIdentifier(parent);
        service->folderCache()->folderUpdated(*record);
        return id;
    }
    std::vector<std::unique_ptr<OneDriveExplorer>> explorers;
};

TEST_F(OneDriveExplorerTest, OpensOnTheFolderOfTheOpenMapExceptInAFolderPicker) {
    signedInService();
    const QString a = cachedFolder(QStringLiteral("A"), fake.rootId());
    const QString b = cachedFolder(QStringLiteral("B"), a);
    const QString map = cacheDriveFile(QStringLiteral("Plan.qvrx"), mapContainer(QStringLiteral("Plan")), b);
    // Keeps the map open until the end of the test, so both explorers are made under the same
    // conditions and the mode alone accounts for their different stacks.
    TestEditor editor(provider(), map);
    OneDriveExplorer *browsing = makeExplorer();
    ASSERT_TRUE(settle(browsing));
    EXPECT_EQ(browsing->pathStack(), (QStringList{fake.rootId(), a, b}));
    OneDriveExplorer *picker = makeExplorer(ExplorerModeCopyTarget);
    ASSERT_TRUE(settle(picker));
    EXPECT_EQ(picker->pathStack(), QStringList{fake.rootId()});
}

TEST_F(OneDriveExplorerTest, ShowsEveryEntryOfALargeFolder) {
    signedInService();
    const QString large = cachedFolder(QStringLiteral("Large"), fake.rootId());
    // Numbers are padded to four digits, so 7 becomes Map 0007.qvrx and name order equals number
    // order.
    for (int i = 0; i < 5000; ++i)
        fake.putFile(large, QStringLiteral("Map %1.qvrx").arg(i, 4, 10, QLatin1Char('0')), "m");
    OneDriveExplorer *explorer = makeExplorer();
    ASSERT_TRUE(settle(explorer));
    explorer->navigateToBreadcrumbPath(large);
    // The stack changes within the call, before the folder's rows have arrived.
    EXPECT_EQ(explorer->pathStack(), (QStringList{fake.rootId(), large}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return explorer->adapter()->items().size() == 5000; }, 30000));
    // Checked again once the lister is idle, so that rows added after the 5,000th would show up as
    // a wrong count.
    ASSERT_TRUE(settle(explorer));
    EXPECT_EQ(explorer->adapter()->items().size(), 5000);
    EXPECT_EQ(explorer->adapter()->items().last()->fileName(), QStringLiteral("Map 4999.qvrx"));
    saveShot(explorer->view()->grab(), QStringLiteral("onedrive_explorer_large_folder.png"));
}

TEST_F(OneDriveExplorerTest, ABurstOfFolderChangesListsOnce) {
    signedInService();
    const QString other = cachedFolder(QStringLiteral("Other"), fake.rootId());
    OneDriveExplorer *explorer = makeExplorer();
    ASSERT_TRUE(settle(explorer));
    const QString shown = explorer->pathStackTop();
    const auto listings = [&] { return requestsTo(QStringLiteral("/children"), "GET").size(); };

    // Drops the requests of the opening listing; the counts below start from 0.
    fake.http().clearRequests();
    for (int i = 0; i < 10; ++i)
        service->dispatchFolderChanged(shown);
    // No events run between the ten notifications and these two checks, so the timer cannot have
    // fired yet: ten changes leave one refresh waiting.
    EXPECT_FALSE(explorer->listerBusy()) << "the listing waits for the burst to end";
    EXPECT_EQ(explorer->scheduledRefreshes(), 1);
    // Under load the burst's timer may fire late: wait for it, not for a fixed time.
    ASSERT_EVENTUALLY(explorer->scheduledRefreshes() == 0);
    ASSERT_TRUE(settle(explorer));
    EXPECT_EQ(listings(), 1);

    fake.http().clearRequests();
    service->dispatchFolderChanged(other);
    // Nothing should happen here, so there is no condition to wait for and a fixed time has to do.
    QTest::qWait(60);
    EXPECT_EQ(listings(), 0) << "another folder changed";

    // A change while the folder is being listed: the answer on its way may
    // predate it, so the folder is listed once more after it.
    explorer->refreshListing();
    // The change must arrive during a listing, or it would be an ordinary one. The count then goes
    // from 0 to 1 for this listing and to 2 for the repeat.
    ASSERT_TRUE(explorer->listerBusy());
    service->dispatchFolderChanged(shown);
    ASSERT_EVENTUALLY(listings() == 2);
    ASSERT_TRUE(settle(explorer));
    EXPECT_EQ(explorer->scheduledRefreshes(), 0);
}

TEST_F(OneDriveExplorerTest, BreadcrumbsAndFolderPickerTitleFromTheFolderCache) {
    signedInService();
    const QString a = cachedFolder(QStringLiteral("A"), fake.rootId());
    const QString b = cachedFolder(QStringLiteral("B"), a);
    // This folder exists in the cache alone and not on the fake drive, so its breadcrumb has to
    // come from the cached record.
    auto unnamed = OneDriveMetadata::folder(QStringLiteral("NONAME!1"));
    unnamed->setParentIdentifier(b);
    service->folderCache()->folderUpdated(*unnamed);
    OneDriveExplorer *picker = makeExplorer(ExplorerModeMoveTarget);
    ASSERT_TRUE(settle(picker));

    const BreadcrumbBarPathItems items = picker->getBreadcrumbPathItems(QStringLiteral("NONAME!1"));
    // One item each for A, B and the unnamed folder; unlike the path stack, the breadcrumbs leave
    // out the root.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0), BreadcrumbBarPathItem::pathItemWithCaption(QStringLiteral("A"), a));
    EXPECT_EQ(items.at(2).caption, QStringLiteral("NONAME!1")) << "a folder without name shows its id";
    EXPECT_TRUE(picker->getBreadcrumbPathItems(fake.rootId()).isEmpty())
        << "the root is the bar's own button";
    const OneDriveFolderInfoItem nameless(QString(), nullptr);
    EXPECT_EQ(OneDriveExplorer::folderName(&nameless), QStringLiteral("undefined folder"));
    EXPECT_EQ(picker->breadcrumbBar()->rootPath(), QStringLiteral("root"));

    picker->navigateToBreadcrumbPath(b);
    EXPECT_EQ(picker->pathStack(), (QStringList{fake.rootId(), a, b}));
    EXPECT_EQ(picker->selectedBrowserItemTitle(), QStringLiteral("\u00abOneDrive\u00bb/A/B"));
    ASSERT_TRUE(settle(picker));
    // The bar calls its root by a fixed word; navigating there must put the drive's own root id on
    // the stack.
    picker->navigateToBreadcrumbPath(QStringLiteral("root"));
    EXPECT_EQ(picker->pathStack(), QStringList{fake.rootId()});
    // Being offline changes the root's part of the path and leaves /A/B as it was.
    NetworkController::instance().setUserOffline(true);
    EXPECT_EQ(
        picker->normalizedPathName(b),
        QStringLiteral("\u00ab%1\u00bb/A/B").arg(localizedString(QStringLiteral("db_offline_root_name"))));
}

TEST_F(OneDriveExplorerTest, APickedFileNeverCachedGetsANavigationRecord) {
    signedInService();
    const QString folder = cachedFolder(QStringLiteral("A"), fake.rootId());
    expectPickedFileRecords(
        {
            {"picture", ExplorerModeCloudImage, QStringLiteral("ABC!12"), true},
            {"item ids ignore letter case", ExplorerModeMapLink, QStringLiteral("abc!12"), true},
            {"another item", ExplorerModeMapLink, QStringLiteral("ABC!13"), false},
            {"folder picker", ExplorerModeMoveTarget, QStringLiteral("ABC!12"), false},
        },
        [this](int mode) { return makeExplorer(mode); }, service->fileInfo(), {fake.rootId(), folder},
        QStringLiteral("ABC!12"));
}

} // namespace quorvix::test
