// The editor window's screen modes and the style strip above the canvas.
#include "canvas_bars_fixture.h"

#include <QApplication>
#include <QScreen>
#include <QToolButton>

#include <cmath>

#include "canvas/mind_map_editor.h"
#include "model/map_slide.h"
#include "platform/notification_center.h"
#include "support/test_support.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"
#include "window/shell/window_factories.h"
#include "window/shell/window_notifications.h"
#include "window/toolbar/qv_toolbar.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// The style panels' stand-in: two items of two segments each.
class StripTestFactory : public WindowPanelFactory {
public:
    // How many times a window asked for the strip's items.
    static inline int stripItemRequests = 0;
    QList<SegmentedControlItem *> makeStyleToolbarItems(EditorWindowController *, QWidget *parent) override {
        // The counter is static because the factory is created inside ScopedStripFactory and the
        // tests hold no pointer to it. It keeps its value between tests, so a test that reads it
        // must reset it first.
        ++stripItemRequests;
        QList<SegmentedControlItem *> items;
        for (int i = 0; i < 2; ++i) {
            ToolbarSegments segments;
            for (int s = 0; s < 2; ++s)
                segments << ToolbarSegment::toolbarSegment(QIcon(), nullptr, "toggleBoldFontStyle", "tip");
            auto *item = new SegmentedControlItem(segments, parent);
            // A fixed size keeps the strip's measurements independent of the widget style in use.
            item->segmentedControl()->setFixedSize(60, 23);
            items << item;
        }
        return items;
    }
};

// The installed factory is global to the process. Installing null at the end keeps this one from
// serving tests that come later.
struct ScopedStripFactory {
    ScopedStripFactory() { WindowPanelFactory::install(std::make_shared<StripTestFactory>()); }
    ~ScopedStripFactory() { WindowPanelFactory::install(nullptr); }
};

const QString StripKey = QStringLiteral("mainwindow.styletoolbar.visible1");

class ScreenModesTest : public WindowTest {
protected:
    // Members are built with the fixture, before a test body runs, so the factory is in place when
    // openMain() creates the window. Tests that want to see a fade set the duration again
    // themselves.
    ScopedStripFactory factory;
    InstantBarAnimations instant;
};

} // namespace

TEST_F(ScreenModesTest, TheStripStartsHiddenAndAStoredChoiceShowsItAtOnce) {
    openMain();
    // The states as these tests see them: 0 is shown, 1 is hidden by choice, 2 is hidden by a
    // presentation.
    EXPECT_EQ(main->styleToolsState(), 1);
    EXPECT_FALSE(main->styleToolbar()->isVisible());
    EXPECT_EQ(main->mindMapView()->geometry().top(), 0);
    main->toggleStyleToolbar();
    EXPECT_EQ(main->styleToolsState(), 0);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(StripKey));
    EXPECT_TRUE(main->styleToolbar()->isVisible());
    EXPECT_EQ(main->styleToolbar()->geometry().top(), 0);
    // The canvas starts right below the strip, which is 33 high. With the strip hidden it starts
    // at 0.
    EXPECT_EQ(main->mindMapView()->geometry().top(), 33);
    main.reset();

    // A restart: shown at once, without an animation.
    BarAnimation::setDuration(BarAnimation::DefaultDuration);
    openMain();
    EXPECT_TRUE(main->styleToolbar()->isVisible());
    // A fade puts a graphics effect on the strip. With the normal duration back in force, finding
    // none right after opening proves that no animation was started.
    EXPECT_EQ(main->styleToolbar()->graphicsEffect(), nullptr);
    EXPECT_EQ(main->mindMapView()->geometry().top(), 33);
    // The strip and the canvas together fill the container exactly, with no gap or overlap.
    EXPECT_EQ(main->mindMapView()->height() + 33, main->editorContainer()->height());
}

