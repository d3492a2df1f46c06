// A drag step works on the moved topics and what hangs on them only. These tests
// drag a topic across a generated map twice, once as the canvas does it and once
// with the whole map treated as changed before every step, and expect the same
// drop targets, places, branch extents, pixels, saved bytes and undo.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

#include "canvas/element_mover.h"
#include "canvas/mind_map_viewer.h"
#include "layout/default_map_layout_services.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "platform/undo_manager.h"

namespace quorvix {
namespace {

// The layouters and the line routing for one test, as the application has them.
class LayoutInstalled {
public:
    LayoutInstalled() : m_previous(MapLayoutServices::instance()) { installDefaultLayoutServices(); }
    ~LayoutInstalled() { MapLayoutServices::setInstance(m_previous); }

private:
    MapLayoutServices *m_previous;
};

class StepDocument : public MindMapDocument {
public:
    UndoManager undo;
    void updateChangeCount(ChangeKind) override {}
    bool isDocumentEdited() const override { return false; }
    UndoManager *undoManager() override { return &undo; }
};

struct Case {
    const char *name;
    bool strictRoot;            // the central theme lays its branch out (its lines are the layouter's)
    ConnectionStyle connection; // centred lines are updated per moved branch, the others for the map
    bool hiddenBranch;          // a hidden topic: the walk and the index skip its branch
    bool pickUpBranch;          // Shift: the dragged topic's branch moves with it
};

// One map with its canvas. Topics: a central theme and `count` topics, breadth
// first with up to four children each, spread so that the drag passes over many.
struct Side {
    StepDocument document;
    std::unique_ptr<MindMap> map;
    std::unique_ptr<MindMapViewer> viewer;

