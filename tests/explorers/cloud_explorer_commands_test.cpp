/*
 * Checks the commands of a cloud file explorer: which are allowed in which state, what the menus
 * offer, and what reaches the cloud service. The tests drive a FakeCloudExplorer over a fake cloud
 * that writes requests as text into its calls list and keeps new maps in its created list.
 * Listings and tasks do not end at once, so the tests settle the explorer, or hold and release
 * answers, before they rely on rows or menus. Names, templates and files a user would choose are
 * put in place before the command that asks for them. The network state sits in a singleton, so a
 * test that goes offline comes back online before it ends.
 */
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>

#include "support/test_support.h"
#include "cloud_explorer_fixture.h"
#include "explorers/base/explorer_texts.h"
#include "formats/container/qvrx_archive_reader.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "support/test_shots.h"
#include "window/kit/segmented_control.h"

namespace quorvix::test {
namespace {

// What the validation table says, written out from it.
bool expectedCloudValidation(int mode, const QString &action, bool caps, bool online, bool task, bool search,
                             const QString &selected, int stackSize) {
    // The checks run in order and the first that applies decides. Thumbnails come first because
    // only the mode matters to them: they stay allowed while a task runs.
    if (action == QLatin1String("toggleShowThumbnails"))
        return mode == 0 || mode == 3;
    // Outside mode 0 going back is the only other command, and it needs a stack of at least two
    // paths and no search.
    if (mode != 0)
        return action == QLatin1String("goBack") && !search && stackSize >= 2;
    // Stands before the task check, so a running task does not stop the user from going back.
    if (action == QLatin1String("goBack"))
        return !search && stackSize >= 2;
    // From here on a running task refuses everything.
    if (task)
        return false;
    // Welcome.qvrx is the only map among the rows the test selects; the others are a folder and
    // files of other types.
    const bool map = selected == QLatin1String("Welcome.qvrx");
    const bool any = !selected.isEmpty();
    if (action == QLatin1String("newDocument") || action == QLatin1String("importDocument"))
        return caps && !search;
    // Neither command needs the network, only the folder's capabilities and a selected map.
    if (action == QLatin1String("canCopyToCloud") || action == QLatin1String("duplicate"))
        return caps && map;
    // Needs a map and nothing else, so it holds offline and in a folder without capabilities.
    if (action == QLatin1String("openInAssistantEditor"))
        return map;
    // Looks at neither capabilities nor selection, unlike the two rules after it.
    if (action == QLatin1String("synchronize"))
        return online && !search;
    if (action == QLatin1String("addFolder"))
        return online && caps && !search;
    // Any selected row will do, folders included, and a search does not get in the way.
    if (action == QLatin1String("delete") || action == QLatin1String("moveToFolder"))
        return online && caps && any;
    // Commands without a rule end here. In the test these are "rename" and "importPdf", which are
    // refused in every state.
    return false;
}

TEST_F(CloudExplorerTest, ValidationFollowsModeCapabilitiesNetworkTasksSearchAndSelection) {
    makeReady();
    // Search results are the root's rows, so every selection exists while searching too.
    cloud->searchResults = cloud->tree.value(QStringLiteral("/"));
    const QStringList actions = {"newDocument", "importDocument", "canCopyToCloud", "duplicate",
                                 "openInAssistantEditor", "synchronize", "addFolder", "delete",
                                 "moveToFolder", "goBack", "toggleShowThumbnails", "rename", "importPdf"};
    // The empty string stands for no selection.
    const QStringList selections = {"", "Maps", "Welcome.qvrx", "Outline.opml", "Manual.pdf", "Photo.png"};
    // For each mode the loops make 2 x 2 x 2 x 2 x 6 = 96 states, and 13 actions are checked in
    // each, 1248 checks per mode.
    for (const int mode : {0, 4}) {
        FakeCloudExplorer *explorer = makeExplorer(mode);
        ASSERT_TRUE(settle(explorer));
        for (const bool caps : {false, true})
            for (const bool online : {false, true})
                for (const bool task : {false, true})
                    for (const bool search : {false, true})
                        for (const QString &selected : selections) {
                            // Names the state, since the line number of a failure is the same for
                            // all rounds.
                            SCOPED_TRACE(QStringLiteral("mode %1 caps %2 online %3 task %4 search %5 row %6")
                                             .arg(mode)
                                             .arg(caps)
                                             .arg(online)
                                             .arg(task)
                                             .arg(search)
                                             .arg(selected)
                                             .toStdString());
                            // One explorer serves all rounds of a mode, so each round sets every
                            // part of the state again.
                            cloud->capabilities[QStringLiteral("/")] = caps ? AllFolderCapabilities : 0;
                            NetworkController::instance().setUserOffline(!online);
                            explorer->setSearchFilter(search ? QStringLiteral("x") : QStringLiteral(""));
                            // The rows must be in before one can be found and selected.
                            ASSERT_TRUE(settle(explorer));
                            if (selected.isEmpty())
                                explorer->tableView()->selectionModel()->clearSelection();
                            else if (rowOf(explorer, selected) >= 0)
                                selectRowNamed(explorer, selected);
                            // A row that this listing lacks cannot be selected, so the expected
                            // answer is then the one for no selection.
                            const QString shownSelection =
                                rowOf(explorer, selected) >= 0 ? selected : QString();
                            auto running = std::make_shared<CloudTask>();
                            // Started only after the listing has settled and the row is selected,
                            // so the task affects nothing but the validation.
                            if (task)
                                cloud->userTaskStarted(running);
                            for (const QString &action : actions) {
                                UIValidator item(action);
                                EXPECT_EQ(explorer->validateUserInterfaceItem(item),
                                          expectedCloudValidation(mode, action, caps, online, task, search,
                                                                  shownSelection, int(explorer->pathStack().size())))
                                    << action.toStdString();
                            }
                            // Must end in the same round, or the next one would begin with a task
                            // still running.
                            if (task)
                                cloud->userTaskCompleted(running.get());
                        }
    }
    // The controller outlives this test, so the next one must find it online.
    NetworkController::instance().setUserOffline(false);
}

TEST_F(CloudExplorerTest, ContextMenuFollowsTypeCapabilitiesNetworkAndSearch) {
    FakeCloudExplorer *explorer = readyExplorer();
    // Without an event there is no row under a pointer, and a menu is still given.
    ASSERT_TRUE(explorer->menuForEvent(nullptr));
    // Selects a row, or clears the selection for an empty name, then updates the one context menu
    // before reading it. The titles thus belong to the new selection.
    auto menuFor = [&](const QString &row) {
        if (row.isEmpty())
            explorer->tableView()->selectionModel()->clearSelection();
        else
            selectRowNamed(explorer, row);
        explorer->updateContextMenu();
        return menuTitles(explorer->contextMenu());
    };
    // The two empty strings are the sorting and filter submenus, which have no command name.
    const QStringList tail = {"-", "toggleShowThumbnails", "", "", "-", "synchronize"};
    // A map, online, every capability.
    EXPECT_EQ(menuFor(QStringLiteral("Welcome.qvrx")),
              QStringList({"newDocument", "addFolder", "-", "rename", "moveToFolder", "canCopyToCloud", "duplicate",
                           "openInAssistantEditor", "makeOfflineAvailable", "delete"}) +
                  tail);
    // The type filter's submenu has a title of its own (not the outline options' "Topics:").
    const QMenu *filter = explorer->contextMenu()->findChild<QMenu *>(QStringLiteral("cloudExplorerFilterMenu"));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->title(), explorerText("explorer_filter_types_menu"));
    EXPECT_NE(filter->title(), explorerText("outline_options_filter"));
    // Skips the new map, the new folder and the separator, and reads the first two entries about
    // the row. An outline offers to convert before it offers to rename; an image offers to be
    // viewed.
    EXPECT_EQ(menuFor(QStringLiteral("Outline.opml")).mid(3, 2), (QStringList{"convert", "rename"}));
    EXPECT_EQ(menuFor(QStringLiteral("Photo.png")).mid(3, 2), (QStringList{"viewDocument", "rename"}));
    // With search text: neither new map nor new folder.
    cloud->holdListerAnswers = true;
    // The answers are held, so the search stays unfinished while the menu is read. The text alone
    // must remove both commands.
    explorer->setSearchFilter(QStringLiteral("W"));
    EXPECT_FALSE(menuFor(QString()).contains(QStringLiteral("newDocument")));
    EXPECT_FALSE(menuFor(QString()).contains(QStringLiteral("addFolder")));
    // Gives up the waiting search. The emptied filter then starts a listing that can finish, as
    // answers are no longer held.
    explorer->cancelLister();
    cloud->holdListerAnswers = false;
    explorer->setSearchFilter(QStringLiteral(""));
    ASSERT_TRUE(settle(explorer));
    // Offline: a file not available offline offers neither offline item nor delete; one available
    // offline still offers to undo it.
    NetworkController::instance().setUserOffline(true);
    ASSERT_TRUE(settle(explorer));
    const QStringList offline = menuFor(QStringLiteral("Welcome.qvrx"));
    EXPECT_FALSE(offline.contains(QStringLiteral("makeOfflineAvailable")));
    EXPECT_FALSE(offline.contains(QStringLiteral("delete")));
    EXPECT_FALSE(offline.contains(QStringLiteral("addFolder")));
    // Sets the flag on the listed item itself, so no request to the service is involved.
    explorer->adapter()->items().at(rowOf(explorer, QStringLiteral("Welcome.qvrx")))->setOfflineAvailable(true);
    EXPECT_TRUE(menuFor(QStringLiteral("Welcome.qvrx")).contains(QStringLiteral("undoOfflineAvailable")));
    // Offline this command stays in the menu but is disabled, whereas "delete" and "addFolder" are
    // left out altogether.
    EXPECT_FALSE(explorer->contextMenu()->actions().last()->isEnabled()); // synchronize
    NetworkController::instance().setUserOffline(false);
    ASSERT_TRUE(settle(explorer));
    // A folder in a folder of capabilities 0 offers only thumbnails, sorting, filter and synchronize.
    cloud->capabilities[QStringLiteral("/")] = 0;
    // The capabilities of the folder that holds the row decide, here "/", so the selected folder
    // loses rename, move and delete as well.
    EXPECT_EQ(menuFor(QStringLiteral("Maps")), QStringList({"-"}) + tail);
    // The sort and filter submenus tick the current settings.
    QMenu *sorting = explorer->contextMenu()->findChild<QMenu *>(QStringLiteral("cloudExplorerSortingMenu"));
    ASSERT_TRUE(sorting);
    // The first sort order is the one in force, and only the current one may carry the tick.
    EXPECT_TRUE(sorting->actions().at(0)->isChecked());
    EXPECT_FALSE(sorting->actions().at(1)->isChecked());
}

TEST_F(CloudExplorerTest, CopyToMenuListsOtherEnabledProvidersThatReceiveCopies) {
    FakeCloudExplorer *explorer = readyExplorer();
    QMenu menu;
    explorer->updateCloudMenu(&menu);
    // With nowhere to copy to, the menu is not empty but holds one disabled line that says so.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), explorerText("no_additional_clouds_enabled_message"));
    EXPECT_FALSE(menu.actions().first()->isEnabled());
    // Only the first of the three may be listed: the second has the same type as this explorer's
    // own cloud, and the third is switched off.
    auto target = std::make_shared<CopyTargetProvider>(ProviderType::GoogleDrive, QStringLiteral("R&D Drive"));
    auto same = std::make_shared<CopyTargetProvider>(ProviderType::Dropbox, QStringLiteral("Same"));
    auto off = std::make_shared<CopyTargetProvider>(ProviderType::OneDrive, QStringLiteral("Off"));
    off->on = false;
    for (const auto &provider : {target, same, off})
        MindMapProviders::instance().registerProvider(provider);
    // The same menu is filled a second time. A size of 1 therefore also shows that the message
    // from the first time is gone.
    explorer->updateCloudMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_TRUE(menu.actions().first()->text().contains(QStringLiteral("R&&D Drive")));
    // A pick in the target's picker copies the selected map there.
    ExplorerBrowserController::registerExplorerFactory(ProviderType::GoogleDrive, [this](int mode) {
        // The picker gets an explorer of its own over the same fake cloud, so its folders are the
        // ones this test knows.
        return new FakeCloudExplorer(mode, cloud);
    });
    // The copy is of the selected map, so the row has to be selected before the action is
    // triggered.
    selectRowNamed(explorer, QStringLiteral("Welcome.qvrx"));
    menu.actions().first()->trigger();
    // The trigger returns while the picker is open and hands nothing back, so the picker is looked
    // up among the visible top-level windows.
    ExplorerBrowserController *shown = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<ExplorerBrowserController *>(widget); candidate && candidate->isVisible())
            shown = candidate;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->explorer()->explorerMode(), ExplorerModeCopyTarget);
    shown->endBrowserWithSelection(QStringLiteral("/Maps/"));
    // The copy is sent some time after the picker has ended, so the call is waited for.
    ASSERT_EVENTUALLY(!cloud->calls.isEmpty());
    EXPECT_EQ(cloud->calls, QStringList{"copyToCloud(/Welcome.qvrx,R&D Drive,/Maps/)"});
    // The factory holds a pointer to this test object and must not stay registered after it.
    ExplorerBrowserController::unregisterExplorerFactory(ProviderType::GoogleDrive);
    for (const auto &provider : {target, same, off})
        MindMapProviders::instance().unregisterProvider(provider.get());
}