TEST_F(ScreenModesTest, AHiddenStripMakesItsItemsOnceWhenItFirstShows) {
    StripTestFactory::stripItemRequests = 0;
    openMain();
    // Work queued while opening gets its chance to run, so a request that was merely postponed
    // would be counted too.
    QApplication::processEvents();
    EXPECT_EQ(StripTestFactory::stripItemRequests, 0) << "a hidden strip waits";
    EXPECT_EQ(main->mindMapView()->geometry().top(), 0);
    main->toggleStyleToolbar();
    EXPECT_EQ(StripTestFactory::stripItemRequests, 1);
    EXPECT_TRUE(main->styleToolbar()->isVisible());
    EXPECT_EQ(main->styleToolbar()->segmentedControlItems().size(), 2);
    EXPECT_EQ(main->styleToolbar()->geometry(), QRect(0, 0, main->editorContainer()->width(), 33));
    EXPECT_EQ(main->mindMapView()->geometry().top(), 33);
    // Hidden and shown once more: the items made the first time are used again, so the count stays
    // at 1.
    main->toggleStyleToolbar();
    main->toggleStyleToolbar();
    EXPECT_EQ(StripTestFactory::stripItemRequests, 1);
    EXPECT_EQ(main->styleToolbar()->segmentedControlItems().size(), 2);
}

TEST_F(ScreenModesTest, ShowingAndHidingTheStripAnimatesFrameAndOpacity) {
    // Undoes the fixture's instant animations, since this test has to catch the strip halfway
    // through.
    BarAnimation::setDuration(BarAnimation::DefaultDuration);
    openMain();
    main->toggleStyleToolbar();
    ASSERT_NE(main->styleToolbar()->graphicsEffect(), nullptr) << "fading in";
    // The animation ends on its own timer, however busy the machine is.
    ASSERT_EVENTUALLY(main->styleToolbar()->graphicsEffect() == nullptr);
    EXPECT_EQ(main->mindMapView()->geometry().top(), 33);
    main->hideStyleToolbar();
    // The strip must stay visible until the fade has ended. Hiding it at once would leave nothing
    // to see of the animation.
    EXPECT_TRUE(main->styleToolbar()->isVisible()) << "still fading out";
    EXPECT_NE(main->styleToolbar()->graphicsEffect(), nullptr) << "fading out";
    ASSERT_EVENTUALLY(!main->styleToolbar()->isVisible());
    EXPECT_EQ(main->mindMapView()->geometry().top(), 0);
    // hideStyleToolbar() stores the choice just as the toggle does.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(StripKey));
}

TEST_F(ScreenModesTest, APresentationHidesTheStripWithoutWritingTheKeyAndBringsItBack) {
    // Set before openMain(), because the window reads the stored choice when it opens.
    UserDefaults::standardUserDefaults().setBool(StripKey, true);
    openMain();
    main->togglePresentationMode();
    EXPECT_EQ(main->editorMode(), EditorModePresentation);
    EXPECT_EQ(main->styleToolsState(), 2);
    EXPECT_FALSE(main->styleToolbar()->isVisible());
    // The stored choice stays true while the mode hides the strip, so closing the window during a
    // presentation does not lose it.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(StripKey));
    main->togglePresentationMode();
    EXPECT_EQ(main->styleToolsState(), 0);
    EXPECT_TRUE(main->styleToolbar()->isVisible());

    // Toggled during a presentation: shown, state 0.
    main->togglePresentationMode();
    main->toggleStyleToolbar();
    EXPECT_EQ(main->styleToolsState(), 0);
    EXPECT_TRUE(main->styleToolbar()->isVisible());
    main->togglePresentationMode();

    // Hidden by the user: stays hidden after a presentation.
    main->toggleStyleToolbar();
    main->togglePresentationMode();
    main->togglePresentationMode();
    // State 1 and not 0: leaving a presentation brings back a strip that the presentation itself
    // hid, and this one was already hidden when it began.
    EXPECT_EQ(main->styleToolsState(), 1);
    EXPECT_FALSE(main->styleToolbar()->isVisible());
}

