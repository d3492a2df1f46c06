/*
 * Checks the free placement of single topics: the default spot next to a parent, the overlap test
 * against given obstacles, and that the search ends at extreme coordinates. The static calls move
 * the topic passed to them, while a layouter built on the map is asked about the obstacles it was
 * handed.
 */
#include <gtest/gtest.h>

#include "layout/node_layouter.h"
#include "model/mind_map.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>

using namespace quorvix;

TEST(NodeLayouter, FirstChildTakesTheUpperRightSpot) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    theme->setLocation(QPointF(0, 0));
    theme->setSize(QSizeF(100, 40));
    MindMapNode *child = map.addNode(theme, QPointF(0, 0));
    child->setSize(QSizeF(60, 20));
    NodeLayouter::assignDefaultNodeLocation(child);
    // The numbers match a point 300 away at 60 degrees, (150, -259.81), with the centre moved left
    // by half the width, 30. Negative y is up.
    EXPECT_NEAR(child->location().x(), 120, 0.01);
    EXPECT_NEAR(child->location().y(), -259.81, 0.01);

    // The next child finds the next free spot, clear of the first.
    MindMapNode *second = map.addNode(theme, QPointF(0, 0));
    second->setSize(QSizeF(60, 20));
    NodeLayouter::assignDefaultNodeLocation(second);
    EXPECT_NE(second->location(), child->location());
    NodeLayouter layouter(&map);
    layouter.setObstacles({child});
    EXPECT_TRUE(layouter.isAcceptedCenter(second->location(), second));

    // A root keeps its place.
    const QPointF before = theme->location();
    NodeLayouter::assignDefaultNodeLocation(theme);
    EXPECT_EQ(theme->location(), before);
}

TEST(NodeLayouter, AngleListsAndOverlap) {
    AngleList list;
    list.add(0);
    EXPECT_TRUE(list.containsAngle(0.5 * M_PI / 180));
    EXPECT_FALSE(list.containsAngle(1.0 * M_PI / 180));
    AngleList branch;
    branch.addBranchAngles();
    EXPECT_EQ(branch.count(), 19);
    AngleList root;
    root.addRootAngles();
    EXPECT_EQ(root.count(), 37);

    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    theme->setLocation(QPointF(0, 0));
    MindMapNode *a = map.addNode(theme, QPointF(300, 0));
    MindMapNode *b = map.addNode(theme, QPointF(300 + 105, 0)); // boxes 5 apart
    a->setSize(QSizeF(100, 20));
    b->setSize(QSizeF(100, 20));
    NodeLayouter layouter(&map);
    layouter.setObstacles({b});
    EXPECT_TRUE(layouter.nodeOverlaps(a));
    // The gap is now 10, which is enough, while 5 was not. The layouter sees the move without
    // another setObstacles call.
    b->setLocation(QPointF(300 + 110, 0));
    EXPECT_FALSE(layouter.nodeOverlaps(a));
}

// Placing a topic next to one that lies absurdly far away ends: the search
// steps are counted, not measured against a distance that no longer grows.
TEST(NodeLayouter, PlacementSearchesEndFarFromTheOrigin) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    theme->setLocation(QPointF(0, 0));
    // Neighbouring doubles near 1e18 are 128 apart, so adding a small step leaves the coordinate
    // unchanged.
    MindMapNode *far = map.addNode(theme, QPointF(1e18, 0));
    far->setSize(QSizeF(100, 20));
    // Same position as the topic before it, so avoidOverlap starts from a full overlap.
    MindMapNode *child = map.addNode(theme, QPointF(1e18, 0));
    child->setSize(QSizeF(100, 20));
    MindMapNode *grandChild = map.addNode(far, QPointF(1e18, 0));
    grandChild->setSize(QSizeF(100, 20));
    // Runs on another thread so that this one can give up waiting. The map is not touched here
    // until the result is ready.
    auto placed = std::async(std::launch::async, [&] {
        NodeLayouter::avoidOverlap(child);
        NodeLayouter::assignDefaultNodeLocation(grandChild);
    });
    if (placed.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the placement search did not end";
        // Returning would not help: the future from std::async waits in its destructor for the
        // task, so the test would hang there.
        std::_Exit(1);
    }
    EXPECT_TRUE(std::isfinite(child->location().x()));
    EXPECT_TRUE(std::isfinite(grandChild->location().x()));
}
