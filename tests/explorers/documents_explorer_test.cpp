/*
 * Drives a DocumentsExplorer over real map files in a sandbox folder and checks its rows,
 * selection and commands. A file enters the list by being written to disk and opened through
 * DocumentServices; the rows are then read back from the explorer's adapter. Commands run through
 * performAction or direct calls, with panel answers preset in a stub, and their effects are read
 * from the disk, the rows or the events the editor recorded. The explorer may be made before or
 * after the files are opened, but it works on a raw pointer to the services and so has to go
 * before them.
 */
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDirIterator>
#include <QLineEdit>
#include <QTest>

#include "support/test_support.h"
#include "explorer_fixture.h"
#include "explorers/files/documents_explorer.h"
#include "model/custom_image_store.h"
#include "platform/notification_center.h"
#include "store/document_panels.h"
#include "store/document_services.h"
#include "store/document_url_cache.h"
#include "store/documents_provider.h"
#include "store/documents_storage.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "explorers/base/explorer_texts.h"
#include "platform/user_defaults.h"
#include "window/kit/ui_validator.h"
#include "store/files_fixture.h"
#include "support/test_shots.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Panels answering what the test chose.
struct FilesExplorerPanels : DocumentPanels {
    // Answers at once with the preset path and ignores what is asked, so a command that needs a
    // panel runs through without a user.
    QString chooseNewMapFile(const QString &, const QString &, const QString &) override { return newFile; }
    QString chooseFile(const QString &, const QStringList &) override { return chosenFile; }
    QString newFile;
    // Left empty, it stands for a panel the user cancelled.
    QString chosenFile;
};

class DocumentsExplorerTest : public ExplorerTest {
protected:
    // The base set-up goes first, because the sandbox and the paths used below belong to it.
    void SetUp() override {
        ExplorerTest::SetUp();
        docs = sandbox.filePath(QStringLiteral("Documents"));
        // Tests write straight into this folder, so it has to exist before the first map is
        // written.
        QDir().mkpath(docs);
        services = std::make_unique<DocumentServices>(*paths);
        // The services get the address of a member, so the panels have to outlive them.
        services->setPanels(&panels);
    }
    void TearDown() override {
        // The explorer was given a raw pointer to the services, so it is destroyed first, and both
        // are gone before the base fixture tears down.
        explorer.reset();
        services.reset();
        ExplorerTest::TearDown();
    }
    // Only writes the file; it gets no row until it is opened. The theme also makes the map's
    // first argument distinct: "Plan" gives "G-Plan". A failed write is reported, but the path is
    // returned all the same.
    QString writeFilesMap(const QString &name, const QString &theme) {
        const QString path = QDir(docs).filePath(name);
        EXPECT_TRUE(writeAll(path, containerData(mapXml(QStringLiteral("G-") + theme, theme))));
        return path;
    }
    // Opening through the services is what puts the file into the recent list. The id returned
    // serves the tests as the file's path too: they compare it with a row's path and remove or
    // rewrite the file by it. An empty id means the open failed.
    QString openFile(const QString &name, const QString &theme) {
        const QString id = services->openURL(QUrl::fromLocalFile(writeFilesMap(name, theme)));
        EXPECT_FALSE(id.isEmpty());
        return id;
    }
    // The fixture keeps ownership, so the pointer returned is good until the next call or
    // TearDown. Files opened earlier are listed by the new explorer, and files opened later join
    // its list.
    DocumentsExplorer *makeFilesExplorer(int mode = ExplorerModeBrowsing) {
        explorer = std::make_unique<DocumentsExplorer>(mode, services.get());
        explorer->setActive(true);
        explorer->view()->resize(320, 480);
        return explorer.get();
    }
    // Keeps the order of the rows, so comparing with a whole list checks the sorting as well as
    // the contents.
    QStringList rowNames() const {
        QStringList names;
        for (const FileListItemPtr &item : explorer->adapter()->items())
            names << item->fileName();
        return names;
    }
    // An empty name means that no row is selected, which is how a cleared selection is checked.
    QString selectedName() const {
        const FileListItemPtr item = explorer->selectedMindMapItem();
        return item ? item->fileName() : QString();
    }
    // Changes the current row through the selection model, which the explorer treats like the
    // user's click: the map of the row is opened through the editor. Tests that count opens
    // therefore clear the editor's events afterwards.
    void selectRow(int row) {
        explorer->tableView()->selectionModel()->setCurrentIndex(explorer->adapter()->index(row),
                                                                 QItemSelectionModel::ClearAndSelect);
    }

