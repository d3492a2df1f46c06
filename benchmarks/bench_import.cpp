// Opening a FreeMind file until the map is laid out and ready to draw, beside reading the same map
// from the program's own map document (both written by the generator from one map, whose central
// theme lays its branch out horizontally as an imported map's does). The ratio import ÷ own format
// and the growth from 10,000 to 50,000 topics are what to read.
#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <map>

using namespace quorvix;

namespace {

std::map<int, bench::GeneratedDocuments> &documents() {
    static std::map<int, bench::GeneratedDocuments> all;
    return all;
}

const bench::GeneratedDocuments &documentsFor(int count) {
    auto it = documents().find(count);
    if (it == documents().end())
        it = documents().emplace(count, bench::generateDocuments(bench::MapShape::Balanced, count)).first;
    return it->second;
}

void readUntilReadyToDraw(benchmark::State &state, int format) {
    const int count = int(state.range(0));
    const bench::GeneratedDocuments &docs = documentsFor(count);
    const QByteArray &data = format == MindMapFormatFreeMind ? docs.freemind : docs.mapDocument;
    for (auto _ : state) {
        MindMap map(nullptr, CustomImageStore::nullImageStore());
        const bool ok = map.readFromData(data, QString(), format);
        if (!ok || map.nodes().size() != count || map.needsLayout()) {
            state.SkipWithError("the map did not load whole and laid out");
            break;
        }
        benchmark::DoNotOptimize(map.nodes().constLast()->location());
        state.PauseTiming(); // releasing the map is not part of opening it
        map.internalClearDiagram();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(data.size());
    state.counters["per_topic"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ImportFreeMind(benchmark::State &state) {
    readUntilReadyToDraw(state, MindMapFormatFreeMind);
}

// The reference: the same map from the program's own map document.
void BM_ReadOwnFormat(benchmark::State &state) {
    readUntilReadyToDraw(state, MindMapFormatXml);
}

} // namespace

BENCHMARK(BM_ImportFreeMind)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOwnFormat)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    initializeCore(CoreService::All);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    documents().clear();
    return 0;
}
