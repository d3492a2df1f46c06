// Automatic layout of generated maps in each layout mode, beside the parent-line
// routing of the same map left free-form (the reference: one walk over all topics).
// Growth from 10,000 to 50,000 topics reads from the per-topic figure; the relayout
// after one topic's text changes reads against a full layout of the same map.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "core/initialize_core.h"
#include "model/node_layout_params.h"
#include "layout/parent_relation_paths_builder.h"
#include "layout/strict_node_layouter.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

void setPerTopic(benchmark::State &state, int count) {
    state.counters["topics"] = count;
    state.counters["per_topic_ns"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

MindMapNode *prepare(MindMap &map, MapShape shape, int count, int mode) {
    generateMap(map, shape, count);
    map.validateElementStates();
    MindMapNode *theme = map.centralThemes().first().get();
    theme->setLayout(mode, defaultLayoutDirection2(mode), defaultLayoutFlow(mode));
    return theme;
}

} // namespace

static void BM_LayoutBranch(benchmark::State &state) {
    const auto shape = MapShape(state.range(0));
    const int mode = int(state.range(1));
    const int count = int(state.range(2));
    MindMap map;
    MindMapNode *theme = prepare(map, shape, count, mode);
    for (auto _ : state)
        StrictNodeLayouter::layoutBranch(theme, mode);
    state.SetLabel(QStringLiteral("%1 mode %2").arg(mapShapeName(shape)).arg(mode).toStdString());
    setPerTopic(state, count);
}

// Reference: the centred routing of the whole map, a single walk that sets every line.
static void BM_ReferenceRouteFreeForm(benchmark::State &state) {
    const auto shape = MapShape(state.range(0));
    const int count = int(state.range(1));
    MindMap map;
    MindMapNode *theme = prepare(map, shape, count, LayoutFree);
    for (auto _ : state)
        ParentRelationPathsBuilder::updateCenterConnectedPaths(theme, true);
    state.SetLabel(mapShapeName(shape));
    setPerTopic(state, count);
}

// The map's layout pass after one topic's text (and so its size) changed, beside
// the same pass requested without any change (arg 0).
static void BM_RelayoutAfterTextChange(benchmark::State &state) {
    const bool change = state.range(0) != 0;
    const int count = int(state.range(1));
    MindMap map;
    prepare(map, MapShape::Balanced, count, LayoutStrictHorizontal);
    MindMapNode *topic = map.nodes().at(map.nodes().size() / 2).get();
    int round = 0;
    for (auto _ : state) {
        if (change) {
            topic->setText(QStringLiteral("changed %1").arg(++round), TextFormatPlain);
            topic->setSize(QSizeF(100 + round % 7, 20));
        }
        map.requestLayout();
        map.validateElementStates();
    }
    state.SetLabel(change ? "one text changed" : "full layout");
    setPerTopic(state, count);
}

static void layoutArgs(benchmark::internal::Benchmark *b) {
    for (int shape : {int(MapShape::Balanced), int(MapShape::Deep), int(MapShape::Wide)})
        for (int mode = 1; mode <= 6; ++mode)
            for (int count : {10000, 50000})
                b->Args({shape, mode, count});
}

BENCHMARK(BM_LayoutBranch)->Apply(layoutArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceRouteFreeForm)
    ->ArgsProduct({{int(MapShape::Balanced), int(MapShape::Deep), int(MapShape::Wide)}, {10000, 50000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutAfterTextChange)->ArgsProduct({{0, 1}, {10000, 50000}})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    initializeCore();
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