TEST_F(ScreenModesTest, RightToLeftTheStripsControlsAreMirrored) {
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    UserDefaults::standardUserDefaults().setBool(StripKey, true);
    openMain();
    // The direction applies to the whole application, so it is set back as soon as the window
    // exists. The strip has to keep its mirrored arrangement from here on.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    ToolbarBackground *strip = main->styleToolbar();
    ASSERT_EQ(strip->segmentedControlItems().size(), 2);
    const SegmentedControl *first = strip->segmentedControlItems().at(0)->segmentedControl();
    // Mirrored, the first item sits at the right end. QRect::right() is the last column inside, so
    // a strip 800 wide with a margin of 10 puts it at 789.
    EXPECT_EQ(first->geometry().right() + 1, strip->width() - 10);
    const int stripWidth = strip->width();
    const int right = first->geometry().right();
    main->window()->resize(main->window()->width() + 100, main->window()->height());
    // The strip follows the window, and the control keeps its margin from the strip's end.
    ASSERT_EVENTUALLY(strip->width() == stripWidth + 100);
    EXPECT_EQ(first->geometry().right(), right + 100);
    EXPECT_EQ(first->geometry().right() + 1, strip->width() - 10);
}

TEST_F(ScreenModesTest, TheTransitionTableRowByRow) {
    openMain();
    struct Row {
        EditorMode from;
        const char *command;
        EditorMode to;
        bool fullScreen;
    };
    // The rows form a chain: each starts in the mode the row before ended in, so they can't be
    // reordered or removed one at a time. Note the fourth row, where the slide show command during
    // a presentation goes back to the normal mode instead of starting a show.
    const QList<Row> rows = {
        {EditorModeNormal, "toggleFullScreenMode", EditorModeFullScreenEditing, true},
        {EditorModeFullScreenEditing, "toggleFullScreenMode", EditorModeNormal, false},
        {EditorModeNormal, "togglePresentationMode", EditorModePresentation, true},
        {EditorModePresentation, "toggleSlideShow", EditorModeNormal, false},
        {EditorModeNormal, "toggleSlideShow", EditorModeSlideShow, true},
        {EditorModeSlideShow, "escape", EditorModeNormal, false},
        {EditorModeNormal, "togglePresentationMode", EditorModePresentation, true},
        {EditorModePresentation, "escape", EditorModeNormal, false},
    };
    for (const Row &row : rows) {
        // A wrong starting mode makes the rest of the chain meaningless, so this stops the test
        // where the checks below carry on.
        ASSERT_EQ(main->editorMode(), row.from) << row.command;
        // Escape is no command in this table. It arrives as a notification with the canvas as its
        // sender.
        if (QLatin1String(row.command) == QLatin1String("escape"))
            NotificationCenter::defaultCenter().postNotification(
                QString::fromLatin1(MindMapViewEscapePressedNotification), main->mindMapView());
        else
            main->performAction(QString::fromLatin1(row.command), 0, nullptr);
        EXPECT_EQ(main->editorMode(), row.to) << row.command;
        EXPECT_EQ(main->isFullScreen(), row.fullScreen) << row.command;
        // Back to normal after each row, so no change of mode is left half done, whether it
        // entered or left one.
        EXPECT_EQ(main->enteringMode(), EditorModeNormal);
        EXPECT_EQ(main->nextSlideButton()->isHidden(), row.to != EditorModeSlideShow);
        EXPECT_EQ(main->mindMapView()->presentingSlides(), row.to == EditorModeSlideShow);
    }

    // Full screen made by the window manager: mode 0; the command then leaves full screen.
    main->window()->setWindowState(Qt::WindowFullScreen);
    EXPECT_EQ(main->editorMode(), EditorModeNormal);
    EXPECT_TRUE(main->isFullScreen());
    main->toggleFullScreenMode();
    EXPECT_FALSE(main->isFullScreen());
    EXPECT_EQ(main->editorMode(), EditorModeNormal);
}

