// One editing command with its whole-map undo and redo, beside a plain write plus read of the same
// map. Every command snapshots the map, undo reloads one and the redo right after it puts back the
// topics the undo replaced (reading the snapshot's meta data only), so the command's cost
// reads as a ratio to write + read and to one whole load; the growth from 10,000 to 50,000 topics is the
// other figure. The same three keys come once more as a user's do, each once the map is quiet: the
// snapshot the key's step needs has then been taken ahead between events (the turns waited for are
// not timed), so the keys themselves write no snapshot, and the undo puts back the copy of the
// elements read ahead from it instead of reading the snapshot's topics. Last, the longest turn of
// the event loop while that snapshot and copy are taken ahead on a map laid out as on screen: what
// a key pressed meanwhile may wait for.
#include "base/text_size_calculator.h"
#include "core/initialize_core.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "layout/default_map_layout_services.h"
#include "map_generator.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_format.h"
#include "platform/memory_tuning.h"
#include "platform/undo_manager.h"
#include "private_user_state.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>

#include <algorithm>
#include <ctime>
#include <functional>

using namespace quorvix;

namespace {

class BenchDocument : public MindMapDocument {
public:
    UndoManager undo;
    void updateChangeCount(ChangeKind) override {}
    bool isDocumentEdited() const override { return true; }
    UndoManager *undoManager() override { return &undo; }
};

void buildMap(MindMap &map, int count) {
    bench::generateMap(map, bench::MapShape::Balanced, count, true);
    map.rethinkCentralThemes();
    map.validateElementStates();
    map.setEnabled(true);
}

// Delete one leaf topic, undo, redo: one snapshot for the command, then one written and one read
// for each of undo and redo.
void BM_CommandUndoRedo(benchmark::State &state) {
    BenchDocument document;
    MindMap map(&document);
    buildMap(map, int(state.range(0)));
    if (!bench::expectTopics(state, &map, state.range(0)))
        return;
    for (auto _ : state) {
        map.setSelectedElement(map.nodes().last().get());
        map.deleteSelection();
        document.undo.undo();
        document.undo.redo();
    }
    // One leaf fewer for every round: its redo deleted it again.
    bench::expectInput(state, "topics_after", double(map.nodes().size()),
                       double(state.range(0) - state.iterations()));
}

// Turns the event loop until the map's next step finds its snapshot taken ahead, and the copy of
// its elements read from it.
bool waitUntilTakenAhead(MindMap &map) {
    // Some of it waits for the selection to rest: turned for a minute at most.
    QElapsedTimer waited;
    waited.start();
    while (!map.elementsCopiedAhead()) {
        if (waited.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// The same delete, undo and redo, each key once the map is quiet.
void BM_CommandUndoRedoTakenAhead(benchmark::State &state) {
    BenchDocument document;
    MindMap map(&document);
    buildMap(map, int(state.range(0)));
    if (!bench::expectTopics(state, &map, state.range(0)))
        return;
    const std::function<void()> keys[] = {[&] { map.deleteSelection(); }, [&] { document.undo.undo(); },
                                          [&] { document.undo.redo(); }};
    for (auto _ : state) {
        state.PauseTiming();
        map.setSelectedElement(map.nodes().last().get());
        state.ResumeTiming();
        for (const std::function<void()> &key : keys) {
            state.PauseTiming();
            const bool taken = waitUntilTakenAhead(map);
            state.ResumeTiming();
            if (!taken) {
                state.SkipWithError("the snapshot was never taken ahead");
                return;
            }
            key();
        }
    }
    bench::expectInput(state, "topics_after", double(map.nodes().size()),
                       double(state.range(0) - state.iterations()));
}

// This thread's CPU time, in seconds.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The turns of the event loop while a quiet map, laid out strictly to the right as on screen, has
// its snapshot taken ahead and the copy of its elements read from it: a key pressed meanwhile waits
// for the turn that is running. The time is the longest such turn (this thread's CPU time).
void BM_LongestTurnTakingAhead(benchmark::State &state) {
    MapLayoutServices *before = MapLayoutServices::instance();
    installDefaultLayoutServices();
    const auto restore = qScopeGuard([before] { MapLayoutServices::setInstance(before); });
    BenchDocument document;
    MindMap map(&document);
    buildMap(map, int(state.range(0)));
    map.centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
    map.validateElementStates();
    if (!bench::expectTopics(state, &map, state.range(0)))
        return;
    map.setSelectedElement(map.nodes().last().get());
    double turns = 0;
    for (auto _ : state) {
        // A change drops the snapshot and the copy: both are taken again once the map rests.
        map.noteContentChanged();
        double longest = 0;
        QElapsedTimer waited;
        waited.start();
        while (!map.elementsCopiedAhead()) {
            if (waited.elapsed() > 60000) {
                state.SkipWithError("the snapshot was never taken ahead");
                return;
            }
            const double start = threadSeconds();
            QCoreApplication::processEvents();
            longest = std::max(longest, threadSeconds() - start);
            ++turns;
        }
        state.SetIterationTime(longest);
    }
    state.counters["turns"] = benchmark::Counter(turns, benchmark::Counter::kAvgIterations);
}

// The reference: the same map written once and read once into a map.
void BM_WriteAndRead(benchmark::State &state) {
    MindMap map;
    buildMap(map, int(state.range(0)));
    MindMap target;
    for (auto _ : state) {
        const QByteArray data = QvrxMindMapWriter::writeMindMap(&map);
        if (!target.readFromData(data, QString(), MindMapFormatXml)) {
            state.SkipWithError("the map was not read");
            break;
        }
    }
    bench::expectTopics(state, &target, state.range(0));
}

// The reference of the figure: one whole load of the same map's document.
void BM_WholeLoad(benchmark::State &state) {
    MindMap map;
    buildMap(map, int(state.range(0)));
    const QByteArray data = QvrxMindMapWriter::writeMindMap(&map);
    MindMap target;
    for (auto _ : state) {
        if (!target.readFromData(data, QString(), MindMapFormatXml)) {
            state.SkipWithError("the map was not read");
            break;
        }
    }
    bench::expectTopics(state, &target, state.range(0));
}

// The same load as the first open of the map: no text size remembered from an earlier load. Every
// timed load goes over the map the one before read, the first one too: a load into an empty map
// frees nothing, and at 50,000 topics it was every other iteration.
void BM_WholeLoadFirstOpen(benchmark::State &state) {
    MindMap map;
    buildMap(map, int(state.range(0)));
    const QByteArray data = QvrxMindMapWriter::writeMindMap(&map);
    MindMap target;
    if (!target.readFromData(data, QString(), MindMapFormatXml)) {
        state.SkipWithError("the map was not read");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        TextSizeCalculator::instance().clearCache();
        state.ResumeTiming();
        if (!target.readFromData(data, QString(), MindMapFormatXml)) {
            state.SkipWithError("the map was not read");
            break;
        }
    }
    bench::expectTopics(state, &target, state.range(0));
}

} // namespace

BENCHMARK(BM_CommandUndoRedo)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandUndoRedoTakenAhead)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongestTurnTakingAhead)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndRead)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLoad)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLoadFirstOpen)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // As the application sets its allocator up; QUORVIX_DEFAULT_MALLOC=1 measures without.
    if (qEnvironmentVariableIsEmpty("QUORVIX_DEFAULT_MALLOC"))
        keepFreedMemoryForReuse();
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({
        {"delete + undo + redo ÷ one whole load, 10k", "BM_CommandUndoRedo/10000", "BM_WholeLoad/10000", 1},
        {"delete + undo + redo ÷ one whole load, 50k", "BM_CommandUndoRedo/50000", "BM_WholeLoad/50000", 1},
        {"delete + undo + redo ÷ write + read, 50k", "BM_CommandUndoRedo/50000", "BM_WriteAndRead/50000", 0},
        {"growth 50k/10k: delete + undo + redo", "BM_CommandUndoRedo/50000", "BM_CommandUndoRedo/10000", 5},
        {"keys taken ahead: delete + undo + redo ÷ one whole load, 10k", "BM_CommandUndoRedoTakenAhead/10000",
         "BM_WholeLoad/10000", 2},
        {"keys taken ahead: delete + undo + redo ÷ one whole load, 50k", "BM_CommandUndoRedoTakenAhead/50000",
         "BM_WholeLoad/50000", 2},
        {"growth 50k/10k: keys taken ahead", "BM_CommandUndoRedoTakenAhead/50000",
         "BM_CommandUndoRedoTakenAhead/10000", 5},
        {"longest turn while the copy is taken ahead ÷ one whole load, 50k", "BM_LongestTurnTakingAhead/50000",
         "BM_WholeLoad/50000", 0},
        {"growth 50k/10k: whole load, first open", "BM_WholeLoadFirstOpen/50000",
         "BM_WholeLoadFirstOpen/10000", 5},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    return status;
}
