// The Dropbox explorer over the Dropbox service and the fake Dropbox: the
// folder stack from the map shown, answers for folders no longer shown,
// not-found and error answers, and the directory-changed notification.
#include "clouds/dropbox_fixture.h"

#include "explorers/base/explorer_texts.h"
#include "explorers/dropbox/dropbox_explorer.h"
#include "store/network_controller.h"
#include "support/test_shots.h"

namespace quorvix::test {

// Keeps the explorers a test makes and adds ways to wait for their listings. A listing is
// recognised by the number of requests the fake server has received, so a test notes the count
// before an action and compares afterwards.
class DropboxExplorerTest : public DropboxFixture {
protected:
    void SetUp() override {
        DropboxFixture::SetUp();
        // The network state lives in one shared controller, so each test sets it instead of
        // relying on what an earlier one left.
        NetworkController::instance().setUserOffline(false);
        NetworkController::instance().setNetworkAvailable(true);
    }
    void TearDown() override {
        // The explorers go before the base fixture tears down what they list from.
        dropboxExplorers.clear();
        DropboxFixture::TearDown();
    }
    // The fixture owns the explorer. The pointer stays good when more are made, because a growing
    // vector moves the owning pointers and not the explorers themselves.
    DropboxExplorer *makeDropboxExplorer(int mode = ExplorerModeBrowsing) {
        auto explorer = std::make_unique<DropboxExplorer>(mode);
        explorer->view()->resize(360, 600);
        explorer->setActive(true);
        dropboxExplorers.push_back(std::move(explorer));
        return dropboxExplorers.back().get();
    }
    // Returns at once when the lister is idle, so it is only useful after a listing is known to
    // have started.
    static bool settleDropbox(CloudExplorer *explorer) {
        return QTest::qWaitFor([explorer] { return !explorer->listerBusy(); }, 10000);
    }
    // The first listing starts from the event loop once the explorer is shown.
    static bool firstListingShown(CloudExplorer *explorer) {
        // Being idle is not enough, since that is also true before the first listing starts.
        // Waiting for rows as well means that an empty folder would time out.
        return QTest::qWaitFor(
            [explorer] { return !explorer->listerBusy() && !dropboxRows(explorer).isEmpty(); }, 10000);
    }
    static QStringList dropboxRows(const CloudExplorer *explorer) {
        QStringList names;
        for (const FileListItemPtr &item : explorer->adapter()->items())
            names << item->fileName();
        return names;
    }
    // Waits until the explorer asked for one more listing and has its answer.
    bool listedAgain(CloudExplorer *explorer, int before) {
        // Both conditions are needed: the count rises while the answer is still on its way, and
        // the lister is idle before the request starts.
        return QTest::qWaitFor([&] { return listRequests() > before && !explorer->listerBusy(); }, 10000);
    }
    // Requests answered with an error count too.
    int listRequests() { return fake.http().requestCount(QStringLiteral("/2/files/list_folder")); }