TEST_F(ScreenModesTest, PresentationsAreReadOnlyWithoutTheLockAndRememberTheInspector) {
    openMain();
    ASSERT_FALSE(main->isInspectorCollapsed());
    // Both modes must treat the lock and the inspector alike, so the same checks run for each. The
    // calls below need main.get() because the smart pointer has no ->* operator.
    for (auto command : {&EditorWindowController::togglePresentationMode, &EditorWindowController::toggleSlideShow}) {
        (main.get()->*command)();
        EXPECT_TRUE(main->mindMapView()->isReadOnly());
        EXPECT_FALSE(main->mindMapView()->isForcedLocked());
        EXPECT_TRUE(main->isInspectorCollapsed());
        // The mode closes the inspector without storing that as the user's choice, so a restart
        // would not find it closed.
        EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("mainwindow.inspector.closed"));
        (main.get()->*command)();
        EXPECT_FALSE(main->mindMapView()->isReadOnly());
        EXPECT_FALSE(main->isInspectorCollapsed()) << "an open inspector comes back";
    }
    // A closed inspector stays closed.
    main->hideInspectorPanel();
    main->togglePresentationMode();
    main->togglePresentationMode();
    EXPECT_TRUE(main->isInspectorCollapsed());
}

TEST_F(ScreenModesTest, ASlideShowWhoseMapLosesItsSlidesEnds) {
    // The show needs a slide to lose, so one is added before the window opens.
    mainDocument.slides()->add();
    openMain();
    main->toggleSlideShow();
    ASSERT_EQ(main->editorMode(), EditorModeSlideShow);
    mainDocument.slides()->removeAll();
    // Senders are told apart by address. The dynamic_cast to a void pointer gives the address of
    // the complete object, which can differ from that of its EditorWindowDocument part.
    NotificationCenter::defaultCenter().postNotification(AfterChangingMindMapNotification,
                                                         dynamic_cast<const void *>(
                                                             static_cast<EditorWindowDocument *>(&mainDocument)));
    EXPECT_EQ(main->editorMode(), EditorModeNormal);
    EXPECT_FALSE(main->isFullScreen());
}

// Moves the pointer over the window as the window system does, no button held.
void movePointer(QWidget *window, int y) {
    // The event goes to the window's handle instead of a widget, so Qt finds the widget under the
    // pointer itself. A third of the width keeps it clear of the side edges.
    QTest::mouseMove(window->windowHandle(), QPoint(window->width() / 3, y));
}

// In every full-screen mode (and in a full screen the window manager makes) the toolbar hides;
// the pointer at the screen's top edge shows it, it stays while the pointer is over it and hides
// once the pointer leaves it. The normal window afterwards shows it as before.
TEST_F(ScreenModesTest, InFullScreenTheToolbarHidesAndThePointerAtTheTopShowsIt) {
    openMain();
    QMainWindow *window = main->window();
    QvToolbar *toolbar = main->toolbar();
    ASSERT_TRUE(toolbar->isVisible());
    const QRect toolbarBefore = toolbar->geometry();
    const int canvasTopBefore = window->centralWidget()->y();
    // If the canvas already began at 0, the later wait for it to move up to 0 would pass without
    // proving anything.
    ASSERT_GT(canvasTopBefore, 0);
    const auto toggleWindowManagerFullScreen = [window] {
        // The exclusive or flips the full-screen bit alone and leaves the others, such as
        // maximised, as they are. The same call therefore enters and leaves.
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
    };
    // Each entry is called twice per round, first to enter full screen and then to leave it, so it
    // has to work as a toggle.
    const QList<std::pair<const char *, std::function<void()>>> modes = {
        {"toggleFullScreenMode", [this] { main->performAction("toggleFullScreenMode", 0, nullptr); }},
        {"togglePresentationMode", [this] { main->performAction("togglePresentationMode", 0, nullptr); }},
        {"toggleSlideShow", [this] { main->performAction("toggleSlideShow", 0, nullptr); }},
        {"window manager", toggleWindowManagerFullScreen},
    };
    for (const auto &[name, toggle] : modes) {
        SCOPED_TRACE(name);
        toggle();
        ASSERT_TRUE(main->isFullScreen());
        EXPECT_TRUE(toolbar->isHidden());
        EXPECT_TRUE(main->areTopBarsHidden());
        // The layout may follow a turn later, so the canvas's move to the top is waited for.
        ASSERT_EVENTUALLY(window->centralWidget()->y() == 0);
        movePointer(window, 200);
        EXPECT_TRUE(toolbar->isHidden()) << "away from the top edge";
        movePointer(window, 0);
        ASSERT_TRUE(toolbar->isVisible()) << "at the top edge";
        // The toolbar pushes the canvas down and does not cover it. A toolbar ending at row 51
        // puts the canvas at y 52.
        EXPECT_EQ(window->centralWidget()->y(), toolbar->geometry().bottom() + 1);
        // bottom() is the last row that still belongs to the toolbar, so this tests the very edge
        // of the area that keeps it open.
        movePointer(window, toolbar->geometry().bottom());
        EXPECT_TRUE(toolbar->isVisible()) << "over the toolbar";
        movePointer(window, toolbar->geometry().bottom() + 10);
        EXPECT_TRUE(toolbar->isHidden()) << "the pointer left it";
        // The toolbar is hidden at this moment, so its return below comes from leaving full screen
        // and not from the pointer.
        toggle();
        ASSERT_FALSE(main->isFullScreen());
        EXPECT_EQ(main->editorMode(), EditorModeNormal);
        EXPECT_TRUE(toolbar->isVisible());
        EXPECT_FALSE(main->areTopBarsHidden());
        ASSERT_EVENTUALLY(toolbar->geometry() == toolbarBefore && window->centralWidget()->y() == canvasTopBefore);
        // The normal window never hides its toolbar.
        movePointer(window, toolbarBefore.bottom() + 50);
        EXPECT_TRUE(toolbar->isVisible());
    }
}

