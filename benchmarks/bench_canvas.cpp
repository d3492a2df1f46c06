// The map canvas drawing a laid-out map into a 1920 x 1080 picture, each figure
// beside its reference measured in the same run:
// - one canvas frame of a 10,000- and a 50,000-topic map at zoom 1 beside the
//   painter alone on the same viewport (goal: at most 1.5 times), the viewport
//   holding topics ("topics_in_view");
// - the growth of the frame and of the painter from 10,000 to 50,000 topics
//   (goal: at most 5 times each; the view shows as much of either map);
// - the whole map painted into one picture, and at zoom 1 as the tiles that
//   cover it (figures without a ratio: what a frame would cost without culling);
// - one drag step of a topic (move, drop-target test, frame) beside a frame
//   (goal: at most 1.5 times);
// - a frame at zoom 0.1, where the whole map is in view.
// With QUORVIX_CANVAS_SHOTS set to a folder, the frames are kept there as PNG.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "base/node_shapes.h"
#include "canvas/element_mover.h"
#include "canvas/mind_map_viewer.h"
#include "core/initialize_core.h"
#include "layout/default_map_layout_services.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "canvas_bench_support.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_node.h"
#include "platform/undo_manager.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

using Fixture = StrictCanvas;

std::map<int, std::unique_ptr<Fixture>> &fixtures() {
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

Fixture &fixture(int count) {
    auto &slot = fixtures()[count];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        buildStrictCanvas(*slot, count);
    }
    return *slot;
}

void keep(const QImage &image, const QString &name) {
    const QString folder = qEnvironmentVariable("QUORVIX_CANVAS_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// The topics whose frames meet the viewport (map space): a frame of an empty view proves nothing.
int topicsIn(const MindMap &map, const QRectF &viewport) {
    int count = 0;
    for (const MindMapNodePtr &node : map.nodes())
        count += node->bounds().intersects(viewport) ? 1 : 0;
    return count;
}

static void BM_CanvasFrame(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    f.viewer->setUserScaleFactor(1.0);
    f.viewer->scrollMindMapToCenter();
    if (!expectAtLeast(state, "topics_in_view", topicsIn(*f.map, f.viewer->getMapClipRect()), 20))
        return;
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        frame(*f.viewer, image);
    keep(image, QStringLiteral("canvas_%1").arg(state.range(0)));
    expectTopics(state, f.map.get(), state.range(0));
}

static void BM_CanvasFrameZoomedOut(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    f.viewer->setUserScaleFactor(0.1);
    f.viewer->scrollMindMapToCenter();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        frame(*f.viewer, image);
    keep(image, QStringLiteral("canvas_%1_zoom_0.1").arg(state.range(0)));
    f.viewer->setUserScaleFactor(1.0);
    expectTopics(state, f.map.get(), state.range(0));
}

// The painter alone on the canvas's viewport (the reference of a frame).
static void BM_PainterViewport(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    f.viewer->setUserScaleFactor(1.0);
    f.viewer->scrollMindMapToCenter();
    const QRectF viewport = f.viewer->getMapClipRect();
    if (!expectAtLeast(state, "topics_in_view", topicsIn(*f.map, viewport), 20))
        return;
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-viewport.topLeft());
        MindMapPaintSelection selection(f.map.get());
        selection.setToMindMap();
        MindMapPainter::paintMindMap(painter, &selection, 0, viewport);
    }
    expectTopics(state, f.map.get(), state.range(0));
}

// The whole map in one pass into a 4000 x 4000 picture, as the painter's own
// benchmark measures it.
static void BM_PainterWholeMap(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    const QRectF area = MindMapPainter::visualAreaToImageBounds(f.map->getVisualArea(false));
    QImage image(4000, 4000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        const double s = std::min(image.width() / area.width(), image.height() / area.height());
        painter.scale(s, s);
        painter.translate(-area.topLeft());
        MindMapPaintSelection selection(f.map.get());
        selection.setToMindMap();
        MindMapPainter::paintMindMap(painter, &selection, 0, QRectF());
    }
    expectTopics(state, f.map.get(), state.range(0));
}

