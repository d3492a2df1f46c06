// Snapping of dragged topics: the grid, the guide lines of nearby topics, the
// shared options in the user defaults and the inverting key.
#include "canvas_fixture.h"

#include "canvas/snap_engine.h"

namespace quorvix {
namespace {

// The inverting key as a test holds it.
class HeldKeySnapEngine : public SnapEngine {
public:
    using SnapEngine::SnapEngine;
    bool held = false;

protected:
    bool invertKeyHeld() const override { return held; }
};

struct SnapTest : ::testing::Test {
    void SetUp() override {
        map = std::make_unique<MindMap>();
        map->newMindMap(QString(), false);
    }
    MindMapNode *topic(QPointF at, QSizeF size) {
        MindMapNode *node = map->addNode(nullptr, at);
        node->setLocation(at);
        node->setSize(size);
        return node;
    }
    SnapEngineOptions options;
    HeldKeySnapEngine engine{&options};
    std::unique_ptr<MindMap> map;
};

TEST_F(SnapTest, GridRoundsToTheNearerLineAndHalfwayTowardZero) {
    struct Case {
        double in, out;
    };
    for (const Case &c : {Case{10, 0}, Case{-10, 0}, Case{10.5, 20}, Case{-10.5, -20}, Case{29.6, 20},
                          Case{30.6, 40}, Case{11, 20}, Case{-11, -20}, Case{25, 20}, Case{31, 40}, Case{0, 0},
                          Case{-35, -40}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(options.snapValueToGrid(c.in), c.out);
    }
}

TEST_F(SnapTest, GridSizeIsLimitedAndGivesHalfAsSnapDistance) {
    struct Case {
        qint64 in, size, distance;
    };
    for (const Case &c : {Case{5, 8, 4}, Case{150, 100, 50}, Case{21, 21, 10}, Case{50, 50, 25}}) {
        options.setGridSize(c.in);
        EXPECT_EQ(options.gridSize(), c.size);
        EXPECT_EQ(options.gridSnapDistance(), c.distance);
    }
}

TEST_F(SnapTest, OptionsRoundTripThroughTheDefaults) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const QString &key : {SnapEngineOptions::SnapEnabledKey, SnapEngineOptions::ActiveGuideLinesKey,
                               SnapEngineOptions::SnapToGridKey, SnapEngineOptions::GridSizeKey})
        defaults.removeObjectForKey(key);
    options.loadFromDefaults();
    EXPECT_TRUE(options.snapEnabled());
    EXPECT_EQ(options.activeGuideLines(), 0u);
    EXPECT_FALSE(options.snapToGrid());
    EXPECT_EQ(options.gridSize(), 20);
    // A stored grid size of 50 gives a snap distance of 25 at the next start; 3 is raised to 8.
    defaults.setInteger(SnapEngineOptions::GridSizeKey, 50);
    options.loadFromDefaults();
    EXPECT_EQ(options.gridSnapDistance(), 25);
    options.setSnapEnabled(false);
    options.setActiveGuideLines(GuideLineLeft | GuideLineBottom);
    options.setSnapToGrid(true);
    options.setGridSize(3);
    options.saveToDefaults();
    SnapEngineOptions reread;
    reread.loadFromDefaults();
    EXPECT_FALSE(reread.snapEnabled());
    EXPECT_EQ(reread.activeGuideLines(), quint64(GuideLineLeft | GuideLineBottom));
    EXPECT_TRUE(reread.snapToGrid());
    EXPECT_EQ(reread.gridSize(), 8);
    for (const QString &key : {SnapEngineOptions::SnapEnabledKey, SnapEngineOptions::ActiveGuideLinesKey,
                               SnapEngineOptions::SnapToGridKey, SnapEngineOptions::GridSizeKey})
        defaults.removeObjectForKey(key);
}

TEST_F(SnapTest, TheSharedOptionsFollowTheDefaults) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    SnapEngineOptions &shared = SnapEngineOptions::instance();
    defaults.setInteger(SnapEngineOptions::GridSizeKey, 40);
    defaults.setBool(SnapEngineOptions::SnapToGridKey, true);
    EXPECT_EQ(shared.gridSize(), 40);
    EXPECT_TRUE(shared.snapToGrid());
    for (const QString &key : {SnapEngineOptions::SnapToGridKey, SnapEngineOptions::GridSizeKey})
        defaults.removeObjectForKey(key);
    EXPECT_EQ(shared.gridSize(), 20);
    EXPECT_FALSE(shared.snapToGrid());
}

