/*
 * Drives the stock, own-picture, emoji and history icon grids the way a user would, and checks
 * what reaches the icon target and what is kept afterwards. Each test builds a page around one
 * browser, clicks rows or feeds it drops, then reads the browser's rows and selection, the
 * recording target and the stores. Stock order, emoji, history and user defaults are reached
 * through shared instances, so the fixture resets the icon lists before and after each test. Own
 * pictures come from a temporary store, and their order from a file that tests also write, damage
 * or delete themselves.
 */
#include "panels/icon_panel_fixture.h"

#include <sys/time.h>

#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/node_icon.h"
#include "model/user_file_writer.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "window/kit/window_titles.h"

namespace quorvix::test {

namespace {

using Proposal = IconBrowserListView::DropProposal;

// A browser on a page of its own, with its toolbar, shown offscreen.
template <class Browser> struct BrowserPage {
    // The toolbar is handed to the browser after both sit in the page, and the page is shown last,
    // so that clicks meet a visible, laid-out grid.
    explicit BrowserPage(IconSelectorTarget *target) : browser(target) {
        page.resize(240, 300);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *toolbar = new IconPickerToolbarController;
        toolbar->insertInTabView(&page);
        browser.insertInTabView(&page, 0, 0);
        browser.setToolbar(toolbar);
        page.show();
    }
    // The user's click on an item.
    void click(int row) {
        // The click goes to the viewport because visualRect() answers in viewport coordinates; the
        // centre of the item avoids its edges.
        IconBrowserListView *view = browser.browserView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(browser.model()->index(row, 0)).center());
    }
    // A drag of this grid's item dropped on the proposal.
    bool moveDrop(int source, Proposal proposal) {
        // The source row has to be set before validateDrop(), which is told that the drag is from
        // this grid but not from which row. A refused drop clears the row again here, as the end
        // of a drag would; after an accepted one the browser is left to clear it.
        browser.setDragSourceIndex(source);
        QMimeData data;
        data.setData(browser.dragType(), QByteArrayLiteral("Hello"));
        if (browser.validateDrop(&data, true, proposal) == Qt::IgnoreAction) {
            browser.setDragSourceIndex(-1);
            return false;
        }
        return browser.acceptDrop(&data, true, proposal);
    }
    // Declared before the browser because members are destroyed in reverse order: the browser goes
    // first, while the page it was inserted in still exists.
    QWidget page;
    Browser browser;
};

class IconBrowsersTest : public ::testing::Test {
protected:
    // The lists are reset before the store is filled, so a test starts from four pictures and no
    // leftovers. The keys returned are in store order, which is the order a grid shows when no
    // order file says otherwise.
    void SetUp() override {
        resetIconLists();
        keys = fillIconTestStore(dir.filePath(QStringLiteral("icons")), 4);
    }
    void TearDown() override { resetIconLists(); }

    QTemporaryDir dir;
    QStringList keys;
    RecordingIconTarget target;
};

} // namespace

TEST_F(IconBrowsersTest, StockPicksEditingAndReordering) {
    BrowserPage<StockIconViewController> stock(&target);
    // A copy of the order, so it still holds the old one after the drop below has changed the
    // shared list.
    const QStringList before = FlatStockIcons::flatStockIcons().orderedIconNames();
    EXPECT_EQ(stock.browser.model()->rowCount(), FlatStockIcons::FlatIconCount);

    stock.click(2);
    EXPECT_EQ(target.stockNames, QStringList{before[2]});
    // Outside editing a click is a pick, not a selection: the name goes to the target and no row
    // stays selected.
    EXPECT_EQ(stock.browser.selectedRow(), -1);

    // Editing: a click picks nothing and the icon stays selected (the drag source).
    stock.browser.toggleEditing();
    EXPECT_TRUE(stock.browser.toolbar()->editToolbar()->isVisibleTo(&stock.page));
    stock.click(3);
    EXPECT_EQ(target.stockNames.size(), 1);
    EXPECT_EQ(stock.browser.selectedRow(), 3);

    // "Before" is refused; "on" puts the icon at the target's place.
    EXPECT_FALSE(stock.moveDrop(0, {2, false}));
    // An icon dropped on itself is refused as well, although "on" is the accepted kind of drop
    // here.
    EXPECT_FALSE(stock.moveDrop(0, {0, true}));
    EXPECT_EQ(FlatStockIcons::flatStockIcons().orderedIconNames(), before);
    EXPECT_TRUE(stock.moveDrop(0, {2, true}));
    const QStringList after = FlatStockIcons::flatStockIcons().orderedIconNames();
    // With a, b, c as the first three icons, dropping a on row 2 gives b, c, a: the two icons it
    // passed each move up by one.
    EXPECT_EQ(after.mid(0, 3), (QStringList{before[1], before[2], before[0]}));
    EXPECT_EQ(stock.browser.selectedRow(), 2);
    EXPECT_EQ(stock.browser.dragSourceIndex(), -1);
    // A drag that did not start in this grid (another window's) is refused.
    QMimeData foreign;
    foreign.setData(StockIconDragType, QByteArrayLiteral("Hello"));
    // A valid source row is set and row 4 would be a fitting target, so the refusal can come only
    // from the flag saying that the drag is not this grid's.
    stock.browser.setDragSourceIndex(1);
    EXPECT_EQ(stock.browser.validateDrop(&foreign, false, {4, true}), Qt::IgnoreAction);

    // A disabled browser picks nothing and clears the selection.
    stock.browser.setEditing(false);
    // Editing is switched off first; otherwise the click would pick nothing for that reason and
    // prove nothing about the disabled state.
    stock.browser.setEnabled(false);
    stock.click(1);
    EXPECT_EQ(target.stockNames.size(), 1);
    EXPECT_EQ(stock.browser.selectedRow(), -1);
}

