// The Slides tab and its options on real widgets: taking and generating
// slides, reordering, showing, validation, the options and the export.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "canvas/mind_map_editor.h"
#include "formats/ui/slides_export_view_controller.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/mind_map_storage.h"
#include "support/test_support.h"
#include "window/bars/notification_view_controller.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_segment.h"
#include "window/slides/slides_options_view_controller.h"
#include "window/slides/slides_view_controller.h"
#include "window_fixture.h"

using namespace quorvix;

namespace {

// Gives the export tests a document title to build a file name from; all else is left to the base
// class. The document keeps only a plain pointer to it, so the test that owns it decides how long
// it lives.
class TitledStorage : public MindMapStorage {
public:
    explicit TitledStorage(QString name)
        : MindMapStorage(nullptr, QStringLiteral("slides-test")), m_name(std::move(name)) {}
    QString title() const override { return m_name; }

private:
    QString m_name;
};

// The keys are removed rather than set to a value, so that the next reader finds nothing stored
// and falls back on its own default, as on a first run.
void clearSlideShowDefaults() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const QString &key :
         {SlidesOptionsViewController::ZoomKey, SlidesOptionsViewController::AnimatedScrollKey,
          SlidesOptionsViewController::SuppressDimmedKey})
        defaults.removeObjectForKey(key);
}

// The window test's fixture with the Slides tab opened on it. Tests first shape the map of
// mainDocument, then call openSlides, which builds the window over that same map, and then drive
// the panel's controller directly and look at the map and the slide list for the outcome.
class SlidesPanelTest : public test::WindowTest {
protected:
    // The standard defaults are one store shared by the whole process, so the slide show keys are
    // cleared before as well as after a test: a value left by something outside this fixture would
    // otherwise change the zoom or the animation here.
    void SetUp() override {
        test::WindowTest::SetUp();
        clearSlideShowDefaults();
    }
    // The base class closes the windows first; the keys are cleared after that, so that anything
    // stored while a window goes down does not reach the next test.
    void TearDown() override {
        test::WindowTest::TearDown();
        clearSlideShowDefaults();
    }
    SlidesViewController *openSlides() {
        openMain();
        main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Slides);
        auto *slides =
            dynamic_cast<SlidesViewController *>(main->inspectorPanel(InspectorTabIdentifier::Slides));
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and so cannot
        // stand in a function that returns a pointer.
        EXPECT_NE(slides, nullptr);
        return slides;
    }
    MindMap *map() { return mainDocument.map.get(); }
    MapSlides *slideList() { return mainDocument.slideList.get(); }
    // Looked up on each call and not kept, because an undo or redo step can read the map anew and
    // replace its topics. Tests that cross such steps must go through theme() and topic() again
    // instead of holding on to a node.
    MindMapNode *theme() { return map()->centralThemes().first().get(); }
    MindMapNode *topic(int i) { return theme()->children()[i].get(); }
    static bool enabled(SlidesViewController *slides, const char *action) {
        UIValidator item(QString::fromLatin1(action));
        return slides->validateUserInterfaceItem(item);
    }
    // n slides, each of one topic of the theme (the theme itself first).
    void takeSlides(SlidesViewController *slides, int n) {
        for (int i = 0; i < n; ++i) {
            // The index wraps after the three topics. With n = 5 the slides are of the theme,
            // topic 0, topic 1, topic 2 and topic 0 again, so the slides' first topics are all
            // different only up to n = 4.
            map()->setSelectedNode(i == 0 ? theme() : topic((i - 1) % 3));
            slides->addSlide();
        }
    }
};

