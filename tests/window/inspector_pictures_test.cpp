// Pictures of the Outline, Note and Slides tabs as a user sees them, with a
// few pixel probes. With QUORVIX_SHOT_DIR set they are also saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>

#include "canvas/text_view_ex.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"
#include "support/test_support.h"
#include "window/note/embedded_note_panel_controller.h"
#include "window/outliner/outline_view_adapter.h"
#include "window/outliner/outliner_view_controller.h"
#include "window/slides/slides_view_controller.h"
#include "window_fixture.h"

using namespace quorvix;

namespace {

// Grabs parts of the main window as images and probes them for colour and contrast. SetUp fills a
// map and opens the window on it; each test then brings up one inspector tab, fetches its
// controller from the main window, changes selection or state and calls shot. As shot handles
// pending events before it grabs, a change made just before is in the picture. Some pictures are
// only for the eye, while others are measured against the palette or a known grey.
class InspectorPictures : public test::WindowTest {
protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        // The defaults outlive a single test, so a mode left there could decide which list the
        // outline opens with. It has to go before openMain.
        UserDefaults::standardUserDefaults().removeObjectForKey(OutlinerViewController::ModeKey);
        MindMap *map = mainDocument.map.get();
        MindMapNode *theme = map->centralThemes().first().get();
        map->setAutoNumberStyle(AutoNumberInside);
        // Tests pick these topics by index: child 0 carries the note and child 2 the date, so
        // reordering them breaks the selected-row test.
        theme->children()[0]->setNote(QStringLiteral("A note"), TextFormatPlain);
        theme->children()[1]->setCheckboxMode(CheckboxProgress);
        theme->children()[1]->setProgress(50);
        theme->children()[2]->setShowCheckbox(true);
        theme->children()[2]->setDate(QDateTime(QDate(2026, 12, 24), QTime(0, 0)));
        map->addNode(theme->children()[1].get(), QPointF(400, 0))
            ->setText(QStringLiteral("Deeper"), TextFormatPlain);
        map->validateElementStates();
        openMain();
        // The read-only test probes a point 5 above the bottom of the list and expects no row
        // there. A much smaller height or many more topics would put a row under it.
        main->window()->resize(1100, 700);
    }
    void TearDown() override {
        UserDefaults::standardUserDefaults().removeObjectForKey(OutlinerViewController::ModeKey);
        test::WindowTest::TearDown();
    }
    static QImage shot(QWidget *widget, const char *name) {
        QApplication::processEvents();
        // The image is in device pixels: at ratio 2 a widget 300 wide gives 600 columns. Callers
        // therefore scale widget positions before reading a pixel.
        const QImage image = widget->grab().toImage();
        const QString folder = qEnvironmentVariable("QUORVIX_SHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            // The name is the whole file name, so two shots sharing one would overwrite each
            // other.
            image.save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
        }
        return image;
    }
};

TEST_F(InspectorPictures, OutlineInHierarchyAndDateListAndReadOnlyGrey) {
    main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Outline);
    auto *outliner =
        dynamic_cast<OutlinerViewController *>(main->inspectorPanel(InspectorTabIdentifier::Outline));
    ASSERT_NE(outliner, nullptr);
    mainDocument.map->setSelectedNode(mainDocument.map->centralThemes().first()->children()[0].get());
    shot(main->window(), "outline-hierarchy-window");
    const QImage hierarchy = shot(outliner->view(), "outline-hierarchy");
    // Holds only after a shot, since the grab is what makes the rows paint; it shows they went
    // through the adapter's cell view.
    EXPECT_GT(outliner->adapter()->cellView()->paintCount(), 0);
    outliner->modeSegments()->performClick(4);
    shot(outliner->view(), "outline-date-list");
    // Back to the first mode, so that the grey picture and the earlier hierarchy picture show the
    // same list and can be compared at one point.
    outliner->modeSegments()->performClick(0);
    outliner->setReadOnly(true);
    const QImage grey = shot(outliner->view(), "outline-read-only");
    // Below the last row the list shows its background: the read-only grey.
    const QPoint below = outliner->outlineView()->viewport()->mapTo(
        outliner->view(), QPoint(5, outliner->outlineView()->viewport()->height() - 5));
    EXPECT_TRUE(test::colorsNear(grey.pixelColor(below * grey.devicePixelRatio()),
                                 QColor::fromRgbF(0.9, 0.9, 0.9), 6));
    // The counter-check: without it, a list that is grey in either state would pass.
    EXPECT_FALSE(test::colorsNear(hierarchy.pixelColor(below * hierarchy.devicePixelRatio()),
                                  QColor::fromRgbF(0.9, 0.9, 0.9), 6));
}