    QString docs;
    // Declared before the services, which hold its address, so that it is also destroyed after
    // them.
    FilesExplorerPanels panels;
    std::unique_ptr<DocumentServices> services;
    std::unique_ptr<DocumentsExplorer> explorer;
};

} // namespace

TEST_F(DocumentsExplorerTest, ListsRecentFilesByNameAndSearches) {
    // Made before any file is opened, so the caption of an empty list can be seen and the rows
    // below have to arrive without a refresh.
    makeFilesExplorer();
    EXPECT_TRUE(explorer->tableView()->isEmptyTextShown());
    EXPECT_EQ(explorer->tableView()->emptyText(), explorerText("caption_recent_files_list"));

    openFile(QStringLiteral("map 10.qvrx"), QStringLiteral("Ten"));
    const QString nine = openFile(QStringLiteral("map 9.qvrx"), QStringLiteral("Nine"));
    const QString gone = openFile(QStringLiteral("Apple.qvrx"), QStringLiteral("Fruit"));
    // Neither the order of opening (10, 9, Apple) nor plain text order, which would put "map 10"
    // before "map 9" because '1' sorts before '9'. The numbers inside names are compared as
    // numbers.
    EXPECT_EQ(rowNames(), QStringList({QStringLiteral("Apple.qvrx"), QStringLiteral("map 9.qvrx"),
                                       QStringLiteral("map 10.qvrx")}));
    EXPECT_FALSE(explorer->tableView()->isEmptyTextShown());
    const FileListItemPtr nineItem = explorer->adapter()->itemAt(1);
    EXPECT_EQ(nineItem->path(), nine);
    EXPECT_GT(nineItem->size(), 0u);
    EXPECT_TRUE(nineItem->modified().isValid());

    // A file gone from disk keeps its row, without size and date.
    ASSERT_TRUE(QFile::remove(gone));
    explorer->refreshListing();
    ASSERT_EQ(rowNames().size(), 3);
    // Row 0 is Apple.qvrx, the file just removed. With no valid date its details text is empty
    // too.
    EXPECT_FALSE(explorer->adapter()->itemAt(0)->modified().isValid());
    EXPECT_TRUE(explorer->adapter()->detailsText(*explorer->adapter()->itemAt(0)).isEmpty());
    explorer->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->view()));
    saveShot(explorer->view()->grab(), QStringLiteral("files-tab-thumbnails-on-row-gone.png"));

    explorer->setSearchFilter(QStringLiteral("map 9"));
    EXPECT_EQ(rowNames(), QStringList(QStringLiteral("map 9.qvrx")));
    explorer->setSearchFilter(QStringLiteral("nothing like this"));
    EXPECT_TRUE(rowNames().isEmpty());
    // A search without matches has its own text, different from the caption shown when there are
    // no recent files at all.
    EXPECT_EQ(explorer->tableView()->emptyText(), explorerText("map_list_no_search_matches"));
    EXPECT_TRUE(explorer->tableView()->isEmptyTextShown());
    explorer->cancelSearchFilter();
    // (The gone file may have left the list meanwhile: the services look for outside changes.)
    EXPECT_TRUE(rowNames().contains(QStringLiteral("map 10.qvrx")));
    EXPECT_TRUE(rowNames().contains(QStringLiteral("map 9.qvrx")));
}