// Default slides are made for the topics that have children. Here these are the theme and topic 1,
// which gets two children below, hence two slides: the theme with its three topics, and topic 1
// with its two.
TEST_F(SlidesPanelTest, ANewMapShowsOnlyTheEmptyListButtonWhichAddsDefaultSlides) {
    MindMapNode *sub0 = map()->addNode(topic(1), QPointF(400, 0));
    map()->addNode(topic(1), QPointF(400, 40));
    map()->validateElementStates();
    SlidesViewController *slides = openSlides();
    EXPECT_TRUE(slides->emptyListButton()->isVisible());
    EXPECT_EQ(slides->rowCount(), 0);
    QTest::mouseClick(slides->emptyListButton(), Qt::LeftButton);
    ASSERT_EQ(slideList()->count(), 2);
    EXPECT_FALSE(slides->emptyListButton()->isVisible());
    EXPECT_EQ(slideList()->slideAtIndex(0)->getNodes(),
              (QList<MindMapNode *>{theme(), topic(0), topic(1), topic(2)}));
    // Topic 1 is a plain member of the first slide although it has children, so the slide records
    // its guid as folded; its children are left to the second slide.
    EXPECT_TRUE(slideList()->slideAtIndex(0)->collapsed().contains(topic(1)->guid()));
    EXPECT_EQ(slideList()->slideAtIndex(1)->getNodes(),
              (QList<MindMapNode *>{topic(1), sub0, topic(1)->children()[1].get()}));
    EXPECT_EQ(slides->indexOfSelectedSlide(), 0);
    // The first slide is shown: the theme with its children folded.
    EXPECT_TRUE(topic(1)->collapsed());
    // Showing a slide selects its topics: the theme and its three children, but not the two below
    // the folded topic 1.
    EXPECT_EQ(map()->selection().size(), 4);
    EXPECT_GT(mainDocument.changes, 0);
}

// Building slides opens every branch for its picture; below a folded branch the map
// keeps the folding it had: nested folds stay folded, hidden topics hidden.
TEST_F(SlidesPanelTest, DefaultSlidesLeaveTheFoldingBelowAFoldedBranchAsItWas) {
    MindMapNode *inner = map()->addNode(topic(1), QPointF(400, 0));
    map()->addNode(inner, QPointF(600, 0));
    MindMapNode *hidden = map()->addNode(topic(1), QPointF(400, 40));
    inner->setCollapsed(true);
    hidden->setIsHidden(true);
    topic(1)->setCollapsed(true);
    map()->validateElementStates();
    SlidesViewController *slides = openSlides();
    slides->addDefaultSlides();
    // The theme, topic 1 and inner have children and get a slide each; hidden has none, and
    // neither have topics 0 and 2.
    ASSERT_EQ(slideList()->count(), 3);
    EXPECT_TRUE(topic(1)->collapsed());
    EXPECT_TRUE(inner->collapsed());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(inner->children().first()->isVisible());
}

// A chain of thousands of topics gets a slide per topic with children, each showing the topic and
// its folded child, as a short branch does; the pictures are made afterwards, one per turn.
TEST_F(SlidesPanelTest, DefaultSlidesOfADeepChainShowEachTopicWithItsFoldedChild) {
    constexpr int Depth = 3000;
    // Topic 0 heads the chain, so after the loop it holds 3001 topics, of which the first 3000
    // have a child.
    QList<MindMapNode *> chain{topic(0)};
    for (int i = 0; i < Depth; ++i)
        chain.append(map()->addNode(chain.last(), QPointF(0, 0)));
    map()->validateElementStates();
    SlidesViewController *slides = openSlides();
    slides->addDefaultSlides();
    // One slide for the theme comes first, then one for each of the 3000 topics with a child, so
    // the slide of chain[k] is at index 1 + k and the last index is 3000.
    ASSERT_EQ(slideList()->count(), 1 + Depth);
    // Both ends and the middle stand for the whole chain. The last value, 2999, is the slide whose
    // child chain[3000] is a leaf and therefore not in the folded list.
    for (int k : {0, 1, Depth / 2, Depth - 1}) {
        SCOPED_TRACE(k);
        const MapSlide *slide = slideList()->slideAtIndex(1 + k);
        EXPECT_EQ(slide->getNodes(), (QList<MindMapNode *>{chain[k], chain[k + 1]}));
        // The last topic has no branch to fold.
        EXPECT_EQ(slide->collapsed(), k + 1 < Depth ? QStringList{chain[k + 1]->guid()} : QStringList());
        EXPECT_TRUE(slide->hidden().isEmpty());
    }
    // The map's folding is put back, but for the first slide, which is shown.
    EXPECT_TRUE(chain[0]->collapsed());
    EXPECT_FALSE(chain[1]->collapsed());
    // No row has been asked for its picture yet, so even after all the slides are made the last
    // one has none.
    EXPECT_TRUE(slideList()->slideAtIndex(Depth)->preview().isNull());
    // The returned value is dropped: asking for the decoration is what puts the making of pictures
    // on its way, and the picture arrives in a later turn of the event loop.
    slides->data(slides->index(1, 0), Qt::DecorationRole);
    ASSERT_EVENTUALLY(!slideList()->slideAtIndex(1)->preview().isNull());
}