TEST_F(IconBrowsersTest, OwnIconsReorderAndKeepTheirOrderFile) {
    BrowserPage<CustomIconViewController> custom(&target);
    ASSERT_EQ(custom.browser.imageHashes(), keys);
    custom.browser.setEditing(true);

    struct Case {
        const char *name;
        // The row aimed at, and whether the drop lands on it (true) or in front of it (false).
        Proposal drop;
        // Indexes into the fixture's keys, in the order expected after row 0 was dropped.
        QList<int> order;
    };
    // The two drops aim at the same row but end one place apart. On row 2 the picture takes index
    // 2; before row 2 it ends at index 1, because taking it out of row 0 first moves the target up
    // by one.
    const Case cases[] = {
        {"first on third", {2, true}, {1, 2, 0, 3}},
        {"first before third", {2, false}, {1, 0, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without its order file the grid falls back to store order, so the second case does not
        // start from the result of the first.
        QFile::remove(CustomIconViewController::orderFilePath());
        custom.browser.loadImageFiles();
        ASSERT_TRUE(custom.moveDrop(0, c.drop));
        QStringList expected;
        for (int i : c.order)
            expected << keys[i];
        EXPECT_EQ(custom.browser.imageHashes(), expected);
        // Read back by another program's property-list reader.
        QProcess python;
        python.start(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import plistlib,sys; print('\\n'.join(plistlib.load(open(sys.argv[1],'rb'))))"),
             CustomIconViewController::orderFilePath()});
        ASSERT_TRUE(python.waitForFinished(120000));
        // print() ends its output with a newline; without trimmed() the split would add an empty
        // last entry.
        EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')),
                  expected);
    }
    // Nothing moves onto itself or just behind itself.
    EXPECT_FALSE(custom.moveDrop(1, {1, true}));
    EXPECT_FALSE(custom.moveDrop(1, {2, false}));
}

TEST_F(IconBrowsersTest, OwnIconsOrderFileWithVanishedAndNewKeys) {
    const QString gone = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    writeStringArrayFile(CustomIconViewController::orderFilePath(),
                         {keys[3], gone, QStringLiteral("../../etc/passwd"), keys[1]}, 0,
                         "stock_icons_not_saved");
    BrowserPage<CustomIconViewController> custom(&target);
    // Listed keys that the store has come first, in the file's order (3, 1); the entries it lacks
    // are dropped, and the pictures the file does not name follow in store order (0, 2).
    EXPECT_EQ(custom.browser.imageHashes(), (QStringList{keys[3], keys[1], keys[0], keys[2]}));

    // An unreadable file is rebuilt from the store.
    QFile file(CustomIconViewController::orderFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a property list");
    file.close();
    custom.browser.loadImageFiles();
    EXPECT_EQ(custom.browser.imageHashes(), keys);
}

// An order file changed long ago is kept between page builds: one written
// since by another program, or removed, still decides the next build.
TEST_F(IconBrowsersTest, OwnIconsFollowAnOrderFileChangedByAnotherProgram) {
    const QString path = CustomIconViewController::orderFilePath();
    // Writes the file by hand, not through the program's own writer, and then sets its access and
    // modification times back. A failing ASSERT leaves only this lambda, not the test that called
    // it.
    const auto writeOrder = [&](const QStringList &order, int secondsAgo) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
        for (const QString &key : order)
            plist += "<string>" + key.toUtf8() + "</string>";
        file.write(plist + "</array></plist>\n");
        file.close();
        const time_t then = time(nullptr) - secondsAgo;
        const timeval times[2] = {{then, 0}, {then, 0}};
        ASSERT_EQ(utimes(QFile::encodeName(path).constData(), times), 0);
    };
    writeOrder({keys[2], keys[0]}, 3600);
    EXPECT_EQ(BrowserPage<CustomIconViewController>(&target).browser.imageHashes(),
              (QStringList{keys[2], keys[0], keys[1], keys[3]}));
    // A second page over the untouched file has to show the same order as the first.
    EXPECT_EQ(BrowserPage<CustomIconViewController>(&target).browser.imageHashes(),
              (QStringList{keys[2], keys[0], keys[1], keys[3]}));
    // Rewritten in place, its time set to another moment long past.
    writeOrder({keys[3], keys[1], keys[0]}, 7200);
    // The new time is an hour older than the previous one, so a check for a newer file would miss
    // this change; any difference has to count.
    EXPECT_EQ(BrowserPage<CustomIconViewController>(&target).browser.imageHashes(),
              (QStringList{keys[3], keys[1], keys[0], keys[2]}));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(BrowserPage<CustomIconViewController>(&target).browser.imageHashes(), keys);
}

