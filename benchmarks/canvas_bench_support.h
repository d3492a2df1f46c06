#pragma once

// The canvas benchmarks' common ground: a generated balanced map laid out
// strictly to the right, shown in a 1920 x 1080 canvas centred on it, one
// frame of that canvas painted into an image, and the repaints that follow an
// edit: after the selection moved to a neighbour, and after a dragged topic moved.
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <memory>
#include <utility>

#include "canvas/element_mover.h"
#include "canvas/mind_map_viewer.h"
#include "base/node_shapes.h"
#include "layout/mind_map_painter.h"
#include "layout/default_map_layout_services.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_node.h"
#include "platform/undo_manager.h"
#include "platform/user_defaults.h"

namespace quorvix::bench {

class BenchDocument : public MindMapDocument {
public:
    UndoManager undo;
    void updateChangeCount(ChangeKind) override {}
    bool isDocumentEdited() const override { return false; }
    UndoManager *undoManager() override { return &undo; }
};

struct StrictCanvas {
    BenchDocument document;
    std::unique_ptr<MindMap> map;
    std::unique_ptr<MindMapViewer> viewer;
};

// Fills `canvas` (a fresh one) with a generated map of `count` topics.
inline void buildStrictCanvas(StrictCanvas &canvas, int count) {
    installDefaultLayoutServices();
    // As the application registers it: the central theme's lines leave from its centre, for every
    // map of the run (the first canvas made would otherwise turn it off for the maps after it).
    UserDefaults::standardUserDefaults().registerDefaults({{QStringLiteral("centerConnectedCentralThemes"), true}});
    initCloudShapePoints();
    canvas.map = std::make_unique<MindMap>(&canvas.document);
    generateMap(*canvas.map, MapShape::Balanced, count);
    canvas.map->centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
    canvas.map->requestLayout();
    canvas.map->validateElementStates();
    canvas.map->setEnabled(true);
    canvas.viewer = std::make_unique<MindMapViewer>();
    canvas.viewer->resize(1920, 1080);
    canvas.viewer->setMindMap(canvas.map.get());
    canvas.viewer->scrollMindMapToCenter();
}

inline void frame(MindMapViewer &viewer, QImage &image) {
    QPainter painter(&image);
    viewer.paintCanvas(painter, QRectF(0, 0, 1920, 1080));
}

// The topic nearest to the view's centre that has a parent (and, when asked, children).
inline MindMapNode *topicNearViewCentre(const MindMap &map, const MindMapViewer &viewer,
                                        bool withChildren = false) {
    const QPointF centre = viewer.viewToMapSpace(viewer.getViewCenterPoint());
    MindMapNode *found = nullptr;
    double best = 1e300;
    for (const MindMapNodePtr &node : map.nodes()) {
        const QPointF d = node->location() - centre;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (node->parent() && (!withChildren || node->childCount() > 0) && distance < best) {
            best = distance;
            found = node.get();
        }
    }
    return found;
}

inline MindMapNode *topicNearViewCentre(StrictCanvas &canvas) {
    return topicNearViewCentre(*canvas.map, *canvas.viewer);
}

// Paints what the canvas repaints after the selection went from one element to another: where
// the selected look was and where it is now.
inline void paintSelectionChange(MindMapViewer &viewer, MindMapElement *from, MindMapElement *to,
                                 QImage &image) {
    const QRectF area = MindMapPainter::selectedLookRect(from).united(MindMapPainter::selectedLookRect(to));
    const QRectF view = viewer.mapRectToViewRect(area).adjusted(-2, -2, 2, 2);
    QPainter painter(&image);
    painter.setClipRect(view);
    viewer.paintCanvas(painter, view);
}

// The repaint that follows an arrow key: the selection goes from the topic near the view's centre
// to its parent and back, and the canvas paints where the selected look was and where it is now,
// as it does for a change of the selection alone. Answers the milliseconds of the mean repaint.
inline double selectionRepaintMs(StrictCanvas &canvas, int repaints = 20) {
    MindMapNode *near = topicNearViewCentre(canvas);
    MindMapNode *pair[2] = {near, near->parent()};
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    canvas.map->setSelectedElement(pair[0]);
    frame(*canvas.viewer, image);
    qint64 nanoseconds = 0;
    for (int i = 1; i <= repaints; ++i) {
        QElapsedTimer clock;
        clock.start();
        MindMapNode *from = pair[(i + 1) % 2];
        MindMapNode *to = pair[i % 2];
        canvas.map->setSelectedElement(to);
        paintSelectionChange(*canvas.viewer, from, to, image);
        nanoseconds += clock.nsecsElapsed();
    }
    canvas.map->setSelectedElement(nullptr);
    return double(nanoseconds) / 1e6 / repaints;
}

// Starts dragging the topic near the view's centre; answers the canvas's mover and where the
// topic started.
inline std::pair<ElementMover *, QPointF> startDragNearViewCentre(StrictCanvas &canvas) {
    MindMapNode *dragged = topicNearViewCentre(canvas);
    ElementMover *mover = canvas.viewer->elementMover();
    const QPointF start = dragged->location();
    bool canSelectBranch = false;
    mover->beginMoveOperation(dragged, Qt::NoModifier, start, &canSelectBranch);
    mover->startMoving();
    return {mover, start};
}

// The repaint that follows a step of dragging the topic near the view's centre: the mover has
// moved it (not measured), then the canvas paints the frame of the changed map. Answers the
// milliseconds of the mean repaint; the drag is cancelled afterwards.
inline double dragRepaintMs(StrictCanvas &canvas, int repaints = 20) {
    const auto [mover, start] = startDragNearViewCentre(canvas);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    qint64 nanoseconds = 0;
    for (int i = 1; i <= repaints; ++i) {
        mover->moveSelection(start + QPointF(3 * (i % 40), 2 * (i % 30)));
        QElapsedTimer clock;
        clock.start();
        frame(*canvas.viewer, image);
        nanoseconds += clock.nsecsElapsed();
    }
    mover->cancelMoveOperation();
    frame(*canvas.viewer, image);
    return double(nanoseconds) / 1e6 / repaints;
}

} // namespace quorvix::bench
