/*
 * Follows a picked icon from its provider or grid to the selected topics of a map, and checks what
 * stops it on the way. The provider tests hand selections to a recording target and read back the
 * stock name or picture that arrived. The window tests open a main window with three selected
 * topics and drive it by grid clicks or by calling the icon commands directly, then look at the
 * topics, the map's picture store, the history and the notifications. The last test runs a bare
 * panel against a recording delegate. Icon lists and defaults are shared by the whole process, so
 * tests that show a panel reset them before and after.
 */
#include "panels/icon_panel_fixture.h"
#include "platform/string_table.h"
#include "support/test_support.h"

#include <QPushButton>
#include <QStackedWidget>

#include "model/mind_map_image.h"
#include "model/node_icon.h"
#include "panels/panel_factory.h"
#include "window/kit/segmented_control.h"
#include "window/shell/inspector_panel.h"
#include "window/window_fixture.h"

namespace quorvix::test {

// ---- providers ------------------------------------------------------------

TEST(IconProvidersTest, NamesPreviewsAndSelections) {
    QTemporaryDir dir;
    // Also sets up the custom icon store that the custom provider's cases draw on. Its one picture
    // is 48 pixels wide, which is the width those cases expect.
    const QStringList keys = fillIconTestStore(dir.filePath(QStringLiteral("icons")), 1);
    const QString small = QStringLiteral("ic8_48_ok");
    const QString large = QStringLiteral("ic8_96_ok");
    // Only the stock provider takes the 48 and 96 variants of a name for the same icon; the
    // history relies on such a match to keep one entry when the size changes.
    EXPECT_TRUE(StockIconProvider::instance().iconNameIsEqualTo(small, large));
    EXPECT_FALSE(CustomIconProvider::instance().iconNameIsEqualTo(small, large));
    EXPECT_FALSE(EmojiIconProvider::instance().iconNameIsEqualTo(small, large));
    // The names files store for each provider's icons.
    EXPECT_EQ(StockIconProvider::instance().identifier(), QStringLiteral("stock"));
    EXPECT_EQ(CustomIconProvider::instance().identifier(), QStringLiteral("custom"));
    EXPECT_EQ(EmojiIconProvider::instance().identifier(), QStringLiteral("emoji"));

    MindMap map;
    MapCustomIconProvider mapProvider(&map);
    EXPECT_TRUE(mapProvider.identifier().isEmpty());

    // A case describes one of two outcomes. With stockName set, the target must get that name and
    // no picture, and pixels and scale go unused; with it empty, the target must get one picture
    // of that width and scale.
    struct Case {
        const char *name;
        const IconProvider *provider;
        QString icon;
        bool largeSize;
        QString stockName; // expected stock selection, or
        int pixels;        // expected picture width with
        double scale;
    };
    const QString firstStock = FlatStockIcons::flatStockIcons().orderedIconNames().first();
    // The size changes a different thing for each provider: a stock icon changes its name, an
    // emoji is drawn 96 or 48 pixels wide with scale 0.5 either way, and a custom icon stays at
    // its stored 48 pixels with scale 0.0.
    const Case cases[] = {
        {"stock small", &StockIconProvider::instance(), firstStock, false,
         FlatStockIcons::iconNameForBaseName(firstStock, 0), 0, 0},
        {"stock large", &StockIconProvider::instance(), firstStock, true,
         FlatStockIcons::iconNameForBaseName(firstStock, 1), 0, 0},
        {"emoji large", &EmojiIconProvider::instance(), QStringLiteral("😀"), true, QString(), 96, 0.5},
        {"emoji small", &EmojiIconProvider::instance(), QStringLiteral("😀"), false, QString(), 48, 0.5},
        {"custom large", &CustomIconProvider::instance(), keys.first(), true, QString(), 48, 0.0},
        {"custom small", &CustomIconProvider::instance(), keys.first(), false, QString(), 48, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target for each case, so the counts below belong to this selection alone.
        RecordingIconTarget target;
        c.provider->selectIcon(c.icon, c.largeSize, &target);
        if (!c.stockName.isEmpty()) {
            EXPECT_EQ(target.stockNames, QStringList{c.stockName});
            EXPECT_TRUE(target.images.isEmpty());
        } else {
            ASSERT_EQ(target.images.size(), 1);
            EXPECT_EQ(target.images.first().width(), c.pixels);
            EXPECT_DOUBLE_EQ(target.scales.first(), c.scale);
        }
        EXPECT_FALSE(c.provider->getPreviewImage(c.icon).isNull());
    }
}

TEST(IconProvidersTest, MapProviderHandsItsScaleAndNothingForUnknownNames) {
    QTemporaryDir dir;
    MindMap map;
    map.setImageStore(std::make_shared<CustomImageStore>(dir.path()));
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString key = map.imageStore()->importImage(image, 240);
    ASSERT_FALSE(key.isEmpty());
    // 0.0 stands for a provider whose scale was left alone: the setter is skipped for it, and the
    // target must still be handed 0.0.
    for (const double scale : {0.5, 0.0}) {
        MapCustomIconProvider provider(&map);
        if (scale > 0)
            provider.setCustomScale(scale);
        RecordingIconTarget target;
        provider.selectIcon(key, true, &target);
        ASSERT_EQ(target.scales.size(), 1);
        EXPECT_DOUBLE_EQ(target.scales.first(), scale);
        // No picture is stored under this key, so the target must not be called. The count stays
        // at the 1 left by the selection before it.
        provider.selectIcon(QStringLiteral("0123456789012345678901234567890123456789"), true, &target);
        EXPECT_EQ(target.calls(), 1);
    }
}

// ---- the panel ------------------------------------------------------------

class IconPanelTest : public WindowTest {
protected:
    // The lists, the custom store and the map's picture store are put in place before the window
    // opens, so the window starts out on the test's own folders. A failed assertion in here keeps
    // the test body from running, so the bodies may use the panel without checking it.
    void SetUp() override {
        WindowTest::SetUp();
        resetIconLists();
        keys = fillIconTestStore(dir.filePath(QStringLiteral("icons")), 2);
        mainDocument.map->setImageStore(
            std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("map-pictures"))));
        installPanelServices();
        window = openMain();
        map = mainDocument.map.get();
        // Nodes without a parent are left out. The tests compare against lists of three names, so
        // the document must supply exactly three nodes that have one.
        for (const MindMapNodePtr &node : map->nodes())
            if (node->parent())
                topics << node.get();
        // The first call sets the selection and the two toggles add to it, leaving all three
        // topics selected.
        map->setSelectedElement(topics[0]);
        map->toggleSelection(topics[1], false);
        map->toggleSelection(topics[2], false);
        window->showIconPickerPanel();
        panel = dynamic_cast<EmbeddedIconPickerController *>(
            window->inspectorPanel(InspectorTabIdentifier::Icon));
        ASSERT_NE(panel, nullptr);
        // A panel starts out disabled and passes no pick on. After this update it has to be
        // enabled for the selected topics, or the clicks in the tests would have no effect.
        window->windowDidUpdate();
        ASSERT_TRUE(panel->enabled());
    }
    // The lists are reset last, after the window fixture's own teardown, so the picks of this test
    // do not carry over into the next.
    void TearDown() override {
        WindowTest::TearDown();
        resetIconLists();
    }
    // A user's click on the grid's item.
    static void clickItem(IconBrowserViewController *browser, int row) {
        IconBrowserListView *view = browser->browserView();
        const QRect rect = view->visualRect(browser->model()->index(row, 0));
        // A failure here leaves only this helper; the calling test runs on and then fails on its
        // own expectations.
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // One name per topic in the order of topics, repeats and empty names kept, so one comparison
    // shows that every topic got the same icon.
    QStringList iconNames() const {
        QStringList names;
        for (MindMapNode *topic : topics)
            names << topic->iconName();
        return names;
    }

    QTemporaryDir dir;
    // Sorted by key, which need not be the order in which the grid shows the icons.
    QStringList keys;
    MainEditorWindowController *window = nullptr;
    // Borrowed from mainDocument, which keeps the map alive; topics holds plain pointers to nodes
    // of this same map.
    MindMap *map = nullptr;
    QList<MindMapNode *> topics;
    EmbeddedIconPickerController *panel = nullptr;
};

TEST_F(IconPanelTest, AClickInEachGridSetsTheIconOfEverySelectedTopic) {
    const QString first = FlatStockIcons::flatStockIcons().orderedIconNames().first();
    panel->selectPage(EmbeddedIconPickerController::StockPage);
    clickItem(panel->stockIconPicker(), 0);
    EXPECT_EQ(iconNames(), QStringList(3, FlatStockIcons::iconNameForBaseName(first, 0)));
    // One click is one entry in the history, however many topics it changed.
    EXPECT_EQ(IconHistoryStore::instance().items().size(), 1);
    // The canvas told the shown tab of the change: the map's section lists the icon.
    QApplication::processEvents();
    // Three topics carry the icon, yet the map's section lists it once.
    ASSERT_EQ(panel->historyIconPicker()->mapIcons().size(), 1);
    EXPECT_EQ(panel->historyIconPicker()->mapIcons().first().name(), topics[0]->iconName());

    // Large size: the 96-pixel twin.
    panel->stockIconPicker()->toolbar()->sizeSegments()->performClick(1);
    clickItem(panel->stockIconPicker(), 0);
    EXPECT_EQ(iconNames(), QStringList(3, FlatStockIcons::iconNameForBaseName(first, 1)));
    // Still one entry: the 48 and 96 names count as the same stock icon, so the second pick adds
    // none.
    EXPECT_EQ(IconHistoryStore::instance().items().size(), 1);

    // An emoji: a 96-pixel picture of the map at scale 0.5.
    panel->selectPage(EmbeddedIconPickerController::EmojiPage);
    clickItem(panel->emojiIconPicker(), 0);
    for (MindMapNode *topic : topics) {
        // The topic's name is a one-character prefix followed by the key of the picture in the
        // map's store, hence the mid(1) for the lookup. The width is 96 because the large size
        // chosen on the stock page holds here too; the small size would give 48.
        ASSERT_TRUE(CustomIcon::isCustomIconImageName(topic->iconName()));
        EXPECT_DOUBLE_EQ(topic->icon()->customScale(), 0.5);
        EXPECT_EQ(map->imageStore()->customImageWithHash(topic->iconName().mid(1)).width(), 96);
    }

    // An own icon: copied into the map's store, without scale.
    panel->selectPage(EmbeddedIconPickerController::CustomPage);
    // The row is looked up because the grid's order is its own and keys[1] need not sit in row 1.
    const int row = int(panel->customIconPicker()->imageHashes().indexOf(keys[1]));
    clickItem(panel->customIconPicker(), row);
    EXPECT_EQ(iconNames(), QStringList(3, CustomIconNamePrefix + keys[1]));
    EXPECT_DOUBLE_EQ(topics[0]->icon()->customScale(), NoIconCustomScale);
    // The copy keeps its key, so the same keys[1] finds it in the map's store.
    EXPECT_TRUE(QFile::exists(map->imageStore()->customImageFilePath(keys[1])));

    // Clear takes the icons off; the canvas has the keyboard again.
    QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
    EXPECT_EQ(iconNames(), QStringList(3, QString()));
    // Focus can only be demanded of an active window; where the platform does not activate it, the
    // second half lets the check pass.
    EXPECT_TRUE(window->mindMapView()->hasFocus() || !window->window()->isActiveWindow());
}

TEST_F(IconPanelTest, StockIconAsPictureAndPicturesThatCannotBeStored) {
    WindowIconCommands commands(window);
    map->setSelectedElement(topics[0]);
    const QString name = FlatStockIcons::flatStockIcons().orderedIconNames().first();
    // With true the icon becomes a picture on the topic. It is not imported into the store: its
    // hash is the stock prefix followed by the icon's name.
    commands.iconPickerIconPicked(name, true);
    MindMapImage *image = map->selectedImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->imageHash(), StockIconHashPrefix + name);
    EXPECT_DOUBLE_EQ(image->scale(), 1.2);