TEST_F(CloudExplorerTest, CommandsHandTheUsersChoiceToTheServiceAndCancelsSendNothing) {
    FakeCloudExplorer *explorer = readyExplorer();
    explorer->pushPath(QStringLiteral("/Maps/"));
    ASSERT_TRUE(settle(explorer));
    // Every cancel sends nothing.
    explorer->addFolder();
    // No names are queued, so each name prompt counts as cancelled; the delete question is
    // likewise answered with no.
    selectRowNamed(explorer, QStringLiteral("Plan.qvrx"));
    explorer->rename();
    explorer->deleteItem();
    // No template has been chosen yet, so this stops before it asks for a name.
    explorer->newDocument();
    // With a template answer the next new map gets as far as the name prompt, where it is
    // cancelled.
    shell->templateAnswer = std::make_pair(QString(), QString());
    explorer->newDocument();
    // A rename to the same name sends nothing either.
    explorer->nameAnswers = {QStringLiteral("Plan")};
    // The prompt leaves the extension out, so "Plan" is the unchanged name of Plan.qvrx.
    explorer->rename();
    EXPECT_TRUE(cloud->calls.isEmpty());
    EXPECT_TRUE(cloud->created.isEmpty());
    // Each entry is the kind of prompt and the text it offered: 2 for a folder, 1 for a rename, 0
    // for a new map. There is a single 0 because the first new map was cancelled at the template.
    EXPECT_EQ(explorer->asked, (QStringList{"2:", "1:Plan", "delete:" + explorerText("explorer_delete_file_title") + ":" +
                                                                explorerFormat("explorer_delete_file_message", {"Plan.qvrx"}),
                                            "0:" + explorerText("mindmap_default_mind_map_name"), "1:Plan"}));

    // The choices, cleaned, reach the service.
    explorer->nameAnswers = {QStringLiteral("Ideas"), QStringLiteral("Plan B"), QStringLiteral("Draft")};
    // The names are used up in order: "Ideas" here, "Plan B" by the rename, and "Draft" by the new
    // map further down.
    explorer->addFolder();
    selectRowNamed(explorer, QStringLiteral("Plan.qvrx"));
    explorer->rename();
    selectRowNamed(explorer, QStringLiteral("Work"));
    explorer->deleteAnswer = true;
    explorer->deleteItem();
    // The fake notes a rename without changing its tree, so the old name is still there to select.
    selectRowNamed(explorer, QStringLiteral("Plan.qvrx"));
    explorer->duplicate();
    explorer->makeOfflineAvailable();
    explorer->undoOfflineAvailable();
    ASSERT_TRUE(settle(explorer));
    selectRowNamed(explorer, QStringLiteral("Plan.qvrx"));
    explorer->openInAssistantEditor();
    explorer->synchronize();
    ASSERT_TRUE(settle(explorer));
    // Uses the last queued name and the template answer set earlier. The result goes to the
    // created list, not to calls.
    explorer->newDocument();
    // Renaming in place keeps the extension and cleans the name.
    selectRowNamed(explorer, QStringLiteral("Plan.qvrx"));
    const QModelIndex row = explorer->adapter()->index(rowOf(explorer, QStringLiteral("Plan.qvrx")));
    // The slash and the colon are dropped and the extension is put back, so "a/b:c" becomes
    // abc.qvrx.
    explorer->adapter()->cellEndEdit(row, QStringLiteral("a/b:c"));
    // A folder is passed with a trailing slash and true, a file with false. The new map, the
    // assistant and the synchronizing leave no entry here; the first two are checked below through
    // their own lists.
    EXPECT_EQ(cloud->calls,
              (QStringList{"addFolder(Ideas,/Maps/)", "renameFile(/Maps/Plan.qvrx,false,Plan.qvrx,Plan B.qvrx,/Maps/)",
                           "deleteFromCloud(/Maps/Work/,true,/Maps/)", "duplicateFile(/Maps/Plan.qvrx,Editor_1)",
                           "setOffLineAvailable(/Maps/Plan.qvrx,true)", "setOffLineAvailable(/Maps/Plan.qvrx,false)",
                           "renameFile(/Maps/Plan.qvrx,false,Plan.qvrx,abc.qvrx,/Maps/)"}));
    EXPECT_EQ(shell->assistantOpens, QStringList{"/Maps/Plan.qvrx"});
    ASSERT_EQ(cloud->created.size(), 1);
    EXPECT_EQ(std::get<0>(cloud->created.first()), QStringLiteral("/Maps/"));
    EXPECT_EQ(std::get<1>(cloud->created.first()), QStringLiteral("Draft"));
    EXPECT_TRUE(editor.events.contains(QStringLiteral("asyncOpen:%1:/Maps//Draft.qvrx")
                                           .arg(providerIdForType(ProviderType::Dropbox))));
    // A lower bound, so further commits from other steps do not fail the test.
    EXPECT_GE(editor.events.count(QStringLiteral("commit")), 4); // rename, duplicate, assistant, synchronize

    // Convert and view by type; a double click on a folder enters it.
    explorer->popPath();
    ASSERT_TRUE(settle(explorer));
    // Leaves only the requests of the steps below to be compared.
    cloud->calls.clear();
    selectRowNamed(explorer, QStringLiteral("Outline.opml"));
    explorer->tableViewDoubleClicked();
    selectRowNamed(explorer, QStringLiteral("Manual.pdf"));
    explorer->convert();
    // Of the two steps on the PDF only one may ask for an import, since the list below holds a
    // single entry for it. The double click on the photo adds none.
    explorer->tableViewDoubleClicked();
    selectRowNamed(explorer, QStringLiteral("Photo.png"));
    explorer->tableViewDoubleClicked();
    EXPECT_EQ(cloud->calls, (QStringList{"importNonNativeMindMap(/Outline.opml,Editor_1)",
                                         "importNonNativeMindMap(/Manual.pdf,Editor_1)"}));
    selectRowNamed(explorer, QStringLiteral("Maps"));
    explorer->tableViewDoubleClicked();
    // Entering the folder put its path on top of the root, so going back leads there.
    EXPECT_EQ(explorer->pathStack(), (QStringList{"/", "/Maps/"}));
}