TEST_F(SnapTest, TheInvertingKeySwitchesSnappingBothWays) {
    options.setSnapToGrid(true);
    const QPointF p(13, 27);
    EXPECT_EQ(engine.snap(map.get(), nullptr, p), QPointF(20, 20));
    engine.held = true;
    EXPECT_EQ(engine.snap(map.get(), nullptr, p), p);
    options.setSnapEnabled(false);
    EXPECT_EQ(engine.snap(map.get(), nullptr, p), QPointF(20, 20));
    engine.held = false;
    EXPECT_EQ(engine.snap(map.get(), nullptr, p), p);
    // No guide line bits and no grid: the point as it is.
    options.setSnapEnabled(true);
    options.setSnapToGrid(false);
    EXPECT_EQ(engine.snap(map.get(), nullptr, p), p);
}

TEST_F(SnapTest, GuideLinesAlignToTheNearestTopicWithinToleranceAndReach) {
    options.setActiveGuideLines(GuideLinesAll);
    MindMapNode *dragged = topic({0, 0}, {40, 20});
    MindMapNode *far = topic({103, 900}, {60, 20});   // centre x within 8, 900 away
    MindMapNode *near = topic({105, 300}, {100, 20}); // centre x within 8, nearer
    topic({106, 1200}, {60, 20});                     // beyond the reach of 1000
    topic({500, 240}, {30, 30});                      // bottom edge 255, 5 from the dragged 260
    Q_UNUSED(far);
    const QPointF p = engine.snap(map.get(), dragged, QPointF(100, 250));
    EXPECT_EQ(p.x(), 105);                       // the nearer one along the guide line
    EXPECT_EQ(p.y(), 255 - 10);                  // bottom edges aligned
    ASSERT_EQ(engine.getGuideLineCount(), 2);
    EXPECT_EQ(engine.getGuideLineAtIndex(0).anchor, QPointF(105, 250));
    EXPECT_EQ(engine.getGuideLineAtIndex(0).endPoint, QPointF(105, 300));
    EXPECT_EQ(engine.getGuideLineAtIndex(1).anchor, QPointF(100, 255));
    EXPECT_EQ(engine.getGuideLineAtIndex(1).endPoint, QPointF(500, 255));
    // Out by 8: ignored; a hidden topic and the dragged topic itself are ignored.
    near->setLocation({108, 300});
    far->setLocation({2000, 2000});
    const QPointF q = engine.snap(map.get(), dragged, QPointF(100, 0));
    EXPECT_EQ(q.x(), 100);
    // A topic placed by an automatic layout is never snapped, and the lines go.
    MindMapNode *child = map->addNode(near, {0, 0});
    near->setLayout(LayoutList, DirectionAuto, FlowDefault);
    EXPECT_EQ(engine.snap(map.get(), child, QPointF(101, 251)), QPointF(101, 251));
    EXPECT_EQ(engine.getGuideLineCount(), 0);
}

TEST_F(SnapTest, EdgesNeedTheDraggedTopicAndEqualDistancesKeepTheFirst) {
    options.setActiveGuideLines(GuideLineLeft | GuideLineRight);
    MindMapNode *dragged = topic({0, 0}, {40, 20});
    topic({200, 100}, {100, 20}); // left edge 150
    topic({200, -100}, {100, 20}); // equally far, later in the list
    // The dragged left edge at 153 - 20 = 133? no: x 172 gives a left edge of 152, 2 from 150.
    QPointF p = engine.snap(map.get(), dragged, QPointF(172, 0));
    EXPECT_EQ(p.x(), 170);
    ASSERT_EQ(engine.getGuideLineCount(), 1);
    EXPECT_EQ(engine.getGuideLineAtIndex(0).endPoint, QPointF(150, 100));
    // A tool handle (no topic) aligns centre lines only.
    p = engine.snap(map.get(), nullptr, QPointF(152, 0));
    EXPECT_EQ(p.x(), 152);
    // x aligns, y finds nothing: y goes to the grid.
    options.setSnapToGrid(true);
    p = engine.snap(map.get(), dragged, QPointF(172, 33));
    EXPECT_EQ(p, QPointF(170, 40));
}

} // namespace
} // namespace quorvix
