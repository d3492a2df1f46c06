// Very deep branches (a chain of topics, as a hostile or machine-made file can
// hold: the map format keeps topics flat, so depth is not limited by XML
// nesting) must be laid out and painted without running out of stack.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QThread>

#include <cmath>

#include "base/node_shapes.h"
#include "layout/default_map_layout_services.h"
#include "layout/map_hull_builder.h"
#include "layout/mind_map_painter.h"
#include "layout/parent_relation_paths_builder.h"
#include "layout/strict_node_layouter.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/node_hull_style.h"

using namespace quorvix;

namespace {

constexpr int kDepth = 60000;

MindMapNode *buildChain(MindMap &map, int mode) {
    map.newMindMap(QString(), false);
    map.beginUpdate();
    MindMapNode *root = map.addNode(nullptr, QPointF(0, 0), true);
    root->setLayout(mode, 0, 0);
    MindMapNode *node = root;
    for (int i = 0; i < kDepth; ++i) {
        node = map.addNode(node, QPointF(10.0 * i, 0), true);
        node->setText(QStringLiteral("d"), TextFormatPlain);
    }
    for (const MindMapNodePtr &each : map.nodes())
        each->loaded();
    map.rethinkCentralThemes();
    map.endUpdate();
    root->assureHullStyle();
    return root;
}

} // namespace

TEST(DeepMap, LayoutAndPaintingOfAVeryDeepChainDoNotOverflowTheStack) {
    initCloudShapePoints();
    installDefaultLayoutServices();
    for (int mode : {int(LayoutFree), int(LayoutStrictHorizontal), int(LayoutRadial), int(LayoutTopDown)}) {
        SCOPED_TRACE(mode);
        MindMap map;
        buildChain(map, mode);
        map.requestLayout();
        map.validateElementStates();
        const QImage thumb = MindMapPainter::createThumbnailImage(&map, QSize(108, 72), 0);
        EXPECT_EQ(thumb.size(), QSize(108, 72));
    }
    MapLayoutServices::setInstance(nullptr);
}

TEST(DeepMap, OutlineNumbersOfDeepTopicsStayBounded) {
    MindMap map;
    buildChain(map, LayoutFree);
    map.setAutoNumberStyle(AutoNumberInside);
    map.validateElementStates();
    MindMapNode *deepest = map.nodes().last().get();
    EXPECT_LE(deepest->autoNumberPath().size(), 256);
    EXPECT_TRUE(deepest->autoNumberPath().endsWith(QStringLiteral(".1.1")));
    EXPECT_EQ(map.nodes().at(3)->validatedAutoNumberPath(), QStringLiteral("1.1.1"));
}

// Parent lines are routed without recursion: a chain deeper than an ordinary
// thread's stack could follow (the thumbnails draw off the main thread) is
// routed there, every line ending at its topic.
TEST(DeepMap, ParentLinesOfADeepChainAreRoutedWithoutRecursion) {
    constexpr int depth = 200000;
    MindMap map;
    map.newMindMap(QString(), false);
    map.beginUpdate();
    MindMapNode *root = map.addNode(nullptr, QPointF(0, 0), true);
    MindMapNode *node = root;
    for (int i = 0; i < depth; ++i)
        node = map.addNode(node, QPointF(10.0 * (i + 1), 5.0 * (i % 2)), true);
    for (const MindMapNodePtr &each : map.nodes())
        each->loaded();
    map.rethinkCentralThemes();
    map.endUpdate();
    for (const int style : {int(ConnectionCentered), int(ConnectionLeftRight)}) {
        SCOPED_TRACE(style);
        QThread *router = QThread::create([root, style] {
            if (style == ConnectionCentered)
                ParentRelationPathsBuilder::updateCenterConnectedPaths(root, true);
            else
                ParentRelationPathsBuilder::updateLeftRightConnectedPaths(root);
        });
        router->setStackSize(8 * 1024 * 1024);
        router->start();
        ASSERT_TRUE(router->wait());
        delete router;
        EXPECT_TRUE(node->bounds()
                        .adjusted(-1, -1, 1, 1)
                        .contains(node->parentRelation()->relationPath().endPoint()));
    }
}