TEST_F(CloudExplorerTest, AContextClickWhileAUserTaskRunsShowsAWarningInsteadOfAMenu) {
    FakeCloudExplorer *explorer = readyExplorer();
    auto running = std::make_shared<CloudTask>();
    cloud->userTaskStarted(running);
    // The centre of the second row in the table's own coordinates. No row is selected beforehand,
    // so the selection checked below can only come from the click.
    const QPoint at = explorer->tableView()->visualRect(explorer->adapter()->index(1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at);
    // Null means that no menu is to be shown; the reason goes to the user as a message instead.
    EXPECT_EQ(explorer->menuForEvent(&event), nullptr);
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_EQ(feedback.shown.last().first, explorerText("cannot_display_context_menu_title"));
    EXPECT_EQ(feedback.shown.last().second, cloud->provider()->contextMenuCloudBusyMessage());
    // The row under the pointer became the only selected row.
    ASSERT_TRUE(explorer->selectedFileListItem());
    EXPECT_EQ(explorer->selectedFileListItem()->fileName(), rowNames(explorer).at(1));
    cloud->userTaskCompleted(running.get());
    // The same event is used again, so the end of the task is the only difference from the refused
    // click.
    EXPECT_TRUE(explorer->menuForEvent(&event));
}

// The first click on a map row opens it, and the opening keeps the explorer
// busy: what the user asks meanwhile is kept and done when the opening ends
// (a menu command, a drag), or shown disabled beside the busy mark (the
// toolbar), never dropped.
TEST_F(CloudExplorerTest, TheFirstActionOnARowStillOpeningIsKeptUntilTheOpeningEnds) {
    // A second map lets the drag part below start from a row that has not been opened yet. It is
    // added before the explorer is made so that the first listing holds it.
    cloud->add(QStringLiteral("/"), QStringLiteral("Second.qvrx"), FileListItemType::MindMap);
    FakeCloudExplorer *explorer = readyExplorer();
    // isVisible is false for a child as long as its window is hidden, so the checks on the busy
    // mark need a shown view.
    explorer->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->view()));
    // Opening a map downloads it: a user task the fake holds until released.
    std::shared_ptr<CloudTask> opening;
    // Runs when the explorer opens a map, and keeps the task so that the explorer stays busy until
    // the test ends it.
    editor.onAsyncOpen = [&](const QString &) {
        opening = std::make_shared<CloudTask>();
        cloud->userTaskStarted(opening);
    };
    // Resets the pointer as well, so a later check that it is set proves a new opening and not the
    // old one.
    auto endOpening = [&] {
        ASSERT_TRUE(opening);
        cloud->userTaskCompleted(opening.get());
        opening.reset();
    };
    QLabel *mark = explorer->view()->findChild<QLabel *>(QStringLiteral("cloudExplorerBusyMark"));
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isVisible());

    // A first right click on an unselected map row: it opens, and the menu is whole.
    const QPoint at = explorer->tableView()->visualRect(explorer->adapter()->index(rowOf(explorer, "Welcome.qvrx"))).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at);
    // The click selects the row, the selection opens the map, and the task starts inside this
    // call. Yet a menu is given: only a task that ran before the click leads to the warning.
    QMenu *menu = explorer->menuForEvent(&click);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(opening) << "the click opened the map";
    // Updated once more while the map is still opening: the entries must not shrink because of the
    // running task.
    explorer->updateContextMenu();
    EXPECT_EQ(menuTitles(menu),
              QStringList({"newDocument", "addFolder", "-", "rename", "moveToFolder", "canCopyToCloud", "duplicate",
                           "openInAssistantEditor", "makeOfflineAvailable", "delete", "-", "toggleShowThumbnails",
                           "", "", "-", "synchronize"}));
    EXPECT_TRUE(mark->isVisible()) << "the busy mark tells why nothing happens yet";
    saveShot(explorer->view()->grab(), QStringLiteral("cloud-busy-mark.png"));
    // The menu has not been shown and so has no proper size yet; without this the picture could be
    // cut off.
    menu->adjustSize();
    saveShot(menu->grab(), QStringLiteral("cloud-first-context-menu.png"));
    // Rename, chosen while the map opens, asks and renames once it is open.
    explorer->nameAnswers.push_back(QStringLiteral("Hello"));
    // The actions carry their command names as object names.
    QAction *rename = menu->findChild<QAction *>(QStringLiteral("rename"));
    ASSERT_TRUE(rename);
    rename->trigger();
    // Not only the request waits but also the question for the new name.
    EXPECT_TRUE(explorer->asked.isEmpty());
    EXPECT_TRUE(cloud->calls.isEmpty());
    endOpening();
    // The kept command runs some time after the opening ends, so its call is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud->calls.isEmpty(); }, 30000));
    EXPECT_EQ(cloud->calls, QStringList{"renameFile(/Welcome.qvrx,false,Welcome.qvrx,Hello.qvrx,/)"});
    EXPECT_FALSE(mark->isVisible());

    // A first drag of an unselected map row onto a folder: the press opened
    // the map; the move is made once it is open.
    cloud->calls.clear();
    FileListAdapter *model = explorer->adapter();
    // Selecting the row stands in for the press that begins a drag, and opens the second map.
    selectRowNamed(explorer, QStringLiteral("Second.qvrx"));
    ASSERT_TRUE(opening);
    // The caller owns the data returned by mimeData.
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(rowOf(explorer, "Second.qvrx"))}));
    ASSERT_TRUE(drag);
    // The drop is accepted at once, although the move is sent only later.
    EXPECT_TRUE(model->acceptDrop(drag.get(), rowOf(explorer, "Maps")));
    EXPECT_TRUE(cloud->calls.isEmpty());
    endOpening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud->calls.isEmpty(); }, 30000));
    EXPECT_EQ(cloud->calls, QStringList{"moveFile(/Second.qvrx,false,/,/Maps/)"});

    // The toolbar while the lister works: its segments look disabled beside
    // the busy mark, and are enabled again as soon as the listing is in.
    SegmentedControl *segments = explorer->view()->findChild<SegmentedControl *>(QStringLiteral("cloudExplorerSegments"));
    SegmentedControl *sync = explorer->view()->findChild<SegmentedControl *>(QStringLiteral("cloudExplorerSyncSegment"));
    ASSERT_TRUE(segments && sync);
    // The state at rest, which shows that the listing started below is what disables the segment.
    EXPECT_TRUE(segments->isEnabledForSegment(0));
    // Keeps the lister busy for as long as the checks need, instead of racing against its answer.
    cloud->holdListerAnswers = true;
    explorer->refreshListing();
    ASSERT_TRUE(explorer->listerBusy());
    EXPECT_FALSE(segments->isEnabledForSegment(0)) << "New";
    EXPECT_FALSE(sync->isEnabledForSegment(0)) << "Synchronise";
    EXPECT_TRUE(mark->isVisible());
    // Cleared before the waiting answers are released, so that later requests are not held again.
    cloud->holdListerAnswers = false;
    cloud->releaseListerAnswers();
    ASSERT_TRUE(settle(explorer));
    EXPECT_TRUE(segments->isEnabledForSegment(0));
    EXPECT_TRUE(sync->isEnabledForSegment(0));
    EXPECT_FALSE(mark->isVisible());
    // A folder is chosen because selecting a map row would open it and make the explorer busy
    // again.
    selectRowNamed(explorer, QStringLiteral("Maps"));
    EXPECT_TRUE(segments->isEnabledForSegment(1)) << "Move follows the selection";
    explorer->tableView()->selectionModel()->clearSelection();
    EXPECT_FALSE(segments->isEnabledForSegment(1));
}

