// The icon grids' own geometry: items placed as the list view placed them,
// hit-testing that agrees with the drawing, the history's header line, right
// to left, and drops placed by the grid.
#include "panels/icon_panel_fixture.h"

#include <QMimeData>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quorvix::test {

namespace {

// A browser alone on a page of the given width, shown offscreen.
template <class Browser> struct IconGridPage {
    IconGridPage(IconSelectorTarget *target, int width, Qt::LayoutDirection direction = Qt::LeftToRight)
        : browser(target) {
        page.setLayoutDirection(direction);
        page.resize(width, 300);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        browser.insertInTabView(&page, 0, 0);
        page.show();
        QApplication::processEvents();
    }
    IconBrowserListView *view() const { return browser.browserView(); }
    QModelIndex index(int row) const { return browser.model()->index(row, 0); }
    QRect rectOf(int row) const { return view()->visualRect(index(row)); }
    QWidget page;
    Browser browser;
};

class IconGridViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetIconLists();
        keys = fillIconTestStore(dir.filePath(QStringLiteral("icons")), 13);
    }
    void TearDown() override { resetIconLists(); }

    QTemporaryDir dir;
    QStringList keys;
    RecordingIconTarget target;
};

// Every row's rectangle is found again at its centre; the spacing between
// items hits nothing.
void expectHitsAgreeWithRects(IconBrowserListView *view, int rows) {
    for (int row = 0; row < rows; ++row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        if (!rect.intersects(view->viewport()->rect()))
            continue;
        EXPECT_EQ(view->indexAt(rect.center()).row(), row);
        EXPECT_EQ(view->indexAt(rect.topLeft()).row(), row);
        EXPECT_EQ(view->indexAt(rect.bottomRight()).row(), row);
    }
}

} // namespace

// The places the list view gave these pages (measured before the grid
// placed items itself), left to right and mirrored.
TEST_F(IconGridViewTest, ItemsSitWhereTheListViewPutThemInBothDirections) {
    struct Case {
        const char *name;
        int pageWidth;
        int columns;
        QRect first;
        QRect sixth;
        QRect firstRightToLeft;
    };
    const Case cases[] = {
        // 183 stock icons: the scroll bar shows; 32-pixel items, 5 apart.
        {"stock 240", 240, 5, {5, 5, 32, 32}, {5, 42, 32, 32}, {181, 5, 32, 32}},
        {"stock 261", 261, 6, {5, 5, 32, 32}, {190, 5, 32, 32}, {202, 5, 32, 32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            IconGridPage<StockIconViewController> stock(&target, c.pageWidth, direction);
            IconBrowserListView *view = stock.view();
            EXPECT_EQ(view->columnCount(), c.columns);
            EXPECT_EQ(stock.rectOf(0), direction == Qt::LeftToRight ? c.first : c.firstRightToLeft);
            if (direction == Qt::LeftToRight)
                EXPECT_EQ(stock.rectOf(5), c.sixth);
            // Mirrored within the viewport.
            if (direction == Qt::RightToLeft)
                EXPECT_EQ(stock.rectOf(1).left(), view->viewport()->width() - 42 - 32);
            expectHitsAgreeWithRects(view, stock.browser.model()->rowCount());
            EXPECT_FALSE(view->indexAt(stock.rectOf(0).topRight() + QPoint(2, 0)).isValid()) << "spacing";

            // The scroll range ends with the last line and its spacing.
            const int lines = (stock.browser.model()->rowCount() + c.columns - 1) / c.columns;
            EXPECT_EQ(view->verticalScrollBar()->maximum(), 5 + lines * 37 - view->viewport()->height());
            EXPECT_EQ(view->verticalScrollBar()->singleStep(), 37);
            const int last = stock.browser.model()->rowCount() - 1;
            view->scrollTo(stock.index(last));
            EXPECT_TRUE(view->viewport()->rect().contains(stock.rectOf(last)));
            expectHitsAgreeWithRects(view, stock.browser.model()->rowCount());
        }
    }
    // No scroll bar needed: its width is kept free all the same (4 columns of
    // 40 in 232, not 5), so adding icons never reflows the grid.
    IconGridPage<CustomIconViewController> custom(&target, 240);
    EXPECT_EQ(custom.view()->columnCount(), 4);
    EXPECT_EQ(custom.rectOf(4), QRect(5, 50, 40, 40));
    EXPECT_EQ(custom.view()->verticalScrollBar()->maximum(), 0);
}

TEST_F(IconGridViewTest, TheHistoryHeaderSpansTheGridAndIsPassedOver) {
    const QStringList stock = FlatStockIcons::flatStockIcons().orderedIconNames();
    IconHistoryStore::instance().iconPicked(&StockIconProvider::instance(), stock.at(3));
    IconHistoryStore::instance().iconPicked(&StockIconProvider::instance(), stock.at(4));
    MindMap map;
    MindMapNode *theme = map.addNode(nullptr, QPointF());
    for (int i = 0; i < 3; ++i)
        map.addNode(theme, QPointF(100, 40.0 * i))->setIconName(stock.at(10 + i));

    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        IconGridPage<IconHistoryViewController> history(&target, 240, direction);
        history.browser.mindMapChanged(&map);
        IconBrowserListView *view = history.view();
        ASSERT_EQ(history.browser.model()->rowCount(), 6);
        const QRect header = history.rectOf(2);
        EXPECT_EQ(header.width(), view->viewport()->width() - 1);
        EXPECT_EQ(header.top(), 32);
        EXPECT_EQ(header.height(), 19);
        EXPECT_EQ(history.rectOf(3).top(), 51);
        EXPECT_EQ(history.rectOf(3).left(), direction == Qt::LeftToRight ? 0 : view->viewport()->width() - 36);
        expectHitsAgreeWithRects(view, 6);

        // A click on the header picks nothing; the keyboard steps over it
        // (a key that moves the selection picks, as a click does).
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, header.center());
        EXPECT_TRUE(target.stockNames.isEmpty());
        view->selectionModel()->setCurrentIndex(history.index(1), QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Right);
        ASSERT_FALSE(target.stockNames.isEmpty());
        EXPECT_EQ(target.stockNames.last(), stock.at(10));
        // Picked from the recent line, an icon moves to its front.
        const QString above = IconHistoryStore::instance().items().at(1).name();
        view->selectionModel()->setCurrentIndex(history.index(4), QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Up);
        EXPECT_EQ(target.stockNames.last(), above);
        target.stockNames.clear();
    }
}