// The whole map at zoom 1 as the 1920 x 1080 tiles that cover it: a sample of 20
// tiles; all tiles cost the time times tiles_in_map / tiles_painted.
static void BM_PainterSampledTiles(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    const QRectF all = f.map->getVisualArea(false);
    QList<QRectF> tiles;
    for (double y = all.top(); y < all.bottom(); y += 1080)
        for (double x = all.left(); x < all.right(); x += 1920)
            tiles.append(QRectF(x, y, 1920, 1080));
    const qsizetype step = qMax<qsizetype>(1, tiles.size() / 20);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    int painted = 0;
    for (auto _ : state) {
        painted = 0;
        for (qsizetype i = 0; i < tiles.size(); i += step) {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(-tiles.at(i).topLeft());
            MindMapPaintSelection selection(f.map.get());
            selection.setToMindMap();
            MindMapPainter::paintMindMap(painter, &selection, 0, tiles.at(i));
            ++painted;
        }
    }
    state.counters["tiles_painted"] = double(painted);
    state.counters["tiles_in_map"] = double(tiles.size());
    expectTopics(state, f.map.get(), state.range(0));
}

// One step of dragging a topic: the mover moves it and tests for a drop target,
// then the canvas paints a frame.
static void BM_CanvasDragStep(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    f.viewer->setUserScaleFactor(1.0);
    f.viewer->scrollMindMapToCenter();
    const auto [mover, start] = startDragNearViewCentre(f);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        ++step;
        mover->moveSelection(start + QPointF(3 * (step % 40), 2 * (step % 30)));
        frame(*f.viewer, image);
    }
    keep(image, QStringLiteral("canvas_%1_drag").arg(state.range(0)));
    // The reference in the same run: the mean of a step beside the mean of a
    // frame of the same map once the drag has ended (goal: at most 1.5).
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 40; ++i) {
        ++step;
        mover->moveSelection(start + QPointF(3 * (step % 40), 2 * (step % 30)));
        frame(*f.viewer, image);
    }
    const double stepMs = double(clock.nsecsElapsed()) / 1e6 / 40;
    mover->cancelMoveOperation();
    frame(*f.viewer, image); // the first frame after the drag validates the map again
    clock.restart();
    for (int i = 0; i < 40; ++i)
        frame(*f.viewer, image);
    const double frameMs = double(clock.nsecsElapsed()) / 1e6 / 40;
    state.counters["step_ms"] = stepMs;
    state.counters["frame_ms"] = frameMs;
    state.counters["step_per_frame"] = stepMs / frameMs;
    expectTopics(state, f.map.get(), state.range(0));
}

BENCHMARK(BM_CanvasFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_PainterViewport)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_PainterWholeMap)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PainterSampledTiles)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CanvasDragStep)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_CanvasFrameZoomedOut)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = runBenchmarks({
        {"canvas frame ÷ painter on the viewport, 10,000", "BM_CanvasFrame/10000/iterations:40",
         "BM_PainterViewport/10000/iterations:40", 1.5},
        {"canvas frame ÷ painter on the viewport, 50,000", "BM_CanvasFrame/50000/iterations:40",
         "BM_PainterViewport/50000/iterations:40", 1.5},
        {"growth 50k/10k: canvas frame", "BM_CanvasFrame/50000/iterations:40", "BM_CanvasFrame/10000/iterations:40",
         5},
        {"growth 50k/10k: painter on the viewport", "BM_PainterViewport/50000/iterations:40",
         "BM_PainterViewport/10000/iterations:40", 5},
        {"drag step ÷ frame, 50,000", "BM_CanvasDragStep/50000/iterations:40", "BM_CanvasFrame/50000/iterations:40",
         1.5},
    });
    benchmark::Shutdown();
    fixtures().clear();
    return status;
}
