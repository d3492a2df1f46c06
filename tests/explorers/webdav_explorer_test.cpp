// The Nextcloud and Nutstore explorers against a real WebDAV server (started
// by the tests): the first folder, the stack from the open map, what each
// listing answer shows, the folder-changed notifications of the own service
// only, and folders made and listed through the pane.
#include "clouds/webdav_fixture.h"
#include "platform/string_table.h"

#include "clouds/webdav/webdav_cloud.h"
#include "explorers/base/explorer_texts.h"
#include "explorers/webdav/webdav_explorer.h"
#include "store/network_controller.h"
#include "support/test_shots.h"

namespace quorvix::test {

// The fixture owns the explorers it makes; tests hold plain pointers that stay valid until the
// vector is cleared. Each explorer is built on a service held by the base fixture, so the
// explorers must go before those services do.
class WebDavExplorerTest : public WebDavServerFixture {
protected:
    void SetUp() override {
        WebDavServerFixture::SetUp();
        // GoogleTest's skip and fatal failure only leave the function they occur in, so the base's
        // set-up can return here with no server running. This check keeps the rest from going on
        // regardless.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The controller is one instance for the whole process. Both flags are set so that a test
        // does not inherit an offline state from an earlier one.
        NetworkController::instance().setUserOffline(false);
        NetworkController::instance().setNetworkAvailable(true);
    }
    void TearDown() override {
        // The explorers go first, while the services and the server they talk to still exist.
        explorers.clear();
        WebDavServerFixture::TearDown();
    }
    // Takes the service from the fixture's member as it is at the moment of the call, so a test
    // connects the cloud first. The explorer is made active here, and the fixture keeps the
    // ownership.
    WebDAVExplorer *makeExplorer(bool useNutstore, int mode = ExplorerModeBrowsing) {
        std::unique_ptr<WebDAVExplorer> explorer;
        if (useNutstore)
            explorer = std::make_unique<NutstoreExplorer>(mode, nutstore, true);
        else
            explorer = std::make_unique<NextCloudExplorer>(mode, nextcloud);
        explorer->view()->resize(360, 600);
        explorer->setActive(true);
        // The move leaves the local pointer null, which is why the answer is taken from the
        // vector.
        explorers.push_back(std::move(explorer));
        return explorers.back().get();
    }
    // Lets the lister finish and its answers arrive.
    static bool settle(WebDAVExplorer *explorer) {
        // Waits up to 20 seconds for the lister, then lets events run for 20 ms so that queued
        // answers are delivered. Such an answer can start another listing, hence the second look
        // at the lister: false means it timed out or is busy again.
        const bool idle = QTest::qWaitFor([explorer] { return !explorer->listerBusy(); }, 20000);
        QTest::qWait(20);
        return idle && !explorer->listerBusy();
    }
    static QStringList rowNames(const WebDAVExplorer *explorer) {
        QStringList names;
        for (const FileListItemPtr &item : explorer->adapter()->items())
            names << item->fileName();
        return names;
    }
    // Builds map rows by hand for answers that are fed to the explorer directly. The "/x/" path is
    // made up, and the tests compare file names only.
    static FileListItems rowsNamed(const QStringList &names) {
        FileListItems rows;
        for (const QString &name : names) {
            auto row = std::make_shared<FileListItem>(FileListItemType::MindMap);
            row->setFileName(name);
            row->setPath(QStringLiteral("/x/") + name);
            rows << row;
        }
        return rows;
    }

