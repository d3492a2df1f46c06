// The canvas's viewport: the kept margin, the zoom limits, the global scale,
// fitting, making an element visible, and the painter flags of each state.
#include "canvas_fixture.h"

#include "model/map_slide.h"
#include "model/mind_map_image.h"

namespace quorvix {
namespace {

using test::CanvasTest;

TEST(CanvasViewport, WithoutAMapThePositionStaysNearTheOrigin) {
    MindMapViewer viewer;
    viewer.resize(800, 600);
    // margin = 0.15 * 600 = 90
    const struct {
        QPointF asked, kept;
    } cases[] = {
        {{0, 0}, {-90, -90}},       {{-1000, -1000}, {-710, -510}}, {{-500, -300}, {-500, -300}},
        {{-709, -89}, {-709, -90}}, {{50, -600}, {-90, -510}},
    };
    for (const auto &c : cases) {
        viewer.setPosition(c.asked);
        EXPECT_EQ(viewer.position(), c.kept) << c.asked.x() << "," << c.asked.y();
    }
}

// A map is often loaded while its window is still being put together, at a
// size the canvas does not keep: it is centred again for the size it shows at,
// and for every size the window's layout gives it after, until the user acts.
TEST_F(CanvasTest, AMapLoadedBeforeTheCanvasShowsIsCentredForTheShownSize) {
    MindMapViewer hidden;
    hidden.resize(640, 480);
    hidden.setMindMap(map.get());
    hidden.mindMapLoaded(LoadKindLoaded);
    const QRectF area = hidden.visualArea();
    hidden.resize(1200, 900);
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    const QPointF centre = hidden.mapToViewSpace(area.center());
    EXPECT_NEAR(centre.x(), 600, 1);
    EXPECT_NEAR(centre.y(), 450, 1);
    // The window's panes take their places: still centred.
    hidden.resize(700, 500);
    QApplication::processEvents();
    const QPointF settled = hidden.mapToViewSpace(area.center());
    EXPECT_NEAR(settled.x(), 350, 1);
    EXPECT_NEAR(settled.y(), 250, 1);
    // Once the user has clicked in it, a resize keeps the position the user has.
    QTest::mouseClick(&hidden, Qt::LeftButton, {}, QPoint(5, 5));
    const QPointF before = hidden.position();
    hidden.resize(1000, 900);
    QApplication::processEvents();
    EXPECT_EQ(hidden.position(), before);
}

// An undo or redo replaces the map: the area the canvas keeps to and centres on is the map's as
// loaded, the far topic gone with the delete and back with its undo.
TEST_F(CanvasTest, TheMeasuredAreaFollowsDeleteUndoAndRedo) {
    widenMap();
    const QRectF wide = map->getVisualArea(false);
    EXPECT_EQ(viewer->visualArea(), wide);
    map->setSelectedElement(theme->children().last().get()); // far right
    map->deleteSelection();
    const QRectF narrow = map->getVisualArea(false);
    ASSERT_NE(narrow, wide);
    EXPECT_EQ(viewer->visualArea(), narrow);
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        undo ? document.undo.undo() : document.undo.redo();
        const QRectF loaded = map->getVisualArea(false);
        EXPECT_EQ(loaded, undo ? wide : narrow);
        EXPECT_EQ(viewer->visualArea(), loaded);
        // Centred on the map as loaded.
        EXPECT_EQ(viewer->position(), viewer->constraintPosition(viewer->position()));
    }
}

TEST_F(CanvasTest, ZoomStopsAtItsLimitsAndTheCommandsFollow) {
    viewer->setUserScaleFactor(0.15);
    viewer->zoomOut();
    EXPECT_EQ(viewer->userScaleFactor(), 0.10000000149011612);
    EXPECT_FALSE(viewer->validateCommand(MindMapViewer::ViewCommand::ZoomOut));
    EXPECT_TRUE(viewer->validateCommand(MindMapViewer::ViewCommand::ZoomIn));

    viewer->setUserScaleFactor(4.95);
    viewer->zoomIn();
    EXPECT_EQ(viewer->userScaleFactor(), 5.0);
    EXPECT_FALSE(viewer->validateCommand(MindMapViewer::ViewCommand::ZoomIn));
    viewer->setUserScaleFactor(40);
    EXPECT_EQ(viewer->userScaleFactor(), 5.0);

    viewer->zoomActualSize();
    EXPECT_EQ(viewer->userScaleFactor(), 1.0);
    EXPECT_FALSE(viewer->validateCommand(MindMapViewer::ViewCommand::ZoomActualSize));

    // While presenting, no zoom command acts or is offered.
    viewer->setPresentingSlides(true);
    viewer->zoomIn();
    EXPECT_EQ(viewer->userScaleFactor(), 1.0);
    EXPECT_FALSE(viewer->validateCommand(MindMapViewer::ViewCommand::ZoomContents));
}

TEST_F(CanvasTest, ZoomKeepsTheFocusPointAndAnnouncesTheChange) {
    int announced = 0;
    NotificationCenter::defaultCenter().addObserver(
        MindMapViewUserScaleChangedNotification, viewer.get(), [&](const Notification &) { ++announced; },
        this);
    map->setSelectedElement(a);
    const QPointF before = viewer->mapToViewSpace(a->location());
    viewer->zoomIn();
    EXPECT_TRUE(test::pointsNear(viewer->mapToViewSpace(a->location()), before, 1e-9));
    EXPECT_EQ(announced, 1);
    // Without a selected topic, the view's centre stays.
    map->setSelectedElement(nullptr);
    const QPointF centre = viewer->viewToMapSpace(viewer->getViewCenterPoint());
    viewer->zoomAtCenterPoint(2.0);
    EXPECT_TRUE(test::pointsNear(viewer->viewToMapSpace(viewer->getViewCenterPoint()), centre, 1e-9));
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

TEST(CanvasViewport, GlobalScaleIsTakenAtStartAndFollowsTheSetting) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setDouble(QStringLiteral("editorGlobalScaleFactor"), 0.2);
    MindMapViewer viewer;
    EXPECT_EQ(viewer.editorGlobalScaleFactor(), 1.0);
    defaults.setDouble(QStringLiteral("editorGlobalScaleFactor"), 0.2);
    defaults.setDouble(QStringLiteral("editorGlobalScaleFactor"), 0.21);
    EXPECT_EQ(viewer.editorGlobalScaleFactor(), 0.25);
    defaults.setDouble(QStringLiteral("editorGlobalScaleFactor"), 9);
    EXPECT_EQ(viewer.editorGlobalScaleFactor(), 4.0);
    EXPECT_EQ(viewer.scaleFactor(), 4.0);
    defaults.setDouble(QStringLiteral("editorGlobalScaleFactor"), 1.5);
    MindMapViewer later;
    EXPECT_EQ(later.editorGlobalScaleFactor(), 1.5);
    // A damaged settings file: the view starts at a scale it can draw at.
    const struct {
        QVariant stored;
        double scale;
    } damaged[] = {{9.0, 4.0},
                   {1e30, 4.0},
                   {QStringLiteral("inf"), 1.0},
                   {QStringLiteral("nan"), 1.0},
                   {-3.0, 1.0},
                   {QStringLiteral("large"), 1.0}};
    for (const auto &each : damaged) {
        SCOPED_TRACE(each.stored.toString().toStdString());
        defaults.setObject(QStringLiteral("editorGlobalScaleFactor"), each.stored);
        MindMapViewer started;
        EXPECT_EQ(started.editorGlobalScaleFactor(), each.scale);
        EXPECT_EQ(started.scaleFactor(), each.scale);
    }
    // A value that is no number, set while the view runs, leaves its scale.
    defaults.setDouble(QStringLiteral("editorGlobalScaleFactor"), 2.0);
    defaults.setObject(QStringLiteral("editorGlobalScaleFactor"), QStringLiteral("nan"));
    EXPECT_EQ(later.editorGlobalScaleFactor(), 2.0);
    defaults.removeObjectForKey(QStringLiteral("editorGlobalScaleFactor"));
}

TEST_F(CanvasTest, SmallStepsAreNotAnimated) {
    const QPointF start = viewer->position();
    QElapsedTimer clock;
    clock.start();
    viewer->scrollBy(1, 0.5, true);
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(viewer->position(), start + QPointF(1, 0.5));
    // A larger animated scroll is complete when the call returns.
    clock.restart();
    viewer->scrollBy(100, 40, true);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(viewer->position(), start + QPointF(101, 40.5));
}

TEST_F(CanvasTest, AnElementTooWideForTheClipIsCentredElseBroughtInWithAMargin) {
    // An element 100 units wide; clip widths of 150 (100 + 60 >= 150) and 161.
    MindMapNode *wide = topic(theme, "wide", {1000, 0});
    wide->setLocation({1000, 0});
    const double width = wide->bounds().width();
    for (const double clipWidth : {width + 50, width + 61}) {
        viewer->resize(int(clipWidth), 600);
        viewer->setPosition(QPointF(-400, -300));
        const QRectF e = wide->bounds();
        viewer->scrollElementVisible(wide, false);
        const QRectF c = viewer->getMapClipRect();
        if (clipWidth < width + 60)
            EXPECT_NEAR(c.center().x(), e.center().x(), 1e-6) << clipWidth;
        else
            EXPECT_NEAR(c.right(), e.right() + 30, 1e-6) << clipWidth;
    }
}

TEST_F(CanvasTest, FittingStopsAtFiveAndTakesNinetyPercent) {
    // The small map would fit far above 5.0.
    for (MindMapNode *n : {a, b, a1, a2})
        map->removeMindMapNode(n);
    viewer->zoomContents();
    EXPECT_EQ(viewer->userScaleFactor(), 5.0);

    // A map twice the view's size: 0.9 * 0.5.
    const QRectF area = map->getVisualArea(false);
    MindMapNode *far = topic(theme, "far", {0, 0});
    const QRectF farBounds = far->bounds();
    far->setLocation(area.topLeft() + QPointF(1600, 1200) -
                     QPointF(farBounds.width(), farBounds.height()) / 2);
    const QRectF twice = map->getVisualArea(false);
    ASSERT_NEAR(twice.width(), 1600, 1e-6);
    viewer->zoomContents();
    EXPECT_NEAR(viewer->userScaleFactor(), std::min(800 / twice.width(), 600 / twice.height()) * 0.9, 1e-12);
    EXPECT_NEAR(viewer->userScaleFactor(), 0.45, 0.01);
    EXPECT_TRUE(test::pointsNear(viewer->viewToMapSpace(viewer->getViewCenterPoint()), twice.center(), 1e-6));
}

TEST_F(CanvasTest, ScrollStateIsSavedAndRestoredByMode) {
    viewer->setUserScaleFactor(2.0);
    viewer->setPosition(QPointF(-100, -80));
    MindMapEditorScrollState saved;
    viewer->getEditorScrollState(&saved);
    EXPECT_TRUE(saved.offsetValid());
    viewer->setUserScaleFactor(1.0);
    viewer->setPosition(QPointF(-400, -300));

    saved.setRestoreMode(MindMapEditorScrollState::RestoreZoomAndPosition);
    viewer->setEditorScrollState(&saved);
    EXPECT_EQ(viewer->userScaleFactor(), 2.0);
    EXPECT_EQ(viewer->position(), QPointF(-100, -80));

    // Mode 1 without "restoreZoomFactor" keeps the zoom and centres the map.
    viewer->setUserScaleFactor(1.0);
    saved.setRestoreMode(MindMapEditorScrollState::RestoreCenterAndShowSelection);
    viewer->setEditorScrollState(&saved);
    EXPECT_EQ(viewer->userScaleFactor(), 1.0);
    EXPECT_TRUE(test::pointsNear(viewer->viewToMapSpace(viewer->getViewCenterPoint()),
                                 map->getVisualArea(false).center(), 1e-6));
}

TEST_F(CanvasTest, PaintFlagsFollowTheCanvasState) {
    auto scrolling = [&](bool on) {
        // A drag-scroll under way: press on empty canvas and travel 3 points.
        if (on) {
            press({20, 580});
            move({30, 570});
        } else {
            release({30, 570});
        }
    };
    MapSlide slide(map.get());
    slide.captureState({a});
    const struct {
        const char *state;
        double userScale;
        bool scroll, readOnly, presenting, withSlide, suppress;
        quint32 flags;
    } cases[] = {
        {"idle at 0.6", 0.6, false, false, false, false, true, 0x1},
        {"drag-scroll at 0.6", 0.6, true, false, false, false, true, 0x43},
        {"drag-scroll at 1.0", 1.0, true, false, false, false, true, 0x3},
        {"idle at 0.5", 0.5, false, false, false, false, true, 0x41},
        {"read-only", 1.0, false, true, false, false, true, 0x201},
        {"read-only presenting", 1.0, false, true, true, false, true, 0x480},
        {"presenting without a slide", 1.0, false, false, true, false, true, 0x480},
        {"presenting a slide, dimmed", 1.0, false, false, true, true, false, 0x480},
        {"presenting a slide, suppressed", 1.0, false, false, true, true, true, 0x580},
    };
    for (const auto &c : cases) {
        viewer->setUserScaleFactor(c.userScale);
        viewer->setReadOnly(c.readOnly);
        viewer->setPresentingSlides(c.presenting);
        viewer->setPresentedSlide(c.withSlide ? &slide : nullptr);
        viewer->setSuppressDimmedElements(c.suppress);
        if (c.scroll)
            scrolling(true);
        EXPECT_EQ(viewer->paintFlags(), c.flags) << c.state;
        if (c.scroll)
            scrolling(false);
    }
    // A slide whose topics are all gone paints dimmed even when suppression is on.
    viewer->setPresentingSlides(true);
    viewer->setPresentedSlide(&slide);
    map->removeMindMapNode(a);
    EXPECT_EQ(viewer->paintFlags(), 0x480u);
}

TEST_F(CanvasTest, TheElementToolsHideBelowFortyPercent) {
    map->setSelectedElement(a);
    viewer->setUserScaleFactor(0.4);
    EXPECT_TRUE(viewer->tools()->visible());
    viewer->setUserScaleFactor(0.39);
    EXPECT_FALSE(viewer->tools()->visible());
    viewer->setUserScaleFactor(0.4);
    EXPECT_TRUE(viewer->tools()->visible());
}

TEST_F(CanvasTest, TooltipsShowNotesAsPlainTextAndStopAtHiddenBranches) {
    a->setNote(QStringLiteral("<img src=\"file:///etc/passwd\"> & more"), TextFormatPlain);
    a1->setNote(QStringLiteral("child note"), TextFormatPlain);
    map->validateElementStates();
    EXPECT_EQ(viewer->toolTipElementAt(at(a)), a);
    EXPECT_TRUE(viewer->toolTipAt(at(a)).contains(QStringLiteral("<img")));
    EXPECT_EQ(viewer->toolTipElementAt(at(a1)), a1);
    EXPECT_EQ(viewer->toolTipElementAt(at(b)), nullptr);
    // Hiding A ends the walk for its branch.
    map->hideTopic(a);
    EXPECT_EQ(viewer->toolTipElementAt(at(a1)), nullptr);
    map->showTopic(a);
    viewer->setPresentingSlides(true);
    EXPECT_EQ(viewer->toolTipElementAt(at(a)), nullptr);
}

// The tip of a long note shows its beginning, whole lines up to forty of them or the first four
// thousand characters, with an ellipsis; the note itself stays whole.
TEST_F(CanvasTest, TooltipsOfLongNotesShowTheirBeginning) {
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("note line %1").arg(i);
    const QString manyLines = lines.join(u'\n');
    const QString longLine(1000000, u'x');
    const QString shortNote = lines.mid(0, 40).join(u'\n');
    const struct {
        const char *name;
        QString note;
        QString tip;
    } cases[] = {
        {"twenty thousand lines", manyLines, shortNote + QChar(0x2026)},
        {"one line of a million characters", longLine, QString(4000, u'x') + QChar(0x2026)},
        {"forty lines", shortNote, shortNote},
        {"forty-one lines", lines.mid(0, 41).join(u'\n'), shortNote + QChar(0x2026)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        a->setNote(c.note, TextFormatPlain);
        map->validateElementStates();
        EXPECT_EQ(viewer->toolTipAt(at(a)), c.tip);
        EXPECT_EQ(a->noteAsPlainText(), c.note);
    }
}

} // namespace
} // namespace quorvix