// Taking a slide with nothing selected adds none and tells the user so. With the theme selected,
// the child sequence starts with the theme alone and adds one child per slide: three children give
// 1 + 3 = 4 slides, the last one showing all of them.
TEST_F(SlidesPanelTest, ChildrenOneByOneAndTakingNeedATopicSelection) {
    SlidesViewController *slides = openSlides();
    map()->setSelectedElement(nullptr);
    slides->addSlide();
    EXPECT_EQ(slideList()->count(), 0);
    ASSERT_TRUE(main->notificationViewController()->isShowing());
    map()->setSelectedNode(theme());
    slides->addChildSequence();
    ASSERT_EQ(slideList()->count(), 4);
    EXPECT_EQ(slides->indexOfSelectedSlide(), 0);
    EXPECT_EQ(slideList()->slideAtIndex(0)->getNodes(), QList<MindMapNode *>{theme()});
    EXPECT_EQ(slideList()->slideAtIndex(3)->getNodes(),
              (QList<MindMapNode *>{theme(), topic(0), topic(1), topic(2)}));
}

// Drags the first of four slides to several places, then checks when the move commands are
// offered. The drag goes through the same three calls each time: mimeData starts it, validateDrop
// says whether the place will do, acceptDrop carries it out.
TEST_F(SlidesPanelTest, DragsMoveToTheDropPlaceAndMovesFollowTheSelection) {
    SlidesViewController *slides = openSlides();
    takeSlides(slides, 4);
    // The first topic serves as a slide's name. That works because the four slides are of the
    // theme and topics 0, 1 and 2, each of them once.
    auto order = [this] {
        QList<MindMapNode *> first;
        for (const MapSlidePtr &slide : slideList()->slides())
            first << slide->getNodes().first();
        return first;
    };
    const QList<MindMapNode *> original = order();
    // With onRow the drop is on the row itself; without it, row is the gap above that row. The
    // slide is taken out of row 0 before it is put in, so the gap above row 2 leaves it at index
    // 1, while a drop onto row 2 leaves it at index 2.
    struct Case {
        const char *name;
        int row;
        bool onRow;
        bool accepted;
        int endsAt;
    };
    const Case cases[] = {
        {"onto the third row", 2, true, true, 2},
        {"between the second and third rows", 2, false, true, 1},
        {"below the last row", 4, false, false, 0},
        {"at its own row", 0, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the original order.
        while (order() != original) {
            // Only the slide that was first is ever dragged, so moving it back to the front
            // restores the others as well.
            const int from = int(order().indexOf(original.first()));
            slideList()->moveFromIndex(from, 0);
        }
        // Building the mime data also marks row 0 as the source of the drag, which the drop calls
        // below rely on. The caller owns the returned object.
        std::unique_ptr<QMimeData> data(slides->mimeData({slides->index(0, 0)}));
        ASSERT_TRUE(data && data->data(SlidesViewController::PasteboardType) == "Hello");
        EXPECT_EQ(slides->validateDrop(c.row, c.onRow), c.accepted);
        EXPECT_EQ(slides->acceptDrop(c.row, c.onRow), c.accepted);
        // The source is forgotten after a refused drop as well as after an accepted one, so a
        // later drop cannot act on an old row.
        EXPECT_EQ(slides->dragSourceIndex(), -1);
        EXPECT_EQ(order().indexOf(original.first()), c.endsAt);
        if (c.accepted)
            EXPECT_EQ(slides->indexOfSelectedSlide(), c.endsAt);
    }
    // Move up and down follow the selection and the ends.
    slides->selectSlideAtIndex(-1, false);
    EXPECT_FALSE(enabled(slides, "moveSlideDown"));
    EXPECT_FALSE(enabled(slides, "moveSlideUp"));
    slides->selectSlideAtIndex(0, false);
    EXPECT_FALSE(enabled(slides, "moveSlideUp"));
    EXPECT_TRUE(enabled(slides, "moveSlideDown"));
    slides->moveSlideDown();
    EXPECT_EQ(slides->indexOfSelectedSlide(), 1);
    slides->selectSlideAtIndex(3, false);
    EXPECT_FALSE(enabled(slides, "moveSlideDown"));
    EXPECT_TRUE(enabled(slides, "moveSlideUp"));
}

// Adding, moving, deleting and retaking slides are map changes: each one is an undo step, undone and
// redone.
TEST_F(SlidesPanelTest, SlideEditsAreUndoSteps) {
    SlidesViewController *slides = openSlides();
    UndoManager &undo = mainDocument.undoSteps;
    // Reduces the list to the first topic of each slide, compared by node pointer. The comparison
    // with the state before an undo therefore also needs the slide steps to leave the map's topic
    // objects in place.
    auto firstTopics = [this] {
        QList<MindMapNode *> first;
        for (const MapSlidePtr &slide : slideList()->slides())
            first << slide->getNodes().first();
        return first;
    };
    takeSlides(slides, 2);
    const QList<MindMapNode *> two = firstTopics();
    ASSERT_EQ(two.size(), 2);
    // Each edit starts from the same two slides, of the theme and topic 0, and has to change the
    // list of first topics. Adding gives theme, topic 0, topic 2; either move gives topic 0,
    // theme; deleting leaves the theme; deleting all leaves nothing; retaking gives topic 2, topic
    // 0.
    const struct {
        const char *name;
        std::function<void()> edit;
        const char *stepName;
    } cases[] = {
        {"add",
         [&] {
             map()->setSelectedNode(topic(2));
             slides->addSlide();
         },
         "action_add_slide"},
        {"move down",
         [&] {
             slides->selectSlideAtIndex(0, false);
             slides->moveSlideDown();
         },
         "action_move_down"},
        {"move up",
         [&] {
             slides->selectSlideAtIndex(1, false);
             slides->moveSlideUp();
         },
         "action_move_up"},
        {"delete",
         [&] {
             slides->selectSlideAtIndex(1, false);
             slides->deleteSlide();
         },
         "action_delete"},
        {"delete all", [&] { slides->deleteAllSlides(); }, "action_delete_all"},
        {"retake",
         [&] {
             slides->selectSlideAtIndex(0, false);
             map()->setSelectedNode(topic(2));
             slides->retakeSlide();
         },
         "action_retake_slide"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int steps = undo.undoCount();
        c.edit();
        const QList<MindMapNode *> after = firstTopics();
        // An ASSERT, since an edit that left the list as it was would make the undo and redo
        // checks below hold without showing anything.
        ASSERT_NE(after, two);
        EXPECT_EQ(undo.undoCount(), steps + 1);
        EXPECT_EQ(undo.undoActionName(), localizedString(QString::fromLatin1(c.stepName)));
        undo.undo();
        EXPECT_EQ(firstTopics(), two);
        EXPECT_EQ(slides->rowCount(), 2);
        undo.redo();
        EXPECT_EQ(firstTopics(), after);
        // The second undo both checks that a redone step can be undone again and hands the next
        // case the two slides it starts from.
        undo.undo();
        EXPECT_EQ(firstTopics(), two);
    }
}

// Default slides show the first one, which folds the theme's children: undone, the map is folded
// as it was before; redone, as the command left it.
TEST_F(SlidesPanelTest, UndoingDefaultSlidesPutsTheFoldingBack) {
    MindMapNode *inner = map()->addNode(topic(1), QPointF(400, 0));
    map()->validateElementStates();
    SlidesViewController *slides = openSlides();
    UndoManager &undo = mainDocument.undoSteps;
    slides->addDefaultSlides();
    ASSERT_EQ(slideList()->count(), 2);
    ASSERT_TRUE(topic(1)->collapsed());
    ASSERT_FALSE(inner->isVisible());
    undo.undo();
    EXPECT_EQ(slideList()->count(), 0);
    EXPECT_FALSE(topic(1)->collapsed());
    EXPECT_TRUE(inner->isVisible());
    undo.redo();
    EXPECT_EQ(slideList()->count(), 2);
    EXPECT_TRUE(topic(1)->collapsed());
    EXPECT_FALSE(inner->isVisible());
    undo.undo();
    EXPECT_FALSE(topic(1)->collapsed());
}

// Map steps undone or redone around the slides' step read the map anew, its topics new objects:
// undoing the slides still folds the map as it was before them, and redoing them as they left it.
TEST_F(SlidesPanelTest, TheFoldingComesBackOverAMapReadAnewByOtherSteps) {
    map()->addNode(topic(1), QPointF(400, 0));
    map()->validateElementStates();
    SlidesViewController *slides = openSlides();
    UndoManager &undo = mainDocument.undoSteps;
    // A font change before the slides and another after them put a map step on each side of the
    // slides' step, so the undo list reads bold, slides, bold.
    map()->setSelectedNode(topic(2));
    map()->toggleFontStyleAspect(FontStyleBold);
    slides->addDefaultSlides();
    ASSERT_TRUE(topic(1)->collapsed());
    map()->setSelectedNode(topic(0));
    map()->toggleFontStyleAspect(FontStyleBold);
    // The first undo takes back only the later bold and must keep topic 1 folded. The second takes
    // back the slides and with them the fold.
    undo.undo();
    ASSERT_TRUE(topic(1)->collapsed());
    undo.undo();
    EXPECT_EQ(slideList()->count(), 0);
    EXPECT_FALSE(topic(1)->collapsed());
    EXPECT_TRUE(topic(1)->children().first()->isVisible());
    // This takes back the earlier bold as well; the two redos then bring back first the bold and
    // then the slides.
    undo.undo();
    undo.redo();
    undo.redo();
    EXPECT_EQ(slideList()->count(), 2);
    EXPECT_TRUE(topic(1)->collapsed());
    EXPECT_FALSE(topic(1)->children().first()->isVisible());
}

// Undo puts the folding back on the topics themselves: a topic that sits elsewhere by then, still
// the same topic (the map was not read anew), keeps its own fold, not that of the topic now in its
// place, though the map holds as many topics as before.
TEST_F(SlidesPanelTest, UndoPutsTheFoldingBackOnTopicsThatMovedMeanwhile) {
    MindMapNode *open = topic(0);
    MindMapNode *folded = topic(2);
    map()->addNode(open, QPointF(400, -40));
    map()->addNode(folded, QPointF(400, 40));
    // Topic 2 is folded before the slides are made and topic 0 is not, so that the two can be told
    // apart after they change places.
    folded->setCollapsed(true);
    map()->validateElementStates();
    SlidesViewController *slides = openSlides();
    slides->addDefaultSlides();
    ASSERT_TRUE(open->collapsed());
    // The children are now topic 2, topic 0, topic 1. Folding put back by place would open topic
    // 2, which stands where the open topic 0 was; the checks below catch that.
    theme()->moveChildFromIndex(2, 0);
    mainDocument.undoSteps.undo();
    EXPECT_EQ(slideList()->count(), 0);
    EXPECT_TRUE(folded->collapsed());
    EXPECT_FALSE(open->collapsed());
    EXPECT_TRUE(open->children().first()->isVisible());
}

// A row's highlight goes round the slide's picture on every side: the selected row in the highlight
// colour, the current row in the style's focus frame; a row that is neither shows neither.
TEST_F(SlidesPanelTest, ARowsHighlightShowsOnEverySideOfItsPicture) {
    SlidesViewController *slides = openSlides();
    main->window()->resize(1100, 700);
    takeSlides(slides, 3);
    // A picture that arrives between measuring and comparing would change the rows, so the grab
    // waits until none is outstanding.
    ASSERT_EVENTUALLY(!slides->isThumbnailPending());
    auto *list = slides->view()->findChild<QListView *>(QStringLiteral("slidesTableView"));
    ASSERT_NE(list, nullptr);
    list->selectionModel()->select(slides->index(0, 0), QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without touching the selection, so row 0 is selected, row 1
    // is only current, and row 2 is left as neither to compare with.
    list->selectionModel()->setCurrentIndex(slides->index(1, 0), QItemSelectionModel::NoUpdate);
    // Without the keyboard focus the view would draw no focus frame, and the selection would not
    // use the palette's Active colour that is compared below.
    list->setFocus();
    ASSERT_EVENTUALLY(list->hasFocus());
    const QImage shown = list->viewport()->grab().toImage();
    // visualRect counts in points and the grabbed image in pixels. At a ratio of 2 the point (10,
    // 1) is read from the pixel (20, 2).
    const qreal ratio = shown.devicePixelRatio();
    // Just inside each side of a row: above, below, left of and right of its picture.
    auto sides = [&](int row) {
        const QRect r = list->visualRect(slides->index(row, 0));
        QList<QRgb> pixels;
        for (const QPoint &p : {QPoint(r.center().x(), r.top() + 1), QPoint(r.center().x(), r.bottom() - 1),
                                QPoint(r.left() + 1, r.center().y()), QPoint(r.right() - 1, r.center().y())})
            pixels << shown.pixel((QPointF(p) * ratio).toPoint());
        return pixels;
    };
    const QList<QRgb> plain = sides(2);
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    const QList<QRgb> selected = sides(0), current = sides(1);
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(test::colorsNear(QColor::fromRgb(selected[side]), highlight, 30));
        // The look of the focus frame is up to the style, so it is enough that each side differs
        // from the same side of the plain row.
        EXPECT_NE(current[side], plain[side]);
    }
}

// The zoom setting is a percentage and an upper limit for the scale. Nothing stored gives 1.0, 20
// is not accepted and gives 1.0 as well, and 250 gives 2.5.
TEST_F(SlidesPanelTest, ShowingASlideSelectsItsTopicsAndZoomsAtMostToTheSetting) {
    SlidesViewController *slides = openSlides();
    main->window()->resize(1600, 900);
    // The canvas has to be wide enough for the limit, and not the room available, to decide the
    // scale at 250 percent.
    ASSERT_EVENTUALLY(main->mindMapView()->width() > 900);
    map()->setSelectedNode(topic(1));
    slides->addSlide();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Without the animation the final scale is there as soon as the slide is selected and can be
    // read without waiting.
    defaults.setBool(SlidesOptionsViewController::AnimatedScrollKey, false);
    struct Case {
        QVariant stored;
        double scale;
    };
    for (const Case &c : {Case{QVariant(), 1.0}, Case{20, 1.0}, Case{250, 2.5}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            defaults.setInteger(SlidesOptionsViewController::ZoomKey, c.stored.toInt());
        else
            defaults.removeObjectForKey(SlidesOptionsViewController::ZoomKey);
        EXPECT_DOUBLE_EQ(SlidesViewController::getZoomFactor(), c.scale);
        // Clearing the selection first makes sure that the topic found selected afterwards was
        // selected by showing the slide.
        map()->setSelectedElement(nullptr);
        slides->selectSlideAtIndex(0, true);
        EXPECT_EQ(map()->selectedNode(), topic(1));
        // A small topic in a large canvas: the zoom stops at the cap.
        EXPECT_NEAR(main->mindMapView()->userScaleFactor(), c.scale, 0.01)
            << main->mindMapView()->width() << "x" << main->mindMapView()->height();
    }
}

TEST_F(SlidesPanelTest, TheSlideShowShowsTheStopImageAndTurnsEditingOff) {
    SlidesViewController *slides = openSlides();
    takeSlides(slides, 2);
    // The second of two slides is chosen because the commands checked next include moving up,
    // which is off for the first row.
    slides->selectSlideAtIndex(1, false);
    for (const char *action : {"addSlide", "retakeSlide", "deleteSlide", "moveSlideUp", "deleteAllSlides"})
        EXPECT_TRUE(enabled(slides, action)) << action;
    SegmentedControl *control = slides->slideShowSegmentedControlItem()->segmentedControl();
    EXPECT_EQ(control->toolTip(3), localizedString(QStringLiteral("action_start_slideshow")));
    slides->setPresentingSlides(true);
    slides->setReadOnly(true);
    EXPECT_EQ(control->toolTip(3), localizedString(QStringLiteral("action_stop_slideshow")));
    for (const char *action : {"addSlide", "retakeSlide", "deleteSlide", "moveSlideUp", "deleteAllSlides"})
        EXPECT_FALSE(enabled(slides, action)) << action;
    // Exporting and the preferences change no slides, so they stay on while the editing commands
    // are off.
    EXPECT_TRUE(enabled(slides, "exportSlides"));
    EXPECT_TRUE(enabled(slides, "showSlideShowPreferences"));
}

TEST_F(SlidesPanelTest, ThumbnailsAreMadeOnePerTurn) {
    SlidesViewController *slides = openSlides();
    takeSlides(slides, 3);
    // Drops the pictures of all slides. The checks right after it run before control returns to
    // the event loop, so no new picture can have been made yet.
    slides->refreshSlides();
    for (const MapSlidePtr &slide : slideList()->slides())
        EXPECT_TRUE(slide->preview().isNull());
    // Asking for the rows schedules the first; each turn makes one.
    slides->data(slides->index(0, 0), Qt::DecorationRole);
    ASSERT_EVENTUALLY(!slideList()->slideAtIndex(0)->preview().isNull());
    ASSERT_EVENTUALLY(!slideList()->slideAtIndex(2)->preview().isNull());
    // In points the preview's size; in pixels twice that, sharp on a screen of double density.
    EXPECT_EQ(slideList()->slideAtIndex(0)->preview().deviceIndependentSize(),
              QSizeF(SlidesViewController::PreviewWidth, SlidesViewController::PreviewHeight));
    EXPECT_EQ(slideList()->slideAtIndex(0)->preview().size(),
              QSize(SlidesViewController::PreviewWidth, SlidesViewController::PreviewHeight) * 2);
}

// Follows the three settings through two option views, the first one gone before the second is
// made, so that what the second shows can only come from the stored defaults.
TEST(SlidesOptions, ZoomAndAnimationAreReadAndStoredAsTheUserSetsThem) {
    clearSlideShowDefaults();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(SlidesOptionsViewController::ZoomKey, 110);
    {
        SlidesOptionsViewController options;
        EXPECT_EQ(options.zoomButton()->count(), 11);
        EXPECT_EQ(options.zoomButton()->itemText(0), QChar(0x200E) + QStringLiteral("70%"));
        // The stored 110 is not one of the eleven choices, so the view shows 100 instead.
        EXPECT_EQ(options.zoomButton()->currentData().toInt(), 100);
        EXPECT_TRUE(options.animatedScrollCheck()->isChecked());
        EXPECT_TRUE(options.suppressDimmedCheck()->isChecked());
        // Committing stores the choice on show, so the 110 is replaced by 100 although the user
        // has not touched the list.
        options.commitSettings();
        EXPECT_EQ(defaults.integerForKey(SlidesOptionsViewController::ZoomKey), 100);
        options.animatedScrollCheck()->click();
        EXPECT_FALSE(defaults.boolForKey(SlidesOptionsViewController::AnimatedScrollKey));
        // A missing key can read as false too; this tells a stored false from nothing stored,
        // which the view above showed as checked.
        EXPECT_TRUE(defaults.hasStoredValue(SlidesOptionsViewController::AnimatedScrollKey));
        options.suppressDimmedCheck()->click();
        EXPECT_FALSE(SlidesOptionsViewController::suppressDimmed());
    }
    // 20 lies below the smallest choice, 70%, and falls back to 100 in the same way as 110 did.
    defaults.setInteger(SlidesOptionsViewController::ZoomKey, 20);
    SlidesOptionsViewController again;
    EXPECT_EQ(again.zoomButton()->currentData().toInt(), 100);
    EXPECT_FALSE(again.animatedScrollCheck()->isChecked());
    EXPECT_FALSE(again.suppressDimmedCheck()->isChecked());
    clearSlideShowDefaults();
}

// Adds to the panel's fixture an export that needs no user, and a look into the zip file it
// writes.
class SlidesExportTest : public SlidesPanelTest {
protected:
    // Exports through the panel's save panel, answered with the path and the density's index.
    void exportTo(SlidesViewController *slides, const QString &path, int densityIndex) {
        // The runner takes the place of showing the dialog: it makes the user's choices on the
        // dialog and returns the answer. Path and index are captured by value because the
        // controller keeps the runner after this function has returned.
        slides->setPanelRunner([path, densityIndex](QDialog *dialog) {
            auto *panel = static_cast<QFileDialog *>(dialog);
            auto *accessory = panel->findChild<SlidesExportViewController *>();
            EXPECT_NE(accessory, nullptr);
            // The EXPECT above records a failure but does not stop, so the pointer has to be
            // checked before it is used.
            if (accessory)
                accessory->qualityPopup()->setCurrentIndex(densityIndex);
            panel->selectFile(path);
            return int(QDialog::Accepted);
        });
        slides->exportSlides();
    }
    // The width `identify` reports for one entry of the zip.
    static int pictureWidth(const QString &zip, const QString &entry) {
        // unzip -p writes the bare bytes of the entry to its output, and these go to identify as
        // its input, so no file is unpacked on disk.
        const test::ToolResult png =
            test::runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
        const test::ToolResult info = test::runTool(
            QStringLiteral("identify"),
            {QStringLiteral("-format"), QStringLiteral("%w"), QStringLiteral("png:-")}, png.out);
        // If either tool fails the output is no number and the result is 0, which the caller has
        // to rule out before comparing widths.
        return info.out.toInt();
    }
};

TEST_F(SlidesExportTest, FiveSlidesWithTheThirdEmptiedGiveFourNumberedPicturesAtTheChosenDensity) {
    if (!test::toolAvailable(QStringLiteral("unzip")) || !test::toolAvailable(QStringLiteral("identify")))
        GTEST_SKIP() << "unzip or identify is not installed";
    TitledStorage storage(QStringLiteral("My: slides/map"));
    mainDocument.storage = &storage;
    MindMapNode *doomed = map()->addNode(topic(2), QPointF(400, 0));
    map()->validateElementStates();
    SlidesViewController *slides = openSlides();
    takeSlides(slides, 5);
    slides->selectSlideAtIndex(2, false);
    map()->setSelectedNode(doomed);
    // The third slide now shows only the doomed topic. Removing that topic afterwards leaves a
    // slide without topics, which the export skips.
    slides->retakeSlide();
    map()->removeMindMapNode(doomed);
    // Characters with a meaning in paths are dropped and not replaced: the colon and the slash go,
    // the space stays.
    EXPECT_EQ(SlidesViewController::exportFileName(storage.title()), QStringLiteral("My slidesmap.zip"));

    QTemporaryDir dir;
    const QString normal = dir.filePath(QStringLiteral("normal.zip"));
    const QString high = dir.filePath(QStringLiteral("high.zip"));
    exportTo(slides, normal, 0);
    exportTo(slides, high, 2);
    ASSERT_TRUE(QFile::exists(high));
    const test::ToolResult tested = test::runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), high});
    EXPECT_EQ(tested.exitCode, 0) << tested.out.toStdString();
    const QString listing =
        QString::fromUtf8(test::runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), high}).out);
    // A picture is numbered by its slide's place in the list and not by a running count, so the
    // skipped third slide leaves a gap: 1, 2, 4, 5.
    for (const char *name : {"slide 1.png", "slide 2.png", "slide 4.png", "slide 5.png"})
        EXPECT_TRUE(listing.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(listing.contains(QStringLiteral("slide 3.png")));
    const int width = pictureWidth(normal, QStringLiteral("slide 1.png"));
    ASSERT_GT(width, 0);
    // The density at index 2 has twice the pixels per side of the one at index 0. The tolerance of
    // two pixels leaves room for rounding each width.
    EXPECT_NEAR(pictureWidth(high, QStringLiteral("slide 1.png")), 2 * width, 2);
    // The storage is local to the test, while the window and the document live on until after it,
    // so the pointer must not outlast this scope.
    mainDocument.storage = nullptr;
}