    // Moves on to a topic without a picture, so that the null selectedImage at the end proves that
    // none of the refused calls added one. The stock icon set next is the value that has to
    // survive them.
    map->setSelectedElement(topics[1]);
    commands.iconPickerIconPicked(name, false);
    ASSERT_EQ(topics[1]->iconName(), name);
    // A store that cannot take the picture (its folder is a file) leaves the icon.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    // Opening for writing creates the file, which then occupies the path where the store wants its
    // folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    map->setImageStore(std::make_shared<CustomImageStore>(blocker.fileName()));
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    // Made after the picks that succeed, so it holds only what the three calls below report.
    EditorNotificationRecorder notifications;
    // The three ways a picture can reach the map's store: handed over directly, as an own icon,
    // and as an own icon added as a picture. Each must be refused with one message, hence the list
    // of three.
    commands.addIconFromImage(picture, 0.5);
    commands.iconPickerIconPicked(CustomIconNamePrefix + keys[0], false);
    commands.iconPickerIconPicked(CustomIconNamePrefix + keys[0], true);
    EXPECT_EQ(topics[1]->iconName(), name);
    EXPECT_EQ(map->selectedImage(), nullptr);
    // Each refusal is said, with its reason.
    EXPECT_EQ(notifications.shown,
              QStringList(3, localizedString(QStringLiteral("icon_picker_icon_not_added_error")) + u'\n' +
                                 localizedString(QStringLiteral("icon_picker_icon_not_stored_reason"))));
}