// A map saved in another window's editor (its own storage of the file) shows
// its new size and date in the list at once, not after some later refresh.
TEST_F(DocumentsExplorerTest, ASavedMapShowsItsNewSizeAndDateAtOnce) {
    makeFilesExplorer();
    const QString id = openFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    {
        // An old date, so that the save's own date cannot pass for it.
        QFile file(id);
        // The file has to be open for its time to be set, and ReadWrite keeps the contents where
        // WriteOnly would truncate them. The enclosing block closes it before the list is
        // refreshed.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)), QFileDevice::FileModificationTime));
    }
    // Brings the old date into the list, so that the row differs from the file as soon as the save
    // is done.
    explorer->refreshListing();
    ASSERT_EQ(rowNames(), QStringList(QStringLiteral("Plan.qvrx")));
    // Keeps the item listed before the save. The size comparison below relies on the save putting
    // a new item into the row; an item updated in place would be equal to itself.
    const FileListItemPtr before = explorer->adapter()->itemAt(0);

    // A second storage of the same file, made apart from the explorer, plays the other window. The
    // cast gives null for any other kind of storage, which the assertion catches.
    auto storage = std::dynamic_pointer_cast<DocumentsStorage>(services->provider()->createStorage(id));
    ASSERT_TRUE(storage);
    storage->open();
    ASSERT_TRUE(storage->isOpen());
    MindMap map(nullptr, storage->imageStore());
    ASSERT_TRUE(map.readFromData(readAll(storage->cacheMindMapFileName()), QString(), MindMapFormatXml));
    // Fifty more topics, placed from y = 0 to y = 1470, make the saved file differ in size from
    // the first one.
    for (int i = 0; i < 50; ++i)
        map.addNode(map.centralThemes().first().get(), QPointF(200, i * 30))
            ->setText(QStringLiteral("topic %1").arg(i), TextFormatPlain);
    // No refresh is called between this commit and the checks, so the new row can only come from
    // the save itself.
    ASSERT_TRUE(storage->commitMindMap(&map, nullptr));

    // Read after the commit, so it describes the file as the save left it.
    const QFileInfo written(id);
    const FileListItemPtr after = explorer->adapter()->itemAt(0);
    ASSERT_EQ(after->path(), id);
    EXPECT_NE(after->size(), before->size());
    EXPECT_EQ(after->size(), quint64(written.size()));
    EXPECT_EQ(after->modified(), written.lastModified());
    // The list keeps the date written, so a later look finds nothing changed outside.
    EXPECT_TRUE(DocumentURLCache::approxEqualDates(services->urlCache()->cacheItemById(id)->timestamp(),
                                                   DocumentURLCache::modificationDate(id)));
    storage->close();
}