TEST_F(IconBrowsersTest, DeletingOwnIconsAndEmojiSelectsTheNeighbour) {
    // Fills the store again with three pictures, so row 2 is the last one. The fixture's keys
    // still describe the first fill and are not used in this test.
    fillIconTestStore(dir.filePath(QStringLiteral("icons")), 3);
    BrowserPage<CustomIconViewController> custom(&target);
    custom.browser.setEditing(true);
    custom.click(2);
    EXPECT_TRUE(custom.browser.toolbar()->deleteButton()->isEnabled());
    custom.browser.deleteIcon();
    EXPECT_EQ(custom.browser.imageHashes().size(), 2);
    // Deleting the last row selects the one before it, so each further deletion needs no click:
    // selection goes from 2 to 1, to 0, then to -1 once the grid is empty.
    EXPECT_EQ(custom.browser.selectedRow(), 1);
    custom.browser.deleteIcon();
    custom.browser.deleteIcon();
    EXPECT_TRUE(custom.browser.imageHashes().isEmpty());
    EXPECT_EQ(custom.browser.selectedRow(), -1);
    EXPECT_FALSE(custom.browser.toolbar()->deleteButton()->isEnabled());
    // The click made while editing only selected the picture; nothing was picked.
    EXPECT_TRUE(target.images.isEmpty());

    BrowserPage<EmojiIconViewController> emoji(&target);
    emoji.browser.setEditing(true);
    const int count = int(EmojiIconStore::instance().emojis().size());
    emoji.click(count - 1);
    emoji.browser.deleteIcon();
    EXPECT_EQ(emoji.browser.selectedRow(), count - 2);
}

TEST_F(IconBrowsersTest, EmojiDropsTakeOnlyEmoji) {
    BrowserPage<EmojiIconViewController> emoji(&target);
    const QStringList before = EmojiIconStore::instance().emojis();
    QMimeData text;
    // The thumb with its skin tone and the flag are two code points each, and each must arrive as
    // one emoji; the letters and spaces between them are dropped.
    text.setText(QStringLiteral("a🍎b 👍🏽 🇩🇪x"));
    ASSERT_EQ(emoji.browser.validateDrop(&text, false, {1, false}), Qt::CopyAction);
    ASSERT_TRUE(emoji.browser.acceptDrop(&text, false, {1, false}));
    QStringList expected = before;
    // Inserting at 1 in reverse order leaves the three in the order of the text, at rows 1 to 3.
    expected.insert(1, QStringLiteral("🇩🇪"));
    expected.insert(1, QStringLiteral("👍🏽"));
    expected.insert(1, QStringLiteral("🍎"));
    EXPECT_EQ(EmojiIconStore::instance().emojis(), expected);

    QMimeData plain;
    plain.setText(QStringLiteral("no emoji here"));
    EXPECT_FALSE(emoji.browser.acceptDrop(&plain, false, {0, false}));
    EXPECT_EQ(EmojiIconStore::instance().emojis(), expected);
    EXPECT_EQ(EmojiIconViewController::emojisInText(QString(200, QChar(0x2764))).size(),
              MaximumDroppedEmojis);
    // Another grid's private drag is not taken as text.
    QMimeData foreign;
    // The text alone would be accepted, as above; the private type beside it is what makes the
    // grid refuse.
    foreign.setData(EmojiIconDragType, QByteArrayLiteral("Hello"));
    foreign.setText(QStringLiteral("🍎"));
    EXPECT_EQ(emoji.browser.validateDrop(&foreign, false, {0, true}), Qt::IgnoreAction);

    // Picks draw the emoji at the page's size.
    emoji.click(0);
    ASSERT_EQ(target.images.size(), 1);
    EXPECT_EQ(target.images.first().width(), 48);
    EXPECT_DOUBLE_EQ(target.scales.first(), 0.5);
}