// An own icon whose stored file no longer holds its picture is refused as damaged,
// not blamed on the map's picture folder.
TEST_F(IconPanelTest, ADamagedOwnIconIsRefusedAndSaidToBeDamaged) {
    WindowIconCommands commands(window);
    map->setSelectedElement(topics[1]);
    const QString stored = CustomImageStore::customIconStore()->customImageFilePath(keys[0]);
    QFile file(stored);
    // ReadWrite keeps the existing content, where WriteOnly alone would empty the file. Six bytes
    // in the middle are overwritten: in a file of 200 bytes, those at 100 to 105.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(file.size() / 2));
    ASSERT_EQ(file.write("damage"), 6);
    // Closing flushes the write, so the command below reads the damaged bytes from disk.
    file.close();
    EditorNotificationRecorder notifications;
    commands.iconPickerIconPicked(CustomIconNamePrefix + keys[0], false);
    EXPECT_TRUE(topics[1]->iconName().isEmpty());
    // The damage has to be noticed before the copy: no file may appear under this key in the map's
    // store.
    EXPECT_FALSE(QFile::exists(map->imageStore()->customImageFilePath(keys[0])));
    EXPECT_EQ(notifications.shown,
              QStringList{localizedString(QStringLiteral("icon_picker_icon_not_added_error")) + u'\n' +
                          localizedString(QStringLiteral("icon_picker_icon_damaged_reason"))});
}