    Side(const Case &c, int count) {
        map = std::make_unique<MindMap>(&document);
        map->newMindMap(QStringLiteral("DRAGSTEPTESTMAP000000000"), false);
        QList<MindMapNode *> all;
        all.append(map->addNode(nullptr, {0, 0}));
        QList<int> perLevel{1};
        QList<int> level{0};
        for (int i = 1; i <= count; ++i) {
            const int parentIndex = (i - 1) / 4;
            const int depth = level.at(parentIndex) + 1;
            if (perLevel.size() <= depth)
                perLevel.append(0);
            const int row = perLevel[depth]++;
            const QPointF at(230.0 * depth, 46.0 * row - 12.0 * count / (depth + 1));
            MindMapNode *node = map->addNode(all.at(parentIndex), at);
            node->setText(QStringLiteral("topic %1").arg(i), TextFormatPlain);
            node->setLocation(at);
            all.append(node);
            level.append(depth);
        }
        for (int i = 0; i < all.size(); ++i)
            all.at(i)->setGuid(QStringLiteral("guid-%1").arg(i));
        all.first()->setLayout(c.strictRoot ? LayoutStrictHorizontal : LayoutFree, DirectionRight, FlowDefault);
        map->changeConnectionStyle(c.connection);
        if (c.hiddenBranch)
            all.at(7)->setVisible(false);
        map->requestLayout();
        map->validateElementStates();
        map->setEnabled(true);
        viewer = std::make_unique<MindMapViewer>();
        viewer->resize(900, 700);
        viewer->setMindMap(map.get());
        viewer->scrollMindMapToCenter();
        EXPECT_EQ(all.first()->layoutMode(), c.strictRoot ? LayoutStrictHorizontal : LayoutFree);
    }
    MindMapNode *node(int i) const { return map->nodes().at(i).get(); }
    int indexOf(const MindMapNode *node) const {
        for (int i = 0; i < map->nodes().size(); ++i)
            if (map->nodes().at(i).get() == node)
                return i;
        return -1;
    }
    QImage frame() const {
        QImage image(900, 700, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        viewer->paintCanvas(painter, QRectF(0, 0, 900, 700));
        return image;
    }
};

// The walk over every topic the index stands for.
MindMapNode *walkedHit(MindMap *map, const QPointF &point, MindMapElement *excluded) {
    MindMapElement *hit = map->hitTestNodes(point, excluded, false);
    return hit && hit->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(hit) : nullptr;
}

class DragStep : public ::testing::TestWithParam<Case> {};

TEST_P(DragStep, TheMovedTopicsAloneGiveWhatTheWholeMapGives) {
    const LayoutInstalled layout;
    const int count = 220;
    // A map laid out before any canvas existed in the process routes the
    // central theme's lines apart from the maps laid out after one (the canvas
    // sets state the layouters read): a map built first keeps that out of the
    // comparison.
    { Side warm(GetParam(), count); }
    Side quick(GetParam(), count);
    Side whole(GetParam(), count);
    QList<std::pair<QString, QPointF>> places;
    for (const MindMapNodePtr &node : quick.map->nodes())
        places.append({node->guid(), node->location()});
    const QByteArray before = quick.map->dataOfType(MindMapFormatXml);
    ASSERT_EQ(before, whole.map->dataOfType(MindMapFormatXml));

    // A topic with a branch below it, dragged over the places of other topics.
    const int dragged = 6;
    QList<QPointF> path;
    for (int target : {30, 31, 45, 2, 80, 120, 12, 3, 150, 151, 200, 7, 9})
        path.append(quick.node(target)->location() + QPointF(3, 2));
    path.append(QPointF(-5000, -5000));
    path.append(quick.node(4)->location());

    const QPointF start = quick.node(dragged)->location();
    int targetsSeen = 0;
    for (Side *side : {&quick, &whole}) {
        bool canSelectBranch = false;
        side->viewer->elementMover()->beginMoveOperation(
            side->node(dragged), GetParam().pickUpBranch ? Qt::ShiftModifier : Qt::NoModifier, start,
            &canSelectBranch);
        side->viewer->elementMover()->startMoving();
    }
    quint64 structure = 0;
    for (const QPointF &point : std::as_const(path)) {
        // After the first step only topics move: nothing counts as a change of the whole map.
        if (structure != 0 && GetParam().connection == ConnectionCentered)
            EXPECT_EQ(quick.map->structureGeneration(), structure);
        whole.map->noteGeometryChanged(); // the whole map counts as changed
        quick.viewer->elementMover()->moveSelection(point);
        whole.viewer->elementMover()->moveSelection(point);
        MindMapNode *quickTarget = quick.map->dropTarget();
        ASSERT_EQ(quick.indexOf(quickTarget), whole.indexOf(whole.map->dropTarget()));
        targetsSeen += quickTarget != nullptr;
        EXPECT_EQ(quick.map->rearrangeMarker().visible(), whole.map->rearrangeMarker().visible());

        // The index answers as the walk over the map, moved topics included.
        MindMap *map = quick.map.get();
        MindMapNode *excluded = map->selectedNode();
        for (int i = 0; i < map->nodes().size(); i += 3) {
            const QPointF probe = map->nodes().at(i)->location() + QPointF(i % 7 - 3, i % 5 - 2);
            ASSERT_EQ(map->hitTestNodes(probe, excluded), walkedHit(map, probe, excluded)) << i;
        }

        whole.map->noteGeometryChanged();
        const QImage quickFrame = quick.frame();
        const QImage wholeFrame = whole.frame();
        ASSERT_TRUE(quickFrame == wholeFrame) << "frame at " << point.x() << ", " << point.y();
        for (int i = 0; i < map->nodes().size(); ++i) {
            ASSERT_EQ(quick.node(i)->location(), whole.node(i)->location()) << i;
            {
                const QRectF q = quick.node(i)->branchPaintBounds(), w = whole.node(i)->branchPaintBounds();
                ASSERT_EQ(q, w) << i << " " << q.x() << "," << q.y() << " " << q.width() << "x" << q.height() << " vs "
                                << w.x() << "," << w.y() << " " << w.width() << "x" << w.height() << " step " << point.x() << "," << point.y();
            }
            ASSERT_EQ(quick.node(i)->parentRelation()->relationPath().bounds(),
                      whole.node(i)->parentRelation()->relationPath().bounds())
                << i;
        }
        structure = quick.map->structureGeneration();
    }
    EXPECT_GT(targetsSeen, 0) << "the drag passed over no topic it could drop on";

    // The drop on the last target, and its undo, give the same maps.
    EXPECT_TRUE(quick.viewer->elementMover()->endMoveOperation());
    EXPECT_TRUE(whole.viewer->elementMover()->endMoveOperation());
    EXPECT_EQ(quick.map->dataOfType(MindMapFormatXml), whole.map->dataOfType(MindMapFormatXml));
    // The drop changed the tree: the hit test answers from the new one.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < quick.map->nodes().size(); i += 5) {
            const QPointF probe = quick.node(i)->location();
            ASSERT_EQ(quick.map->hitTestNodes(probe, nullptr), walkedHit(quick.map.get(), probe, nullptr)) << i;
        }
    ASSERT_TRUE(quick.document.undo.canUndo());
    EXPECT_EQ(quick.document.undo.undoActionName(), whole.document.undo.undoActionName());
    EXPECT_TRUE(quick.document.undo.undo());
    EXPECT_TRUE(whole.document.undo.undo());
    EXPECT_EQ(quick.map->dataOfType(MindMapFormatXml), whole.map->dataOfType(MindMapFormatXml));
    // Every topic is back where it was.
    for (const auto &[guid, location] : std::as_const(places)) {
        for (Side *side : {&quick, &whole}) {
            MindMapNode *node = side->map->nodeWithGuid(guid);
            ASSERT_TRUE(node) << guid.toStdString();
            EXPECT_EQ(node->location(), location) << guid.toStdString();
        }
    }
    EXPECT_TRUE(quick.frame() == whole.frame());
}

INSTANTIATE_TEST_SUITE_P(Maps, DragStep,
                         ::testing::Values(Case{"FreeCentred", false, ConnectionCentered, false, false},
                                           Case{"FreeCentredBranch", false, ConnectionCentered, false, true},
                                           Case{"FreeCentredHidden", false, ConnectionCentered, true, false},
                                           Case{"StrictCentred", true, ConnectionCentered, false, false},
                                           Case{"StrictCentredBranch", true, ConnectionCentered, false, true},
                                           Case{"FreeLeftRight", false, ConnectionLeftRight, false, false},
                                           Case{"FreeBaseline", false, ConnectionBaseline, true, true}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Escape after a drag puts every topic back (the reload makes new topics), and
// the next drag on the reloaded map finds its targets through fresh caches.
TEST(DragStepCancel, EscapeRestoresTheTopicsAndTheNextDragFindsTargets) {
    const LayoutInstalled layout;
    Side side(Case{"", false, ConnectionCentered, false, false}, 120);
    QList<std::pair<QString, QPointF>> places;
    for (const MindMapNodePtr &node : side.map->nodes())
        places.append({node->guid(), node->location()});
    auto topic = [&side](int i) { return side.map->nodeWithGuid(QStringLiteral("guid-%1").arg(i)); };
    ElementMover *mover = side.viewer->elementMover();
    for (int round = 0; round < 2; ++round) {
        bool canSelectBranch = false;
        const QPointF start = topic(5)->location();
        mover->beginMoveOperation(topic(5), Qt::NoModifier, start, &canSelectBranch);
        mover->startMoving();
        for (int target : {40, 41, 60})
            mover->moveSelection(topic(target)->location());
        side.frame();
        EXPECT_EQ(side.map->dropTarget(), topic(60));
        EXPECT_EQ(side.map->hitTestNodes(topic(40)->location(), topic(5)),
                  walkedHit(side.map.get(), topic(40)->location(), topic(5)));
        mover->cancelMoveOperation();
        for (const auto &[guid, location] : std::as_const(places)) {
            MindMapNode *node = side.map->nodeWithGuid(guid);
            ASSERT_TRUE(node) << guid.toStdString();
            EXPECT_EQ(node->location(), location) << guid.toStdString();
        }
    }
}

} // namespace
} // namespace quorvix
