// The branch commands on a whole generated map of 10,000 and 50,000 topics:
// expand all, collapse all, a quarter turn and a mirror of the branch, each
// run as the user runs it (undo snapshot, one batch, the validation after it),
// beside one full automatic layout of a map of the same size (the reference).
// Growth from 10,000 to 50,000 topics reads from the per-topic figures.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>

#include "core/initialize_core.h"
#include "layout/strict_node_layouter.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/node_layout_params.h"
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

MindMapNode *prepare(MindMap &map, int count) {
    generateMap(map, MapShape::Balanced, count);
    map.validateElementStates();
    MindMapNode *theme = map.centralThemes().first().get();
    map.setSelectedElement(theme);
    return theme;
}

enum Command { ExpandAll = 0, CollapseAll = 1, Rotate = 2, Flip = 3 };

const char *commandName(int command) {
    switch (command) {
    case ExpandAll:
        return "expand all";
    case CollapseAll:
        return "collapse all";
    case Rotate:
        return "rotate by 90 degrees";
    default:
        return "flip";
    }
}

} // namespace

// Reference: one full layout of a map of the same size (strict horizontal).
static void BM_ReferenceFullLayout(benchmark::State &state) {
    const int count = int(state.range(0));
    MindMap map;
    MindMapNode *theme = prepare(map, count);
    theme->setLayout(LayoutStrictHorizontal, defaultLayoutDirection2(LayoutStrictHorizontal),
                     defaultLayoutFlow(LayoutStrictHorizontal));
    map.validateElementStates();
    for (auto _ : state)
        StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
    state.SetLabel("full layout");
    setPerTopic(state, count);
}

// The command as the user runs it (arg 2 = 1: with its whole-map undo
// snapshot) or the branch work alone (0: the same batch and validation).
static void BM_BranchCommand(benchmark::State &state) {
    const int command = int(state.range(0));
    const int count = int(state.range(1));
    const bool withUndo = state.range(2) != 0;
    MindMap map;
    MindMapNode *theme = prepare(map, count);
    for (auto _ : state) {
        if (command == ExpandAll || command == CollapseAll) {
            state.PauseTiming();
            // Start from the opposite state, outside the measurement.
            if (command == ExpandAll)
                theme->fullCollapse();
            else
                theme->fullExpand();
            map.validateElementStates();
            state.ResumeTiming();
        }
        if (!withUndo)
            map.setUndoManager(nullptr);
        switch (command) {
        case ExpandAll:
            map.fullExpand();
            break;
        case CollapseAll:
            map.fullCollapse();
            break;
        case Rotate:
            map.rotateBranchBy(M_PI / 2);
            break;
        default:
            map.flipBranch(true);
            break;
        }
        map.validateElementStates();
    }
    state.SetLabel(std::string(commandName(command)) + (withUndo ? ", with undo snapshot" : ", branch work"));
    setPerTopic(state, count);
}

BENCHMARK(BM_ReferenceFullLayout)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BranchCommand)
    ->ArgsProduct({{ExpandAll, CollapseAll, Rotate, Flip}, {10000, 50000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
