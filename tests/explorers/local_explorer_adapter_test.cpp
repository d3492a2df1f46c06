// The local store's outline: the rows read from the store, drag and drop,
// renaming in place, the commit before the selection changes, and rows whose
// items the store let go.
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <cmath>

#include "explorer_fixture.h"
#include "support/test_support.h"

namespace quorvix::test {
namespace {

// A: a1 a2 a3; B: B1 (b1m); r1 in the root.
class OutlineDropTest : public ExplorerTest {
protected:
    void SetUp() override {
        ExplorerTest::SetUp();
        A = addFolder(QStringLiteral("A"));
        B = addFolder(QStringLiteral("B"));
        B1 = addFolder(QStringLiteral("B1"), B.get());
        a1 = addMap(QStringLiteral("a1"), A.get());
        a2 = addMap(QStringLiteral("a2"), A.get());
        a3 = addMap(QStringLiteral("a3"), A.get());
        b1m = addMap(QStringLiteral("b1m"), B1.get());
        r1 = addMap(QStringLiteral("r1"));
        // addMap puts a new map first: the stored order of A is a3 a2 a1; make it a1 a2 a3.
        a1->moveToParent(A.get(), 0);
        a3->moveToParent(A.get(), 3);
        explorer = makeExplorer();
        adapter = explorer->adapter();
    }
    QMimeData *startDrag(const MindMapStoreItemPtr &item) { return adapter->writeItems({item}); }

