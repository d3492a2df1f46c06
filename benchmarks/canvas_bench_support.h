#pragma once

// The canvas benchmarks' common ground: a generated balanced map laid out
// strictly to the right, shown in a 1920 x 1080 canvas centred on it, and one
// frame of that canvas painted into an image.
#include <QImage>
#include <QPainter>

#include <memory>

#include "canvas/mind_map_viewer.h"
#include "base/node_shapes.h"
#include "layout/default_map_layout_services.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_node.h"
#include "platform/undo_manager.h"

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

} // namespace quorvix::bench