    std::vector<std::unique_ptr<DropboxExplorer>> dropboxExplorers;
};

TEST_F(DropboxExplorerTest, StackRunsFromTheRootToTheFolderOfTheMapShown) {
    // The last part of the path is taken as a folder, so "/A/B" gives three entries ending in
    // "/A/B/".
    EXPECT_EQ(DropboxExplorer::stackForPath(QStringLiteral("/A/B")),
              (QStringList{QStringLiteral("/"), QStringLiteral("/A/"), QStringLiteral("/A/B/")}));
    EXPECT_EQ(DropboxExplorer::stackForPath(QString()), QStringList{QStringLiteral("/")});
    signedInService();
    const QString deep = QStringLiteral("/A/B/C/Deep.qvrx");
    cacheFile(deep, "d", fake.putFile(deep, "d"));
    // The editor shows the map before the explorer is made, because the explorer takes its first
    // stack from it.
    TestEditor editor(service->dropboxProvider(), deep);

    DropboxExplorer *browsing = makeDropboxExplorer();
    EXPECT_EQ(browsing->explorerClassName(), QStringLiteral("DropboxExplorer"));
    EXPECT_EQ(browsing->pathStack(), (QStringList{QStringLiteral("/"), QStringLiteral("/A/"),
                                                  QStringLiteral("/A/B/"), QStringLiteral("/A/B/C/")}));
    ASSERT_TRUE(firstListingShown(browsing));
    EXPECT_EQ(dropboxRows(browsing), QStringList{QStringLiteral("Deep.qvrx")});
    saveShot(browsing->view()->grab(), QStringLiteral("dropbox_explorer_deep.png"));
    // A folder picker starts at the root.
    DropboxExplorer *picker = makeDropboxExplorer(ExplorerModeMoveTarget);
    // The editor still shows the deep map, but a picker does not follow it.
    EXPECT_EQ(picker->pathStack(), QStringList{QStringLiteral("/")});
    ASSERT_TRUE(firstListingShown(picker));
    EXPECT_EQ(dropboxRows(picker), QStringList{QStringLiteral("A")});
}

TEST_F(DropboxExplorerTest, LateNotFoundAndErrorAnswers) {
    signedInService();
    // Putting a file at /A/x.qvrx is enough for the root to list a folder A.
    fake.putFile(QStringLiteral("/A/x.qvrx"), "x");
    DropboxExplorer *explorer = makeDropboxExplorer();
    ASSERT_TRUE(firstListingShown(explorer));
    ASSERT_EQ(dropboxRows(explorer), QStringList{QStringLiteral("A")});

    // A late complete listing of a folder no longer shown: the list empties
    // and the folder shown is listed again.
    auto stale = std::make_shared<FileListItem>(FileListItemType::MindMap);
    stale->setFileName(QStringLiteral("stale.qvrx"));
    const int before = listRequests();
    // Delivered by hand for "/Left/" while the root is shown, so the stale item must not appear.
    explorer->listerCompleted(FileListItems{stale}, QStringLiteral("/Left/"), ListerResult::Online);
    EXPECT_TRUE(dropboxRows(explorer).isEmpty());
    ASSERT_TRUE(listedAgain(explorer, before));
    EXPECT_EQ(listRequests(), before + 1);
    EXPECT_EQ(dropboxRows(explorer), QStringList{QStringLiteral("A")});

    // An error keeps the folder and says so.
    explorer->pushPath(QStringLiteral("/a/"));
    ASSERT_TRUE(listedAgain(explorer, before + 1));
    // The folder was pushed as "/a/" but holds the file put under /A: the case of the path makes
    // no difference.
    EXPECT_EQ(dropboxRows(explorer), QStringList{QStringLiteral("x.qvrx")});
    fake.http().enqueue(QStringLiteral("/2/files/list_folder"), FakeHttpResponse::text(400, "bad request"));
    explorer->refreshListing();
    ASSERT_TRUE(listedAgain(explorer, before + 2));
    // The root and the pushed folder are both still on the stack, though the rows are gone.
    EXPECT_EQ(explorer->pathStack().size(), 2);
    EXPECT_TRUE(dropboxRows(explorer).isEmpty());
    EXPECT_EQ(explorer->emptyText(), explorerText("db_directory_listing_error_state_text"));

    // Not found: one folder back up, which is listed.
    fake.http().enqueue(QStringLiteral("/2/files/list_folder"),
                        FakeHttpResponse::json(
                            409, {{QStringLiteral("error_summary"), QStringLiteral("path/not_found/..")}}));
    explorer->refreshListing();
    // Waits for the shorter stack instead of a request count, because two listings follow: the one
    // answered "not found" and the one of the folder above.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return explorer->pathStack().size() == 1 && !explorer->listerBusy(); }, 10000));
    EXPECT_EQ(explorer->pathStack(), QStringList{QStringLiteral("/")});
    EXPECT_EQ(dropboxRows(explorer), QStringList{QStringLiteral("A")});
}

TEST_F(DropboxExplorerTest, DirectoryChangedRefreshesOnlyTheFolderShownAndNotWhileBusy) {
    signedInService();
    fake.putFile(QStringLiteral("/A/x.qvrx"), "x");
    DropboxExplorer *explorer = makeDropboxExplorer();
    ASSERT_TRUE(firstListingShown(explorer));
    const int first = listRequests();
    explorer->pushPath(QStringLiteral("/A/"));
    ASSERT_TRUE(listedAgain(explorer, first));
    const int before = listRequests();
    service->dispatchDirectoryChanged(QStringLiteral("/Other"));
    // A refresh would make the lister busy at once, as the next notification shows, so this check
    // needs no wait.
    EXPECT_FALSE(explorer->listerBusy());
    service->dispatchDirectoryChanged(QStringLiteral("/a"));
    // "/a" matches the folder shown, "/A/", despite its case and the missing slash at the end.
    EXPECT_TRUE(explorer->listerBusy());
    ASSERT_TRUE(settleDropbox(explorer));
    EXPECT_EQ(listRequests(), before + 1);

    // While the lister is busy, a change is ignored.
    FakeHttpResponse hanging;
    // An answer that does not arrive keeps the lister busy for the rest of the test.
    hanging.hang = true;
    fake.http().enqueue(QStringLiteral("/2/files/list_folder"), hanging);
    explorer->refreshListing();
    // Waits until the request has reached the fake server, so the change below surely comes while
    // the lister is busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listRequests() == before + 2; }, 10000));
    service->dispatchDirectoryChanged(QStringLiteral("/A/"));
    // Gives a request started by mistake time to be counted.
    QTest::qWait(20);
    EXPECT_EQ(listRequests(), before + 2);
    // Ends the hanging listing before the fixture is torn down.
    explorer->cancelLister();
}

} // namespace quorvix::test