    MindMapStoreFolderPtr A, B, B1;
    MindMapInfoItemPtr a1, a2, a3, b1m, r1;
    LocalMindMapExplorer *explorer = nullptr;
    LocalExplorerAdapter *adapter = nullptr;
};

TEST_F(OutlineDropTest, RowsAreReadFromTheStoreWithTheirHeights) {
    ASSERT_EQ(childTitles(A.get()), (QStringList{"a1", "a2", "a3"}));
    const QModelIndex folder = adapter->indexForItem(A.get());
    EXPECT_TRUE(adapter->hasChildren(adapter->indexForItem(B1.get()))) << "an empty folder is expandable";
    EXPECT_EQ(adapter->rowCount(folder), 3);
    EXPECT_EQ(adapter->data(adapter->index(1, 0, folder)).toString(), QStringLiteral("a2"));
    EXPECT_EQ(adapter->parent(adapter->index(1, 0, folder)), folder);
    EXPECT_EQ(adapter->data(folder, Qt::SizeHintRole).toSize().height(), 18);
    // Switching thumbnails may reset the model: indexes are taken afresh afterwards.
    explorer->setShowThumbnails(false);
    EXPECT_EQ(adapter->data(adapter->indexForItem(a1.get()), Qt::SizeHintRole).toSize().height(), 31);
    explorer->setShowThumbnails(true);
    EXPECT_EQ(adapter->data(adapter->indexForItem(a1.get()), Qt::SizeHintRole).toSize().height(), 73);
    EXPECT_EQ(adapter->data(adapter->indexForItem(A.get()), Qt::SizeHintRole).toSize().height(), 18);
}

// The outline's rows are drawn by the file lists' cell view, from cells the adapter fills.
TEST_F(OutlineDropTest, RowsAreDrawnByTheFileListCellViewFromTheStoreItems) {
    ASSERT_NE(qobject_cast<FileListCellView *>(explorer->outlineView()->itemDelegate()), nullptr);
    a1->setTitle(QStringLiteral("first\nline"));
    explorer->setShowThumbnails(false);
    FileListCell map;
    ASSERT_TRUE(adapter->fileListCell(adapter->indexForItem(a1.get()), 1.0, &map));
    EXPECT_EQ(map.name, QStringLiteral("first line"));
    EXPECT_FALSE(map.folder);
    EXPECT_FALSE(map.thumbnail);
    EXPECT_FALSE(map.picture.isNull());
    EXPECT_EQ(map.details, adapter->data(adapter->indexForItem(a1.get()), LocalExplorerAdapter::DetailsRole));
    FileListCell folder;
    ASSERT_TRUE(adapter->fileListCell(adapter->indexForItem(A.get()), 1.0, &folder));
    EXPECT_TRUE(folder.folder);
    EXPECT_TRUE(folder.details.isEmpty());
    // Map rows are dimmed in the folder pickers, folder rows never.
    adapter->setDisplayFilesGrayed(true);
    FileListCell dimmed;
    adapter->fileListCell(adapter->indexForItem(a1.get()), 1.0, &dimmed);
    EXPECT_TRUE(dimmed.grayed);
    EXPECT_LT(dimmed.pictureOpacity, 1.0);
    adapter->fileListCell(adapter->indexForItem(A.get()), 1.0, &folder);
    EXPECT_FALSE(folder.grayed);
    adapter->setDisplayFilesGrayed(false);
    // A row whose item the store let go has no cell (the view paints its background only).
    const QModelIndex gone = adapter->indexForItem(r1.get());
    store->deleteMindMap(r1.get());
    r1.reset();
    FileListCell none;
    EXPECT_FALSE(adapter->fileListCell(gone, 1.0, &none));
    explorer->outlineView()->grab();
}

// A painted map row shows its picture and asks for its thumbnail, which is
// read once on the event loop; the row then shows the thumbnail.
TEST_F(OutlineDropTest, ThumbnailsAreReadAfterThePaintOncePerMap) {
    explorer->setShowThumbnails(true);
    adapter->resetThumbnailCount();
    const QModelIndex row = adapter->indexForItem(a1.get());
    FileListCell first, again;
    ASSERT_TRUE(adapter->fileListCell(row, 1.0, &first));
    adapter->fileListCell(row, 1.0, &again);
    EXPECT_FALSE(first.thumbnail);
    EXPECT_FALSE(first.picture.isNull()); // the map's picture meanwhile
    EXPECT_EQ(adapter->thumbnailsRead(), 0);
    EXPECT_EQ(adapter->requestedThumbnailCount(), 1);
    ASSERT_EVENTUALLY(adapter->requestedThumbnailCount() == 0);
    EXPECT_EQ(adapter->thumbnailsRead(), 1);
    FileListCell after;
    adapter->fileListCell(row, 1.0, &after);
    EXPECT_TRUE(after.thumbnail);
    QCoreApplication::processEvents();
    EXPECT_EQ(adapter->requestedThumbnailCount(), 0);
    EXPECT_EQ(adapter->thumbnailsRead(), 1);
}

TEST_F(OutlineDropTest, DropValidationTable) {
    struct Case {
        const char *name;
        bool ownDrag; // the drag this outline started, else data from elsewhere
        const char *dragged;
        const char *proposed; // "" for the displayed root
        int index;
        StoreSortingMode mode;
        bool move;
    };
    const Case cases[] = {
        {"onto own folder row, manual", true, "a2", "A", -1, StoreSortingMode::Manual, true},
        {"onto own folder row, by name", true, "a2", "A", -1, StoreSortingMode::ByName, false},
        {"onto own folder row, by date", true, "a2", "A", -1, StoreSortingMode::ByDate, false},
        {"onto a map row", true, "a2", "a1", -1, StoreSortingMode::Manual, false},
        {"onto itself", true, "a2", "a2", -1, StoreSortingMode::Manual, false},
        {"own position", true, "a2", "A", 1, StoreSortingMode::Manual, false},
        {"right after itself", true, "a2", "A", 2, StoreSortingMode::Manual, false},
        {"elsewhere in its folder, manual", true, "a2", "A", 0, StoreSortingMode::Manual, true},
        {"elsewhere in its folder, by name", true, "a2", "A", 0, StoreSortingMode::ByName, false},
        {"into another folder, by name", true, "a2", "B", -1, StoreSortingMode::ByName, true},
        {"into another folder, by date", true, "a2", "B", 0, StoreSortingMode::ByDate, true},
        {"below the last row", true, "a2", "", -1, StoreSortingMode::Manual, true},
        {"below the last row, already last there", true, "r1", "", -1, StoreSortingMode::Manual, false},
        {"folder into its subfolder", true, "B", "B1", -1, StoreSortingMode::Manual, false},
        {"folder between rows of its subfolder", true, "B", "B1", 0, StoreSortingMode::Manual, false},
        {"folder onto a map inside itself", true, "B", "b1m", -1, StoreSortingMode::Manual, false},
        {"folder into another folder", true, "B", "A", -1, StoreSortingMode::ByName, true},
        {"data from elsewhere", false, "a2", "B", -1, StoreSortingMode::Manual, false},
    };
    const QHash<QString, MindMapStoreItemPtr> items = {{"A", A},   {"B", B},   {"B1", B1},   {"a1", a1},
                                                       {"a2", a2}, {"a3", a3}, {"b1m", b1m}, {"r1", r1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->setSortingMode(c.mode);
        std::unique_ptr<QMimeData> own(startDrag(items.value(QString::fromLatin1(c.dragged))));
        ASSERT_TRUE(own);
        QMimeData foreign;
        foreign.setData(LocalExplorerDataType, items.value(QString::fromLatin1(c.dragged))->guid().toUtf8());
        const MindMapStoreItem *proposed = items.value(QString::fromLatin1(c.proposed)).get();
        EXPECT_EQ(adapter->validateDrop(c.ownDrag ? own.get() : &foreign, proposed, c.index), c.move);
    }
}

TEST_F(OutlineDropTest, AcceptedDropsGiveTheStoredOrder) {
    std::unique_ptr<QMimeData> drag(startDrag(a3));
    ASSERT_TRUE(adapter->acceptDrop(drag.get(), A.get(), -1));
    EXPECT_EQ(childTitles(A.get()), (QStringList{"a3", "a1", "a2"}))
        << "a drop on its folder's row puts it first";

    drag.reset(startDrag(a1));
    ASSERT_TRUE(adapter->acceptDrop(drag.get(), nullptr, -1));
    EXPECT_EQ(a1->parent(), store->rootFolder().get());
    EXPECT_EQ(store->rootFolder()->children().last(), a1) << "below the last row: last in the root";

    drag.reset(startDrag(B));
    ASSERT_TRUE(adapter->acceptDrop(drag.get(), A.get(), -1));
    EXPECT_EQ(B->parent(), A.get());
    EXPECT_FALSE(adapter->acceptDrop(drag.get(), A.get(), -1)) << "the drag ended with its drop";
}

// A drop on a folder another window deleted during the drag leaves the map in its folder and
// says so, instead of taking it out of the store with the folder.
TEST_F(OutlineDropTest, ADropOnAFolderDeletedDuringTheDragMovesNothingAndSaysSo) {
    for (const MindMapStoreItemPtr &dragged : {MindMapStoreItemPtr(r1), MindMapStoreItemPtr(A)}) {
        SCOPED_TRACE(dragged->title().toStdString());
        std::unique_ptr<QMimeData> drag(startDrag(dragged));
        EditorNotificationRecorder shown;
        store->deleteFolder(B1.get());
        ASSERT_EQ(B1->parent(), nullptr);
        EXPECT_FALSE(adapter->acceptDrop(drag.get(), B1.get(), -1));
        EXPECT_EQ(dragged->parent(), store->rootFolder().get());
        ASSERT_EQ(shown.shown.size(), 1);
        EXPECT_TRUE(shown.shown.first().contains(explorerText("explorer_move_target_missing")));
    }
    EXPECT_EQ(childTitles(A.get()), (QStringList{"a1", "a2", "a3"}));
    EXPECT_EQ(store->mindMapByGuid(r1->guid()), r1);
}

TEST_F(OutlineDropTest, DragsAreRefusedForTwoRowsSearchResultsAndPickers) {
    EXPECT_EQ(adapter->writeItems({a1, a2}), nullptr);
    EXPECT_EQ(adapter->dragItem(), nullptr);
    std::unique_ptr<QMimeData> one(adapter->writeItems({a1}));
    EXPECT_NE(one, nullptr);
    explorer->setSearchFilter(QStringLiteral("a"));
    EXPECT_EQ(adapter->writeItems({a1}), nullptr);
    LocalMindMapExplorer *picker = makeExplorer(ExplorerModeMoveTarget);
    EXPECT_EQ(picker->adapter()->writeItems({a1}), nullptr);
    EXPECT_FALSE(picker->outlineView()->acceptDrops());
}

TEST_F(OutlineDropTest, DropsFromOutsideThisOutlineMoveNothing) {
    const QByteArray before = store->getFolderIndexData();
    LocalExplorerOutlineView *outline = explorer->outlineView();
    std::unique_ptr<QMimeData> own(startDrag(a2));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.qvrx"))});
    QMimeData text;
    text.setText(a2->guid());
    QMimeData madeUp;
    madeUp.setData(LocalExplorerDataType, QByteArrayLiteral("ABCDEF01-0000-0000-0000-000000000000"));
    const QPointF at(20, 5);
    for (QMimeData *data : {&files, &text, &madeUp, own.get()}) {
        // No source: the drag comes from another program.
        QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        EXPECT_FALSE(outline->isOwnDrag(&drop));
        EXPECT_FALSE(adapter->canDropMimeData(data == own.get() ? &madeUp : data, Qt::MoveAction, -1, 0,
                                              adapter->indexForItem(B.get())));
    }
    EXPECT_EQ(store->getFolderIndexData(), before);
}

TEST_F(OutlineDropTest, RenameInPlace) {
    // A map gets a custom title.
    EXPECT_TRUE(adapter->cellEndEdit(adapter->indexForItem(a1.get()), QStringLiteral("Renamed map")));
    EXPECT_EQ(a1->title(), QStringLiteral("Renamed map"));
    // A folder gets its title and becomes the only selected row.
    userSelect(explorer, {a2.get(), a3.get()});
    EXPECT_TRUE(adapter->cellEndEdit(adapter->indexForItem(B.get()), QStringLiteral("Renamed folder")));
    EXPECT_EQ(B->title(), QStringLiteral("Renamed folder"));
    EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{B}));
    // An unchanged title does nothing.
    int storeChanges = 0;
    NotificationCenter::defaultCenter().addObserver(
        MindMapStoreChangedNotification, nullptr, [&](const Notification &) { ++storeChanges; }, this);
    EXPECT_FALSE(adapter->cellEndEdit(adapter->indexForItem(A.get()), QStringLiteral("A")));
    EXPECT_EQ(storeChanges, 0);
    // A folder without a name is refused: it keeps its title.
    for (const QString &blank : {QString(""), QString(" \t "), QString("\n")}) {
        EXPECT_FALSE(adapter->cellEndEdit(adapter->indexForItem(A.get()), blank));
        EXPECT_EQ(A->title(), QStringLiteral("A"));
    }
    EXPECT_EQ(storeChanges, 0);
    // An edit that ends while the outline reloads is dropped.
    bool renamedWhileReloading = true;
    QObject::connect(explorer->outlineView(), &MindMapOutlineView::reloading, [&] {
        renamedWhileReloading = adapter->cellEndEdit(adapter->indexForItem(A.get()), QStringLiteral("Lost"));
    });
    explorer->outlineView()->reloadData();
    EXPECT_FALSE(renamedWhileReloading);
    EXPECT_EQ(A->title(), QStringLiteral("A"));
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

TEST_F(OutlineDropTest, ARenameThatCannotBeWrittenIsShownAndChangesNothing) {
    EditorNotificationRecorder shown;
    const QByteArray before = readAll(a1->mindMapFilePath());
    bool renamed = true;
    withFilesOfAtMost(before.size() + 16, [&] {
        renamed = adapter->cellEndEdit(adapter->indexForItem(a1.get()), QString(300, QLatin1Char('L')));
    });

    EXPECT_FALSE(renamed);
    EXPECT_EQ(a1->title(), QStringLiteral("a1"));
    EXPECT_EQ(readAll(a1->mindMapFilePath()), before);
    ASSERT_EQ(shown.shown.size(), 1) << "the failure is shown, not passed over";
    EXPECT_TRUE(shown.shown.first().contains(QStringLiteral("a1"))) << shown.shown.first().toStdString();
}

// An open map whose edits cannot be saved keeps its title, and says why: its file is older than
// what the editor shows, and the editor's next save would find it changed under it.
TEST_F(OutlineDropTest, AnOpenMapWhoseEditsCannotBeSavedIsNotRenamed) {
    EditorNotificationRecorder shown;
    editor.show(local(), a1->guid());
    editor.failCommit = true;
    const QByteArray before = readAll(a1->mindMapFilePath());
    EXPECT_FALSE(adapter->cellEndEdit(adapter->indexForItem(a1.get()), QStringLiteral("Renamed map")));
    EXPECT_EQ(a1->title(), QStringLiteral("a1"));
    EXPECT_EQ(readAll(a1->mindMapFilePath()), before) << "the older file was rewritten";
    ASSERT_EQ(shown.shown.size(), 1);
    EXPECT_TRUE(shown.shown.first().contains(localizedString(QStringLiteral("store_error_edits_not_saved"))))
        << shown.shown.first().toStdString();

    editor.failCommit = false;
    EXPECT_TRUE(adapter->cellEndEdit(adapter->indexForItem(a1.get()), QStringLiteral("Renamed map")));
    EXPECT_EQ(a1->title(), QStringLiteral("Renamed map"));
}

TEST_F(OutlineDropTest, CancelledEditKeepsTheTitle) {
    explorer->view()->show();
    userSelect(explorer, {A.get()});
    explorer->rename();
    auto *field =
        explorer->outlineView()->viewport()->findChild<QLineEdit *>(QStringLiteral("explorerTitleEditor"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Typed"));
    adapter->cancelEditing();
    QCoreApplication::processEvents();
    EXPECT_EQ(A->title(), QStringLiteral("A"));
}

// The store changes while a row's title is typed (the open map is saved, a
// cloud copy arrives): the field stays with what was typed, the rest of the
// name goes into it, and nothing reaches the outline's type-ahead. A row
// that went away ends its field cleanly.
TEST_F(OutlineDropTest, AStoreChangeWhileATitleIsTypedKeepsTheField) {
    explorer->view()->show();
    QApplication::setActiveWindow(explorer->view()->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(explorer->view()));
    userSelect(explorer, {a2.get()});
    editor.events.clear();
    explorer->rename();
    auto *field = explorer->outlineView()->viewport()->findChild<QLineEdit *>(QStringLiteral("explorerTitleEditor"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Ne"));
    r1->setCustomTitle(QStringLiteral("r1 saved"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(explorer->outlineView()->isEditing()) << "the store change ended the field";
    QWidget *typing = QApplication::focusWidget();
    ASSERT_EQ(typing, field);
    QTest::keyClicks(typing, QStringLiteral("w"));
    QTest::keyClick(typing, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(a2->title(), QStringLiteral("New"));
    EXPECT_TRUE(editor.opens().isEmpty()) << "no other map was opened";

    // The edited map goes to the recycle bin meanwhile: the field closes.
    explorer->rename();
    field = explorer->outlineView()->viewport()->findChild<QLineEdit *>(QStringLiteral("explorerTitleEditor"));
    ASSERT_NE(field, nullptr);
    const QString guid = a2->guid();
    store->deleteMindMap(a2.get());
    QCoreApplication::processEvents();
    EXPECT_FALSE(explorer->outlineView()->isEditing());
    EXPECT_EQ(store->mindMapByGuid(guid), nullptr);
}

TEST_F(OutlineDropTest, CommitBeforeSwitchingKeepsTheSelectionUntilTheNextTurn) {
    userSelect(explorer, {a1.get()});
    ASSERT_TRUE(editor.opens().last().endsWith(a1->guid()));
    editor.failCommit = true;
    editor.events.clear();
    userSelect(explorer, {a2.get()});
    EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{a1}))
        << "a failing commit keeps the selection";
    EXPECT_TRUE(adapter->blockingChange());
    userSelect(explorer, {a3.get()});
    EXPECT_EQ(editor.events.filter(QStringLiteral("commit")).size(), 1) << "refused within the same turn";
    QCoreApplication::processEvents();
    EXPECT_FALSE(adapter->blockingChange());
    editor.failCommit = false;
    userSelect(explorer, {a2.get()});
    EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{a2}));
    EXPECT_TRUE(editor.opens().last().endsWith(a2->guid()));
}

TEST_F(OutlineDropTest, RowsOfItemsTheStoreLetGoAnswerNothing) {
    explorer->view()->show();
    adapter->expandParentsOf(b1m.get());
    // Inactive, the explorer does not reload: the rows outlive their items.
    explorer->setActive(false);
    const QModelIndex staleMap = adapter->indexForItem(a2.get());
    const QModelIndex stale = adapter->indexForItem(b1m.get());
    // A map deleted from elsewhere, a folder dropped while the tree shows it.
    std::weak_ptr<MindMapInfoItem> gone = a2;
    store->deleteMindMap(a2.get());
    a2.reset();
    store->deleteFolder(B.get());
    b1m.reset();
    B1.reset();
    B.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(adapter->data(staleMap).isValid());
    EXPECT_EQ(adapter->rowCount(staleMap), 0);
    EXPECT_FALSE(adapter->parent(staleMap).isValid());
    EXPECT_EQ(adapter->itemForIndex(staleMap), nullptr);
    // The outline paints and answers over rows whose items went away.
    explorer->outlineView()->grab();
    (void)adapter->data(stale);
    (void)adapter->parent(stale);
    EXPECT_EQ(childTitles(A.get()), (QStringList{"a1", "a3"}));
    EXPECT_EQ(adapter->rowCount(adapter->indexForItem(A.get())), 2);
}

TEST_F(OutlineDropTest, ExpansionSelectionAndScrollSurviveAStoreChange) {
    explorer->view()->show();
    explorer->setShowThumbnails(true);
    adapter->expandParentsOf(b1m.get());
    userSelect(explorer, {b1m.get()});
    a1->setTitle(QStringLiteral("renamed")); // a store change
    QCoreApplication::processEvents();
    EXPECT_TRUE(explorer->outlineView()->isExpanded(adapter->indexForItem(B.get())));
    EXPECT_TRUE(explorer->outlineView()->isExpanded(adapter->indexForItem(B1.get())));
    EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{b1m}));
}

// A store change moves the outline's rows with their items (no reset): a
// renamed map takes its new place, a map moved elsewhere keeps its selection
// and a deleted map's row is gone, while the expanded folders stay open.
TEST_F(OutlineDropTest, RowsFollowTheirItemsThroughRenamesMovesAndDeletes) {
    store->setSortingMode(StoreSortingMode::ByName);
    explorer->view()->show();
    adapter->expandParentsOf(b1m.get());
    explorer->outlineView()->expand(adapter->indexForItem(A.get()));
    userSelect(explorer, {a2.get()});
    const QPersistentModelIndex selectedRow = adapter->indexForItem(a2.get());
    int resets = 0;
    QObject::connect(adapter, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    a2->setTitle(QStringLiteral("zz"));
    QCoreApplication::processEvents();
    EXPECT_EQ(childTitles(A.get()), (QStringList{"a1", "a3", "zz"}));
    EXPECT_EQ(selectedRow.row(), 2);
    EXPECT_EQ(adapter->itemForIndex(selectedRow), a2);
    EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{a2}));

    a2->moveToParent(B1.get(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(selectedRow.parent(), adapter->indexForItem(B1.get()));
    EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{a2}));

    std::weak_ptr<MindMapInfoItem> gone = a3;
    store->deleteMindMap(a3.get());
    a3.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(childTitles(A.get()), (QStringList{"a1"}));
    for (const MindMapStoreFolderPtr &folder : {A, B, B1})
        EXPECT_TRUE(explorer->outlineView()->isExpanded(adapter->indexForItem(folder.get())))
            << folder->title().toStdString();
    EXPECT_EQ(resets, 0);
    explorer->outlineView()->grab();
}

// A store change that moves no shown row keeps the outline's layout and
// repaints only the visible rows whose text changed; one that does moves the rows.
TEST_F(OutlineDropTest, AChangeThatMovesNoRowRepaintsOnlyTheRowsItChanged) {
    store->setSortingMode(StoreSortingMode::ByName);
    explorer->view()->show();
    explorer->outlineView()->expand(adapter->indexForItem(A.get()));
    QCoreApplication::processEvents();
    explorer->outlineView()->grab();
    int layouts = 0;
    QList<MindMapStoreItemPtr> repainted;
    QObject::connect(adapter, &QAbstractItemModel::layoutChanged, [&layouts] { ++layouts; });
    QObject::connect(adapter, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        EXPECT_EQ(from, to);
        repainted << adapter->itemForIndex(from);
    });

