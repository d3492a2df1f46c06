// Search per keystroke (an incremental text filter) and validating the whole command table with
// every topic selected, each beside one validation pass of the same map in the same run: every
// topic's display text and size derived again, as after a change of style.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

class FocusedEditor : public MindMapNodeEditor {
public:
    bool isFocused() const override { return true; }
};

void buildMap(MindMap &map, int count) {
    generateMap(map, MapShape::Balanced, count, true);
    map.rethinkCentralThemes();
    map.validateElementStates();
    map.setEnabled(true);
}

// Typing "topic 12" a letter at a time, then again from the start: every keystroke is a new search.
void BM_SearchKeystroke(benchmark::State &state) {
    MindMap map;
    buildMap(map, int(state.range(0)));
    const QString typed = QStringLiteral("topic 12");
    int length = 0;
    qsizetype matches = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        MindMapSearchData data(typed.left(length));
        data.setScope(SearchScopeText);
        map.setSearchData(&data);
        matches += map.searchMatches().size();
    }
    benchmark::DoNotOptimize(matches);
    state.counters["topics"] = double(map.nodes().size());
}

// Every action of the table, asked once, with every topic selected.
void BM_ValidateCommandTable(benchmark::State &state) {
    MindMap map;
    buildMap(map, int(state.range(0)));
    FocusedEditor editor;
    map.setNodeEditor(&editor);
    map.selectAll(ElementTypeNode);
    int enabled = 0;
    for (auto _ : state) {
        for (int i = 0; i < int(MapAction::Count); ++i)
            enabled += map.validateAction(MapAction(i));
    }
    benchmark::DoNotOptimize(enabled);
    state.counters["selected"] = double(map.selection().size());
    map.setNodeEditor(nullptr);
}

// The reference: one validation pass in which every topic derives its display text and size again.
void BM_ReferenceValidationPass(benchmark::State &state) {
    MindMap map;
    buildMap(map, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (const MindMapNodePtr &node : map.nodes())
            node->includeNodeUpdateState(NodeUpdateDisplayText | NodeUpdateSize);
        state.ResumeTiming();
        map.validateElementStates();
    }
    state.counters["topics"] = double(map.nodes().size());
}

} // namespace

BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateCommandTable)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceValidationPass)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the model tests: topics stay where the generator puts them.
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