TEST_F(IconBrowsersTest, EmojiHintIsAnAlertOnceThenANotification) {
    BrowserPage<EmojiIconViewController> emoji(&target);
    int alerts = 0;
    QTimer closer;
    // Runs inside the alert's own event loop, since addIcon() does not return until the box is
    // closed. Without this timer the test would hang there.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            ++alerts;
            EXPECT_EQ(box->windowTitle(), localizedString(QStringLiteral("action_add_emojis")));
            EXPECT_GE(box->width(), windowTitleFittingWidth(box)) << "the title bar shows the whole title";
            box->accept();
        }
    });
    closer.start(20);
    emoji.browser.addIcon();
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("AddEmojisMessageDisplayed")));
    emoji.browser.addIcon();
    // Gives the 20 ms timer a few more turns to find a second alert, should one open late.
    QTest::qWait(60);
    EXPECT_EQ(alerts, 1);
}

TEST_F(IconBrowsersTest, HistoryListsRecentAndMapIcons) {
    MindMap map;
    map.setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("map"))));
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    const QString key = map.imageStore()->importImage(picture, 240);
    MindMapNode *theme = map.addNode(nullptr, QPointF());
    // Five nodes that make three entries: the two sizes of the stock icon count as one, the same
    // picture at scale 0.5 and at 0 stays two, and the empty name adds none.
    const QStringList names = {QStringLiteral("ic8_48_ok"), QStringLiteral("ic8_96_ok"),
                               CustomIconNamePrefix + key, CustomIconNamePrefix + key, QString()};
    const double scales[] = {0, 0, 0.5, 0, 0};
    for (int i = 0; i < names.size(); ++i) {
        MindMapNode *node = map.addNode(theme, QPointF(100, 40.0 * i));
        node->setIconName(names[i]);
        // A node given the empty name may have no icon to scale.
        if (node->icon())
            node->icon()->setCustomScale(scales[i]);
    }

    BrowserPage<IconHistoryViewController> history(&target);
    IconHistoryStore::instance().iconPicked(&StockIconProvider::instance(), QStringLiteral("ic8_48_star"));
    IconHistoryStore::instance().iconPicked(&EmojiIconProvider::instance(), QStringLiteral("🍎"));
    history.browser.mindMapChanged(&map);
    ASSERT_EQ(history.browser.mapIcons().size(), 3);
    EXPECT_EQ(history.browser.mapIcons()[0].provider(), &StockIconProvider::instance());
    EXPECT_EQ(history.browser.mapIcons()[1].name(), key);
    EXPECT_NE(history.browser.mapIcons()[1].provider(), history.browser.mapIcons()[2].provider());
    EXPECT_EQ(history.browser.headerRow(), 2);
    // Two recent icons in rows 0 and 1, the header in row 2 and the map's three icons in rows 3 to
    // 5. Row 4 is therefore mapIcons()[1], the picture scaled by 0.5.
    EXPECT_EQ(history.browser.model()->rowCount(), 6);
    // The header spans the grid and cannot be picked.
    const QRect header = history.browser.browserView()->visualRect(history.browser.model()->index(2, 0));
    EXPECT_GT(header.width(), 150);
    history.click(2);
    EXPECT_EQ(target.calls(), 0);

    // A pick of the map's section leaves the recent list; the scaled picture hands its scale.
    history.click(4);
    ASSERT_EQ(target.scales.size(), 1);
    EXPECT_DOUBLE_EQ(target.scales.first(), 0.5);
    EXPECT_EQ(IconHistoryStore::instance().items().size(), 2);
    // The apple was picked last before the page was used, so it still leads; a pick from the map's
    // section would otherwise have added or moved an entry.
    EXPECT_EQ(IconHistoryStore::instance().items().first().name(), QStringLiteral("🍎"));
    // A pick of the recent list moves the entry to the front.
    history.click(1);
    EXPECT_EQ(target.stockNames, QStringList{QStringLiteral("ic8_48_star")});
    EXPECT_EQ(IconHistoryStore::instance().items().first().name(), QStringLiteral("ic8_48_star"));
}

} // namespace quorvix::test
