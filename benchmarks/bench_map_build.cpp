// Building a map of N topics in one update batch and validating it, beside the
// plain cost of allocating the same number of topics (the reference).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

static void BM_BuildAndValidate(benchmark::State &state) {
    const auto shape = MapShape(state.range(0));
    const int count = int(state.range(1));
    for (auto _ : state) {
        MindMap map;
        generateMap(map, shape, count);
        map.validateElementStates();
        benchmark::DoNotOptimize(map.nodes().size());
    }
    state.SetLabel(mapShapeName(shape));
    state.counters["topics"] = count;
    state.counters["per_topic_ns"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reference: only the allocation of bare topics in a flat list.
static void BM_ReferenceAllocateTopics(benchmark::State &state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        MindMap map;
        map.newMindMap(QStringLiteral("0123456789ABCDEF01234567"), false);
        QList<MindMapNodePtr> list;
        list.reserve(count);
        for (int i = 0; i < count; ++i)
            list.append(MindMapNode::create(&map, nullptr, QPointF(i, i), true));
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["topics"] = count;
}

BENCHMARK(BM_BuildAndValidate)
    ->ArgsProduct({{int(MapShape::Balanced), int(MapShape::Deep), int(MapShape::Wide)}, {1000, 10000, 50000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceAllocateTopics)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