TEST_F(CloudExplorerTest, ImportMakesAMapPerOutlineReportsFailuresOnceAndOpensTheLast) {
    QTemporaryDir folder;
    // The file closes as the lambda returns, so its data is on disk before the import reads it.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    };
    const QString opml = write(QStringLiteral("Ideas.opml"),
                               "<?xml version=\"1.0\"?><opml version=\"2.0\"><head><title>Ideas</title></head>"
                               "<body><outline text=\"Ideas\"><outline text=\"One\"/></outline></body></opml>");
    const QString broken = write(QStringLiteral("Broken.opml"), "this is no outline at all <<<");
    // A Linux file name may hold a backslash, a colon and control characters.
    const QString odd = write(QStringLiteral("Q3\\plan: \x01" "final.txt"), "Plan\n\tStep one\n\tStep two\n");
    FakeCloudExplorer *explorer = readyExplorer();
    // The broken file stands in the middle, so the third shows that one failure does not stop the
    // rest.
    explorer->importFiles = {opml, broken, odd};
    explorer->importDocument();
    ASSERT_EQ(cloud->created.size(), 2);
    EXPECT_EQ(std::get<1>(cloud->created[0]), QStringLiteral("Ideas"));
    // The name is cleaned: the backslash, the colon and the control character go, and so does the
    // extension. The literal above is split after \x01 because the "f" that follows would count as
    // another hexadecimal digit.
    EXPECT_EQ(std::get<1>(cloud->created[1]), QStringLiteral("Q3plan final"));
    EXPECT_EQ(std::get<0>(cloud->created[1]), QStringLiteral("/"));
    // A map is stored as a ZIP container, and those begin with these two letters.
    EXPECT_TRUE(std::get<2>(cloud->created[1]).startsWith("PK"));
    // One notification naming the failed file; the last map made opens.
    int reports = 0;
    // Other messages may be shown as well, so only those with the import title are counted.
    for (const auto &[title, message] : std::as_const(feedback.shown))
        if (title == explorerText("store_archive_import_error")) {
            ++reports;
            EXPECT_TRUE(message.startsWith(broken)) << message.toStdString();
            EXPECT_FALSE(message.contains(opml));
        }
    EXPECT_EQ(reports, 1);
    // The filter respects case, so the "asyncOpen:" events do not match.
    EXPECT_EQ(editor.events.filter(QStringLiteral("open:")).last(),
              QStringLiteral("open:%1://Q3plan final.qvrx").arg(cloud->provider()->id()));
    // A name that cleans to nothing is a failed file.
    const QString dots = write(QStringLiteral("....txt"), "x\n");
    // Without its extension the name is three dots, and nothing is left of them after cleaning.
    explorer->importFiles = {dots};
    explorer->importDocument();
    EXPECT_EQ(cloud->created.size(), 2);
}

