// Pictures of the bars over the canvas and the link dialogs, written to
// /work/shots/issue-45 for a look, with a few pixel probes kept as checks.
#include "canvas_bars_fixture.h"

#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QPainter>

#include "canvas/mind_map_editor.h"
#include "window/bars/brainstorm_bar_view_controller.h"
#include "window/bars/editor_action_bar.h"
#include "window/bars/map_search_bar_controller.h"
#include "window/dialogs/layout_mode_panel_controller.h"
#include "window/dialogs/url_link_panel_controller.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_background.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Neither a folder that cannot be made nor a failed save is reported, so the tests pass or fail on
// their probes alone, not on the disk.
void saveBarPicture(QWidget *widget, const QString &name) {
    const QString folder = QStringLiteral("/work/shots/issue-45");
    if (!QDir().mkpath(folder))
        return;
    widget->grab().save(QDir(folder).filePath(name + ".png"));
}

class BarPicturesTest : public WindowTest {
protected:
    // A member, so it is in place before each test body starts and lasts until that test ends.
    InstantBarAnimations instant;
};

} // namespace

TEST_F(BarPicturesTest, TheSearchAndBrainstormBarsOverTheMap) {
    openMain();
    main->window()->resize(1280, 800);
    // Runs the event loop, so the new size is handled before the bar is placed over the canvas.
    QTest::qWait(50);
    main->showMapSearchbar();
    QTest::keyClicks(main->searchBarController()->searchField(), "topic");
    main->searchBarController()->selectNextMatch();
    QTest::qWait(50);
    QWidget *window = main->window();
    saveBarPicture(window, "search-bar-advanced");
    // The bar's panel is opaque: the window colour, not the canvas, behind the filter row.
    QWidget *bar = main->searchBarController()->view();
    const QImage image = bar->grab().toImage();
    // The probe lies 20 pixels in from the right edge and 6 up from the bottom. QColor drops the
    // pixel's alpha, so only red, green and blue are compared.
    EXPECT_EQ(QColor(image.pixel(image.width() - 20, image.height() - 6)).rgb(),
              bar->palette().color(QPalette::Window).rgb());
    main->searchBarController()->toggleAdvancedSearch();
    QTest::qWait(50);
    saveBarPicture(window, "search-bar-simple");
    // The mode is kept in the user defaults, so the second toggle puts back the stored value as
    // well as the bar.
    main->searchBarController()->toggleAdvancedSearch();

    // Set before the bar opens: at a count of 4 the field shows its condensed hint.
    UserDefaults::standardUserDefaults().setInteger("BrainstormHint.counter", 4);
    main->showBrainstormBar();
    QTest::qWait(50);
    saveBarPicture(window, "brainstorm-bar");
    UserDefaults::standardUserDefaults().removeObjectForKey("BrainstormHint.counter");
    main->hideBrainstormBar();

    // The mode bar of cross-link drawing.
    mainDocument.map->setSelectedElement(mainDocument.map->centralThemes().first()->children().at(0).get());
    main->mindMapView()->addCrossLink();
    // An ASSERT, since the lines below go through this pointer and a null would crash the run.
    ASSERT_NE(main->mindMapView()->feedbackModeViewController(), nullptr);
    ASSERT_EVENTUALLY(main->mindMapView()->feedbackModeViewController()->view()->height() > 20);
    saveBarPicture(window, "mode-bar");
    main->mindMapView()->feedbackModeViewController()->closeButtonClick();

    main->togglePresentationMode();
    QTest::qWait(50);
    saveBarPicture(window, "presentation-mode");
    main->togglePresentationMode();
}

TEST_F(BarPicturesTest, TheActionBarsAndTheDialogs) {
    NodeActionBarController node;
    node.view()->show();
    saveBarPicture(node.view(), "topic-action-bar");
    RelationActionBarController relation;
    relation.setIsCrossLink(true);
    relation.view()->show();
    saveBarPicture(relation.view(), "cross-link-action-bar");
    // Every segment of the topic bar has a picture: its button shows more than its background.
    const QImage image = node.view()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The probes below use widget coordinates as pixel coordinates, which holds only while one
    // unit is one pixel. On a display scaled by 2 the image is twice as wide and the test stops
    // here.
    ASSERT_EQ(image.size(), node.view()->size());
    for (SegmentedControl *control : {node.topTools(), node.bottomTools()}) {
        for (int segment = 0; segment < control->segmentCount(); ++segment) {
            // Inside the button's edges: the commonest colour is its background.
            const QWidget *button = control->segmentButton(segment);
            // The image covers the whole bar, so the button's corner is first mapped into the
            // bar's view.
            const QRect area =
                QRect(button->mapTo(node.view(), QPoint(0, 0)), button->size()).adjusted(3, 3, -3, -3);
            QHash<QRgb, int> colours;
            // QRect's bottom and right are the last row and column inside it, hence <=.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    ++colours[image.pixel(x, y)];
            int background = 0;
            for (const int count : std::as_const(colours))
                background = std::max(background, count);
            // A 30 by 24 button leaves an area of 24 by 18, or 432 pixels. If the commonest colour
            // takes 400 of them, 32 count as drawn and pass; at 412 the remaining 20 fail.
            const int drawn = area.width() * area.height() - background;
            EXPECT_GT(drawn, 20) << "segment " << segment << " of a control of " << control->segmentCount();
        }
    }

    URLLinkPanelController link;
    link.urlField()->setText("https://example.org/");
    link.show();
    // show returns at once, so the wait gives the dialog time to handle its events before it is
    // grabbed.
    QTest::qWait(30);
    saveBarPicture(&link, "hyperlink-dialog");
    LayoutModePanelController layout{NodeLayoutParams(LayoutRadial, DirectionAuto, FlowDefault)};
    layout.show();
    QTest::qWait(30);
    saveBarPicture(&layout, "layout-dialog");
}
