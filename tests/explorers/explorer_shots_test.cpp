// Pictures of the explorer for the developer to look at (written to the
// folder in QUORVIX_SHOTS_DIR when it is set), with a few pixel probes.
#include <QDir>
#include <QListView>
#include <QPainter>
#include <QStyleFactory>

#include "explorer_fixture.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "explorers/files/documents_explorer.h"
#include "store/document_services.h"
#include "support/test_support.h"
#include "toolbar_probe.h"

namespace quorvix::test {
namespace {

// Adds a small tree to the store: Work holds Plans 2026 and a map, Plans 2026 holds another map,
// and Home is empty. The editor shows "Reading list", which makes that map the one an explorer
// should mark as current.
class ExplorerShotsTest : public ExplorerTest {
protected:
    void SetUp() override {
        ExplorerTest::SetUp();
        MindMapStoreFolderPtr work = addFolder(QStringLiteral("Work"));
        MindMapStoreFolderPtr plans = addFolder(QStringLiteral("Plans 2026"), work.get());
        addFolder(QStringLiteral("Home"));
        addMap(QStringLiteral("Quarterly goals"), plans.get());
        addMap(QStringLiteral("Team offsite"), work.get());
        shown = addMap(QStringLiteral("Reading list"));
        addMap(QStringLiteral("Garden plan"));
        editor.show(local(), shown->guid());
    }
    // Renders the widget at the scale; writes it when a folder is given.
    static QImage shot(QWidget *widget, const QString &name, qreal scale = 1) {
        // The image has scale times the widget's size in pixels, while the device pixel ratio lets
        // the painter go on in widget coordinates: a 280 x 420 view at scale 2 gives 560 x 840
        // pixels.
        QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        // A new QImage holds undefined pixels, so it is cleared before the widget paints over it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        widget->render(&painter);
        painter.end();
        const QString folder = qEnvironmentVariable("QUORVIX_SHOTS_DIR");
        // Without a folder nothing is written, but the image is still returned, so the pixel
        // probes run either way.
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
        return image;
    }
    // Makes an explorer that is ready to be drawn: sized, visible, told about the editor's current
    // map, and with its pending layout events processed. A shot taken before processEvents could
    // show an unfinished layout.
    LocalMindMapExplorer *shownExplorer() {
        LocalMindMapExplorer *explorer = makeExplorer();
        explorer->view()->resize(280, 420);
        explorer->view()->show();
        explorer->currentMindMapChangedNotify(nullptr, false);
        QCoreApplication::processEvents();
        return explorer;
    }
    MindMapInfoItemPtr shown;
};

TEST_F(ExplorerShotsTest, SidebarWithAndWithoutThumbnails) {
    LocalMindMapExplorer *explorer = shownExplorer();
    explorer->setShowThumbnails(false);
    const QImage off = shot(explorer->view(), QStringLiteral("local-thumbnails-off"));
    explorer->setShowThumbnails(true);
    QCoreApplication::processEvents();
    shot(explorer->view(), QStringLiteral("local-thumbnails-on"));
    shot(explorer->view(), QStringLiteral("local-thumbnails-on-scale2"), 2);
    // The selected row (the shown map) is painted in the highlight colour.
    ASSERT_TRUE(explorer->outlineView()->viewport()->isVisible());
    const QRect row = explorer->outlineView()->visualRect(explorer->adapter()->indexForItem(shown.get()));
    ASSERT_TRUE(explorer->outlineView()->viewport()->rect().contains(row)) << "the shown map's row is in view";
    // The row's rectangle is in viewport coordinates and the picture covers the whole view, so the
    // point is mapped over. The picture was taken at scale 1, so a view coordinate is also a pixel
    // position.
    const QPoint probe =
        explorer->outlineView()->viewport()->mapTo(explorer->view(), row.topLeft() + QPoint(2, 2));
    EXPECT_TRUE(colorsNear(off.pixelColor(probe), explorer->outlineView()->palette().color(QPalette::Highlight), 60))
        << "the shown map's row is painted in the highlight colour";
}

TEST_F(ExplorerShotsTest, SearchResultsRightToLeftAndDark) {
    LocalMindMapExplorer *explorer = shownExplorer();
    explorer->setShowThumbnails(false);
    explorer->setSearchFilter(QStringLiteral("plan"));
    shot(explorer->view(), QStringLiteral("local-search-results"));
    explorer->setSearchFilter(QString());

    // The direction applies to the whole application, so it is set before the explorer is made and
    // put back right after the shot; otherwise the dark explorer below and later tests would be
    // mirrored too.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    LocalMindMapExplorer *rtl = shownExplorer();
    rtl->setShowThumbnails(false);
    shot(rtl->view(), QStringLiteral("local-right-to-left"));
    QApplication::setLayoutDirection(Qt::LeftToRight);

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 42));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    LocalMindMapExplorer *night = shownExplorer();
    // Only the view gets the palette, not the application, so the probe below also shows that the
    // outline inherits it.
    night->view()->setPalette(dark);
    night->setShowThumbnails(false);
    const QImage image = shot(night->view(), QStringLiteral("local-dark"));
    // The outline's background follows the palette.
    const QPoint corner = night->outlineView()->viewport()->mapTo(
        night->view(), QPoint(night->outlineView()->viewport()->width() - 3,
                              night->outlineView()->viewport()->height() - 3));
    EXPECT_TRUE(colorsNear(image.pixelColor(corner), dark.color(QPalette::Base), 30));
}