// Each file is read as what its content shows, whatever it is named; one that is not what its name
// says fails with the reason, instead of becoming a map of its raw lines.
TEST_F(CloudExplorerTest, ImportReadsEachFileAsItsContentShows) {
    QTemporaryDir folder;
    // Name and content disagree in each case: a FreeMind map named as OPML, an outline named as
    // text, and plain text named as a FreeMind map. The first two are read by content; the last
    // must fail.
    const struct {
        const char *name;
        QByteArray data;
        QStringList topics; // none: a failed file
    } cases[] = {
        {"FreeMind.opml", "<map version=\"1.0.1\"><node TEXT=\"f\"><node TEXT=\"g\"/></node></map>", {"f", "g"}},
        {"Outline.txt",
         "<?xml version=\"1.0\"?><opml version=\"2.0\"><body><outline text=\"f\"><outline text=\"g\"/>"
         "</outline></body></opml>",
         {"f", "g"}},
        {"Plain.mm", "f\n\tg\n", {}},
    };
    // The theme's text and its children's, of the map a container holds.
    const auto topicsOf = [](const QByteArray &container) {
        MindMap map;
        QStringList topics;
        // A container that cannot be read gives an empty list, which differs from the expected
        // topics and so fails the comparison.
        if (!map.readFromData(QvrxArchiveReader(container).extractMindMapDocument(), QString(), MindMapFormatXml))
            return topics;
        topics << map.mainCentralTheme()->text();
        // The direct children are enough, as the sample maps are two levels deep.
        for (const MindMapNodePtr &child : map.mainCentralTheme()->children())
            topics << child->text();
        return topics;
    };
    FakeCloudExplorer *explorer = readyExplorer();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(path, c.data));
        // The cases share one cloud, so the number of maps is taken before each import and
        // compared afterwards.
        const qsizetype made = cloud->created.size();
        // Earlier messages would spoil the check for exactly one.
        feedback.shown.clear();
        explorer->importFiles = {path};
        explorer->importDocument();
        if (c.topics.isEmpty()) {
            EXPECT_EQ(cloud->created.size(), made);
            ASSERT_EQ(feedback.shown.size(), 1);
            // The space after the path shows that more text follows it, namely the reason.
            EXPECT_TRUE(feedback.shown.first().second.startsWith(path + QLatin1Char(' ')))
                << "no reason: " << feedback.shown.first().second.toStdString();
            continue;
        }
        // Asserted because last() needs a map, and the right one, to look at.
        ASSERT_EQ(cloud->created.size(), made + 1);
        EXPECT_EQ(topicsOf(std::get<2>(cloud->created.last())), c.topics);
    }
}