    a2->setTitle(QStringLiteral("a2 renamed"));
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(repainted, (QList<MindMapStoreItemPtr>{a2}));
    EXPECT_EQ(adapter->data(adapter->indexForItem(a2.get())).toString(), QStringLiteral("a2 renamed"));

    // A map filed into a folder shown closed: its rows are read when it opens.
    repainted.clear();
    const MindMapInfoItemPtr hidden = addMap(QStringLiteral("b1n"), B1.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 0);
    EXPECT_TRUE(repainted.isEmpty());
    adapter->expandParentsOf(hidden.get());
    EXPECT_EQ(adapter->rowCount(adapter->indexForItem(B1.get())), 2);
    explorer->outlineView()->grab();

    // Rows that move, come or go change the layout.
    a2->setTitle(QStringLiteral("zz"));
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(adapter->data(adapter->index(2, 0, adapter->indexForItem(A.get()))).toString(), QStringLiteral("zz"));
    addMap(QStringLiteral("a0"), A.get());
    QCoreApplication::processEvents();
    EXPECT_GT(layouts, 1);
    EXPECT_EQ(adapter->rowCount(adapter->indexForItem(A.get())), 4);

    // The same for search results: a change that leaves every match in its
    // row repaints that row; a match that comes lays the results out.
    explorer->setSearchFilter(QStringLiteral("a"));
    QCoreApplication::processEvents();
    explorer->outlineView()->grab();
    const int matches = adapter->rowCount();
    layouts = 0;
    repainted.clear();
    a3->setTitle(QStringLiteral("a3 renamed"));
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(repainted, (QList<MindMapStoreItemPtr>{a3}));
    a2->setTitle(QStringLiteral("za"));
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(adapter->rowCount(), matches + 1);
    EXPECT_EQ(adapter->itemForIndex(adapter->index(matches, 0)), a2);
}

// Rows drawn from their kept pictures look as the outline draws them, after
// each change of what they show or how: a rename, search results, another
// width, palette, direction and selection. They are drawn on a pixmap (texts
// drawn over the pictures) and on images in the formats windows paint on
// (texts kept in the pictures).
TEST_F(OutlineDropTest, KeptRowPicturesLookAsTheOutlineDrawsTheRows) {
    LocalExplorerOutlineView *outline = explorer->outlineView();
    explorer->setShowThumbnails(false);
    explorer->view()->resize(240, 300);
    explorer->outlineView()->expand(adapter->indexForItem(A.get()));
    const QImage::Format targets[] = {QImage::Format_Invalid, QImage::Format_RGB32,
                                      QImage::Format_ARGB32_Premultiplied};
    // The outline draws every row itself while the pointer is over it.
    const auto drawn = [&](bool kept, QImage::Format target = QImage::Format_Invalid) {
        outline->viewport()->setAttribute(Qt::WA_UnderMouse, !kept);
        QImage image;
        if (target == QImage::Format_Invalid) {
            image = outline->viewport()->grab().toImage();
        } else {
            const qreal scale = outline->devicePixelRatioF();
            image = QImage(outline->viewport()->size() * scale, target);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::magenta);
            outline->viewport()->render(&image);
            // The viewport leaves no pixel unpainted, rows or not.
            const QRgb unpainted = QColor(Qt::magenta).rgb();
            for (int y = 0; y < image.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                const auto found = std::find(line, line + image.width(), unpainted);
                EXPECT_EQ(found, line + image.width()) << "unpainted pixel in line " << y;
                if (found != line + image.width())
                    break;
            }
        }
        outline->viewport()->setAttribute(Qt::WA_UnderMouse, false);
        return image;
    };
    const auto check = [&](const char *step) {
        QCoreApplication::processEvents();
        for (const QImage::Format target : targets) {
            const QImage direct = drawn(false, target);
            EXPECT_EQ(drawn(true, target), direct) << step << ": the rows as first kept, format " << target;
            EXPECT_EQ(drawn(true, target), direct)
                << step << ": the rows drawn from their kept pictures, format " << target;
        }
    };
    check("the tree");
    // Pictures are kept at whole device pixels only.
    const qreal scale = outline->devicePixelRatioF();
    const bool keeps = scale == std::floor(scale);
    EXPECT_EQ(outline->keptRowPictureCount() > 0, keeps);
    const int kept = outline->keptRowPictureCount();
    drawn(true);
    EXPECT_EQ(outline->keptRowPictureCount(), kept) << "drawn again from the same pictures";