    std::vector<std::unique_ptr<WebDAVExplorer>> explorers;
};

// Runs the same round for both services within one test, so each pass has to take down everything
// it set up.
TEST_F(WebDavExplorerTest, BothPanesStartInTheProgramsFolderAndManageFolders) {
    for (const bool useNutstore : {false, true}) {
        SCOPED_TRACE(useNutstore ? "Nutstore" : "Nextcloud");
        // The casts give both branches of the conditional the same type.
        WebDAVCloud *cloud = useNutstore ? static_cast<WebDAVCloud *>(connectNutstore().get())
                                         : static_cast<WebDAVCloud *>(connectNextcloud().get());
        ASSERT_TRUE(cloud->isInitialized());
        // The services answer under different roots on the test server. The file is put there
        // directly and not through the cloud, so the explorer can learn of it only by listing.
        const QString root = useNutstore ? QStringLiteral("/dav") : QStringLiteral("/remote.php/webdav");
        ASSERT_EQ(server().put(root + QStringLiteral("/Quorvix/Plan.qvrx"), "plan"), 201);
        WebDAVExplorer *explorer = makeExplorer(useNutstore);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(explorer).contains(QStringLiteral("Plan.qvrx")); }, 20000));
        // Stacks are compared as text: the starting folder stands here without a trailing "/",
        // while the stack built from a breadcrumb path below has one on each folder.
        EXPECT_EQ(explorer->pathStack(), (QStringList{QStringLiteral("/"), QStringLiteral("/Quorvix")}));
        EXPECT_EQ(explorer->breadcrumbBar()->rootPath(), QStringLiteral("/"));

        // A folder made through the service shows after its notification.
        ASSERT_TRUE(settle(explorer));
        cloud->addFolder(QStringLiteral("Made Here"), QStringLiteral("/Quorvix/"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(explorer).contains(QStringLiteral("Made Here")); }, 20000));
        // The row shows only what the pane believes; the server's own data proves that the folder
        // was really made.
        EXPECT_TRUE(server().dataExists(QStringLiteral("Quorvix/Made Here")));
        ASSERT_TRUE(settle(explorer));
        saveShot(explorer->view()->grab(),
                 useNutstore ? QStringLiteral("nutstore_pane.png") : QStringLiteral("nextcloud_pane.png"));
        // Going down into it and back by the breadcrumb.
        ASSERT_TRUE(settle(explorer));
        // The whole stack is rebuilt from the path, one entry for each level: "/", "/Quorvix/" and
        // "/Quorvix/Made Here/".
        explorer->navigateToBreadcrumbPath(QStringLiteral("/Quorvix/Made Here/"));
        EXPECT_EQ(explorer->pathStack(), (QStringList{QStringLiteral("/"), QStringLiteral("/Quorvix/"),
                                                      QStringLiteral("/Quorvix/Made Here/")}));
        ASSERT_TRUE(settle(explorer));
        EXPECT_TRUE(rowNames(explorer).isEmpty());
        EXPECT_EQ(explorer->emptyText(), explorerText("map_list_empty_folder"));
        // The order matters: the explorers go before the services they use, then the shared
        // instances and the fixture's own pointers, and the server last. The Nutstore pass then
        // starts without anything of the Nextcloud pass.
        explorers.clear();
        NextCloud::releaseShared();
        Nutstore::releaseShared();
        nextcloud.reset();
        nutstore.reset();
        server().reset();
    }
}

// Browsing and map link modes start in the folder of the open map, the copy and move pickers in
// the program's folder.
TEST_F(WebDavExplorerTest, StackFromTheOpenMapExceptInFolderPickers) {
    connectNextcloud();
    const QString map = QStringLiteral("/A/B/Plan.qvrx");
    // The folders are made one by one because MKCOL does not create missing parents.
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/A"))), 201);
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/A/B"))), 201);
    // The map is only cached and not put on the server; the editor opens it from there and makes
    // it the map the stack is built from.
    cacheFile(map, "plan", QStringLiteral("\"e\""));
    TestEditor editor(nextcloud->webDAVProvider(), map);
    ASSERT_TRUE(editor.currentStorage());
    const struct {
        int mode;
        QStringList stack;
    } cases[] = {
        {ExplorerModeBrowsing, {QStringLiteral("/"), QStringLiteral("/A/"), QStringLiteral("/A/B/")}},
        {ExplorerModeMapLink, {QStringLiteral("/"), QStringLiteral("/A/"), QStringLiteral("/A/B/")}},
        {ExplorerModeCopyTarget, {QStringLiteral("/"), QStringLiteral("/Quorvix")}},
        {ExplorerModeMoveTarget, {QStringLiteral("/"), QStringLiteral("/Quorvix")}},
    };
    for (const auto &c : cases) {
        WebDAVExplorer *explorer = makeExplorer(false, c.mode);
        ASSERT_TRUE(settle(explorer));
        // Emptied first, so that the stack compared below comes from the rebuild and not from the
        // explorer's start.
        explorer->setPathStack({});
        explorer->rebuildStackForCurrentMindMap();
        EXPECT_EQ(explorer->pathStack(), c.stack) << c.mode;
    }
    editor.currentStorage()->dispose();
    // A folder path is accepted without its trailing "/": "/A/B" gives "/", "/A/" and "/A/B/". An
    // empty path still gives the root, so the stack is not empty.
    EXPECT_EQ(WebDAVExplorer::folderStackForPath(QStringLiteral("/A/B")),
              (QStringList{QStringLiteral("/"), QStringLiteral("/A/"), QStringLiteral("/A/B/")}));
    EXPECT_EQ(WebDAVExplorer::folderStackForPath(QString()), QStringList{QStringLiteral("/")});
}