TEST_F(CloudExplorerTest, DragsMoveOnlyWithinTheListAndCarryTheCloudImageTypeForTheOpenCloud) {
    FakeCloudExplorer *explorer = readyExplorer();
    FileListAdapter *model = explorer->adapter();
    const QString type = QStringLiteral("com.fenwrightlabs.quorvix.FakeCloudExplorer.DataType");
    EXPECT_EQ(model->dragDataFormat(), type);
    const int map = rowOf(explorer, QStringLiteral("Welcome.qvrx"));
    const int folder = rowOf(explorer, QStringLiteral("Maps"));
    const QModelIndex image = model->index(rowOf(explorer, QStringLiteral("Photo.png")));
    // Data of the row type this list did not drag moves nothing.
    QMimeData forged;
    // Type and path are those of a real row, so the origin of the data is the only ground for
    // refusing it.
    forged.setData(type, "/Welcome.qvrx");
    EXPECT_FALSE(model->acceptDrop(&forged, folder));
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(map)}));
    ASSERT_TRUE(drag);
    EXPECT_FALSE(model->validateDrop(drag.get(), map)); // onto a file
    EXPECT_TRUE(model->acceptDrop(drag.get(), folder));
    EXPECT_EQ(cloud->calls, QStringList{"moveFile(/Welcome.qvrx,false,/,/Maps/)"});
    // Offline or while a user task runs: refused.
    NetworkController::instance().setUserOffline(true);
    // A new drag is made, so the refusal comes from being offline and not from reusing the drag
    // that was dropped above.
    drag.reset(model->mimeData({model->index(map)}));
    EXPECT_FALSE(model->acceptDrop(drag.get(), folder));
    NetworkController::instance().setUserOffline(false);
    settle(explorer);
    // Still the one move from before: the refused drop sent nothing.
    EXPECT_EQ(cloud->calls.size(), 1);
    // The cloud-image type only while the editor's map lies in this cloud.
    std::unique_ptr<QMimeData> picture(model->mimeData({model->index(rowOf(explorer, QStringLiteral("Photo.png")))}));
    // The editor has no storage yet, so the drag carries only the row type.
    EXPECT_FALSE(picture->hasFormat(CloudImageDragType));
    const MindMapStoragePtr storage = cloud->provider()->createStorage(QStringLiteral("/Welcome.qvrx"));
    // The editor gets a plain pointer, so the shared one above has to live until it is cleared
    // again below.
    editor.storage = storage.get();
    picture.reset(model->mimeData({image}));
    EXPECT_TRUE(picture->hasFormat(CloudImageDragType));
    // The data under the row type is the file's path in the cloud.
    EXPECT_EQ(picture->data(type), QByteArray("/Photo.png"));
    editor.storage = nullptr;
    // Search results and picker lists are not dragged.
    FakeCloudExplorer *picker = makeExplorer(ExplorerModeMoveTarget);
    settle(picker);
    // No data is made here, so there is nothing to own or delete.
    EXPECT_FALSE(picker->adapter()->mimeData({picker->adapter()->index(0)}));
}

