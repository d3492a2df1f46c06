/*
 * Runs cloud explorers against a fake cloud service and checks the path stack, the rows, the empty
 * text, the search field and the requests that go out. The fixture's cloud object plays the
 * server: a test puts items, thumbnails or scripted answers into it, changes its state, and reads
 * back the request strings its lister recorded. Answers can arrive later than the call that asked,
 * so settle comes before the rows are read. Where the order of events matters, holdListerAnswers
 * keeps answers back until releaseListerAnswers delivers them. Explorers made through makeExplorer
 * outlive a test's locals, so local storages and delegates are detached before the test ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "cloud_explorer_fixture.h"
#include "explorers/base/explorer_texts.h"
#include "explorers/filelist/file_list_adapter.h"
#include "explorers/filelist/file_list_cell_view.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "toolbar_probe.h"

namespace quorvix::test {
namespace {

// One explorer is led through disconnected, initialising, ready and back to disconnected. The
// field is attached while the service is still disconnected, so its enabled state has to follow
// every change, not just the state found on attaching.
TEST_F(CloudExplorerTest, StateTransitionsEmptyTheListAndSetTextAndSearch) {
    MindMapSearchField field;
    FakeCloudExplorer *explorer = makeExplorer();
    explorer->setSearchBar(&field);
    MindMapProvider *own = cloud->provider().get();
    // 1: disconnected.
    EXPECT_EQ(explorer->cloudState(), CloudServiceState::Disconnected);
    EXPECT_EQ(explorer->emptyText(), own->cloudDisconnectedStateString());
    EXPECT_FALSE(field.isEnabled());
    // 2: initialising.
    cloud->authorized = true;
    // The flag is set first and announced second, so the explorer reads the new value when it
    // reacts. Being authorized is not enough to list anything: the state stays at Initializing
    // until setInitialized.
    cloud->performAuthorizedChanged();
    EXPECT_EQ(explorer->cloudState(), CloudServiceState::Initializing);
    EXPECT_EQ(explorer->emptyText(), explorerText("cloud_initializing_progress"));
    EXPECT_FALSE(field.isEnabled());
    EXPECT_TRUE(explorer->adapter()->items().isEmpty());
    // 3: ready: the root is listed.
    cloud->setInitialized(true);
    EXPECT_TRUE(field.isEnabled());
    // The root is on the stack as soon as the service is ready, before any answer has come; the
    // rows are checked only after settle.
    EXPECT_EQ(explorer->pathStack(), QStringList{"/"});
    ASSERT_TRUE(settle(explorer));
    EXPECT_EQ(rowNames(explorer), (QStringList{"Maps", "Manual.pdf", "Outline.opml", "Photo.png", "Welcome.qvrx"}));
    // The empty text is set even though five rows are showing. It describes the folder in case the
    // list has nothing to draw, so it can be checked whatever the row count.
    EXPECT_EQ(explorer->emptyText(), explorerText("map_list_empty_folder"));
    // Back to disconnected: stack, list and search emptied.
    explorer->pushPath(QStringLiteral("/Maps/"));
    // The subfolder has to be fully listed before the service goes away. Otherwise the stack, the
    // rows and the breadcrumb buttons might be empty already, and the checks below would prove
    // nothing.
    ASSERT_TRUE(settle(explorer));
    cloud->authorized = false;
    cloud->performAuthorizedChanged();
    EXPECT_TRUE(explorer->pathStack().isEmpty());
    EXPECT_TRUE(explorer->adapter()->items().isEmpty());
    EXPECT_TRUE(explorer->breadcrumbBar()->pathButtons().isEmpty());
    EXPECT_FALSE(field.isEnabled());
}

// A place whose lister cannot search offers no search: the field is
// disabled and says why; the next place that can search gets it back whole.
TEST_F(CloudExplorerTest, APlaceThatCannotSearchDisablesTheFieldAndSaysSo) {
    makeReady();
    MindMapSearchField field;
    field.resize(600, field.sizeHint().height()); // room for the whole reason
    field.show();
    // Taken before an explorer has touched the field, so it can be compared with the text the
    // field has once a searching explorer gets it back.
    const QString scope = field.placeholderText();
    // Built by hand because makeExplorer activates the explorer at once, and listersSearch has to
    // be off before the first listing starts.
    auto blind = std::make_unique<FakeCloudExplorer>(ExplorerModeBrowsing, cloud, QStringLiteral("OtherCloudExplorer"));
    blind->listersSearch = false;
    blind->setActive(true);
    blind->setSearchBar(&field);
    ASSERT_TRUE(settle(blind.get()));
    EXPECT_FALSE(field.isEnabled());
    const QString reason = explorerFormat("explorer_search_not_available", {cloud->provider()->title()});
    EXPECT_EQ(field.placeholderText(), reason);
    EXPECT_FALSE(field.scopeAction()->isVisible()) << "no scope to choose where nothing is searched";
    // Coming back ready keeps it so.
    cloud->setInitialized(false);
    // Becoming ready normally enables the field, as the state test shows, so a full round through
    // not ready and ready must still respect a lister that cannot search.
    cloud->setInitialized(true);
    EXPECT_FALSE(field.isEnabled());
    EXPECT_EQ(field.placeholderText(), reason);

    // The window hands the field to a place that searches.
    blind->setSearchBar(static_cast<MindMapSearchField *>(nullptr));
    FakeCloudExplorer *searching = makeExplorer();
    searching->setSearchBar(&field);
    EXPECT_TRUE(field.isEnabled());
    EXPECT_EQ(field.placeholderText(), scope);
    EXPECT_TRUE(field.scopeAction()->isVisible());
}

// The editor's map is set before the explorer becomes ready, so the explorer derives its stack
// from the map's path: /Maps/Plan.qvrx gives / and /Maps/, and the row of Plan.qvrx is selected.
TEST_F(CloudExplorerTest, ReadyWhileTheEditorShowsAMapRebuildsTheStackAndSelectsIt) {
    const MindMapStoragePtr storage = cloud->provider()->createStorage(QStringLiteral("/Maps/Plan.qvrx"));
    editor.storage = storage.get();
    FakeCloudExplorer *explorer = readyExplorer();
    EXPECT_EQ(explorer->pathStack(), (QStringList{"/", "/Maps/"}));
    EXPECT_EQ(rowNames(explorer), (QStringList{"Work", "Plan.qvrx"}));
    ASSERT_TRUE(explorer->selectedFileListItem());
    EXPECT_EQ(explorer->selectedFileListItem()->path(), QStringLiteral("/Maps/Plan.qvrx"));
    QStringList captions;
    for (const BreadcrumbBarButton &button : explorer->breadcrumbBar()->pathButtons())
        captions << button.caption;
    // The root gets no button of its own: a stack of two entries yields the single caption Maps.
    EXPECT_EQ(captions, QStringList{"Maps"});
    // Selecting the shown map does not open it again.
    EXPECT_TRUE(editor.events.filter(QStringLiteral("asyncOpen")).isEmpty());
    // The editor holds a plain pointer to a storage owned by this test's local variable, so it is
    // cleared before that local goes away.
    editor.storage = nullptr;
}

// A map saved here and not yet uploaded says so on its row until the upload lands.
TEST_F(CloudExplorerTest, ARowShowsChangesNotOnTheServerUntilTheyAre) {
    FakeCloudExplorer *explorer = readyExplorer();
    ASSERT_TRUE(settle(explorer));
    const int row = int(rowNames(explorer).indexOf(QStringLiteral("Welcome.qvrx")));
    ASSERT_GE(row, 0);
    FileListAdapter *adapter = explorer->adapter();
    const QString fileId = adapter->itemAt(row)->path();
    // Asks the adapter for a fresh cell on every call, so each check sees the row as it would be
    // drawn at that moment.
    const auto details = [&] {
        FileListCell cell;
        EXPECT_TRUE(adapter->fileListCell(adapter->index(row), 1.0, &cell));
        return cell.details;
    };
    const QString mark = localizedString(QStringLiteral("cloud_changes_not_uploaded"));
    EXPECT_FALSE(details().contains(mark));
    QList<QModelIndex> repainted;
    QObject::connect(adapter, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &top, const QModelIndex &) { repainted << top; });

    cloud->mapSavedLocally(fileId);
    // The mark must lead the details line, not just occur in it. The dataChanged check that
    // follows matters as well: without that signal the view would go on showing the old text.
    EXPECT_TRUE(details().startsWith(mark)) << details().toStdString();
    EXPECT_FALSE(repainted.isEmpty());
    // The stamp is read after the save, so the arrival reported here covers that save. The mark
    // has to go without the test asking for a new listing.
    cloud->changesReachedServer(fileId, cloud->unsentChangesStamp(fileId));
    EXPECT_FALSE(details().contains(mark));
}

// Feeds each kind of answer straight into listerCompleted, bypassing the lister, and compares the
// stack, row count, empty text and breadcrumb bar with a table. Every case starts from /Maps/
// listed with two rows.
TEST_F(CloudExplorerTest, EveryListerResultIsShownAsTheTableSays) {
    FakeCloudExplorer *explorer = readyExplorer();
    explorer->pushPath(QStringLiteral("/Maps/"));
    ASSERT_TRUE(settle(explorer));
    // One item, where the listed folder has two. The row count thus tells the outcomes apart: 1
    // means the answer replaced the rows, 0 that they were cleared, 2 that they were left alone.
    const FileListItems one = {cloud->tree.value(QStringLiteral("/Maps/")).value(1)};
    const QString error = explorerText("db_directory_listing_error_state_text");
    const QString progress = explorerText("db_directory_listing_progress");
    // items without a value means that no list came at all. Offline shows the difference: with
    // items it is treated like Online, without them the explorer leaves the folder. Busy changes
    // nothing, so the two old rows and their empty text stay. Only SearchResults disables the
    // breadcrumb bar; SearchError leaves it enabled.
    const struct {
        const char *name;
        ListerResult result;
        std::optional<FileListItems> items;
        QString folder;
        QStringList stack;
        int rows;
        QString emptyText;
        bool barEnabled;
    } cases[] = {
        {"online", ListerResult::Online, one, "/Maps/", {"/", "/Maps/"}, 1, explorerText("map_list_empty_folder"), true},
        {"interim", ListerResult::Interim, one, "/Maps/", {"/", "/Maps/"}, 1, explorerText("map_list_empty_folder"), true},
        {"offline with items", ListerResult::Offline, one, "/Maps/", {"/", "/Maps/"}, 1,
         explorerText("map_list_empty_folder"), true},
        // These go back to the parent, which is listed at once.
        {"offline without items", ListerResult::Offline, std::nullopt, "/Maps/", {"/"}, 0, progress, true},
        {"not found", ListerResult::NotFound, std::nullopt, "/Maps/", {"/"}, 0, progress, true},
        {"error", ListerResult::Error, std::nullopt, "/Maps/", {"/", "/Maps/"}, 0, error, true},
        {"busy", ListerResult::Busy, std::nullopt, "/Maps/", {"/", "/Maps/"}, 2, explorerText("map_list_empty_folder"),
         true},
        {"search results", ListerResult::SearchResults, one, QString(), {"/", "/Maps/"}, 1,
         explorerText("map_list_no_search_matches"), false},
        {"search error", ListerResult::SearchError, std::nullopt, QString(), {"/", "/Maps/"}, 0,
         explorerText("explorer_search_error"), true},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Start from the listed /Maps/ folder.
        explorer->setPathStack({QStringLiteral("/"), QStringLiteral("/Maps/")});
        // The case before may have moved the stack to the parent or cleared the rows, so stack and
        // listing are both set up again.
        explorer->refreshListing();
        ASSERT_TRUE(settle(explorer));
        ASSERT_EQ(explorer->adapter()->rowCount(), 2);
        // Cases that go back to the parent start listing it at once. Holding that answer keeps the
        // progress text and the zero rows in place while they are checked.
        cloud->holdListerAnswers = true;
        explorer->listerCompleted(entry.items, entry.folder, entry.result);
        EXPECT_EQ(explorer->pathStack(), entry.stack);
        EXPECT_EQ(explorer->adapter()->rowCount(), entry.rows);
        EXPECT_EQ(explorer->emptyText(), entry.emptyText);
        EXPECT_EQ(explorer->breadcrumbBar()->isEnabled(), entry.barEnabled);
        // Holding ends before the release, so that a listing started from here on is answered
        // normally and settle can finish.
        cloud->holdListerAnswers = false;
        cloud->releaseListerAnswers();
        settle(explorer);
        // The search results case disables the bar without a real search that could be cancelled,
        // so it is enabled by hand for the next case.
        explorer->breadcrumbBar()->setEnabled(true);
    }
    // An answer for a folder no longer shown lists the folder shown again.
    explorer->setPathStack({QStringLiteral("/"), QStringLiteral("/Maps/")});
    const int before = int(cloud->lastLister->requests.size());
    // The stack ends in /Maps/ but the answer is for the root. Its item must not be shown: the
    // rows are cleared and exactly one new request goes out for /Maps/.
    explorer->listerCompleted(one, QStringLiteral("/"), ListerResult::Online);
    EXPECT_TRUE(explorer->adapter()->items().isEmpty());
    EXPECT_EQ(explorer->emptyText(), explorerText("db_directory_listing_progress"));
    ASSERT_EQ(cloud->lastLister->requests.size(), before + 1);
    // A listing is recorded as folder, type mask and sort order. Here the mask is 254 and the 0
    // means by name; sorting on date turns the last part into 1.
    EXPECT_EQ(cloud->lastLister->requests.last(), QStringLiteral("list:/Maps/:254:0"));
    ASSERT_TRUE(settle(explorer));
    EXPECT_EQ(rowNames(explorer), (QStringList{"Work", "Plan.qvrx"}));
}

// Both answers are held from the start, so each release lets one step through: the interim list
// first, with the lister still busy, then the final one, which ends the work.
TEST_F(CloudExplorerTest, InterimThenOnlineShowsTheListTwiceTheSecondReplacingTheFirst) {
    cloud->interimFirst = true;
    cloud->holdListerAnswers = true;
    makeReady();
    FakeCloudExplorer *explorer = makeExplorer();
    cloud->releaseListerAnswers();
    const FileListItems interim = explorer->adapter()->items();
    ASSERT_EQ(interim.size(), 5);
    EXPECT_TRUE(explorer->listerBusy());
    cloud->releaseListerAnswers();
    EXPECT_FALSE(explorer->listerBusy());
    ASSERT_EQ(explorer->adapter()->items().size(), 5);
    // Both lists have five items, so the count cannot show that the second took over. The first
    // item has to be a different object.
    EXPECT_NE(explorer->adapter()->items().value(0), interim.value(0));
}

TEST_F(CloudExplorerTest, SwitchingTheSortOrderMovesTheRowsShownKeepingSelectionAndThumbnails) {
    // The date order differs from the name order.
    const QDateTime day(QDate(2026, 2, 1), QTime(9, 0));
    const QStringList newestFirst = {"Welcome.qvrx", "Photo.png", "Outline.opml", "Manual.pdf"};
    // Each file is an hour older than the one before it in newestFirst: Welcome.qvrx gets 9:00,
    // Photo.png 8:00, Outline.opml 7:00 and Manual.pdf 6:00. The folder is skipped, as Maps stays
    // on top in both orders.
    for (const FileListItemPtr &item : cloud->tree[QStringLiteral("/")])
        if (!item->isDirectory())
            item->setModified(day.addSecs(-3600 * newestFirst.indexOf(item->fileName())));
    QImage thumbnail(60, 40, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(QColor(0, 140, 90));
    cloud->thumbnails.insert(QStringLiteral("/Welcome.qvrx"), thumbnail);
    FakeCloudExplorer *explorer = readyExplorer();
    explorer->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->view()));
    explorer->tableView()->viewport()->repaint();
    explorer->adapter()->fetchRequestedThumbnails(); // what the paint asked for
    ASSERT_EQ(rowNames(explorer), (QStringList{"Maps", "Manual.pdf", "Outline.opml", "Photo.png", "Welcome.qvrx"}));
    ASSERT_EQ(cloud->thumbnailRequests.count(QStringLiteral("/Welcome.qvrx")), 1);
    selectRowNamed(explorer, QStringLiteral("Manual.pdf"));
    // Attached after the first listing, so it counts only resets that the sort switch causes.
    QSignalSpy resets(explorer->adapter(), &QAbstractItemModel::modelReset);

    // The rows move where they stand: no listing, no reset, no thumbnail asked again.
    const qsizetype requests = cloud->lastLister->requests.size();
    explorer->setSortOnDate(true);
    EXPECT_EQ(cloud->lastLister->requests.size(), requests);
    EXPECT_EQ(rowNames(explorer), (QStringList{"Maps", "Welcome.qvrx", "Photo.png", "Outline.opml", "Manual.pdf"}));
    // Manual.pdf was selected at row 1 and is the oldest file, so it moves to row 4 and the
    // selection has to move with it.
    EXPECT_TRUE(explorer->tableView()->selectionModel()->isRowSelected(4));
    ASSERT_TRUE(explorer->selectedFileListItem());
    EXPECT_EQ(explorer->selectedFileListItem()->fileName(), QStringLiteral("Manual.pdf"));
    // Painting is what makes rows ask for thumbnails. If the moved row had lost its image, this
    // paint would ask again and the count would rise to 2.
    explorer->tableView()->viewport()->repaint();
    explorer->adapter()->fetchRequestedThumbnails();
    EXPECT_EQ(cloud->thumbnailRequests.count(QStringLiteral("/Welcome.qvrx")), 1);
    EXPECT_EQ(resets.size(), 0);
    // The next listing comes in the new order.
    explorer->refreshListing();
    EXPECT_EQ(cloud->lastLister->requests.last(), QStringLiteral("list:/:254:1"));
    ASSERT_TRUE(settle(explorer));
    EXPECT_EQ(rowNames(explorer), (QStringList{"Maps", "Welcome.qvrx", "Photo.png", "Outline.opml", "Manual.pdf"}));

    // A switch while a listing is on its way: the answer, asked in the old order, is shown in the new one.
    cloud->holdListerAnswers = true;
    explorer->refreshListing();
    // The pending request was sent while the date order was in force, so the rows must be put in
    // name order when its answer arrives.
    explorer->setSortOnDate(false);
    cloud->releaseListerAnswers();
    EXPECT_EQ(rowNames(explorer), (QStringList{"Maps", "Manual.pdf", "Outline.opml", "Photo.png", "Welcome.qvrx"}));

    // While search results show, the switch lists the search again.
    cloud->holdListerAnswers = false;
    // The tree keeps its own order, not the displayed one: entry 1 is Welcome.qvrx, although that
    // row is shown last.
    cloud->searchResults = {cloud->tree.value(QStringLiteral("/")).value(1)};
    explorer->setSearchFilter(QStringLiteral("Wel"));
    ASSERT_TRUE(settle(explorer));
    explorer->setSortOnDate(true);
    // The last part of a search request stays 0 with the date order on, so unlike in a listing it
    // does not carry the sort order.
    EXPECT_EQ(cloud->lastLister->requests.last(), QStringLiteral("search:Wel:0"));
    explorer->view()->hide();
}

// Covers the ways up the stack: popPath, the Left key, the breadcrumb bar and the goBack command.
// None may empty the stack below the root, and none may move it while a search text is set.
TEST_F(CloudExplorerTest, BackSearchAndTheBreadcrumbGuardTheStack) {
    MindMapSearchField field;
    FakeCloudExplorer *explorer = readyExplorer();
    explorer->setSearchBar(&field);
    settle(explorer);
    // Back at the root does nothing.
    explorer->popPath();
    EXPECT_EQ(explorer->pathStack(), QStringList{"/"});
    explorer->pushPath(QStringLiteral("/Maps/"));
    ASSERT_TRUE(settle(explorer));
    explorer->pushPath(QStringLiteral("/Maps/Work/"));
    ASSERT_TRUE(settle(explorer));
    // Left in the list goes back.
    explorer->tableView()->setFocus();
    QTest::keyClick(explorer->tableView(), Qt::Key_Left);
    EXPECT_EQ(explorer->pathStack(), (QStringList{"/", "/Maps/"}));
    ASSERT_TRUE(settle(explorer));
    // A search text blocks going back and the bar.
    cloud->searchResults = {cloud->tree.value(QStringLiteral("/")).value(1)};
    field.setText(QStringLiteral("Welc"));
    // The handler is called directly, so the search starts here without depending on signals from
    // the field.
    explorer->searchBarTextChange(&field);
    EXPECT_EQ(cloud->lastLister->requests.last(), QStringLiteral("search:Welc:0"));
    ASSERT_TRUE(settle(explorer));
    EXPECT_EQ(rowNames(explorer), QStringList{"Welcome.qvrx"});
    EXPECT_FALSE(explorer->breadcrumbBar()->isEnabled());
    // Either call would take the stack from /Maps/ to the root if it were not blocked, so one
    // unchanged stack afterwards checks both.
    explorer->popPath();
    explorer->navigateToBreadcrumbPath(QStringLiteral("/"));
    EXPECT_EQ(explorer->pathStack(), (QStringList{"/", "/Maps/"}));
    UIValidator back(QStringLiteral("goBack"));
    EXPECT_FALSE(explorer->validateUserInterfaceItem(back));
    saveShot(explorer->view()->grab(), QStringLiteral("cloud_explorer_search.png"));
    // Clearing it lists the folder again.
    explorer->cancelSearchFilter();
    // The folder stayed on the stack during the search, so clearing the text can return to /Maps/
    // instead of the root.
    EXPECT_EQ(cloud->lastLister->requests.last(), QStringLiteral("list:/Maps/:254:0"));
    ASSERT_TRUE(settle(explorer));
    EXPECT_TRUE(explorer->breadcrumbBar()->isEnabled());
    explorer->navigateToBreadcrumbPath(QStringLiteral("/"));
    EXPECT_EQ(explorer->pathStack(), QStringList{"/"});
    // The field is a local and the explorer lives on in the fixture, so the explorer lets go of it
    // first.
    explorer->setSearchBar(static_cast<MindMapSearchField *>(nullptr));
}

// Each part changes the search text while an earlier answer is still held, then releases it. What
// counts is the text at the moment the answer arrives, not the one in force when it was asked for.
TEST_F(CloudExplorerTest, TheListShowsWhatTheSearchFieldSaysWhileAnAnswerIsOnItsWay) {
    FakeCloudExplorer *explorer = readyExplorer();
    ASSERT_TRUE(settle(explorer));
    const FileListItemPtr welcome = cloud->tree.value(QStringLiteral("/")).value(1);
    cloud->searchResults = {welcome};
    cloud->holdListerAnswers = true;

    // More typed while the search for the first letters is on its way: the
    // rows found are those of the whole text.
    explorer->setSearchFilter(QStringLiteral("We"));
    explorer->setSearchFilter(QStringLiteral("Welc"));
    EXPECT_EQ(cloud->lastLister->requests.last(), QStringLiteral("search:Welc:0"));
    cloud->releaseListerAnswers();
    EXPECT_EQ(rowNames(explorer), QStringList{"Welcome.qvrx"});
    // The superseded search for the shorter text must not leave the explorer waiting for an answer
    // that no longer matters.
    EXPECT_FALSE(explorer->listerBusy());

    // The field emptied while a search is on its way: the folder shows, not the results.
    explorer->setSearchFilter(QStringLiteral("Man"));
    explorer->cancelSearchFilter();
    EXPECT_EQ(cloud->lastLister->requests.last(), QStringLiteral("list:/:254:0"));
    cloud->releaseListerAnswers();
    // The folder's rows alone would not be enough: an adapter still in search mode would treat
    // this listing as search results.
    EXPECT_FALSE(explorer->adapter()->isSearching());
    EXPECT_EQ(rowNames(explorer),
              (QStringList{"Maps", "Manual.pdf", "Outline.opml", "Photo.png", "Welcome.qvrx"}));
    EXPECT_TRUE(explorer->breadcrumbBar()->isEnabled());

    // A search typed while the folder is being listed runs once that text is in.
    explorer->refreshListing();
    explorer->setSearchFilter(QStringLiteral("Welc"));
    EXPECT_EQ(cloud->lastLister->requests.last(), QStringLiteral("search:Welc:0"));
    cloud->releaseListerAnswers();
    EXPECT_TRUE(explorer->adapter()->isSearching());
    EXPECT_EQ(rowNames(explorer), QStringList{"Welcome.qvrx"});
    cloud->holdListerAnswers = false;
}

// A change reported during a listing may be missing from the answer on its way. The explorer has
// to remember the change and list again afterwards, and only for the folder it shows.
TEST_F(CloudExplorerTest, AChangeToTheFolderWhileItIsListedListsItAgainOnceTheAnswerIsIn) {
    FakeCloudExplorer *explorer = readyExplorer();
    ASSERT_TRUE(settle(explorer));
    const auto folderChanged = [&](const QString &folder) {
        NotificationCenter::defaultCenter().postNotification(
            QStringLiteral("quorvix.fake.FolderChangedNotification"),
            static_cast<CloudService *>(cloud.get()), {{QStringLiteral("folder-id"), folder}});
    };
    // The server answered the listing on its way before a map was added there.
    cloud->scripted[QStringLiteral("/")] << std::make_pair(
        ListerResult::Online, std::optional<FileListItems>(cloud->tree.value(QStringLiteral("/"))));
    cloud->holdListerAnswers = true;
    explorer->refreshListing();
    // The scripted answer was copied from the tree before this line, so it lacks the new map,
    // while a later listing can find it.
    cloud->add(QStringLiteral("/"), QStringLiteral("Added.qvrx"), FileListItemType::MindMap);
    folderChanged(QStringLiteral("/Maps/")); // another folder's change asks for nothing
    folderChanged(QStringLiteral("/"));
    // Counted after both notifications. A listing started by one of them at once would already be
    // included, so only one put off until the answer is in brings the count to asked + 1.
    const int asked = int(cloud->lastLister->requests.size());
    // Switched off before the release, so the follow-up listing is answered without another
    // release.
    cloud->holdListerAnswers = false;
    cloud->releaseListerAnswers();
    EXPECT_FALSE(rowNames(explorer).contains(QStringLiteral("Added.qvrx")));
    // The folder is listed once more, and the row is there.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rowNames(explorer).contains(QStringLiteral("Added.qvrx")); }, 30000));
    ASSERT_TRUE(settle(explorer));
    EXPECT_EQ(cloud->lastLister->requests.size(), asked + 1);
}

// Settings are stored under the explorer's class name. Two names are used side by side, then new
// explorers are made under each to see what they read back.
TEST_F(CloudExplorerTest, SettingsAreKeptPerExplorerClass) {
    makeReady();
    FakeCloudExplorer *first = makeExplorer(ExplorerModeBrowsing, QStringLiteral("FakeCloudExplorer"));
    FakeCloudExplorer *second = makeExplorer(ExplorerModeBrowsing, QStringLiteral("OtherCloudExplorer"));
    settle(first);
    settle(second);
    EXPECT_TRUE(first->showThumbnails());
    EXPECT_FALSE(first->sortOnDate());
    EXPECT_TRUE(first->filterAllFileTypes());
    first->setSortOnDate(true);
    settle(first);
    first->setFilterAllFileTypes(false);
    settle(first);
    // The filter change lists again with both settings applied: mask 6 in place of 254, and 1 for
    // the date order.
    EXPECT_EQ(static_cast<ExplorerFakeLister *>(first->lister())->requests.last(), QStringLiteral("list:/:6:1"));
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("FakeCloudExplorer.SortOnDate")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("FakeCloudExplorer.TypeFilter.ShowAllTypes")));
    // Asks whether a value is stored at all, since reading the flag would give false both for an
    // unset key and for a stored false.
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("OtherCloudExplorer.SortOnDate")));
    auto again = std::make_unique<FakeCloudExplorer>(ExplorerModeBrowsing, cloud, QStringLiteral("OtherCloudExplorer"));
    again->view();
    EXPECT_FALSE(again->sortOnDate());
    // The class name is left to its default, and the settings read back show that this is the name
    // the first explorer used.
    auto firstAgain = std::make_unique<FakeCloudExplorer>(ExplorerModeBrowsing, cloud);
    firstAgain->view();
    EXPECT_TRUE(firstAgain->sortOnDate());
    EXPECT_FALSE(firstAgain->filterAllFileTypes());
}

// Paints rows and counts the thumbnail requests that reach the service. A map is asked for once
// per listing however often it is painted, and other files are not asked for.
TEST_F(CloudExplorerTest, ThumbnailsAreAskedOncePerPaintedMapAndTogglingOnRelists) {
    QImage thumbnail(60, 40, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(QColor(255, 140, 0));
    cloud->thumbnails.insert(QStringLiteral("/Welcome.qvrx"), thumbnail);
    FakeCloudExplorer *explorer = readyExplorer();
    explorer->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->view()));
    QTest::qWait(20);
    // Painted rows ask; their thumbnails come on the event loop.
    const auto paintTwice = [explorer] {
        explorer->view()->repaint();
        ASSERT_EVENTUALLY(explorer->adapter()->requestedThumbnailCount() == 0);
        // The second paint would ask again for a map that still counted as missing its thumbnail.
        // The fetch then sends such requests at once, so they would show up in the counts.
        explorer->view()->repaint();
        explorer->adapter()->fetchRequestedThumbnails();
    };
    // A fatal assertion inside the lambda only returns from the lambda, so this wrapper is needed
    // to stop the test as well.
    ASSERT_NO_FATAL_FAILURE(paintTwice());
    // Only maps, each once: the one without a thumbnail is marked and not asked again.
    cloud->add(QStringLiteral("/"), QStringLiteral("Bare.qvrx"), FileListItemType::MindMap);
    explorer->refreshListing();
    ASSERT_TRUE(settle(explorer));
    ASSERT_NO_FATAL_FAILURE(paintTwice());
    EXPECT_EQ(cloud->thumbnailRequests.count(QStringLiteral("/Welcome.qvrx")), 2); // once per listing
    // Bare.qvrx was added after the first round, so it took part in one listing only. It was
    // painted twice there, and having no thumbnail must not lead to a second request.
    EXPECT_EQ(cloud->thumbnailRequests.count(QStringLiteral("/Bare.qvrx")), 1);
    // Matches the names Photo.png and Manual.pdf, but no .qvrx path.
    EXPECT_EQ(cloud->thumbnailRequests.filter(QStringLiteral(".p")).size(), 0);
    saveShot(explorer->view()->grab(), QStringLiteral("cloud_explorer_thumbnails.png"));
    // Off does not relist, on does.
    const qsizetype requests = cloud->lastLister->requests.size();
    explorer->setShowThumbnails(false);
    EXPECT_EQ(cloud->lastLister->requests.size(), requests);
    explorer->setShowThumbnails(true);
    EXPECT_EQ(cloud->lastLister->requests.size(), requests + 1);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("FakeCloudExplorer.ShowThumbnails")));
    explorer->view()->hide();
}

// Makes one explorer per mode and selects each sample row in turn, comparing the type mask, the
// dimming of files and the answer a picker would give.
TEST_F(CloudExplorerTest, ModesGiveTheirTypeMaskPickerAnswerAndDimming) {
    makeReady();
    struct Expect {
        quint32 mask;
        QString folder, map, image, pdf;
    };
    const QString top = QStringLiteral("/");
    // Indexed by mode, so the order of the entries matters. An empty answer means that selecting
    // such a row picks nothing. In the last two modes the answer is the folder being shown, /,
    // whichever row is selected.
    const Expect expected[] = {
        {254, {}, {}, {}, {}},
        {250, {}, {}, "/Photo.png", "/Manual.pdf"},
        {250, {}, {}, "/Photo.png", {}},
        {6, {}, "/Welcome.qvrx", {}, {}},
        {254, top, top, top, top},
        {254, top, top, top, top},
    };
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        FakeCloudExplorer *explorer = makeExplorer(mode);
        ASSERT_TRUE(settle(explorer));
        EXPECT_EQ(explorer->getFileListItemTypeFilter(), expected[mode].mask);
        EXPECT_EQ(explorer->adapter()->displayFilesGrayed(), mode >= 4);
        EXPECT_EQ(explorer->canShowThumbnails(), mode == 0 || mode == 3);
        const struct {
            const char *name;
            QString answer;
        } picks[] = {{"Maps", expected[mode].folder},
                     {"Welcome.qvrx", expected[mode].map},
                     {"Photo.png", expected[mode].image},
                     {"Manual.pdf", expected[mode].pdf}};
        for (const auto &pick : picks) {
            // The mode's type mask can keep a sample row out of the list; there is then nothing to
            // select.
            if (rowOf(explorer, QString::fromLatin1(pick.name)) < 0)
                continue;
            selectRowNamed(explorer, QString::fromLatin1(pick.name));
            EXPECT_EQ(explorer->selectedBrowserItem(), pick.answer) << pick.name;
        }
        if (mode == 5)
            saveShot(explorer->view()->grab(), QStringLiteral("cloud_explorer_move_picker.png"));
    }
    // Dropping the filter narrows mode 0 to folders and maps.
    explorers.front()->setFilterAllFileTypes(false);
    // The first explorer in the list comes from the loop's first pass, mode 0, whose mask was 254
    // until the filter was dropped.
    EXPECT_EQ(explorers.front()->getFileListItemTypeFilter(), 6u);
}

// Two pickers with different modes report to the same recorder, so a single entry after the
// network goes away shows that just one of them ended.
TEST_F(CloudExplorerTest, LosingTheNetworkEndsAMovePickerWithNothing) {
    struct RecordingBrowser : MindMapBrowserDelegate {
        void endBrowserWithSelection(const QString &selection) override { ends << selection; }
        QStringList ends;
    } browser;
    FakeCloudExplorer *explorer = readyExplorer(ExplorerModeMoveTarget);
    explorer->setBrowserDelegate(&browser);
    FakeCloudExplorer *copy = makeExplorer(ExplorerModeCopyTarget);
    copy->setBrowserDelegate(&browser);
    NetworkController::instance().setUserOffline(true);
    ASSERT_EQ(browser.ends.size(), 1);
    // A null string, not merely an empty one, tells the delegate that nothing was picked.
    EXPECT_TRUE(browser.ends.first().isNull());
    // The network controller is one shared instance, so the offline flag is put back for the tests
    // that follow.
    NetworkController::instance().setUserOffline(false);
    // The recorder is a local and both explorers outlive it, so neither may keep pointing to it.
    explorer->setBrowserDelegate(nullptr);
    copy->setBrowserDelegate(nullptr);
}

// Covers answers that arrive too late: after the explorer is gone, after its lister was cancelled
// by a state change, and with a lister that cannot be used again.
TEST_F(CloudExplorerTest, DestroyingTheExplorerWithAnAnswerPendingReachesNothing) {
    makeReady();
    {
        // Owned by this block and not by the fixture, so the explorer is destroyed at the closing
        // brace while its answer is still held.
        auto explorer = std::make_unique<FakeCloudExplorer>(ExplorerModeBrowsing, cloud);
        explorer->view();
        cloud->holdListerAnswers = true;
        explorer->setActive(true);
        ASSERT_TRUE(explorer->listerBusy());
    }
    // The answer of the destroyed explorer's lister arrives now: nothing is called.
    ASSERT_EQ(cloud->heldListerAnswers.size(), 1);
    cloud->releaseListerAnswers();
    QTest::qWait(5);
    // A reusable lister cancelled by a state change answers nothing either.
    FakeCloudExplorer *explorer = makeExplorer();
    ASSERT_TRUE(explorer->listerBusy());
    // Cancels the listing under way and starts another on the same service, so two answers are
    // held for one explorer.
    explorer->performCloudStateChanged();
    cloud->holdListerAnswers = false;
    const int lists = int(cloud->heldListerAnswers.size());
    EXPECT_EQ(lists, 2); // the cancelled answer and the new one
    cloud->releaseListerAnswers();
    // Both answers were released, but the cancelled one must have no effect; the five rows come
    // from the new one.
    EXPECT_EQ(rowNames(explorer).size(), 5);
    // A lister that cannot be reused is replaced.
    static_cast<ExplorerFakeLister *>(explorer->lister())->reusable = false;
    explorer->cancelLister();
    // A second cancel straight after the first has to be harmless.
    explorer->cancelLister();
    // Counts the lister made at the start and at least one replacement. It is a lower bound, so
    // further replacements do not fail the test.
    EXPECT_GE(explorer->listersMade, 2);
}

} // namespace
} // namespace quorvix::test

namespace quorvix::test {
namespace {

// Checks the text the table itself draws, where the state tests above read it from the explorer.
// The window is really shown, and a picture is saved for each state.
TEST_F(CloudExplorerTest, TheEmptyListShowsTheStateInItsHeaderLine) {
    FakeCloudExplorer *explorer = makeExplorer();
    explorer->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->view()));
    auto look = [&](const char *shot, const QString &text) {
        // Lets pending updates and paints run, so the checks and the picture see the same finished
        // state.
        QCoreApplication::processEvents();
        EXPECT_EQ(explorer->tableView()->emptyText(), text) << shot;
        EXPECT_TRUE(explorer->tableView()->isEmptyTextShown()) << shot;
        saveShot(explorer->view()->grab(), QString::fromLatin1(shot));
    };
    look("cloud_explorer_disconnected.png", cloud->provider()->cloudDisconnectedStateString());
    cloud->authorized = true;
    cloud->performAuthorizedChanged();
    look("cloud_explorer_initializing.png", explorerText("cloud_initializing_progress"));
    cloud->setInitialized(true);
    ASSERT_TRUE(settle(explorer));
    explorer->pushPath(QStringLiteral("/Maps/Work/"));
    ASSERT_TRUE(settle(explorer));
    look("cloud_explorer_empty_folder.png", explorerText("map_list_empty_folder"));
    // Replaces the folder's script with a single answer, an error without a list, which the next
    // refresh receives.
    cloud->scripted[QStringLiteral("/Maps/Work/")] = {{ListerResult::Error, std::nullopt}};
    explorer->refreshListing();
    ASSERT_TRUE(settle(explorer));
    look("cloud_explorer_listing_error.png", explorerText("db_directory_listing_error_state_text"));
    explorer->view()->hide();
}

// The toolbar strip of a browsing and of a picking cloud explorer: the
// command segments with New's and the copy-to menu, the sync segment, the
// picker's back segment, drawn.
TEST_F(CloudExplorerTest, ToolbarStripsOfBrowsingAndPicking) {
    FakeCloudExplorer *browsing = readyExplorer();
    const ToolbarProbe probe = probeToolbar(browsing->toolbar(), QStringLiteral("toolbar-cloud"));
    expectCommandSegments(probe, browsing->toolbar(), QStringLiteral("cloudExplorer"), 5, 3);
    SegmentedControl *sync = probedControl(probe, QStringLiteral("cloudExplorerSyncSegment"));
    // Fatal, because the pointer is used right after.
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(segmentIsDrawn(probe, browsing->toolbar(), sync, 0));

    FakeCloudExplorer *picking = makeExplorer(ExplorerModeMapLink);
    settle(picking);
    const ToolbarProbe picker = probeToolbar(picking->toolbar(), QStringLiteral("toolbar-cloud-picker"));
    SegmentedControl *back = probedControl(picker, QStringLiteral("cloudExplorerBackSegment"));
    // On failure the message prints what the probe found in the strip, which shows which controls
    // were there instead.
    ASSERT_NE(back, nullptr) << picker.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(back->segmentCount(), 1);
}

} // namespace
} // namespace quorvix::test