// A listed map file another program rewrote (a sync client, a copy from
// elsewhere) shows its new size and date once the services' periodic look
// for outside changes finds it, not only after some later refresh.
TEST_F(DocumentsExplorerTest, AFileChangedOutsideShowsItsNewSizeAndDateOnTheNextLook) {
    makeFilesExplorer();
    const QString id = openFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    const QString other = openFile(QStringLiteral("Other.qvrx"), QStringLiteral("Other"));
    ASSERT_EQ(rowNames(), QStringList({QStringLiteral("Other.qvrx"), QStringLiteral("Plan.qvrx")}));
    // Row 1 is Plan.qvrx, because Other.qvrx sorts before it.
    const FileListItemPtr before = explorer->adapter()->itemAt(1);
    // Taken after both files were opened, so only listings caused by the look for changes are
    // counted from here.
    const int listings = explorer->listingCount();

    const QDateTime written(QDate(2031, 5, 6), QTime(7, 8, 9));
    ASSERT_TRUE(writeAll(id, containerData(mapXml(QStringLiteral("G-Plan"), QStringLiteral("Plan rewritten by "
                                                                                          "another program")))));
    {
        QFile file(id);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The date is set after the contents, since writing would replace it with the current
        // time.
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // Called directly instead of waiting for the timer, so the test decides when the look happens.
    services->changeDetectionTimerTick();

    const FileListItemPtr after = explorer->adapter()->itemAt(1);
    ASSERT_EQ(after->path(), id);
    EXPECT_NE(after->size(), before->size());
    EXPECT_EQ(after->size(), quint64(QFileInfo(id).size()));
    EXPECT_EQ(after->modified(), written);
    EXPECT_EQ(explorer->listingCount(), listings + 1) << "one listing for the whole look";
    // The file that did not change keeps its place.
    EXPECT_EQ(explorer->adapter()->itemAt(0)->path(), other);

    // A look that finds nothing changed lists nothing again.
    services->changeDetectionTimerTick();
    EXPECT_EQ(explorer->listingCount(), listings + 1);
}

TEST_F(DocumentsExplorerTest, FollowsTheEditorAndOpensOnClick) {
    const QString plan = openFile(QStringLiteral("plan.qvrx"), QStringLiteral("Plan"));
    openFile(QStringLiteral("other.qvrx"), QStringLiteral("Other"));
    // Made after the files were opened, so its first listing has to pick up both of them.
    makeFilesExplorer();
    ASSERT_EQ(rowNames().size(), 2);

    editor.show(services->provider().get(), plan);
    // Takes the row from the map the editor shows: the provider and the path both have to match.
    explorer->selectCurrentMindMap();
    EXPECT_EQ(selectedName(), QStringLiteral("plan.qvrx"));
    EXPECT_TRUE(editor.events.filter(QStringLiteral("asyncOpen")).isEmpty()); // following opens nothing

    // A map of another provider keeps the selection.
    editor.show(local(), QStringLiteral("SOME-GUID"));
    explorer->selectCurrentMindMap();
    EXPECT_EQ(selectedName(), QStringLiteral("plan.qvrx"));

    // A Files map whose path differs only in case is not the shown one.
    QString upper = plan;
    // Only the file name changes case, so the folder part still matches exactly.
    upper.replace(QStringLiteral("plan.qvrx"), QStringLiteral("PLAN.qvrx"));
    editor.show(services->provider().get(), upper);
    explorer->selectCurrentMindMap();
    // Here the selection is cleared, unlike above: the provider is the same, but none of its rows
    // is the map shown.
    EXPECT_EQ(selectedName(), QString());

    // The user's click opens the file through the editor.
    selectRow(0);
    // Row 0 is other.qvrx, which sorts before plan.qvrx. Comparing the whole filtered list also
    // proves that the click opened the map exactly once.
    EXPECT_EQ(editor.events.filter(QStringLiteral("asyncOpen")),
              QStringList(QStringLiteral("asyncOpen:%1:%2")
                              .arg(services->provider()->id(), explorer->adapter()->itemAt(0)->path())));
}

TEST_F(DocumentsExplorerTest, ThumbnailBurstInvalidatesOnceAndSwitchingRebuildsOnlyWhenOn) {
    openFile(QStringLiteral("plan.qvrx"), QStringLiteral("Plan"));
    makeFilesExplorer();
    ASSERT_TRUE(explorer->showThumbnails());
    CustomImageStore *thumbnails = services->thumbnailImages().get();
    for (int i = 0; i < 100; ++i) // a burst well within the delay
        NotificationCenter::defaultCenter().postNotification(customImagesChangedNotification, thumbnails);
    // Nothing is invalidated while the notifications are being posted; the work waits for the
    // delay.
    EXPECT_EQ(explorer->thumbnailInvalidationCount(), 0);
    // The burst's one invalidation comes when the explorer's delay ends, however late.
    ASSERT_EVENTUALLY(explorer->thumbnailInvalidationCount() > 0);
    // A hundred notifications end in a single invalidation.
    EXPECT_EQ(explorer->thumbnailInvalidationCount(), 1);

    // A damaged file in the list gets no thumbnail and keeps its type picture.
    const QString damaged = QDir(docs).filePath(QStringLiteral("damaged.qvrx"));
    ASSERT_TRUE(writeAll(damaged, QByteArrayLiteral("PK\x03\x04 not really a container")));
    // The open has to succeed despite the contents, otherwise the file would get no row to test.
    ASSERT_FALSE(services->openURL(QUrl::fromLocalFile(damaged)).isEmpty());
    const FileListItemPtr damagedItem = explorer->adapter()->itemAt(0);
    ASSERT_EQ(damagedItem->fileName(), QStringLiteral("damaged.qvrx"));
    // Fetched directly, so the outcome can be checked on the next line without waiting. The
    // failure is remembered on the item, and its row goes back to the plain file height.
    explorer->fetchThumbnail(damagedItem);
    EXPECT_TRUE(damagedItem->thumbnailUnavailable());
    EXPECT_EQ(explorer->adapter()->rowHeight(*damagedItem), FileListAdapter::FileRowHeight);

    // Taken after the damaged file was opened, so that its arrival in the list does not count.
    const int listings = explorer->listingCount();
    explorer->setShowThumbnails(false);
    // Switching off makes do with the rows already there; switching on again below costs exactly
    // one new listing.
    EXPECT_EQ(explorer->listingCount(), listings);
    // The choice is stored in the user defaults and not just held by this explorer.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(DocumentsExplorer::showThumbnailsDefaultsKey()));
    explorer->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->view()));
    saveShot(explorer->view()->grab(), QStringLiteral("files-tab-thumbnails-off.png"));
    explorer->setShowThumbnails(true);
    EXPECT_EQ(explorer->listingCount(), listings + 1);
}