TEST_F(SlidesExportTest, AFailedExportShowsAnErrorLeavesNoFileAndKeepsAnOlderOne) {
    TitledStorage storage(QStringLiteral("Map"));
    mainDocument.storage = &storage;
    SlidesViewController *slides = openSlides();
    takeSlides(slides, 2);
    QTemporaryDir dir;
    // A folder that does not exist: the error shows and nothing is written.
    const QString nowhere = dir.filePath(QStringLiteral("missing/slides.zip"));
    exportTo(slides, nowhere, 0);
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_TRUE(main->notificationViewController()->isShowing());
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString older = folder + QStringLiteral("/older.zip");
    {
        // The block closes the file, and so writes its content out, before the folder is locked.
        QFile file(older);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older content");
    }
    // The folder loses its write permission but older.zip keeps its own. No new file can be made
    // here, yet the older one could still be opened and overwritten in place; its content below
    // shows that the export does not do so.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A user such as root may write regardless of the permission bits, and then the export would
    // not fail. The permissions are put back before skipping, so that the temporary folder can be
    // removed.
    if (QFileInfo(folder).isWritable()) {
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    exportTo(slides, folder + QStringLiteral("/slides.zip"), 0);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/slides.zip")));
    EXPECT_TRUE(main->notificationViewController()->isShowing());
    exportTo(slides, older, 0);
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("older content"));
    // Hidden files are listed too, so that a temporary file left behind under a dotted name would
    // show up.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("older.zip")});
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    mainDocument.storage = nullptr;
}

} // namespace
