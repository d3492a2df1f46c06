// Applying a style sheet to a large map and switching the dark option, each
// beside validating the same map without any sheet change (the reference).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"
#include "styles/style_sheet_options.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

// Times a sheet assignment together with the validation that follows it. Building the map and its
// first validation come before the loop, so neither is counted.
static void BM_ApplyStyleSheet(benchmark::State &state) {
    MindMap map;
    generateMap(map, MapShape::Balanced, int(state.range(0)));
    map.validateElementStates();
    StyleManager *manager = StyleManager::styleManager();
    const auto first = manager->styleSheets().at(0);
    // Index 5 needs at least six registered sheets.
    const auto second = manager->styleSheets().at(5);
    bool flip = false;
    for (auto _ : state) {
        // The first pass assigns `second`, the next `first`, and so on, so no iteration repeats
        // the sheet assigned by the one before.
        map.assignStyleSheet(flip ? first : second);
        map.validateElementStates();
        flip = !flip;
    }
    expectTopics(state, &map, state.range(0));
}

static void BM_SwitchDarkOption(benchmark::State &state) {
    MindMap map;
    generateMap(map, MapShape::Balanced, int(state.range(0)));
    map.validateElementStates();
    StyleSheetOptions *options = StyleManager::styleManager()->options();
    bool dark = false;
    for (auto _ : state) {
        // Flipped before use: the first iteration switches to dark, the second back to light, so
        // each one is a real change of mode.
        dark = !dark;
        options->setColorMode(dark ? StyleColorModeDark : StyleColorModeLight);
        map.validateElementStates();
    }
    // The options belong to the shared style manager, and an odd number of iterations ends in dark
    // mode, which later benchmarks would inherit.
    options->setColorMode(StyleColorModeLight);
    expectTopics(state, &map, state.range(0));
}

// The timed loop includes marking the topics as well as validating them.
static void BM_ReferenceValidateUnchanged(benchmark::State &state) {
    MindMap map;
    generateMap(map, MapShape::Balanced, int(state.range(0)));
    map.validateElementStates();
    for (auto _ : state) {
        // Every topic re-derives its state, without a sheet change.
        for (const MindMapNodePtr &node : map.nodes())
            node->includeNodeUpdateState(NodeUpdateFont | NodeUpdateDisplayText);
        map.validateElementStates();
    }
    expectTopics(state, &map, state.range(0));
}

// All three run at the same sizes, so each figure has a reference for its topic count.
BENCHMARK(BM_ApplyStyleSheet)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchDarkOption)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceValidateUnchanged)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    // Qt reads this when the application object is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