TEST_F(DocumentsExplorerTest, RenameRefusesAnExistingNameAndRenamesOtherwise) {
    const QString plan = openFile(QStringLiteral("plan.qvrx"), QStringLiteral("Plan"));
    // Written but not opened, so the name is taken on disk while no row shows it. The refusal
    // cannot come from looking at the rows.
    const QString taken = writeFilesMap(QStringLiteral("taken.qvrx"), QStringLiteral("Taken"));
    // Compared after the refused rename to prove that the other file was not overwritten.
    const QByteArray takenBytes = readAll(taken);
    editor.show(services->provider().get(), plan); // the list rebuilt after a failure selects it again
    makeFilesExplorer();
    explorer->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->view()));
    ASSERT_EQ(selectedName(), QStringLiteral("plan.qvrx"));

    // Refused: both files stay as they were, and the list still holds only plan.qvrx.
    explorer->renameFileItem(explorer->adapter()->itemAt(0), QStringLiteral("taken.qvrx"));
    EXPECT_TRUE(QFileInfo::exists(plan));
    EXPECT_EQ(readAll(taken), takenBytes);
    EXPECT_EQ(rowNames(), QStringList(QStringLiteral("plan.qvrx")));

    // In place, as the user does it: F2 or the Rename item, typing and Return.
    explorer->rename();
    // The in-place editor is a child of the table's viewport and is found by its object name; null
    // means that editing did not start.
    auto *editorField = explorer->tableView()->viewport()->findChild<QLineEdit *>(QStringLiteral("fileListNameEditor"));
    ASSERT_TRUE(editorField);
    saveShot(explorer->view()->grab(), QStringLiteral("files-tab-rename-editor.png"));
    // Selects the whole text so that typing replaces it. What is typed, "new:name", ends as
    // newname.qvrx: the colon is dropped and the file still has its extension.
    editorField->selectAll();
    QTest::keyClicks(editorField, QStringLiteral("new:name"));
    QTest::keyClick(editorField, Qt::Key_Return);
    // Lets queued events run before the disk and the rows are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(plan));
    EXPECT_TRUE(QFileInfo::exists(QDir(docs).filePath(QStringLiteral("newname.qvrx"))));
    EXPECT_EQ(rowNames(), QStringList(QStringLiteral("newname.qvrx")));
}

TEST_F(DocumentsExplorerTest, DeleteAsksThenTrashesAndClearHistoryKeepsOpenMaps) {
    const QString plan = openFile(QStringLiteral("plan.qvrx"), QStringLiteral("Plan"));
    const QString open = openFile(QStringLiteral("open.qvrx"), QStringLiteral("Open"));
    openFile(QStringLiteral("old.qvrx"), QStringLiteral("Old"));
    makeFilesExplorer();
    QStringList asked;
    bool answer = false;
    // Replaces the question to the user. It records the name asked about and returns the current
    // value of answer, so one handler serves both the cancelled and the confirmed delete.
    explorer->confirmDelete = [&](QWidget *, const QString &name) {
        asked << name;
        return answer;
    };
    selectRow(rowNames().indexOf(QStringLiteral("plan.qvrx")));
    explorer->performAction(QStringLiteral("delete"), 0, nullptr);
    EXPECT_EQ(asked, QStringList(QStringLiteral("plan.qvrx")));
    EXPECT_TRUE(QFileInfo::exists(plan)); // cancelled

    answer = true;
    // Runs on the same selection, which the cancelled delete has to have left in place.
    explorer->performAction(QStringLiteral("delete"), 0, nullptr);
    EXPECT_FALSE(QFileInfo::exists(plan));
    // The deleted file is expected in the trash below the data folder named by the environment,
    // under its old name.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/plan.qvrx")));
    EXPECT_FALSE(rowNames().contains(QStringLiteral("plan.qvrx")));

    // Makes open.qvrx the map shown, so clearing the history drops old.qvrx and keeps this one.
    editor.show(services->provider().get(), open);
    explorer->performAction(QStringLiteral("clearHistory"), 0, nullptr);
    EXPECT_EQ(rowNames(), QStringList(QStringLiteral("open.qvrx")));
}

