/*
 * Tests the file list as an adapter, its table view and a recording delegate working together. The
 * fixture wires the three up with five rows; a test then acts on the adapter directly or sends
 * real mouse, key and drop events to the table, and reads the outcome from what the delegate
 * recorded. Some results arrive only through the event loop, such as commits of the in-place
 * editor and thumbnail fetches, so those tests process events before they check. The later tests
 * hand the adapter fresh listings and sort orders and check that selection, thumbnails, scroll
 * position and a running edit survive.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <functional>

#include "explorers/filelist/cloud_table_view.h"
#include "explorers/filelist/file_list_adapter.h"
#include "explorers/filelist/file_list_cell_view.h"
#include "support/test_shots.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// Records what the file list asks of its explorer.
class FileListRecordingDelegate : public FileListAdapterDelegate, public CloudTableViewDelegate {
public:
    void renameFileItem(const FileListItemPtr &item, const QString &newName) override {
        renames << item->fileName() + QStringLiteral(" -> ") + newName;
    }
    bool allowInplaceEditing() override { return allowEditing; }
    // Records whole paths, where a rename records bare names, and reports success so that the drop
    // counts as done.
    bool moveSourceItem(const FileListItemPtr &item, const FileListItemPtr &folder) override {
        moves << item->path() + QStringLiteral(" -> ") + folder->path();
        return true;
    }
    bool allowCloudImageDrag() override { return allowImageDrag; }
    // Answers at once and for good: a name starting with "thumb" gets a plain coloured picture,
    // which a test can find again by its colour, and the others are marked as having none. Either
    // answer settles the request, so a second fetch for the same item means that the adapter asked
    // again.
    void fetchThumbnail(const FileListItemPtr &item) override {
        ++fetches;
        if (item->fileName().startsWith(QLatin1String("thumb"))) {
            QImage image(64, 48, QImage::Format_ARGB32);
            image.fill(QColor(30, 136, 229));
            item->setThumbnail(image);
        } else {
            item->setThumbnailUnavailable(true);
        }
    }
    void tableViewEnterKeyDown(QObject *) override { ++enters; }
    void tableViewMoveLeft(QObject *) override { ++lefts; }
    void tableViewMoveRight(QObject *) override { ++rights; }

    QStringList renames;
    QStringList moves;
    int fetches = 0;
    int enters = 0;
    int lefts = 0;
    int rights = 0;
    bool allowEditing = true;
    bool allowImageDrag = true;
};

// The path is the folder plus the name. Date and size stay unset, so a test that needs them sets
// them itself.
FileListItemPtr fileListEntry(FileListItemType type, const QString &name, const QString &folder = QStringLiteral("/maps")) {
    auto item = std::make_shared<FileListItem>(type);
    item->setFileName(name);
    item->setPath(folder + QLatin1Char('/') + name);
    return item;
}

// The rows keep the order of the list below, and the tests refer to them by number: 0 is the
// folder Archive, 1 plan.qvrx, 2 thumb.qvrx, 3 photo.png and 4 the folder Other.
class FileListAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        adapter = std::make_unique<FileListAdapter>(&delegate);
        table = std::make_unique<CloudTableView>();
        table->setController(&delegate);
        table->resize(320, 400);
        adapter->setTableView(table.get());
        // A list without a drag format starts no drag, so the fixture sets one.
        adapter->setDragDataFormat(QStringLiteral("com.fenwrightlabs.quorvix.test.DataType"));
        items = {fileListEntry(FileListItemType::Folder, QStringLiteral("Archive")),
                 fileListEntry(FileListItemType::MindMap, QStringLiteral("plan.qvrx")),
                 fileListEntry(FileListItemType::MindMap, QStringLiteral("thumb.qvrx")),
                 fileListEntry(FileListItemType::Image, QStringLiteral("photo.png")),
                 fileListEntry(FileListItemType::Folder, QStringLiteral("Other"))};
        adapter->assignItems(items);
    }
    QModelIndex row(int r) const { return adapter->index(r); }
    void showTable() {
        table->show();
        // Inside a helper a failed ASSERT returns from the helper only; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
    }

    // Declared first because the adapter and the table hold its address: members are destroyed in
    // reverse order, so it outlives both.
    FileListRecordingDelegate delegate;
    std::unique_ptr<FileListAdapter> adapter;
    std::unique_ptr<CloudTableView> table;
    FileListItems items;
};

} // namespace

TEST(FileListAdapterTexts, HumanReadableByteCounts) {
    // The left-to-right mark that leads each text keeps number and unit in order inside
    // right-to-left text.
    const QString lrm(QChar(0x200E));
    const struct {
        qint64 count;
        // Units step by 1024. Below that the count stays whole, and above it one decimal is shown:
        // 1536 / 1024 gives 1.5 kB. The largest qint64 is one less than 2^63, which rounds to 8.0
        // EB, so no unit above EB is needed.
        QString text;
    } cases[] = {
        {0, lrm + QStringLiteral("0 bytes")},
        {1023, lrm + QStringLiteral("1023 bytes")},
        {1024, lrm + QStringLiteral("1.0 kB")},
        {1536, lrm + QStringLiteral("1.5 kB")},
        {3 * 1024 * 1024, lrm + QStringLiteral("3.0 MB")},
        {qint64(1) << 60, lrm + QStringLiteral("1.0 EB")},
        {qint64(1) << 62, lrm + QStringLiteral("4.0 EB")},
        {std::numeric_limits<qint64>::max(), lrm + QStringLiteral("8.0 EB")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(FileListAdapter::humanReadableByteCount(c.count), c.text);
    }
}

TEST(FileListAdapterTexts, NamesShowOnOneLineWithTheirRealExtension) {
    // A right-to-left override would make "gpj.qvrx" read as "xrvq.jpg".
    const QString shown = FileListAdapter::displayFileName(QStringLiteral("a\u202Egpj.qvrx\nb"));
    EXPECT_EQ(shown, QStringLiteral("\u2068a\uFFFDgpj.qvrx b\u2069"));
    EXPECT_EQ(FileListAdapter::typeImageNameForFileType(FileListItemType::Pdf), QStringLiteral("pdf_icon_16"));
    EXPECT_EQ(FileListAdapter::typeImageNameForFileType(FileListItemType::Other), QStringLiteral("page_white"));
    for (FileListItemType type : {FileListItemType::Folder, FileListItemType::MindMap, FileListItemType::Opml,
                                  FileListItemType::FreeMind, FileListItemType::Image, FileListItemType::Pdf,
                                  FileListItemType::Other}) {
        // A null image would leave a row without a picture, so each type listed must have one,
        // Other included.
        const FileListItem item(type);
        EXPECT_FALSE(FileListAdapter::typeImageForItem(item).isNull()) << int(type);
    }
    // The dimmed picture is made once per name.
    const FileListItem map(FileListItemType::MindMap);
    const QImage dimmed = FileListAdapter::dimmedTypeImageForItem(map);
    // Equal cache keys mean that both calls return the same shared image data; images built
    // separately would have different keys even with equal pixels.
    EXPECT_EQ(dimmed.cacheKey(), FileListAdapter::dimmedTypeImageForItem(map).cacheKey());
}

// The edit text of a file leaves out the extension and cellEndEdit adds it again, while a folder's
// name is edited whole. The return value tells whether a rename was sent to the delegate.
TEST_F(FileListAdapterTest, RenameKeepsTheExtensionAndSendsNothingUnchanged) {
    EXPECT_EQ(adapter->data(row(1), Qt::EditRole).toString(), QStringLiteral("plan"));
    EXPECT_EQ(adapter->data(row(0), Qt::EditRole).toString(), QStringLiteral("Archive"));
    EXPECT_TRUE(adapter->cellEndEdit(row(1), QStringLiteral("plan2")));
    // The delegate only recorded the rename above, so the item is still plan.qvrx and "plan"
    // counts as unchanged.
    EXPECT_FALSE(adapter->cellEndEdit(row(1), QStringLiteral("plan")));
    // A name of nothing but spaces and dots is refused as well.
    EXPECT_FALSE(adapter->cellEndEdit(row(1), QStringLiteral(" ... ")));
    EXPECT_TRUE(adapter->cellEndEdit(row(0), QStringLiteral("Old")));
    // Four edits ended, and only the two that returned true reached the delegate.
    EXPECT_EQ(delegate.renames,
              QStringList({QStringLiteral("plan.qvrx -> plan2.qvrx"), QStringLiteral("Archive -> Old")}));
    // An edit that ends while the table reloads is ignored.
    table->beginReloadingData();
    EXPECT_FALSE(adapter->cellEndEdit(row(1), QStringLiteral("late")));
    table->endReloadingData();
}

TEST_F(FileListAdapterTest, InPlaceEditorRenamesAndRefusesCharacters) {
    showTable();
    table->setCurrentIndex(row(1));
    table->editRow(row(1));
    auto *editor = table->viewport()->findChild<QLineEdit *>(QStringLiteral("fileListNameEditor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("plan"));
    // End drops any selection, so the keys that follow are appended instead of replacing the text.
    QTest::keyClick(editor, Qt::Key_End);
    // The slash and the colon are refused one by one as they are typed; only the 2 gets through.
    QTest::keyClicks(editor, QStringLiteral("/:2"));
    EXPECT_EQ(editor->text(), QStringLiteral("plan2"));
    test::saveShot(table->grab(), QStringLiteral("file-list-rename-editor.png"));
    // A QLineEdit with a validator ignores Return while its input is not acceptable.
    EXPECT_TRUE(editor->hasAcceptableInput());
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the commit is queued
    EXPECT_EQ(delegate.renames, QStringList(QStringLiteral("plan.qvrx -> plan2.qvrx")));

    // Cancelling closes the editor without a rename, though it loses focus meanwhile.
    table->editRow(row(2));
    // The editor is looked up afresh because the pointer from the first edit belongs to an editor
    // that has closed.
    editor = table->viewport()->findChild<QLineEdit *>(QStringLiteral("fileListNameEditor"));
    ASSERT_TRUE(editor);
    // The text has to differ from the name: an unchanged one would send no rename even if
    // cancelling wrongly committed it.
    editor->setText(QStringLiteral("changed"));
    adapter->cancelEditing();
    // Commits are queued, so a wrong one would show up only after the events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.renames.size(), 1);

    // A refusing explorer gets no editor.
    delegate.allowEditing = false;
    table->editRow(row(2));
    EXPECT_FALSE(table->isEditing());
}

TEST_F(FileListAdapterTest, RightClickNeverEdits) {
    showTable();
    // The row is made current first, because a click on a row that is already selected is the kind
    // that could start an edit.
    table->setCurrentIndex(row(1));
    const QPoint centre = table->visualRect(row(1)).center();
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, centre);
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, centre);
    // An edit started by a click may wait out the double-click interval, so the check has to come
    // later than that.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_FALSE(table->isEditing());

    // The context menu takes the mouse, so the release of a context click may
    // never reach the list: F2 and the menu's Rename edit all the same.
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, centre);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, centre, table->viewport()->mapToGlobal(centre));
    QCoreApplication::sendEvent(table->viewport(), &menuEvent);
    QTest::keyClick(table.get(), Qt::Key_F2);
    EXPECT_TRUE(table->isEditing()) << "F2 after a context click";
    adapter->cancelEditing();
    QCoreApplication::processEvents();
    // Makes sure the first editor is gone; otherwise the check at the end could pass because of
    // it.
    ASSERT_FALSE(table->isEditing());
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, centre);
    QCoreApplication::sendEvent(table->viewport(), &menuEvent);
    table->editRow(row(1));
    EXPECT_TRUE(table->isEditing()) << "Rename after a context click";
}

TEST_F(FileListAdapterTest, DragTable) {
    const QString format = adapter->dragDataFormat();
    // mimeData hands ownership to the caller, hence the unique_ptr. The call also tells the
    // adapter that a drag has begun among its rows, which the drop checks below rely on.
    auto drag = [&](int r) { return std::unique_ptr<QMimeData>(adapter->mimeData({row(r)})); };
    {
        SCOPED_TRACE("a file on the other folder is accepted and moved");
        const auto data = drag(1);
        ASSERT_TRUE(data);
        EXPECT_FALSE(data->hasFormat(CloudImageDragType));
        // Row and column -1 with a valid parent is Qt's way of saying "on this item"; here that is
        // the folder Other.
        EXPECT_TRUE(adapter->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, row(4)));
        // A drop between rows counts for the proposed row.
        EXPECT_TRUE(adapter->canDropMimeData(data.get(), Qt::MoveAction, 4, 0, QModelIndex()));
        EXPECT_TRUE(adapter->dropMimeData(data.get(), Qt::MoveAction, -1, -1, row(4)));
        EXPECT_EQ(delegate.moves, QStringList(QStringLiteral("/maps/plan.qvrx -> /maps/Other")));
    }
    {
        SCOPED_TRACE("a folder on itself, a file on a file");
        const auto data = drag(0);
        EXPECT_FALSE(adapter->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, row(0)));
        EXPECT_FALSE(adapter->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, row(2)));
        // An invalid parent with row -1 is the empty space below the rows, where there is no
        // folder to move into.
        EXPECT_FALSE(adapter->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    }
    {
        SCOPED_TRACE("paths compared ignoring case unless case-sensitive");
        QMimeData upper;
        upper.setData(format, QByteArrayLiteral("/MAPS/ARCHIVE"));
        // The returned data is dropped on purpose. The call is made so that a drag counts as begun
        // here, and the data in upper is then judged by its path alone.
        drag(1);
        // Ignoring case, /MAPS/ARCHIVE is the folder /maps/Archive itself, so this is a folder
        // dropped on itself. With case-sensitive paths the two differ and the same drop is
        // accepted.
        EXPECT_FALSE(adapter->canDropMimeData(&upper, Qt::MoveAction, -1, -1, row(0)));
        adapter->setCaseSensitive(true);
        EXPECT_TRUE(adapter->canDropMimeData(&upper, Qt::MoveAction, -1, -1, row(0)));
        // Put back, because the cases share one adapter and run in order.
        adapter->setCaseSensitive(false);
    }
    {
        SCOPED_TRACE("an image row also carries the cloud image type");
        const auto data = drag(3);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->data(CloudImageDragType), QByteArrayLiteral("/maps/photo.png"));
        // Switching the image drag off removes only the extra type; the row can still be dragged
        // within the list.
        delegate.allowImageDrag = false;
        EXPECT_FALSE(drag(3)->hasFormat(CloudImageDragType));
    }
    {
        SCOPED_TRACE("data of another view's rows: no drag began here since the rows were replaced");
        const auto data = drag(1);
        // Even the very same items end the drag's validity, since assigning them replaces the
        // rows.
        adapter->assignItems(items);
        EXPECT_FALSE(adapter->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, row(4)));
    }
    {
        SCOPED_TRACE("search results, read-only lists and lists without a drag type start no drag");
        adapter->assignItems(items, true);
        EXPECT_FALSE(drag(1));
        // Each setting is undone before the next is tried, so that every refusal has a single
        // cause.
        adapter->assignItems(items, false);
        adapter->setReadOnly(true);
        EXPECT_FALSE(drag(1));
        adapter->setReadOnly(false);
        adapter->setDragDataFormat(QString());
        EXPECT_FALSE(drag(1));
    }
}

TEST_F(FileListAdapterTest, DropsFromAnotherViewAreRefused) {
    showTable();
    CloudTableView other;
    FileListRecordingDelegate otherDelegate;
    FileListAdapter otherAdapter(&otherDelegate);
    otherAdapter.setTableView(&other);
    // Both lists use the same drag format, so the format alone cannot tell them apart; the refusal
    // has to come from the drag having begun in another view.
    otherAdapter.setDragDataFormat(adapter->dragDataFormat());
    otherAdapter.assignItems(items);
    std::unique_ptr<QMimeData> data(otherAdapter.mimeData({otherAdapter.index(1)}));
    ASSERT_TRUE(data);
    // The folder Other would accept this file if it were dragged from its own list, as DragTable
    // shows.
    const QPoint target = table->visualRect(row(4)).center();
    QDragEnterEvent enter(target, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The drop is sent although the drag was refused on entering, so that the drop handler has to
    // refuse it too.
    QDropEvent drop(target, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table->viewport(), &drop);
    EXPECT_TRUE(delegate.moves.isEmpty());
    EXPECT_TRUE(otherDelegate.moves.isEmpty());
}

TEST_F(FileListAdapterTest, EmptyTextIsAHeaderOnlyWithoutRows) {
    showTable();
    // Setting the text while there are rows must not show it; only an empty list does, and the
    // first new row hides it again.
    table->setEmptyText(QStringLiteral("No recent map files"));
    EXPECT_FALSE(table->isEmptyTextShown());
    adapter->removeAllObjects();
    EXPECT_TRUE(table->isEmptyTextShown());
    test::saveShot(table->grab(), QStringLiteral("file-list-empty.png"));
    adapter->assignItems({items.at(1)});
    EXPECT_FALSE(table->isEmptyTextShown());
}

TEST_F(FileListAdapterTest, ThumbnailRowsAndSelection) {
    adapter->setShowThumbnails(true);
    showTable();
    table->setCurrentIndex(row(2));
    // A paint makes no thumbnail: the rows show their type pictures and ask.
    table->viewport()->repaint();
    EXPECT_EQ(delegate.fetches, 0);
    // Rows 1, 2 and 3 have asked, the two maps and the picture; the two folders do not ask.
    EXPECT_EQ(adapter->requestedThumbnailCount(), 3);
    // The asked rows are fetched on the event loop, each once: thumb.qvrx has
    // one and repaints with it, plan.qvrx has none and shrank.
    ASSERT_EVENTUALLY(adapter->requestedThumbnailCount() == 0);
    QCoreApplication::processEvents();
    // The three heights differ by what a row can show: a folder has its own, plan.qvrx falls back
    // to the plain file height because it has no thumbnail, and thumb.qvrx keeps the tall one.
    EXPECT_EQ(table->visualRect(row(0)).height(), FileListAdapter::FolderRowHeight);
    EXPECT_EQ(table->visualRect(row(1)).height(), FileListAdapter::FileRowHeight);
    EXPECT_EQ(table->visualRect(row(2)).height(), FileListAdapter::ThumbnailRowHeight);
    const QImage shown = table->viewport()->grab().toImage();
    const QRect thumbRow = table->visualRect(row(2));
    // Probes a point 20 pixels inside the thumbnail at the row's middle and expects the colour the
    // delegate filled it with.
    EXPECT_EQ(shown.pixelColor(thumbRow.left() + FileListCellView::Margin + 20, thumbRow.center().y()),
              QColor(30, 136, 229));
    test::saveShot(table->grab(), QStringLiteral("file-list-thumbnails-on.png"));
    const int fetched = delegate.fetches;
    EXPECT_EQ(fetched, 3); // the two maps and the picture, once each
    // A second paint finds every request settled, whether with a picture or marked unavailable, so
    // nothing is fetched again.
    table->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.fetches, fetched);
    EXPECT_EQ(adapter->requestedThumbnailCount(), 0);

    // Switching the thumbnails off changes the row heights, but the selection has to stay on row
    // 2.
    adapter->setShowThumbnails(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->selectionModel()->selectedIndexes(), QModelIndexList{row(2)});
    EXPECT_EQ(table->visualRect(row(2)).height(), FileListAdapter::FileRowHeight);
    test::saveShot(table->grab(), QStringLiteral("file-list-thumbnails-off.png"));

    adapter->setShowThumbnails(true);
    // Forgets the answers for the maps, including that plan.qvrx had none, so the total rises from
    // 3 to 5.
    adapter->invalidateThumbnails();
    QCoreApplication::processEvents();
    table->viewport()->repaint();
    ASSERT_EVENTUALLY(adapter->requestedThumbnailCount() == 0);
    EXPECT_EQ(table->selectionModel()->selectedIndexes(), QModelIndexList{row(2)});
    EXPECT_EQ(delegate.fetches, fetched + 2); // the maps again, not the picture
}

// At the sidebar's default width a thumbnail row shows its whole details line, date and size,
// in the locales' own short forms, up to the largest sizes a map file has.
TEST_F(FileListAdapterTest, TheDetailsLineFitsARowAtTheSidebarsDefaultWidth) {
    table->resize(250, 400);
    adapter->setShowThumbnails(true);
    auto *map = items.at(2).get();
    // The day, month, hour and minute all have two digits, which keeps the date text from being a
    // short one.
    map->setModified(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 59)));
    showTable();
    ASSERT_EVENTUALLY(adapter->requestedThumbnailCount() == 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(table->visualRect(row(2)).height(), FileListAdapter::ThumbnailRowHeight);
    auto *cells = qobject_cast<FileListCellView *>(table->itemDelegate());
    ASSERT_TRUE(cells);
    // Painting normally supplies this option; it is filled in by hand with the row's rectangle and
    // the table's font so that nameRect can be asked directly.
    QStyleOptionViewItem option;
    option.rect = table->visualRect(row(2));
    option.font = table->font();
    option.fontMetrics = QFontMetrics(option.font);
    QFont small = option.font;
    // The details are measured at 85 percent of the list's font size, but at no less than 6
    // points: 10 points give 8.5, while 7 would give 5.95 and become 6. The result holds only
    // while the cell draws its details in this same size.
    small.setPointSizeF(std::max(6.0, option.font.pointSizeF() * 0.85));
    const int room = cells->nameRect(option, row(2)).width();
    // A default-constructed QLocale is the current default. It is kept because setDefault changes
    // the locale for the whole process.
    const QLocale before;
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        // With steps of 1024 these come to about 2.3 kB, 976.5 kB and 117.7 MB, so the longest
        // number forms are covered.
        for (const quint64 size : {quint64(2'345), quint64(999'949), quint64(123'456'789)}) {
            map->setSize(size);
            const QString details = adapter->detailsText(*map);
            SCOPED_TRACE((locale.name() + QStringLiteral(": ") + details).toStdString());
            // EXPECT rather than ASSERT, so the loop always runs to its end and the default locale
            // is restored after it.
            EXPECT_LE(QFontMetrics(small).horizontalAdvance(details), room);
        }
    }
    QLocale::setDefault(before);
}

TEST_F(FileListAdapterTest, KeysReachTheController) {
    showTable();
    table->setFocus();
    table->setCurrentIndex(row(1));
    QTest::keyClick(table.get(), Qt::Key_Return);
    // The keypad's Enter carries a modifier of its own, which must not make it count as a modified
    // key.
    QTest::keyClick(table.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(table.get(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(table.get(), Qt::Key_Left);
    QTest::keyClick(table.get(), Qt::Key_Right);
    // Three Enter keys were pressed and two counted: the one with Shift does not reach the
    // controller as an Enter.
    EXPECT_EQ(delegate.enters, 2);
    EXPECT_EQ(delegate.lefts, 1);
    EXPECT_EQ(delegate.rights, 1);
}

TEST_F(FileListAdapterTest, RightToLeftAndDimmedRowsPaint) {
    adapter->setDisplayFilesGrayed(true);
    table->setLayoutDirection(Qt::RightToLeft);
    // The file gets an offline mark, a date and a size, so that the mirrored, dimmed row has all
    // its parts to draw.
    auto *offline = items.at(1).get();
    offline->setOfflineAvailable(true);
    offline->setModified(QDateTime::currentDateTime());
    offline->setSize(1536);
    showTable();
    const QImage shot = table->grab().toImage();
    test::saveShot(shot, QStringLiteral("file-list-rtl-dimmed.png"));
    // The type picture sits at the right edge in a right-to-left list.
    const QRect rowRect = table->visualRect(row(1));
    bool inkAtRight = false;
    // Scans the last 24 pixels before the row's right edge for a colour other than that of its top
    // right corner, which serves as the background.
    for (int x = rowRect.right() - 24; x < rowRect.right(); ++x)
        for (int y = rowRect.top(); y < rowRect.bottom(); ++y)
            if (shot.pixelColor(x, y) != shot.pixelColor(rowRect.right() - 1, rowRect.top()))
                inkAtRight = true;
    EXPECT_TRUE(inkAtRight);
    // The last seven characters are the left-to-right mark and the six of "1.5 kB", which is 1536
    // / 1024.
    EXPECT_EQ(adapter->detailsText(*offline).right(7), QString(QChar(0x200E)) + QStringLiteral("1.5 kB"));
}

namespace {

// A listing of the same files as new items, as a lister makes them.
FileListItems relistedFileListEntries(const FileListItems &items) {
    FileListItems copies;
    for (const FileListItemPtr &item : items) {
        auto copy = std::make_shared<FileListItem>(item->type());
        copy->setFileName(item->fileName());
        copy->setPath(item->path());
        copy->setModified(item->modified());
        copy->setSize(item->size());
        copies << copy;
    }
    return copies;
}

} // namespace

TEST_F(FileListAdapterTest, ListingsOfTheRowsShownUpdateThemInPlace) {
    const QDateTime day(QDate(2026, 3, 1), QTime(10, 0));
    FileListItems dated;
    for (int i = 0; i < 4; ++i) {
        // The names start with "thumb", so the delegate gives each of these files a picture.
        auto item = fileListEntry(FileListItemType::MindMap, QStringLiteral("thumb %1.qvrx").arg(i));
        item->setModified(day.addSecs(i * 60));
        item->setSize(100 + i);
        dated << item;
    }
    // The rows laid out (a reset lays them out on the event loop) and painted,
    // and the thumbnails they asked for fetched.
    const auto paintRows = [this] {
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        adapter->fetchRequestedThumbnails();
    };
    adapter->setShowThumbnails(true);
    adapter->assignItems(dated);
    showTable();
    paintRows();
    ASSERT_EQ(delegate.fetches, 4);
    const auto reversed = [](FileListItems items) {
        std::reverse(items.begin(), items.end());
        return items;
    };
    // The newer date makes the row's thumbnail stale, so that one alone is fetched again. The list
    // is passed by value but shares its items, which is why the cases pass in copies and leave
    // dated untouched.
    const auto touched = [](FileListItems items) {
        items[2]->setModified(items[2]->modified().addDays(1));
        return items;
    };
    // The path identifies a row, so a new path makes row 1 another file even though its name stays
    // the same.
    const auto renamed = [](FileListItems items) {
        items[1]->setPath(QStringLiteral("/maps/elsewhere.qvrx"));
        return items;
    };
    // Reversing four rows moves row 2 to 3 - 2 = 1, and the selection follows the file. Replacing
    // the rows clears the selection, but the three files that stayed still keep their thumbnails,
    // so only the new one is fetched.
    const struct {
        const char *name;
        std::function<FileListItems(FileListItems)> change;
        FileListAdapter::Assignment assignment;
        int selectedRowAfter; // "thumb 2" was selected at row 2
        int fetchesAfter;     // thumbnails asked for again
    } cases[] = {
        {"the same rows again", [](FileListItems items) { return items; }, FileListAdapter::Assignment::Refreshed, 2, 0},
        {"the same rows reversed", reversed, FileListAdapter::Assignment::Reordered, 1, 0},
        {"a changed file", touched, FileListAdapter::Assignment::Refreshed, 2, 1},
        {"another file", renamed, FileListAdapter::Assignment::Replaced, -1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the original items, painted and fetched, so the counts taken
        // below include only what the change itself causes.
        adapter->assignItems(dated);
        paintRows();
        table->setCurrentIndex(row(2));
        QSignalSpy resets(adapter.get(), &QAbstractItemModel::modelReset);
        const int fetches = delegate.fetches;
        EXPECT_EQ(adapter->assignItems(c.change(relistedFileListEntries(dated))), c.assignment);
        // Only a replacement may reset the model; the other outcomes update the rows in place, and
        // that keeps the selection.
        EXPECT_EQ(resets.size(), c.assignment == FileListAdapter::Assignment::Replaced ? 1 : 0);
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        EXPECT_EQ(selected.isEmpty() ? -1 : selected.first().row(), c.selectedRowAfter);
        if (c.selectedRowAfter >= 0)
            EXPECT_EQ(adapter->itemAt(c.selectedRowAfter)->fileName(), QStringLiteral("thumb 2.qvrx"));
        paintRows();
        EXPECT_EQ(delegate.fetches - fetches, c.fetchesAfter);
        EXPECT_NE(adapter->itemAt(0), dated.value(0)); // the new items are shown
    }
    // Two rows with one id cannot be told apart: the list is reset.
    FileListItems twins = relistedFileListEntries(dated);
    // Row 3 now has the path of row 0. Swapping rows 0 and 1 would be a mere reordering if the
    // paths were unique.
    twins[3]->setPath(twins[0]->path());
    adapter->assignItems(twins);
    FileListItems twinsSwapped = relistedFileListEntries(twins);
    std::swap(twinsSwapped[0], twinsSwapped[1]);
    EXPECT_EQ(adapter->assignItems(twinsSwapped), FileListAdapter::Assignment::Replaced);
    // After the thumbnail store changed, the next listing takes over no thumbnail.
    adapter->assignItems(dated);
    paintRows();
    const int fetches = delegate.fetches;
    // Must come before the listing, since it decides whether that listing takes over thumbnails.
    // All four are fetched again although no file changed.
    adapter->setThumbnailsOutdated();
    adapter->assignItems(relistedFileListEntries(dated));
    paintRows();
    EXPECT_EQ(delegate.fetches - fetches, 4);
    // A name being edited in place survives a listing of the same rows.
    table->setCurrentIndex(row(1));
    table->editRow(row(1));
    auto *editor = table->viewport()->findChild<QLineEdit *>(QStringLiteral("fileListNameEditor"));
    ASSERT_TRUE(editor);
    // Typed but not committed, so the text would be lost if the listing closed the editor or
    // filled it again from the item.
    editor->setText(QStringLiteral("typed"));
    adapter->assignItems(relistedFileListEntries(dated));
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(editor->text(), QStringLiteral("typed"));
}

TEST_F(FileListAdapterTest, SortingInPlaceKeepsTheCurrentRowWhereItStands) {
    FileListItems many;
    const QDateTime day(QDate(2026, 3, 1), QTime(10, 0));
    for (int i = 0; i < 60; ++i) {
        // The number is padded to two digits, so that sorting by name also sorts by number.
        auto item = fileListEntry(FileListItemType::Pdf, QStringLiteral("file %1.pdf").arg(i, 2, 10, QLatin1Char('0')));
        item->setModified(day.addSecs(i * 60)); // the name order is the oldest first
        many << item;
    }
    // The folder takes row 0, so "file n" stands at row n + 1 while the list is sorted by name.
    many.prepend(fileListEntry(FileListItemType::Folder, QStringLiteral("Archive")));
    adapter->assignItems(many);
    showTable();
    table->setCurrentIndex(row(21)); // "file 20"
    table->scrollTo(row(21), QAbstractItemView::PositionAtTop);
    // Scrolls back a little, so the row is not exactly at the top edge, where scrolling to it
    // would put it anyway.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() - 40);
    const int top = table->visualRect(row(21)).top();
    QSignalSpy resets(adapter.get(), &QAbstractItemModel::modelReset);

    // Sorts the newest first. File 59 comes to row 1 and file n to row 60 - n, which puts file 20
    // at row 40.
    adapter->sortItems(true);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(adapter->itemAt(0)->fileName(), QStringLiteral("Archive")); // folders stay first
    EXPECT_EQ(adapter->itemAt(1)->fileName(), QStringLiteral("file 59.pdf"));
    const QModelIndex current = table->currentIndex();
    ASSERT_EQ(current.row(), 40);
    EXPECT_EQ(adapter->itemForIndex(current)->fileName(), QStringLiteral("file 20.pdf"));
    EXPECT_TRUE(table->selectionModel()->isRowSelected(40));
    // The row went from 21 to 40 while its place on screen stayed, so the list must have scrolled
    // along with it.
    EXPECT_EQ(table->visualRect(current).top(), top);

    // Back in name order the current file returns to row 21, again without moving on screen.
    adapter->sortItems(false);
    EXPECT_EQ(table->currentIndex().row(), 21);
    EXPECT_EQ(table->visualRect(table->currentIndex()).top(), top);
}
