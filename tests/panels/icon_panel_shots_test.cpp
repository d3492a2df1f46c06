// Pictures of the Icon tab's pages and of the image link dialog, written to
// $QUORVIX_SHOTS_DIR when set (for a look by eye), with a few pixel probes.
#include "panels/icon_panel_fixture.h"

#include <QDir>
#include <QRadioButton>
#include <QStackedWidget>

#include "model/node_icon.h"
#include "panels/pictures/image_link_panel.h"
#include "store/provider_type.h"
#include "window/kit/segmented_control.h"

namespace quorvix::test {

namespace {

// With the variable unset or empty this returns before touching the disk, so an ordinary run does
// only the pixel probes. Otherwise the folder is made on demand and a picture of the same name is
// replaced.
void saveIconPanelShot(const QImage &image, const QString &name) {
    const QString folder = qEnvironmentVariable("QUORVIX_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

TEST(IconPanelShots, TheFourPagesInBothSizesAndTheLinkDialog) {
    resetIconLists();
    QTemporaryDir dir;
    // Filled before the panel exists, so that the custom page has rows to show; the editing shot
    // below selects row 1 and needs at least two pictures.
    fillIconTestStore(dir.filePath(QStringLiteral("icons")), 6);
    MindMap map;
    map.setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("map"))));
    MindMapNode *theme = map.addNode(nullptr, QPointF());
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(QColor(220, 90, 40));
    const QString key = map.imageStore()->importImage(picture, 240);
    int i = 0;
    // One stock icon and one picture of the map's own store, on two topics at heights 0 and 40, so
    // the map's section of the history has an icon of each kind.
    for (const QString &name :
         {FlatStockIcons::flatStockIcons().orderedIconNames().at(5), CustomIconNamePrefix + key})
        map.addNode(theme, QPointF(100, 40.0 * i++))->setIconName(name);
    // Two different picks make the recent section exactly two rows, 0 and 1. The header therefore
    // lands on row 2, the row the probe at the end reads; another pick here would shift it.
    IconHistoryStore::instance().iconPicked(&StockIconProvider::instance(),
                                            FlatStockIcons::flatStockIcons().orderedIconNames().at(3));
    IconHistoryStore::instance().iconPicked(&EmojiIconProvider::instance(), QStringLiteral("🍎"));

    RecordingIconTarget delegate;
    EmbeddedIconPickerController panel(&delegate);
    panel.setEnabled(true);
    panel.view()->resize(260, 420);
    panel.view()->show();
    panel.mindMapChanged(&map);
    for (const bool large : {false, true}) {
        // The size is shared by the pages, so one click on the stock page's strip sets it for the
        // four shots of this round.
        panel.stockIconPicker()->toolbar()->sizeSegments()->performClick(large ? 1 : 0);
        for (int page = 0; page < 4; ++page) {
            panel.selectPage(page);
            // Only the custom page is taken while editing, with a row selected. Editing ends again
            // after its shot, so the large round starts from the same state as the small one.
            const bool editing = page == EmbeddedIconPickerController::CustomPage;
            panel.browser(page)->setEditing(editing);
            if (editing)
                panel.browser(page)->selectRow(1);
            // Runs the pending layout and paint work first, so the grab shows the page just
            // selected.
            QApplication::processEvents();
            const QImage image = panel.view()->grab().toImage();
            saveIconPanelShot(image, QStringLiteral("icon_tab_%1_%2")
                                         .arg(EmbeddedIconPickerController::pageIdentifier(page),
                                              large ? QStringLiteral("large") : QStringLiteral("small")));
            if (editing)
                panel.browser(page)->setEditing(false);
        }
    }
    // The history's header sits below the recent icons, in its own colour.
    panel.selectPage(EmbeddedIconPickerController::HistoryPage);
    IconBrowserListView *view = panel.historyIconPicker()->browserView();
    const QRect header = view->visualRect(panel.historyIconPicker()->model()->index(2, 0));
    const QImage grid = view->viewport()->grab().toImage();
    // The viewport is what was grabbed, so the item rectangles index the picture directly. With a
    // header at left 0 and 200 wide this reads x = 196, just inside the right edge at 199, halfway
    // down the header.
    const QColor behind = grid.pixelColor(header.left() + header.width() - 4, header.center().y());
    EXPECT_NE(behind, view->palette().color(QPalette::Base));
    EXPECT_GT(header.top(), view->visualRect(panel.historyIconPicker()->model()->index(0, 0)).bottom());

    // Nothing is expected of the dialog here: it is built once per provider from a null image and
    // a size of 2000 by 1000, and its picture is for the eye.
    for (const ProviderType provider : {ProviderType::Files, ProviderType::Local}) {
        QV2ImageLinkPanelController dialog;
        dialog.setLinkData(
            ImageLinkData(QImage(), ImageLinkHasSourceFile, QSizeF(2000, 1000), quint64(provider)));
        dialog.show();
        QApplication::processEvents();
        saveIconPanelShot(dialog.grab().toImage(), provider == ProviderType::Files
                                                       ? QStringLiteral("image_link_dialog_files")
                                                       : QStringLiteral("image_link_dialog_local"));
    }
    resetIconLists();
}

} // namespace quorvix::test
