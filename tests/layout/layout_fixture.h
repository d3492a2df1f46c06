/*
 * Gives layout tests an empty map with layout services installed, so that a test can build a small
 * tree from exact sizes, run a layouter and compare coordinates worked out by hand. The services
 * are one shared instance: SetUp installs them before the map is filled, and TearDown clears them
 * before the map member is destroyed. The helpers set styles before a layout and give access to
 * the resulting line.
 */
#pragma once

#include <gtest/gtest.h>

#include "layout/default_map_layout_services.h"
#include "base/relation_path.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"

namespace quorvix::testing {

// A fresh map with the default layout services installed; topics get their sizes
// directly.
class LayoutFixture : public ::testing::Test {
protected:
    void SetUp() override {
        installDefaultLayoutServices();
        map.newMindMap(QString(), false);
    }
    void TearDown() override { MapLayoutServices::setInstance(nullptr); }

    MindMapNode *addTopic(MindMapNode *parent, QSizeF size, QPointF at = QPointF()) {
        MindMapNode *node = map.addNode(parent, at);
        node->setSize(size);
        if (!parent)
            node->setLocation(at);
        return node;
    }
    // Returned by reference, so tests can also set inputs such as leadOutWidth before a layout. It
    // works for a root too.
    static RelationPath &path(MindMapNode *node) { return node->parentRelation()->relationPath(); }
    static void setPathStyle(MindMapNode *node, RelationPathStyle style) {
        node->parentRelation()->style()->changePathStyle(style);
    }
    static void setBorder(MindMapNode *node, NodeBorderStyle style) {
        node->style()->changeBorderStyle(style);
    }
    void setConnection(ConnectionStyle style) {
        map.style()->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
        map.style()->setConnectionStyle(style);
    }

    MindMap map;
};

} // namespace quorvix::testing

// Evaluates the point once. The do-while makes it a single statement, so it can be the body of an
// unbraced loop.
#define EXPECT_POINT(actual, ex, ey)                                                                         \
    do {                                                                                                     \
        const QPointF p_ = (actual);                                                                         \
        EXPECT_NEAR(p_.x(), (ex), 1e-6);                                                                     \
        EXPECT_NEAR(p_.y(), (ey), 1e-6);                                                                     \
    } while (0)