    r1->setCustomTitle(QStringLiteral("r1 renamed"));
    check("a renamed map");
    EXPECT_EQ(outline->keptRowPictureCount() > kept, keeps);
    explorer->setSearchFilter(QStringLiteral("a"));
    check("search results");
    explorer->view()->resize(300, 300);
    check("a wider outline");
    QPalette dark = outline->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    outline->setPalette(dark);
    check("a dark palette");
    outline->setLayoutDirection(Qt::RightToLeft);
    check("right to left");
    outline->setLayoutDirection(Qt::LeftToRight);
    // The pointer over a row, as far as the outline knows: no picture is kept meanwhile.
    const QPointF over = outline->visualRect(adapter->index(0, 0)).center();
    QHoverEvent enter(QEvent::HoverEnter, over, over, QPointF(-1, -1));
    QCoreApplication::sendEvent(outline->viewport(), &enter);
    const int beforeHover = outline->keptRowPictureCount();
    explorer->view()->resize(280, 300);
    check("hovered");
    EXPECT_EQ(outline->keptRowPictureCount(), beforeHover);
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), over);
    QCoreApplication::sendEvent(outline->viewport(), &leave);
    userSelect(explorer, {a2.get()});
    check("a selected row");
    explorer->setSearchFilter(QString());
    check("the tree again");
    // With thumbnails: a row is kept once its thumbnail was read.
    explorer->setShowThumbnails(true);
    QCoreApplication::processEvents();
    drawn(true);
    ASSERT_EVENTUALLY(adapter->requestedThumbnailCount() == 0);
    const int beforeThumbnails = outline->keptRowPictureCount();
    check("thumbnails");
    EXPECT_EQ(outline->keptRowPictureCount() > beforeThumbnails, keeps);

    // A style sheet's background shows under the rows and below them from
    // the paint after the one that finds it.
    outline->setStyleSheet(QStringLiteral("QTreeView { background: rgb(10, 200, 10); }"));
    QCoreApplication::processEvents();
    drawn(true, QImage::Format_RGB32);
    const QImage styled = drawn(true, QImage::Format_RGB32);
    EXPECT_EQ(styled.pixel(styled.width() - 2, styled.height() - 2), qRgb(10, 200, 10));
}

