// The cloud explorer's context menu belongs to the row that was clicked, even
// when the selection moves before the menu shows.
#include <gtest/gtest.h>

#include <QContextMenuEvent>

#include "cloud_explorer_fixture.h"

namespace quorvix::test {

// A first right click on an unselected map row opens that map; until it is
// open the explorer follows the editor, which still shows the other map, and
// the selection goes back there. The menu is still the clicked row's, whole,
// and its commands act on that row, not on the one selected meanwhile.
TEST_F(CloudExplorerTest, TheContextMenuActsOnTheClickedRowWhenTheSelectionMovesBeforeItShows) {
    cloud->add(QStringLiteral("/"), QStringLiteral("Second.qvrx"), FileListItemType::MindMap);
    FakeCloudExplorer *explorer = readyExplorer();
    MindMapStoragePtr shown = cloud->provider()->createStorage(QStringLiteral("/Second.qvrx"));
    editor.storage = shown.get();
    explorer->selectCurrentMindMap();
    ASSERT_EQ(explorer->selectedFileListItem()->fileName(), QStringLiteral("Second.qvrx"));

    const QPoint at =
        explorer->tableView()->visualRect(explorer->adapter()->index(rowOf(explorer, "Welcome.qvrx"))).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at);
    QMenu *menu = explorer->menuForEvent(&click);
    ASSERT_TRUE(menu);
    explorer->selectCurrentMindMap(); // the editor still shows Second.qvrx
    ASSERT_EQ(explorer->selectedFileListItem()->fileName(), QStringLiteral("Second.qvrx"));
    explorer->updateContextMenu();
    EXPECT_EQ(menuTitles(menu),
              QStringList({"newDocument", "addFolder", "-", "rename", "moveToFolder", "canCopyToCloud", "duplicate",
                           "openInAssistantEditor", "makeOfflineAvailable", "delete", "-", "toggleShowThumbnails",
                           "", "", "-", "synchronize"}));
    explorer->nameAnswers.push_back(QStringLiteral("Hello"));
    QAction *rename = menu->findChild<QAction *>(QStringLiteral("rename"));
    ASSERT_TRUE(rename);
    rename->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud->calls.isEmpty(); }, 2000));
    EXPECT_EQ(cloud->calls, QStringList{"renameFile(/Welcome.qvrx,false,Welcome.qvrx,Hello.qvrx,/)"});
    editor.storage = nullptr;
}

} // namespace quorvix::test