// Toggle Toolbar is the user's choice: a toolbar hidden before full screen neither shows at the
// top edge nor after it; toggled while the bars are hidden, the choice holds from then on.
TEST_F(ScreenModesTest, TheToolbarKeepsTheUsersChoiceThroughFullScreen) {
    struct Case {
        const char *name;
        bool shownBefore;
        int togglesInFullScreen;
        bool shownAfter;
    };
    // `shownAfter` is `shownBefore` turned over once for each toggle in full screen. The four rows
    // cover both starting choices, with and without a toggle.
    const Case cases[] = {
        {"shown", true, 0, true},
        {"hidden by the user", false, 0, false},
        {"hidden in full screen", true, 1, false},
        {"shown in full screen", false, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openMain();
        QMainWindow *window = main->window();
        QvToolbar *toolbar = main->toolbar();
        if (!c.shownBefore)
            main->router().sendAction("toggleToolbarShown");
        // A new window opens with its toolbar shown, so just the hidden cases need the action
        // above. This also makes sure that a case after a hidden one does not start with its
        // choice.
        ASSERT_EQ(toolbar->isVisible(), c.shownBefore);
        main->toggleFullScreenMode();
        for (int i = 0; i < c.togglesInFullScreen; ++i)
            main->router().sendAction("toggleToolbarShown");
        // In full screen the toggle changes the choice but not what is on screen, even when the
        // new choice is to show the toolbar.
        EXPECT_TRUE(toolbar->isHidden()) << "a toggle waits for the bars to show";
        movePointer(window, 0);
        // The pointer at the top edge brings up the toolbar only if the choice allows it, so the
        // toggles made while it was hidden show their effect here first.
        EXPECT_EQ(toolbar->isVisible(), c.shownAfter) << "at the top edge";
        movePointer(window, 300);
        EXPECT_TRUE(toolbar->isHidden());
        main->toggleFullScreenMode();
        EXPECT_EQ(toolbar->isVisible(), c.shownAfter) << "in the normal window";
        main.reset();
    }
}

// Leaving full screen gives the window back as it was: a maximised window stays maximised, and
// one closed in full screen opens maximised.
TEST_F(ScreenModesTest, AMaximisedWindowIsMaximisedAgainAfterFullScreen) {
    openMain();
    QMainWindow *window = main->window();
    window->showMaximized();
    ASSERT_TRUE(window->isMaximized());
    // One window serves all three commands, so each round also depends on the round before having
    // left it maximised.
    for (const char *command : {"toggleFullScreenMode", "togglePresentationMode", "toggleSlideShow"}) {
        SCOPED_TRACE(command);
        main->performAction(QString::fromLatin1(command), 0, nullptr);
        ASSERT_TRUE(main->isFullScreen());
        // Closed now, it opens maximised again.
        main->saveWindowState();
        // The window is in full screen when its state is saved, yet what gets stored is the
        // maximised state it will return to.
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("Quorvix.MainWindowFrame.maximized"));
        main->performAction(QString::fromLatin1(command), 0, nullptr);
        EXPECT_FALSE(main->isFullScreen());
        EXPECT_TRUE(window->isMaximized());
    }
}