// The rows on screen while the store lets their items go by three roads: a map
// deleted for good from another window's sidebar, a map file removed by
// another program (the store's watcher check runs), and the bin emptied from
// another window while this outline shows it open. No row may then answer
// through a freed item: the outline paints, its selection and current row hold
// nothing that is gone, and persistent rows of freed items are invalid.
TEST_F(OutlineDropTest, RowsStayHarmlessWhileTheStoreLetsTheirItemsGo) {
    explorer->view()->show();
    explorer->outlineView()->expand(adapter->indexForItem(A.get()));
    LocalMindMapExplorer *other = makeExplorer(); // the sidebar of another window
    MindMapStoreFolderPtr bin = store->assureRecycleBin();
    QCoreApplication::processEvents();
    const auto checkOutline = [this](const QList<QPersistentModelIndex> &rows) {
        explorer->outlineView()->grab();
        for (const MindMapStoreItemPtr &item : adapter->selectedItems())
            EXPECT_NE(item, nullptr);
        (void)adapter->itemForIndex(explorer->outlineView()->currentIndex());
        for (const QPersistentModelIndex &row : rows) {
            if (!row.isValid())
                continue;
            const MindMapStoreItemPtr item = adapter->itemForIndex(row);
            ASSERT_NE(item, nullptr) << row.data().toString().toStdString();
            EXPECT_EQ(adapter->indexForItem(item.get()), QModelIndex(row));
        }
    };

    {
        SCOPED_TRACE("deleted for good from another window");
        other->adapter()->selectItemAlone(a2.get());
        other->deleteItem(); // into the bin
        ASSERT_EQ(a2->parent(), bin.get());
        adapter->expandParentsOf(a2.get());
        explorer->outlineView()->expand(adapter->indexForItem(bin.get()));
        adapter->selectItemAlone(a2.get());
        const QPersistentModelIndex row = adapter->indexForItem(a2.get());
        ASSERT_TRUE(row.isValid());
        std::weak_ptr<MindMapInfoItem> gone = a2;
        other->adapter()->selectItemAlone(a2.get());
        a2.reset();
        {
            AlertAnswerer yes(true);
            other->deleteItem();
            EXPECT_EQ(yes.asked, 1);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(gone.expired());
        EXPECT_FALSE(row.isValid());
        EXPECT_TRUE(adapter->selectedItems().isEmpty());
        checkOutline({row});
    }
    {
        SCOPED_TRACE("file removed by another program");
        adapter->selectItemAlone(r1.get());
        const QPersistentModelIndex row = adapter->indexForItem(r1.get());
        ASSERT_TRUE(QFile::remove(r1->mindMapFilePath()));
        store->detectOutsideChanges(); // what the watcher runs
        QCoreApplication::processEvents();
        checkOutline({row});
    }
    {
        SCOPED_TRACE("bin emptied from another window while shown");
        other->adapter()->selectItemAlone(a3.get());
        other->deleteItem();
        other->adapter()->selectItemAlone(B.get());
        other->deleteItem();
        ASSERT_EQ(B->parent(), bin.get());
        adapter->expandParentsOf(b1m.get());
        explorer->outlineView()->expand(adapter->indexForItem(bin.get()));
        userSelect(explorer, {a3.get(), b1m.get()});
        const QList<QPersistentModelIndex> rows = {adapter->indexForItem(a3.get()), adapter->indexForItem(B.get()),
                                                   adapter->indexForItem(B1.get()),
                                                   adapter->indexForItem(b1m.get())};
        for (const QPersistentModelIndex &row : rows)
            ASSERT_TRUE(row.isValid());
        std::weak_ptr<MindMapStoreItem> goneMap = b1m, goneFolder = B1;
        a3.reset();
        b1m.reset();
        B1.reset();
        B.reset();
        {
            AlertAnswerer yes(true);
            other->emptyRecycleBin();
            EXPECT_EQ(yes.asked, 1);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(goneMap.expired());
        EXPECT_TRUE(goneFolder.expired());
        for (const QPersistentModelIndex &row : rows)
            EXPECT_FALSE(row.isValid());
        EXPECT_TRUE(adapter->selectedItems().isEmpty());
        EXPECT_EQ(adapter->rowCount(adapter->indexForItem(store->recycleBin().get())), 0);
        checkOutline(rows);
    }
    EXPECT_EQ(childTitles(A.get()), (QStringList{"a1"}));
}

} // namespace
} // namespace quorvix::test