TEST_F(CloudExplorerTest, MoveToFolderGoesThroughTheProvidersPicker) {
    ExplorerBrowserController::registerExplorerFactory(ProviderType::Dropbox,
                                                       [this](int mode) { return new FakeCloudExplorer(mode, cloud); });
    FakeCloudExplorer *explorer = readyExplorer();
    // The move is about the selected row, so it has to be selected before the picker opens.
    selectRowNamed(explorer, QStringLiteral("Welcome.qvrx"));
    explorer->moveToFolder();
    // The command returns with the picker open, so the picker is looked up among the visible
    // windows.
    ExplorerBrowserController *shown = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<ExplorerBrowserController *>(widget); candidate && candidate->isVisible())
            shown = candidate;
    ASSERT_TRUE(shown);
    // The picker holds its explorer as a base type; the cloud type is needed for the steps below.
    auto *pickerExplorer = qobject_cast<CloudExplorer *>(shown->explorer());
    ASSERT_TRUE(pickerExplorer);
    EXPECT_EQ(pickerExplorer->explorerMode(), ExplorerModeMoveTarget);
    // The cloud picker has no search field.
    EXPECT_TRUE(!shown->searchField() || !shown->searchField()->isVisible());
    ASSERT_TRUE(settle(pickerExplorer));
    // Entering a folder is enough to choose it: with no row selected, the open folder is the
    // picker's choice.
    pickerExplorer->pushPath(QStringLiteral("/Maps/"));
    ASSERT_TRUE(settle(pickerExplorer));
    EXPECT_EQ(pickerExplorer->selectedBrowserItem(), QStringLiteral("/Maps/"));
    shown->endBrowserWithSelection(pickerExplorer->selectedBrowserItem());
    // The move is not sent at the moment the picker ends, so it is waited for.
    ASSERT_EVENTUALLY(!cloud->calls.isEmpty());
    EXPECT_EQ(cloud->calls, QStringList{"moveFile(/Welcome.qvrx,false,/,/Maps/)"});
}

} // namespace
} // namespace quorvix::test