TEST_F(IconGridViewTest, KeysMoveThroughTheGridAsInTheListView) {
    IconGridPage<StockIconViewController> stock(&target, 240);
    stock.browser.setEditing(true); // moves select without picking
    IconBrowserListView *view = stock.view();
    const int last = stock.browser.model()->rowCount() - 1;
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {
        {11, Qt::Key_Left, 10},     {11, Qt::Key_Right, 12}, {11, Qt::Key_Up, 6},
        {11, Qt::Key_Down, 16},     {11, Qt::Key_Home, 0},   {11, Qt::Key_End, last},
        {11, Qt::Key_PageDown, 41}, {11, Qt::Key_PageUp, 1}, {last - 4, Qt::Key_Down, last - 4},
        {4, Qt::Key_Right, 5},      {0, Qt::Key_Up, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        view->setCurrentIndex(stock.index(c.from));
        QTest::keyClick(view, c.key);
        EXPECT_EQ(view->currentIndex().row(), c.to);
        EXPECT_TRUE(view->viewport()->rect().intersects(stock.rectOf(c.to)));
    }
    EXPECT_TRUE(target.stockNames.isEmpty());
}

// The grid's scroll bar: along the trailing edge while there is something
// to scroll, the viewport beside it within the insets; the wheel scrolls,
// over the items as over the insets.
TEST_F(IconGridViewTest, TheBarShowsAtTheTrailingEdgeAndTheWheelScrolls) {
    const auto wheel = [](QWidget *widget, QPoint at, int delta) {
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        IconGridPage<StockIconViewController> stock(&target, 240, direction);
        IconBrowserListView *view = stock.view();
        QScrollBar *bar = view->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const int extent = bar->width();
        EXPECT_EQ(bar->geometry(), QRect(direction == Qt::LeftToRight ? 240 - extent : 0, 0, extent, 300));
        EXPECT_EQ(view->viewport()->geometry(),
                  QRect(direction == Qt::LeftToRight ? 4 : extent + 4, 4, 240 - extent - 8, 292));

        const QRect first = stock.rectOf(0);
        wheel(view->viewport(), stock.rectOf(7).center(), -120);
        const int scrolled = bar->value();
        EXPECT_GT(scrolled, 0);
        EXPECT_EQ(stock.rectOf(0), first.translated(0, -scrolled));
        expectHitsAgreeWithRects(view, stock.browser.model()->rowCount());
        wheel(view, QPoint(direction == Qt::LeftToRight ? 1 : view->width() - 2, 100), -120);
        EXPECT_GT(bar->value(), scrolled);
        wheel(view->viewport(), QPoint(5, 5), 480);
        EXPECT_EQ(bar->value(), 0);
    }
    // Nothing to scroll: no bar, the viewport as wide as the insets leave.
    IconGridPage<CustomIconViewController> custom(&target, 240);
    EXPECT_FALSE(custom.view()->verticalScrollBar()->isVisible());
    EXPECT_EQ(custom.view()->viewport()->geometry(), QRect(4, 4, 232, 292));
}

// The mouse on the grid: a click picks its item once, even when the mouse
// trembles while pressed; a click between items or on nothing picks nothing;
// while editing, a press selects without picking.
TEST_F(IconGridViewTest, ClicksPickTheirItemOnce) {
    IconGridPage<StockIconViewController> stock(&target, 240);
    IconBrowserListView *view = stock.view();
    QWidget *viewport = view->viewport();
    const QStringList names = FlatStockIcons::flatStockIcons().orderedIconNames();
    const QPoint first = stock.rectOf(1).center();

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseMove(viewport, first + QPoint(1, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, first + QPoint(1, 1));
    EXPECT_EQ(target.stockNames, QStringList{names.at(1)});

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, stock.rectOf(2).center());
    EXPECT_EQ(target.stockNames, (QStringList{names.at(1), names.at(2)}));

    // Between two items and below the last line.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, stock.rectOf(1).topRight() + QPoint(2, 0));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(viewport->width() - 3, viewport->height() - 2));
    EXPECT_EQ(target.stockNames.size(), 2);
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());

    stock.browser.setEditing(true);
    view->verticalScrollBar()->setValue(0);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, stock.rectOf(3).center());
    EXPECT_EQ(stock.browser.selectedRow(), 3);
    EXPECT_EQ(view->currentIndex().row(), 3);
    EXPECT_EQ(target.stockNames.size(), 2);
}

