// Drops into the canvas, each figure beside its reference measured in the same run:
// - one drag-move over a 50,000-topic map (hit test, drop-target mark, frame of
//   1920 x 1080) beside one canvas frame of the same viewport (goal: at most 1.2
//   times), once staying over one topic and once moving onto another topic on
//   every step (the mark changes and the canvas repaints);
// - dropping a 1,000-line text beside MindMap::textDropped alone with the same
//   text at the same point (goal: at most 1.2 times).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include "base/node_shapes.h"
#include "canvas/mind_map_drop_handler.h"
#include "canvas/mind_map_viewer.h"
#include "core/initialize_core.h"
#include "layout/default_map_layout_services.h"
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

struct Fixture : StrictCanvas {
    MindMapDropHandler *handler = nullptr;
};

// Released before the application object goes away: a canvas must not outlive it.
std::map<int, std::unique_ptr<Fixture>> &fixtures() {
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

Fixture &fixture(int count) {
    auto &slot = fixtures()[count];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        buildStrictCanvas(*slot, count);
        auto handler = std::make_unique<MindMapDropHandler>(slot->viewer.get());
        slot->handler = handler.get();
        slot->viewer->setDropHandler(std::move(handler));
    }
    return *slot;
}

// Two topics in view, as view points.
std::pair<QPointF, QPointF> twoTopicsInView(Fixture &f) {
    const QRectF clip = f.viewer->getMapClipRect();
    QList<QPointF> found;
    for (const MindMapNodePtr &node : f.map->nodes()) {
        if (clip.adjusted(100, 100, -100, -100).contains(node->location()))
            found.append(f.viewer->mapToViewSpace(node->location()));
        if (found.size() == 2)
            break;
    }
    return {found.value(0), found.value(1)};
}

} // namespace

// Builds the map and the canvas once, so that the figures below measure only their own work.
static void BM_Setup(benchmark::State &state) {
    for (auto _ : state)
        fixture(int(state.range(0)));
}

static void BM_CanvasFrame(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame(*f.viewer, image);
    for (auto _ : state)
        frame(*f.viewer, image);
    expectTopics(state, f.map.get(), state.range(0));
}

// range(1): 0 stays over one topic, 1 moves onto the other topic on every step.
static void BM_DragMove(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    const auto [first, second] = twoTopicsInView(f);
    QMimeData data;
    data.setColorData(QColor(Qt::red));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    f.handler->dragOperation(&data, first);
    frame(*f.viewer, image);
    bool onSecond = false;
    for (auto _ : state) {
        if (state.range(1) == 1)
            onSecond = !onSecond;
        const QPointF p = (onSecond ? second : first) + QPointF(onSecond ? 1 : -1, 0);
        if (f.handler->dragOperation(&data, p) != Qt::CopyAction)
            state.SkipWithError("no topic under the pointer");
        frame(*f.viewer, image);
    }
    f.handler->dragExited();
    expectTopics(state, f.map.get(), state.range(0));
}

namespace {

QString thousandLines() {
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("Line %1 of the dropped text\n").arg(i + 1);
    return text;
}

// Drops the text on empty canvas with nothing selected, then removes the new central theme.
template <class Drop> void dropText(benchmark::State &state, Drop drop) {
    Fixture &f = fixture(1000);
    const QPointF empty = f.viewer->mapToViewSpace(f.map->getVisualArea(false).topLeft() - QPointF(400, 400));
    const QPointF mapPoint = f.viewer->viewToMapSpace(empty);
    for (auto _ : state) {
        state.PauseTiming();
        f.map->setSelectedElement(nullptr);
        const qsizetype themes = f.map->centralThemes().size();
        state.ResumeTiming();
        drop(f, empty, mapPoint);
        state.PauseTiming();
        if (f.map->centralThemes().size() != themes + 1)
            state.SkipWithError("the text made no central theme");
        f.map->removeMindMapNode(f.map->centralThemes().last().get());
        state.ResumeTiming();
    }
}

} // namespace

static void BM_TextDrop(benchmark::State &state) {
    QMimeData data;
    data.setText(thousandLines());
    dropText(state, [&data](Fixture &f, const QPointF &viewPoint, const QPointF &) {
        f.handler->performDragOperation(&data, viewPoint);
    });
}

static void BM_TextDroppedAlone(benchmark::State &state) {
    const QString text = thousandLines();
    dropText(state, [&text](Fixture &f, const QPointF &, const QPointF &mapPoint) {
        f.map->textDropped(text, mapPoint);
    });
}

BENCHMARK(BM_Setup)->Arg(50000)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CanvasFrame)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_DragMove)->Args({50000, 0})->Args({50000, 1})->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_TextDroppedAlone)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TextDrop)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks({
        {"drag-move over one topic ÷ canvas frame, 50,000", "BM_DragMove/50000/0/iterations:40",
         "BM_CanvasFrame/50000/iterations:40", 1.2},
        {"drag-move onto another topic ÷ canvas frame, 50,000", "BM_DragMove/50000/1/iterations:40",
         "BM_CanvasFrame/50000/iterations:40", 1.2},
        {"text drop ÷ textDropped alone, 1,000 lines", "BM_TextDrop/iterations:20",
         "BM_TextDroppedAlone/iterations:20", 1.2},
    });
    fixtures().clear();
    benchmark::Shutdown();
    return status;
}
