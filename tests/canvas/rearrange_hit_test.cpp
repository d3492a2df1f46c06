// Where a topic dragged over an automatically laid-out branch would land: the
// bands of each layout's hit tester and the marker they fill.
#include "canvas_fixture.h"

#include <functional>

#include "canvas/rearrange_marker_hit_tester.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

struct RearrangeTest : ::testing::Test {
    void SetUp() override {
        map = std::make_unique<MindMap>();
        map->newMindMap(QString(), false);
    }
    // A topic exactly where and as large as a test wants it (no layout runs).
    MindMapNode *topic(MindMapNode *parent, QPointF at, QSizeF size = {80, 30}) {
        MindMapNode *node = map->addNode(parent, at);
        node->setLocation(at);
        node->setSize(size);
        return node;
    }
    // Tests one point with `dragged` as the dragged topic; true when the root claimed it.
    bool hit(MindMapNode *root, MindMapNode *dragged, QPointF point) {
        map->rearrangeMarker().clear();
        return RearrangeMarkerHitTester::hitTestRearrangeMarker(map.get(), root, dragged, {dragged}, point);
    }
    const RearrangeMarker &marker() { return map->rearrangeMarker(); }
    std::unique_ptr<MindMap> map;
};

TEST_F(RearrangeTest, TheBandBetweenTheSidesOfAStrictRootInsertsTheFirstLeftBranch) {
    MindMapNode *root = topic(nullptr, {0, 0}, {100, 40});
    root->setLayout(LayoutStrictHorizontal, DirectionAuto, FlowDefault);
    QList<MindMapNode *> branches;
    for (double y : {-100.0, 0.0, 100.0})
        branches << topic(root, {200, y});
    for (double y : {-100.0, 0.0, 100.0})
        branches << topic(root, {-200, y});
    MindMapNode *dragged = topic(nullptr, {500, 500});
    map->setSelectedElement(dragged);
    struct Case {
        const char *name;
        QPointF point;
        int info;
        qint64 index;
        MindMapNode *ref;
    };
    for (const Case &c : {Case{"30 below branch 2", {200, 145}, 0, 3, root},
                          Case{"30 above branch 3", {-200, -145}, 0, 3, root},
                          Case{"gap on the right", {200, 50}, 0, 2, root},
                          Case{"above the first", {200, -125}, 1, 0, root}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(hit(root, dragged, c.point));
        EXPECT_TRUE(marker().visible());
        EXPECT_EQ(marker().info(), c.info);
        EXPECT_EQ(marker().index(), c.index);
        EXPECT_EQ(marker().refNode(), c.ref);
    }
    EXPECT_FALSE(hit(root, dragged, {1000, 1000}));
    // A layout root dragged into its own layout never gets a marker.
    map->rearrangeMarker().clear();
    EXPECT_FALSE(RearrangeMarkerHitTester::hitTestRearrangeMarker(map.get(), root, dragged, {dragged, root},
                                                                  {200, 145}));
}

TEST_F(RearrangeTest, ManualStrictRootsOfferASideBand) {
    for (int mode : {int(LayoutStrictHorizontal), int(LayoutStrictVertical)}) {
        SCOPED_TRACE(mode);
        SetUp();
        MindMapNode *root = topic(nullptr, {0, 0}, {100, 100});
        root->setLayout(mode, DirectionManual, FlowDefault);
        MindMapNode *first = topic(root, {200, 0});
        topic(root, {-200, 0});
        map->setSelectedElement(first);
        struct Case {
            QPointF draggedAt;
            int info;
            qint64 index;
            QRectF band;
        };
        const QList<Case> cases = mode == LayoutStrictHorizontal
                                      ? QList<Case>{{{300, 300}, 6, 0, {50, -50, 50, 100}},
                                                    {{0, 300}, 5, 1, {-100, -50, 50, 100}}}
                                      : QList<Case>{{{300, 0}, 6, 0, {-50, -50, 100, 50}},
                                                    {{300, 300}, 5, 1, {-50, 0, 100, 50}}};
        for (const Case &c : cases) {
            first->setLocation(c.draggedAt);
            ASSERT_TRUE(hit(root, first, {900, 900}));
            EXPECT_EQ(marker().info(), c.info);
            EXPECT_EQ(marker().index(), c.index);
            EXPECT_EQ(marker().bounds(), c.band);
            EXPECT_EQ(marker().refNode(), root);
        }
    }
}

TEST_F(RearrangeTest, ListBandsAndReversedLists) {
    for (bool upward : {false, true}) {
        SCOPED_TRACE(upward);
        SetUp();
        MindMapNode *root = topic(nullptr, {0, 0});
        root->setLayout(LayoutList, upward ? DirectionTop : DirectionAuto, FlowDefault);
        const double step = upward ? -50 : 50;
        MindMapNode *c0 = topic(root, {100, step});
        topic(root, {100, 2 * step});
        MindMapNode *c2 = topic(root, {100, 3 * step});
        MindMapNode *dragged = topic(nullptr, {500, 500});
        map->setSelectedElement(dragged);
        const double above2 = c2->bounds().top() - 5, below0 = c0->bounds().bottom() + 5;
        const double above0 = c0->bounds().top() - 5, below2 = c2->bounds().bottom() + 5;
        struct Case {
            const char *name;
            QPointF point;
            int info;
            qint64 index;
        };
        const QList<Case> cases = upward ? QList<Case>{{"above the last", {100, above2}, 2, 2},
                                                       {"below the first", {100, below0}, 4, 0}}
                                         : QList<Case>{{"above the first", {100, above0}, 1, 0},
                                                       {"below the last", {100, below2}, 3, 2},
                                                       // A band overlapping a child by 2 still counts.
                                                       {"1 inside the first", {100, c0->bounds().top() + 1}, 1, 0},
                                                       {"between 0 and 1", {100, 75}, 0, 1}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(hit(root, dragged, c.point));
            EXPECT_EQ(marker().info(), c.info);
            EXPECT_EQ(marker().index(), c.index);
            EXPECT_TRUE(marker().isHorizontal());
        }
    }
}

TEST_F(RearrangeTest, GapsBesideTheDraggedTopicAreNotOffered) {
    MindMapNode *root = topic(nullptr, {0, 0});
    root->setLayout(LayoutList, DirectionAuto, FlowDefault);
    topic(root, {100, 50});
    MindMapNode *c1 = topic(root, {100, 100});
    topic(root, {100, 150});
    map->setSelectedElement(c1);
    EXPECT_FALSE(hit(root, c1, {100, 75}));
    EXPECT_FALSE(hit(root, c1, {100, 125}));
}

TEST_F(RearrangeTest, RowsOfTopDownAndLinearRoots) {
    MindMapNode *root = topic(nullptr, {0, 0});
    root->setLayout(LayoutTopDown, DirectionAuto, FlowRtl);
    topic(root, {200, 100});
    topic(root, {100, 100});
    MindMapNode *dragged = topic(nullptr, {500, 500});
    map->setSelectedElement(dragged);
    // Right to left: right of the first child gives info 4, left of the last info 2.
    ASSERT_TRUE(hit(root, dragged, {245, 100}));
    EXPECT_EQ(marker().info(), 4);
    EXPECT_FALSE(marker().isHorizontal());
    ASSERT_TRUE(hit(root, dragged, {55, 100}));
    EXPECT_EQ(marker().info(), 2);
    ASSERT_TRUE(hit(root, dragged, {150, 100}));
    EXPECT_EQ(marker().info(), 0);
    EXPECT_EQ(marker().index(), 1);

    // Alternating compact: a band on each side of every main branch.
    SetUp();
    root = topic(nullptr, {0, 0});
    root->setLayout(LayoutHLinear, DirectionAlternatingCompact, FlowDefault);
    topic(root, {100, 100});
    topic(root, {300, -100});
    dragged = topic(nullptr, {500, 500});
    map->setSelectedElement(dragged);
    ASSERT_TRUE(hit(root, dragged, {50, 100})); // the row's start band comes first
    EXPECT_EQ(marker().info(), 1);
    EXPECT_EQ(marker().index(), 0);
    // Where a branch's side band reaches past the gap between two branches.
    ASSERT_TRUE(hit(root, dragged, {139, 100}));
    EXPECT_EQ(marker().info(), 0);
    EXPECT_EQ(marker().index(), 1);
    // Right of the last branch the topic goes last.
    ASSERT_TRUE(hit(root, dragged, {350, -100}));
    EXPECT_EQ(marker().info(), 3);
    EXPECT_EQ(marker().index(), 1);
}

TEST_F(RearrangeTest, TheMapWalksToTheLayoutRootsAndSkipsRadial) {
    RearrangeMarkerHitTester::install();
    MindMapNode *free = topic(nullptr, {0, 0});
    MindMapNode *listRoot = topic(free, {300, 0});
    listRoot->setLayout(LayoutList, DirectionAuto, FlowDefault);
    topic(listRoot, {400, 50});
    topic(listRoot, {400, 100});
    MindMapNode *radial = topic(free, {-300, 0});
    radial->setLayout(LayoutRadial, DirectionAuto, FlowDefault);
    topic(radial, {-400, 50});
    topic(radial, {-400, 100});
    MindMapNode *dragged = topic(nullptr, {900, 900});
    map->setSelectedElement(dragged);
    map->hitTestRearrangeMarker(dragged, {dragged}, {400, 75});
    EXPECT_TRUE(marker().visible());
    EXPECT_EQ(marker().refNode(), listRoot);
    map->hitTestRearrangeMarker(dragged, {dragged}, {-400, 75});
    EXPECT_FALSE(marker().visible());
    EXPECT_EQ(marker().refNode(), nullptr);
    // A place that would put a topic under its own branch claims the point but stays hidden.
    map->setSelectedElement(free);
    map->hitTestRearrangeMarker(free, {free}, {400, 75});
    EXPECT_FALSE(marker().visible());
    MindMap::setRearrangeMarkerHitTest({});
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

struct RearrangeDragTest : test::CanvasTest {
    // Every topic's text with its children in brackets, central theme after central theme.
    QString outline() const {
        std::function<QString(const MindMapNode *)> branch = [&](const MindMapNode *node) {
            QStringList children;
            for (const MindMapNodePtr &child : node->children())
                children << branch(child.get());
            return children.isEmpty() ? node->text() : node->text() + '(' + children.join(',') + ')';
        };
        QStringList themes;
        for (const MindMapNodePtr &theme : map->centralThemes())
            themes << branch(theme.get());
        return themes.join(';');
    }
    // Makes A a list and drags B (still held) over the gap between A1 and A2; answers that point.
    QPoint dragBOverTheGapOfListA() {
        a->setLayout(LayoutList, DirectionAuto, FlowDefault);
        map->validateElementStates();
        const QPoint start = at(b);
        const QPoint gap = at(QPointF(400, 0));
        press(start);
        move(start + QPoint(10, 10));
        move(gap);
        return gap;
    }
};

// A topic dragged on the canvas between two topics of a list: the marker shows
// while it is over the gap and the drop makes it a child at that place.
TEST_F(RearrangeDragTest, DroppingOnTheRearrangeMarkerReordersTheList) {
    const QPoint gap = dragBOverTheGapOfListA();
    ASSERT_TRUE(map->rearrangeMarker().visible());
    EXPECT_EQ(map->rearrangeMarker().refNode(), a);
    EXPECT_EQ(map->rearrangeMarker().index(), 1);
    EXPECT_EQ(map->rearrangeMarker().info(), 0);
    release(gap);
    EXPECT_FALSE(map->rearrangeMarker().visible());
    ASSERT_EQ(b->parent(), a);
    EXPECT_EQ(a->indexOfChild(b), 1);
    EXPECT_EQ(a->childAtIndex(2), a2);
}

// A marker whose topic leaves the map while the marker shows names no place: the
// drop is a plain move, and one undo brings the dragged topic back.
TEST_F(RearrangeDragTest, ADropOnAMarkerThatNamesNoPlaceIsOneUndoableMove) {
    const QPointF before = b->location();
    const QString guid = b->guid(), themeGuid = theme->guid();
    const QPoint gap = dragBOverTheGapOfListA();
    ASSERT_TRUE(map->rearrangeMarker().visible());
    ASSERT_NE(b->location(), before) << "the drag moves the topic";
    map->rearrangeMarker().setRefNode(nullptr); // as the map does when that topic is removed
    release(gap);
    EXPECT_EQ(b->parent(), theme);
    const QPointF dropped = b->location();
    ASSERT_TRUE(document.undo.canUndo());
    document.undo.undo();
    MindMapNode *back = map->nodeWithGuid(guid);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->location(), before);
    EXPECT_EQ(back->parent(), map->nodeWithGuid(themeGuid));
    ASSERT_TRUE(document.undo.canRedo());
    document.undo.redo();
    EXPECT_EQ(map->nodeWithGuid(guid)->location(), dropped);
}

// Several topics dragged to the first place of a list keep their order there, in
// a list that grows downwards (the band above its first child) as in one that
// grows upwards (the band below it), and one undo gives both lists back.
TEST_F(RearrangeDragTest, SeveralTopicsDroppedFirstKeepTheirOrder) {
    for (int direction : {int(DirectionAuto), int(DirectionTop)}) {
        SCOPED_TRACE(direction);
        const double step = direction == DirectionTop ? -50 : 50;
        MindMapNode *b1 = topic(b, "B1", {600, 100 + step});
        topic(b, "B2", {600, 100 + 2 * step});
        b->setLayout(LayoutList, direction, FlowDefault);
        map->validateElementStates();
        const QString before = outline();
        // A1, then A2 with Ctrl; the drag takes A1 and A2 along.
        press(at(a1));
        release(at(a1));
        press(at(a2), Qt::ControlModifier);
        release(at(a2), Qt::ControlModifier);
        ASSERT_EQ(selectedTopics().size(), 2);
        const QRectF first = b1->bounds();
        const QPointF band(first.center().x(), direction == DirectionTop ? first.bottom() + 4 : first.top() - 4);
        const QPoint start = at(a1);
        press(start);
        move(start + QPoint(10, 10));
        move(at(band));
        ASSERT_TRUE(map->rearrangeMarker().visible());
        EXPECT_EQ(map->rearrangeMarker().refNode(), b);
        EXPECT_EQ(map->rearrangeMarker().info(), direction == DirectionTop ? 4 : 1);
        release(at(band));
        QStringList order;
        for (const MindMapNodePtr &child : b->children())
            order << child->text();
        EXPECT_EQ(order, (QStringList{"A1", "A2", "B1", "B2"}));

        document.undo.undo();
        EXPECT_EQ(outline(), before);
        TearDown();
        SetUp();
    }
}

// The canvas keeps boxes of its map's branches between the steps of a drag so
// that each step tests only the branches near the pointer. Passing branches over
// must never change an answer: compared with the test of every branch over a
// grid of points, before and after topics move.
TEST_F(RearrangeDragTest, BranchesPassedOverNeverChangeTheAnswer) {
    for (int mode : {int(LayoutStrictHorizontal), int(LayoutStrictVertical), int(LayoutList),
                     int(LayoutTopDown), int(LayoutHLinear)}) {
        SCOPED_TRACE(mode);
        theme->setLayout(mode, DirectionAuto, FlowDefault);
        // Three more levels below A1 and B, placed by hand.
        for (MindMapNode *parent : {a1, b})
            for (int i = 0; i < 3; ++i) {
                MindMapNode *child = topic(parent, "c", parent->location() + QPointF(150, i * 40 - 40));
                topic(child, "g", child->location() + QPointF(150, 0));
            }
        map->validateElementStates();
        ASSERT_EQ(map->nodeEditor(), viewer.get());
        MindMapNode *dragged = a2;
        auto compare = [&](const char *when) {
            SCOPED_TRACE(when);
            for (double x = -400; x <= 1200; x += 13)
                for (double y = -400; y <= 400; y += 11) {
                    map->rearrangeMarker().clear();
                    const bool pruned =
                        RearrangeMarkerHitTester::hitTestRearrangeMarker(map.get(), theme, dragged, {dragged}, {x, y});
                    const RearrangeMarker kept = map->rearrangeMarker();
                    map->rearrangeMarker().clear();
                    std::unique_ptr<RearrangeMarkerHitTester> full;
                    switch (mode) {
                    case LayoutStrictHorizontal: full = std::make_unique<StrictHorizontalRearrangeHitTester>(map.get(), theme); break;
                    case LayoutStrictVertical: full = std::make_unique<StrictVerticalRearrangeHitTester>(map.get(), theme); break;
                    case LayoutList: full = std::make_unique<TreelistRearrangeHitTester>(map.get(), theme); break;
                    case LayoutTopDown: full = std::make_unique<TopDownRearrangeHitTester>(map.get(), theme); break;
                    default: full = std::make_unique<HorizontalLinearRearrangeHitTester>(map.get(), theme); break;
                    }
                    const bool every = full->hitTestRearrangeMarker(dragged, {dragged}, {x, y});
                    const RearrangeMarker &all = map->rearrangeMarker();
                    ASSERT_EQ(pruned, every) << x << "," << y;
                    ASSERT_EQ(kept.refNode(), all.refNode()) << x << "," << y;
                    ASSERT_EQ(kept.index(), all.index()) << x << "," << y;
                    ASSERT_EQ(kept.info(), all.info()) << x << "," << y;
                    ASSERT_EQ(kept.bounds(), all.bounds()) << x << "," << y;
                    ASSERT_EQ(kept.visible(), all.visible()) << x << "," << y;
                }
        };
        compare("as placed");
        // A drag moves the dragged topic step by step without any other change.
        const QPoint start = at(dragged);
        press(start);
        for (QPoint step : {QPoint(10, 10), QPoint(60, 90), QPoint(-150, 200)}) {
            move(start + step);
            compare("while dragged");
        }
        release(start + QPoint(-150, 200));
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace quorvix