// Drops placed by the grid: the point under the mouse gives the proposal
// ("on" the item in its middle, "before" it at its leading quarter) in both
// directions, and the reorder it asks for. (A drag carried out with the mouse
// needs a window system: QDrag::exec returns at once offscreen.)
TEST_F(IconGridViewTest, DropsLandWhereTheGridPoints) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        struct Case {
            const char *name;
            bool onItem;
            QList<int> order;
        };
        for (const Case &c : {Case{"first on third", true, {1, 2, 0, 3}}, Case{"first before third", false, {1, 0, 2, 3}}}) {
            SCOPED_TRACE(c.name);
            QFile::remove(CustomIconViewController::orderFilePath());
            IconGridPage<CustomIconViewController> custom(&target, 240, direction);
            custom.browser.loadImageFiles();
            custom.browser.setEditing(true);
            const QRect third = custom.rectOf(2);
            const QPoint at = c.onItem ? third.center() : QPoint(third.left() + 2, third.center().y());
            const IconBrowserListView::DropProposal proposal = custom.view()->proposalAt(at);
            EXPECT_EQ(proposal.index, 2);
            EXPECT_EQ(proposal.on, c.onItem);
            custom.browser.setDragSourceIndex(0);
            QMimeData data;
            data.setData(custom.browser.dragType(), QByteArrayLiteral("Hello"));
            ASSERT_EQ(custom.browser.validateDrop(&data, true, proposal), Qt::MoveAction);
            ASSERT_TRUE(custom.browser.acceptDrop(&data, true, proposal));
            QStringList expected;
            for (int i : c.order)
                expected << keys[i];
            EXPECT_EQ(custom.browser.imageHashes().mid(0, 4), expected);
        }

        // Emoji dropped as text from elsewhere: below the last line there is
        // no item, and the drop goes to the end.
        IconGridPage<EmojiIconViewController> emoji(&target, 240, direction);
        EXPECT_EQ(emoji.view()->proposalAt(emoji.rectOf(1).center()).index, 1);
        const IconBrowserListView::DropProposal below =
            emoji.view()->proposalAt(QPoint(5, emoji.view()->viewport()->height() - 2));
        EXPECT_EQ(below.index, emoji.browser.model()->rowCount());
    }
}

} // namespace quorvix::test