// Branch borders of a chain deeper than a thread's stack could follow by recursion: every border
// comes out, inner before outer, each around the topics below it, and every topic has the colour
// of the innermost border around it.
TEST(DeepMap, BranchBordersOfADeepChainAreBuiltWithoutRecursion) {
    installDefaultLayoutServices();
    MindMap map;
    MindMapNode *root = buildChain(map, LayoutFree);
    const QList<MindMapNodePtr> &nodes = map.nodes();
    MindMapNode *middle = nodes.at(kDepth / 2).get();
    MindMapNode *deepest = nodes.last().get();
    middle->assureHullStyle();
    map.validateElementStates();

    QList<MapHull> hulls;
    QThread *builder = QThread::create([&map, &hulls] {
        MapHullBuilder hullBuilder;
        hulls = hullBuilder.buildHullsForMindMap(&map);
    });
    builder->setStackSize(8 * 1024 * 1024);
    builder->start();
    ASSERT_TRUE(builder->wait());
    delete builder;

    ASSERT_EQ(hulls.size(), 2);
    const MapHull &inner = hulls[0], &outer = hulls[1];
    EXPECT_TRUE(inner.hitTest(deepest->bounds().center()));
    EXPECT_FALSE(inner.hitTest(root->bounds().center()));
    EXPECT_TRUE(outer.hitTest(deepest->bounds().center()));
    EXPECT_TRUE(outer.hitTest(root->bounds().center()));
    EXPECT_EQ(inner.fillColor(), middle->hullColor());
    EXPECT_EQ(outer.fillColor(), root->hullColor());
    EXPECT_NE(root->hullColor(), middle->hullColor());
    EXPECT_EQ(deepest->hullColor(), middle->hullColor());
    EXPECT_EQ(nodes.at(kDepth / 2 - 1)->hullColor(), root->hullColor());
    MapLayoutServices::setInstance(nullptr);
}

// Every automatic layout places a chain as deep as a map file may hold on a thread whose stack is
// far too small for a walk that recurses once per level; the deepest topic ends up placed, one
// step further from the theme than its parent.
TEST(DeepMap, EveryAutomaticLayoutPlacesTheDeepestReadableChainWithoutRecursion) {
    initCloudShapePoints();
    constexpr int depth = 20000; // the deepest chain the map reader accepts
    for (int mode = LayoutStrictHorizontal; mode <= highLayoutMode; ++mode) {
        SCOPED_TRACE(mode);
        MindMap map;
        map.newMindMap(QString(), false);
        map.beginUpdate();
        MindMapNode *root = map.addNode(nullptr, QPointF(0, 0), true);
        root->setLayout(mode, mode == LayoutHLinear ? DirectionBottom : 0, 0); // a time line needs a side
        MindMapNode *node = root;
        for (int i = 0; i < depth; ++i) {
            node = map.addNode(node, QPointF(0, 0), true);
            node->setText(QStringLiteral("d"), TextFormatPlain);
        }
        for (const MindMapNodePtr &each : map.nodes())
            each->loaded();
        map.rethinkCentralThemes();
        map.endUpdate();
        map.validateElementStates();
        for (const MindMapNodePtr &each : map.nodes())
            each->setLocation(QPointF(0, 0));

        map.beginUpdate(); // the layout's own batch stays inside this one, on this thread
        QThread *layout = QThread::create([&map, root, mode] {
            StrictNodeLayouter::newLayouter(&map, mode)->doLayoutBranch(root);
        });
        layout->setStackSize(256 * 1024);
        layout->start();
        ASSERT_TRUE(layout->wait());
        delete layout;
        map.endUpdate();

        MindMapNode *parent = node->parent();
        MindMapNode *grandparent = parent->parent();
        const QPointF step = node->location() - parent->location();
        EXPECT_TRUE(std::isfinite(node->location().x()) && std::isfinite(node->location().y()));
        EXPECT_GT(QLineF(QPointF(), step).length(), 1.0);
        if (mode != LayoutRadial) { // lists and trees step alike from level to level
            const QPointF before = parent->location() - grandparent->location();
            EXPECT_NEAR(step.x(), before.x(), 1e-6);
            EXPECT_NEAR(step.y(), before.y(), 1e-6);
        }
    }
}