TEST(IconPickerPanelTest, PagesSizesAndEnabling) {
    resetIconLists();
    // A remembered page that matches no known name must lead to the stock page, with the segments
    // showing the same choice.
    UserDefaults::standardUserDefaults().setString(IconPickerSelectedTabKey, QStringLiteral("no-such-page"));
    RecordingIconTarget delegate;
    EmbeddedIconPickerController panel(&delegate);
    panel.view()->resize(260, 400);
    panel.view()->show();
    EXPECT_EQ(panel.selectedPage(), int(EmbeddedIconPickerController::StockPage));
    EXPECT_EQ(panel.tabSegments()->selectedSegment(), int(EmbeddedIconPickerController::StockPage));

    // The segments switch the pages, and the page is remembered.
    panel.tabSegments()->performClick(EmbeddedIconPickerController::EmojiPage);
    EXPECT_EQ(panel.tabs()->currentIndex(), int(EmbeddedIconPickerController::EmojiPage));
    // The page is remembered by its name, not by its index.
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(IconPickerSelectedTabKey),
              QStringLiteral("emoji"));

    // One size for all pages.
    panel.stockIconPicker()->toolbar()->sizeSegments()->performClick(1);
    // Two of the four pages have not been shown yet; they too must come up with the size already
    // chosen.
    for (int page = 0; page < 4; ++page)
        EXPECT_TRUE(panel.browser(page)->toolbar()->largeSizeIcons()) << page;
    panel.emojiIconPicker()->toolbar()->sizeSegments()->performClick(0);
    EXPECT_FALSE(panel.stockIconPicker()->toolbar()->largeSizeIcons());

    // Disabled (as made): a grid click, Clear and a provider's selection reach nobody.
    EXPECT_FALSE(panel.enabled());
    EXPECT_FALSE(panel.clearButton()->isEnabled());
    // The grid alone is enabled while the panel stays disabled, so a click gets through the grid
    // and it is the panel that has to hold it back.
    panel.stockIconPicker()->setEnabled(true);
    panel.stockIconPicker()->selectRow(0);
    panel.clearButtonClicked();
    // The panel itself is the target here, so these two selections reach it without passing
    // through a grid.
    StockIconProvider::instance().selectIcon(QStringLiteral("ic8_48_ok"), false, &panel);
    EmojiIconProvider::instance().selectIcon(QStringLiteral("😀"), false, &panel);
    QTest::mouseClick(panel.stockIconPicker()->browserView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      panel.stockIconPicker()
                          ->browserView()
                          ->visualRect(panel.stockIconPicker()->model()->index(0, 0))
                          .center());
    // The count adds up stock names, pictures and picks, so zero rules out every route tried
    // above.
    EXPECT_EQ(delegate.calls(), 0);

    panel.setEnabled(true);
    EXPECT_TRUE(panel.clearButton()->isEnabled());
    panel.clearButtonClicked();
    // Clearing reaches the delegate as a pick with an empty name, not through a call of its own.
    EXPECT_EQ(delegate.picked, QStringList{QString()});
    resetIconLists();
}

} // namespace quorvix::test