TEST(ScreenModes, ZoomTextRoundsHalvesAwayFromZeroAfterAMark) {
    // U+200E is the left-to-right mark. It keeps the digits and the percent sign in order inside
    // right-to-left text.
    const QString mark(QChar(0x200E));
    EXPECT_EQ(EditorWindowController::zoomFactorText(0.333), mark + "33%");
    EXPECT_EQ(EditorWindowController::zoomFactorText(1.0), mark + "100%");
    // 0.125 is exact in binary, so 12.5 is a true half. It becomes 13, where rounding halves to
    // even would give 12.
    EXPECT_EQ(EditorWindowController::zoomFactorText(0.125), mark + "13%");
}

// Presentation mode and the slide show hide the panes and take the whole screen after they have
// placed the view: the map point that was at the canvas's centre (the first slide) ends centred
// in the canvas as laid out at last.
TEST_F(ScreenModesTest, PresentationsAreCentredInTheFinalCanvas) {
    MapSlide *slide = mainDocument.slides()->add();
    // The slide holds one topic, the third child of the first central theme. The document outlives
    // both windows below, so the slide is made once.
    slide->captureState({mainDocument.map->centralThemes().first()->children()[2].get()});
    for (const char *mode : {"togglePresentationMode", "toggleSlideShow"}) {
        SCOPED_TRACE(mode);
        openMain();
        main->window()->resize(1000, 700);
        main->showInspectorPanel();
        QWidget *canvas = main->mindMapView();
        // The window is 1000 wide, so a canvas below 900 means the inspector has taken its space.
        // Without this wait the later growth of the canvas could not be told from a late layout.
        ASSERT_EVENTUALLY(canvas->width() < 900);
        const int normalWidth = canvas->width();
        MindMapEditor *view = main->mindMapView();
        // Taken in map coordinates before the mode changes, as the same view point will stand for
        // another place once the canvas has been resized and scrolled.
        const QPointF centre = view->viewToMapSpace(view->getViewCenterPoint());
        main->performAction(QString::fromLatin1(mode), 0, nullptr);
        ASSERT_EVENTUALLY(canvas->width() > normalWidth);
        // The first slide shows its topic at the centre; a presentation the map as it was.
        const QPointF expected =
            QString::fromLatin1(mode) == "toggleSlideShow" ? slide->getNodes().first()->location() : centre;
        // The point is mapped and the canvas measured anew at each call, so the wait follows the
        // layout while it is still changing. Up to 8 units off in either direction counts as
        // centred.
        const auto centred = [&] {
            const QPointF shown = view->mapToViewSpace(expected);
            return std::abs(shown.x() - canvas->width() / 2.0) <= 8.0 &&
                   std::abs(shown.y() - canvas->height() / 2.0) <= 8.0;
        };
        // The view is placed once the canvas has its last size, which may come a turn later.
        EXPECT_TRUE(QTest::qWaitFor(centred, 5000));
        // Measured once more after the wait, so that a failure prints how far off the point was
        // and not just that the wait ran out.
        const QPointF shown = view->mapToViewSpace(expected);
        EXPECT_NEAR(shown.x(), canvas->width() / 2.0, 8.0) << canvas->width();
        EXPECT_NEAR(shown.y(), canvas->height() / 2.0, 8.0) << canvas->height();
        main->performAction(QString::fromLatin1(mode), 0, nullptr);
        // The second mode starts from a new window, so it does not inherit the first one's scroll
        // position or panes.
        main.reset();
    }
}