TEST_F(ExplorerShotsTest, MoveToPickerAndSetupList) {
    // The callback is empty because the picker is only drawn here and no target is chosen.
    ExplorerBrowserController *picker =
        ExplorerBrowserController::selectMoveToCloudTarget(ProviderType::Local, [](const QString &) {});
    ASSERT_NE(picker, nullptr);
    QCoreApplication::processEvents();
    picker->windowDidUpdate();
    shot(picker, QStringLiteral("move-to-picker"));
    // The test deletes the picker itself, before the setup list is built.
    delete picker;

    // Registered before the controller is made, so that the setup list has a provider to offer.
    auto cloud = std::make_shared<FakeProvider>(ProviderType::ICloud, QStringLiteral("Placeholder cloud"));
    MindMapProviders::instance().registerProvider(cloud);
    CloudSetupViewController setup;
    setup.view()->resize(280, 200);
    setup.view()->show();
    QCoreApplication::processEvents();
    const QImage list = shot(setup.view(), QStringLiteral("cloud-setup-list"));
    // The registry is shared by the whole process. Unregistering comes before the assertions
    // below, so a failed ASSERT cannot leave the fake provider behind for later tests.
    MindMapProviders::instance().unregisterProvider(cloud.get());

    // One title per row: a row shows exactly the ink of its cell (icon,
    // title, button), and nothing the list paints beneath it.
    const auto ink = [](const QImage &image, const QRect &box) {
        int dark = 0;
        // Clipping keeps pixel() inside the image when a cell reaches past its edge. QRect's right
        // and bottom are the last pixels inside the rectangle, hence the <= in both loops.
        const QRect area = box & image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) < 110)
                    ++dark;
        return dark;
    };
    QListView *rows = setup.tableView();
    ASSERT_GT(rows->model()->rowCount(), 0);
    for (int row = 0; row < rows->model()->rowCount(); ++row) {
        SCOPED_TRACE(row);
        QWidget *cell = rows->indexWidget(rows->model()->index(row, 0));
        ASSERT_TRUE(cell);
        // The cell drawn alone is the measure: text painted beneath it by the list would add dark
        // pixels to the same rectangle of the full picture.
        const QImage alone = cell->grab().toImage();
        const int own = ink(alone, alone.rect());
        const int shown = ink(list, QRect(cell->mapTo(setup.view(), QPoint(0, 0)), cell->size()));
        EXPECT_GT(own, 0) << "the cell shows its title";
        // The counts may differ by a twentieth of the cell's own ink, but by at least 8 pixels:
        // 400 dark pixels allow 20, while 100 would allow only 5 and so get 8.
        EXPECT_LE(std::abs(shown - own), std::max(8, own / 20)) << "shown " << shown << ", the cell alone " << own;
    }
}

} // namespace
} // namespace quorvix::test

namespace quorvix::test {
namespace {

// The toolbar strips of the local and Files explorers: the command segments,
// New's menu and the copy-to menu, drawn.
TEST_F(ExplorerShotsTest, LocalAndFilesToolbarStrips) {
    LocalMindMapExplorer *explorer = shownExplorer();
    const ToolbarProbe local = probeToolbar(explorer->toolbar(), QStringLiteral("toolbar-local"));
    expectCommandSegments(local, explorer->toolbar(), QStringLiteral("localExplorer"), 5, 3);

    // Declared before the explorer that holds its address, so it is destroyed after it.
    DocumentServices services(*paths);
    DocumentsExplorer files(ExplorerModeBrowsing, &services);
    files.setActive(true);
    files.view()->resize(320, 480);
    const ToolbarProbe filesProbe = probeToolbar(files.toolbar(), QStringLiteral("toolbar-files"));
    expectCommandSegments(filesProbe, files.toolbar(), QStringLiteral("documentsExplorer"), 4, 2);
}

} // namespace
} // namespace quorvix::test