// Hands made-up answers straight to the explorer, as the lister would. Each case starts three
// folders deep with one row, "before", so it shows whether an answer replaces the rows, changes
// the text or leaves the folder.
TEST_F(WebDavExplorerTest, WhatEachListingAnswerShows) {
    connectNextcloud();
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/Quorvix/Sub"))), 201);
    WebDAVExplorer *explorer = makeExplorer(false);
    ASSERT_TRUE(settle(explorer));
    const QString error = explorerText("db_directory_listing_error_state_text");
    const QString empty = explorerText("map_list_empty_folder");
    // Where the explorer lists again (the folder shown, or the parent after a pop) it says so.
    const QString listing = explorerText("db_directory_listing_progress");
    const QStringList deep{QStringLiteral("/"), QStringLiteral("/Quorvix/"), QStringLiteral("/Quorvix/Sub/")};
    // The stack size tells whether the explorer went up. For "not found" it drops from 3 to 2, as
    // "/Quorvix/Sub/" is popped and its parent is listed; for "error" it stays 3 and only the text
    // changes.
    const struct {
        const char *name;
        QString folder;
        ListerResult result;
        bool withRows;
        QStringList rows;
        QString emptyText;
        qsizetype stackSize;
    } cases[] = {
        {"interim of another folder", QStringLiteral("/Elsewhere/"), ListerResult::Interim, true, {"a"}, empty, 3},
        {"late answer of another folder", QStringLiteral("/Quorvix/"), ListerResult::Online, true, {}, listing, 3},
        {"online, without trailing /", QStringLiteral("/Quorvix/Sub"), ListerResult::Online, true, {"a"}, empty, 3},
        {"offline with rows", QStringLiteral("/Quorvix/Sub/"), ListerResult::Offline, true, {"a"}, empty, 3},
        {"offline without rows", QStringLiteral("/Quorvix/Sub/"), ListerResult::Offline, false, {}, listing, 2},
        {"not found", QStringLiteral("/Quorvix/Sub/"), ListerResult::NotFound, false, {}, listing, 2},
        {"error", QStringLiteral("/Quorvix/Sub/"), ListerResult::Error, false, {}, error, 3},
        {"busy: emptied, the text kept", QStringLiteral("/Quorvix/Sub/"), ListerResult::Busy, false, {}, empty, 3},
        {"search error", QString(), ListerResult::SearchError, true, {}, explorerText("explorer_search_error"), 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case that pops a folder or drops a late answer starts a real listing. Its answer has
        // to arrive before the next case, or it would overwrite that case's rows.
        ASSERT_TRUE(settle(explorer));
        explorer->setPathStack(deep);
        // Also brings the empty text to its normal value, which is the one the busy case expects
        // to find kept.
        explorer->listerCompleted(rowsNamed({QStringLiteral("before")}), QStringLiteral("/Quorvix/Sub/"),
                                  ListerResult::Interim);
        // An answer without a list is not the same as an empty list, so the cases without rows
        // pass no value at all.
        const std::optional<FileListItems> items =
            c.withRows ? std::optional<FileListItems>(rowsNamed(c.rows)) : std::nullopt;
        explorer->listerCompleted(items, c.folder, c.result);
        EXPECT_EQ(explorer->emptyText(), c.emptyText);
        EXPECT_EQ(rowNames(explorer), c.rows);
        EXPECT_FALSE(explorer->adapter()->isSearching());
        EXPECT_EQ(explorer->pathStack().size(), c.stackSize);
    }
}

TEST_F(WebDavExplorerTest, OnlyTheOwnServicesNotificationsRefresh) {
    connectNextcloud();
    // Made but not connected: it is needed only to send out a notification.
    nutstore = Nutstore::makeShared(environment());
    WebDAVExplorer *explorer = makeExplorer(false);
    ASSERT_TRUE(settle(explorer));
    const QString listed = dav(QStringLiteral("/Quorvix"));
    ASSERT_TRUE(logShows("PROPFIND", listed, 1));
    // Counted and not assumed to be 1, since starting up may list the folder more than once. The
    // later checks are relative to this number.
    const int before = int(answered("PROPFIND", listed).size());
    // Another WebDAV service's change of the same folder, and another folder of the own service.
    nutstore->dispatchFolderChanged(QStringLiteral("/Quorvix/"));
    nextcloud->dispatchFolderChanged(QStringLiteral("/Other/"));
    // There is no event to wait for when nothing should happen, so an unwanted refresh gets 300 ms
    // to reach the server's log.
    QTest::qWait(300);
    EXPECT_EQ(answered("PROPFIND", listed).size(), before);
    // The shown folder, named without its trailing "/".
    nextcloud->dispatchFolderChanged(QStringLiteral("/Quorvix"));
    ASSERT_TRUE(logShows("PROPFIND", listed, before + 1));
    // The refresh has to end before the explorer goes inactive, or a late request could be
    // mistaken for an answer to the next notification.
    ASSERT_TRUE(settle(explorer));
    // Not while inactive.
    explorer->setActive(false);
    // The shown folder of the own service, which refreshed the pane a moment ago; being inactive
    // is the only difference.
    nextcloud->dispatchFolderChanged(QStringLiteral("/Quorvix/"));
    QTest::qWait(300);
    EXPECT_EQ(answered("PROPFIND", listed).size(), before + 1);
}

// A WebDAV server cannot search: the field is off with its reason, and
// nothing is ever asked of the server for a search.
TEST_F(WebDavExplorerTest, TheSearchFieldIsDisabledWithItsReason) {
    connectNextcloud();
    MindMapSearchField field;
    field.resize(260, field.sizeHint().height());
    WebDAVExplorer *explorer = makeExplorer(false);
    ASSERT_TRUE(settle(explorer));
    explorer->setSearchBar(&field);
    EXPECT_FALSE(field.isEnabled());
    const QString reason = explorerFormat("explorer_search_not_available", {nextcloud->provider()->title()});
    EXPECT_EQ(field.toolTip(), reason);
    // The toolbar's field is narrow: a short text that shows whole, the reason in the tooltip;
    // a wide one shows the reason.
    field.show();
    for (const int width : {150, 600}) {
        SCOPED_TRACE(width);
        // The field is already shown, so the resize event is delivered at once and the text is
        // chosen anew. A hidden widget would get it only when shown.
        field.resize(width, field.sizeHint().height());
        const QString shown = field.placeholderText();
        EXPECT_EQ(shown, width == 600 ? reason : localizedString(QStringLiteral("search_not_available_short")));
        // The text has to fit with a strip as wide as the field's height left over.
        EXPECT_LE(field.fontMetrics().horizontalAdvance(shown), width - field.height());
    }
    // The loop ends at 600, so the picture needs the narrow width set again.
    field.resize(150, field.sizeHint().height());
    saveShot(field.grab(), QStringLiteral("webdav-search-unavailable.png"));
}

// Only the caption is translated: the path of the first item keeps the server's own folder name,
// so it still leads to that folder. The "/" above it gets no item, which makes two.
TEST_F(WebDavExplorerTest, NutstoreShowsItsRootFolderInEnglish) {
    connectNutstore();
    WebDAVExplorer *explorer = makeExplorer(true);
    ASSERT_TRUE(settle(explorer));
    const QString root = QStringLiteral("/") + Nutstore::RootFolderName + QStringLiteral("/Plans/");
    const BreadcrumbBarPathItems items = explorer->getBreadcrumbPathItems(root);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.first().caption, QStringLiteral("My Nutstore"));
    EXPECT_EQ(items.first().path, QStringLiteral("/") + Nutstore::RootFolderName + QLatin1Char('/'));
    EXPECT_EQ(items.last().caption, QStringLiteral("Plans"));
}

} // namespace quorvix::test
