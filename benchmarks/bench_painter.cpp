// Painting a laid-out 50,000-topic map: the whole map into one image, the whole
// map at scale 1 as the 1920 x 1080 tiles that cover it, and one 1920 x 1080
// viewport of it at its centre (clip culling), which must show topics
// ("topics_in_view"); and a 10,000-topic map's 108 x 72 thumbnail. The frame of
// the canvas is measured beside the viewport in bench_canvas.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/initialize_core.h"
#include "layout/default_map_layout_services.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "base/node_shapes.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

// Made once per size; released before the application object goes away.
std::map<int, std::unique_ptr<MindMap>> &laidOutMaps() {
    static std::map<int, std::unique_ptr<MindMap>> maps;
    return maps;
}

MindMap &laidOutMap(int count) {
    auto &slot = laidOutMaps()[count];
    if (!slot) {
        installDefaultLayoutServices();
        initCloudShapePoints();
        slot = std::make_unique<MindMap>();
        generateMap(*slot, MapShape::Balanced, count);
        slot->centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
        slot->requestLayout();
        slot->validateElementStates();
    }
    return *slot;
}

// Paints the area into an image of at most `maxSide` pixels on its longer side.
void paintArea(MindMap &map, const QRectF &area, const QRectF &clip, QImage &image) {
    QPainter painter(&image);
    const double s = std::min(image.width() / area.width(), image.height() / area.height());
    painter.scale(s, s);
    painter.translate(-area.topLeft());
    MindMapPaintSelection selection(&map);
    selection.setToMindMap();
    MindMapPainter::paintMindMap(painter, &selection, 0, clip);
}

} // namespace

static void BM_PaintWholeMap(benchmark::State &state) {
    MindMap &map = laidOutMap(int(state.range(0)));
    const QRectF area = MindMapPainter::visualAreaToImageBounds(map.getVisualArea(false));
    QImage image(4000, 4000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        paintArea(map, area, QRectF(), image);
    }
    expectTopics(state, &map, state.range(0));
    state.SetLabel(QStringLiteral("area %1 x %2").arg(area.width()).arg(area.height()).toStdString());
}

static void BM_PaintViewport(benchmark::State &state) {
    MindMap &map = laidOutMap(int(state.range(0)));
    const QRectF all = map.getVisualArea(false);
    const QRectF viewport(all.center() - QPointF(960, 540), QSizeF(1920, 1080));
    int inView = 0;
    for (const MindMapNodePtr &node : map.nodes())
        inView += node->bounds().intersects(viewport) ? 1 : 0;
    if (!expectAtLeast(state, "topics_in_view", inView, 20))
        return;
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        paintArea(map, viewport, viewport, image);
    }
    expectTopics(state, &map, state.range(0));
}

// The whole map at scale 1, as 1920x1080 tiles: a sample of 20 tiles spread
// over the map is painted; the cost of all tiles is the time times
// tiles_in_map / tiles_painted.
static void BM_PaintSampledTiles(benchmark::State &state) {
    MindMap &map = laidOutMap(int(state.range(0)));
    const QRectF all = map.getVisualArea(false);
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
            paintArea(map, tiles.at(i), tiles.at(i), image);
            ++painted;
        }
    }
    expectTopics(state, &map, state.range(0));
    state.counters["tiles_painted"] = double(painted);
    state.counters["tiles_in_map"] = double(tiles.size());
}

static void BM_Thumbnail(benchmark::State &state) {
    MindMap &map = laidOutMap(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MindMapPainter::createThumbnailImage(&map));
    expectTopics(state, &map, state.range(0));
}

BENCHMARK(BM_PaintWholeMap)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaintSampledTiles)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PaintViewport)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_Thumbnail)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    laidOutMaps().clear();
    return status;
}