// A file gone since it was listed is not copied, and the user is told which one could not be read.
TEST_F(DocumentsExplorerTest, DuplicatingAFileGoneSinceItWasListedIsSaid) {
    const QString plan = openFile(QStringLiteral("plan.qvrx"), QStringLiteral("Plan"));
    makeFilesExplorer();
    selectRow(0);
    ASSERT_EQ(selectedName(), QStringLiteral("plan.qvrx"));
    // Removed without a refresh, so the row and its selection remain and the command still has a
    // file to work on.
    ASSERT_TRUE(QFile::remove(plan));
    EditorNotificationRecorder shown;
    // Selecting the row has already recorded an open, which must not be taken for one made by the
    // command.
    editor.events.clear();
    // A valid target is chosen, so the failure comes from the missing source and not from a
    // cancelled panel.
    panels.newFile = QDir(docs).filePath(QStringLiteral("plan copy.qvrx"));
    explorer->performAction(QStringLiteral("duplicate"), 0, nullptr);
    EXPECT_TRUE(editor.events.filter(QStringLiteral("asyncOpen")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(panels.newFile));
    ASSERT_EQ(shown.shown.size(), 1);
    // The name looked for cannot be matched by the target, since "plan copy.qvrx" does not contain
    // "plan.qvrx".
    EXPECT_TRUE(shown.shown.first().contains(QStringLiteral("plan.qvrx"))) << shown.shown.first().toStdString();
}

TEST_F(DocumentsExplorerTest, CommandsAndTheirCancelPaths) {
    const QString plan = openFile(QStringLiteral("plan.qvrx"), QStringLiteral("Plan"));
    makeFilesExplorer();
    // Without a selection the file commands are off; with one they are on.
    UIValidator duplicateCheck(QStringLiteral("duplicate"));
    EXPECT_FALSE(explorer->validateUserInterfaceItem(duplicateCheck));
    selectRow(0);
    EXPECT_TRUE(explorer->validateUserInterfaceItem(duplicateCheck));

    // Duplicate: a copy beside the file, opened.
    editor.events.clear();
    panels.newFile = QDir(docs).filePath(QStringLiteral("plan copy.qvrx"));
    explorer->performAction(QStringLiteral("duplicate"), 0, nullptr);
    // The copy is opened exactly once, and by being opened it joins the list as the second row.
    EXPECT_EQ(editor.events.filter(QStringLiteral("asyncOpen")).size(), 1);
    EXPECT_EQ(rowNames().size(), 2);

    // Import with a cancelled open panel: nothing.
    editor.events.clear();
    // An empty answer is the cancelled panel; the import then ends before anything is opened.
    panels.chosenFile.clear();
    explorer->performAction(QStringLiteral("importDocument"), 0, nullptr);
    EXPECT_TRUE(editor.events.filter(QStringLiteral("asyncOpen")).isEmpty());

    // The context menu: the row under the pointer selected first, file items only with a file.
    explorer->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->view()));
    CloudTableView *table = explorer->tableView();
    // The view is shown first so that the row has a real place on the screen. The point is
    // relative to the viewport, and the event also needs it in global coordinates.
    const QPoint at = table->visualRect(explorer->adapter()->index(1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    editor.events.clear();
    // Called directly with a made-up event, so the menu is built and returned for inspection.
    QMenu *menu = explorer->menuForEvent(&event);
    ASSERT_TRUE(menu);
    EXPECT_EQ(explorer->selectedMindMapItem(), explorer->adapter()->itemAt(1));
    // The row selected is the map shown: the list and the window stay in step.
    EXPECT_EQ(editor.events.filter(QStringLiteral("asyncOpen")),
              QStringList(QStringLiteral("asyncOpen:%1:%2")
                              .arg(explorer->provider()->id(), explorer->adapter()->itemAt(1)->path())));
    QStringList names;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            names << action->objectName();
    // Checks the order of the commands as well as their presence; separators were left out above.
    EXPECT_EQ(names, QStringList({QStringLiteral("newDocument"), QStringLiteral("openDocument"),
                                  QStringLiteral("duplicate"), QStringLiteral("rename"),
                                  QStringLiteral("canCopyToCloud"), QStringLiteral("openInAssistantEditor"),
                                  QStringLiteral("delete"), QStringLiteral("clearHistory"),
                                  QStringLiteral("toggleShowThumbnails"), QStringLiteral("refreshListing")}));
    (void)plan;
}
