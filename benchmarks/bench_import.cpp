// Opening a FreeMind file until the map is laid out and ready to draw, beside reading the same map
// from the program's own map document (both written by the generator from one map, whose central
// theme lays its branch out horizontally as an imported map's does). The ratio import ÷ own format
// and the growth from 10,000 to 50,000 topics are what to read.
//
// Importing a text outline whose lines all begin with "[" (notes that never close) beside one of
// as many plain lines: the ratio stays near 1 at 5,000 and 20,000 lines when no line is scanned
// twice.
#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "private_user_state.h"
#include "ratio_report.h"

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

// A flat outline of `count` lines below a central theme; with `openNotes` every line begins with
// "[" and no "]" follows.
QByteArray textOutline(int count, bool openNotes) {
    QByteArray text = "Theme\n";
    for (int i = 0; i < count; ++i)
        text += (openNotes ? "\t[line " : "\tline ") + QByteArray::number(i) + "\n";
    return text;
}

void importText(benchmark::State &state, bool openNotes) {
    const int count = int(state.range(0));
    const QByteArray data = textOutline(count, openNotes);
    for (auto _ : state) {
        MindMap map(nullptr, CustomImageStore::nullImageStore());
        if (!map.readFromData(data, QString(), MindMapFormatText) || map.nodes().size() != count + 1) {
            state.SkipWithError("the outline did not import whole");
            break;
        }
        state.PauseTiming();
        map.internalClearDiagram();
        state.ResumeTiming();
    }
    state.counters["per_line"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ImportTextOutlineOfOpenNotes(benchmark::State &state) {
    importText(state, true);
}

// The reference: as many plain lines.
void BM_ImportTextOutlineOfPlainLines(benchmark::State &state) {
    importText(state, false);
}

} // namespace

BENCHMARK(BM_ImportTextOutlineOfOpenNotes)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTextOutlineOfPlainLines)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFreeMind)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOwnFormat)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    initializeCore(CoreService::All);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    documents().clear();
    return status;
}