// On the selected row the date and the row's icons read as its title does, in the light and the dark
// appearance: a paled date or an icon in its own colours fades into the highlight.
TEST_F(InspectorPictures, TheSelectedRowsDateAndIconsStandOutFromTheHighlight) {
    main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Outline);
    auto *outliner =
        dynamic_cast<OutlinerViewController *>(main->inspectorPanel(InspectorTabIdentifier::Outline));
    ASSERT_NE(outliner, nullptr);
    OutlineViewAdapter *adapter = outliner->adapter();
    QTreeView *list = outliner->outlineView();
    MindMapNode *theme = mainDocument.map->centralThemes().first().get();
    MindMapNode *noted = theme->children()[0].get(), *dated = theme->children()[2].get();
    const QPalette before = QApplication::palette();
    // The palette belongs to the whole application. The guard puts it back even when a failed
    // ASSERT leaves the test early.
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    const struct {
        const char *name;
        QColor window, base, text, highlight;
    } appearances[] = {
        {"light", QColor(0xef, 0xef, 0xf1), Qt::white, QColor(0x1d, 0x1d, 0x1f), QColor(0x2f, 0x6f, 0xd0)},
        {"dark", QColor(0x2b, 0x2b, 0x2e), QColor(0x1e, 0x1e, 0x21), QColor(0xe8, 0xe8, 0xea),
         QColor(0x3d, 0x7a, 0xd6)},
    };
    for (const auto &a : appearances) {
        // Starts from the saved palette each time, so nothing set for the light round carries into
        // the dark one.
        QPalette palette = before;
        palette.setColor(QPalette::Window, a.window);
        palette.setColor(QPalette::Base, a.base);
        palette.setColor(QPalette::Text, a.text);
        palette.setColor(QPalette::WindowText, a.text);
        palette.setColor(QPalette::Highlight, a.highlight);
        palette.setColor(QPalette::HighlightedText, Qt::white);
        QApplication::setPalette(palette);
        for (MindMapNode *node : {noted, dated}) {
            SCOPED_TRACE(testing::Message()
                         << a.name << (node == noted ? ", the noted row" : ", the dated row"));
            mainDocument.map->setSelectedNode(node);
            // The temporary byte array behind constData lives until the end of this full
            // statement, so the name stays valid throughout the call.
            const QImage shown = shot(
                list->viewport(), (QStringLiteral("outline-selected-%1-%2")
                                       .arg(QLatin1String(a.name),
                                            node == noted ? QStringLiteral("note") : QStringLiteral("date")))
                                      .toLatin1()
                                      .constData());
            const qreal ratio = shown.devicePixelRatio();
            const auto pixels = [ratio](const QRectF &r) {
                // Rounds outwards to whole pixels so no edge is cut off: at ratio 1.5, x 3 to 8
                // becomes 4.5 to 12 and then 4 to 12.
                return QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect();
            };
            // visualRect answers in viewport coordinates, which fit the picture because the
            // viewport itself was grabbed.
            const OutlineCellView::Layout layout = adapter->cellView()->layoutOfRow(
                node, list->visualRect(adapter->indexOfNode(node)), list->fontMetrics());
            // The row's background, right of its short title.
            const QColor background = shown.pixelColor(
                (QPointF(layout.text.right() - 3, layout.text.center().y()) * ratio).toPoint());
            // If the sample missed the highlight, every contrast below would be measured against
            // the wrong colour, so the test stops here.
            ASSERT_TRUE(test::colorsNear(background, a.highlight, 30));
            const double title = test::strongestContrastIn(shown, pixels(layout.text), background);
            ASSERT_GE(title, 3.5);
            if (node == noted) {
                EXPECT_GE(test::strongestContrastIn(shown, pixels(layout.note), background), 3.0);
            } else {
                EXPECT_GE(test::strongestContrastIn(shown, pixels(layout.dateIcon), background), 3.0);
                // Measured against the title rather than a fixed limit: with a title contrast of
                // 5.0 the date needs at least 4.0.
                EXPECT_GE(test::strongestContrastIn(shown, pixels(layout.dateText), background), 0.8 * title);
            }
        }
    }
}

TEST_F(InspectorPictures, NoteWithABoldNote) {
    MindMapNode *topic = mainDocument.map->centralThemes().first()->children()[0].get();
    // Each double backslash is one character in the note, which thus holds \*bold\*. The plain
    // text expected below has lost these markers.
    topic->setNote(QStringLiteral("A \\*bold\\* word and plain text"), TextFormatRich);
    main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Note);
    // Selected after the tab is shown, so the open panel has to follow the selection.
    mainDocument.map->setSelectedNode(topic);
    auto *note =
        dynamic_cast<EmbeddedNotePanelController *>(main->inspectorPanel(InspectorTabIdentifier::Note));
    ASSERT_NE(note, nullptr);
    shot(note->view(), "note-bold");
    EXPECT_EQ(note->noteMemo()->toPlainText(), QStringLiteral("A bold word and plain text"));
}

TEST_F(InspectorPictures, SlidesWithThumbnailsAndTheOptionsPopover) {
    main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Slides);
    auto *slides = dynamic_cast<SlidesViewController *>(main->inspectorPanel(InspectorTabIdentifier::Slides));
    ASSERT_NE(slides, nullptr);
    shot(slides->view(), "slides-empty");
    slides->addDefaultSlides();
    ASSERT_GE(mainDocument.slideList->count(), 2);
    // Thumbnails may still be pending after the slides are added; grabbing earlier could catch the
    // list without them.
    ASSERT_EVENTUALLY(!slides->isThumbnailPending());
    const QImage list = shot(slides->view(), "slides-thumbnails");
    EXPECT_FALSE(list.isNull());
    slides->showSlideShowPreferences();
    ASSERT_TRUE(slides->optionsPopover());
    ASSERT_EVENTUALLY(slides->optionsPopover()->isVisible());
    shot(slides->optionsPopover(), "slides-options");
    // Closed here so that no popover is still open when TearDown runs.
    slides->optionsPopover()->close();
}

} // namespace
