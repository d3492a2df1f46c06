// Select-all and deleting a whole central theme on maps of 1,000 to 50,000
// topics, each beside the cost of merely building the same map in the same run,
// so a figure reads as a ratio and a growth rate.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "core/initialize_core.h"
#include "model/cross_link.h"
#include "model/mind_map.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;

namespace {
// A theme with main branches of ten children each, every tenth topic cross-linked
// to a topic of another branch and every hundredth framed by a group border.
MindMapNode *buildTheme(MindMap &map, int topics) {
    MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
    QList<MindMapNode *> all{theme};
    all.reserve(topics);
    MindMapNode *branch = nullptr;
    for (int i = 1; i < topics; ++i) {
        // Every eleventh topic opens a main branch; the next ten are its children.
        MindMapNode *node = (i - 1) % 11 == 0 ? branch = map.addNode(theme, QPointF(200, i * 30.0))
                                              : map.addNode(branch, QPointF(400, i * 30.0));
        all.append(node);
    }
    for (qsizetype i = 10; i + 37 < all.size(); i += 10)
        map.internalAddCrossLinkFromSource(all.at(i), all.at(i + 37));
    for (qsizetype i = 100; i < all.size(); i += 100)
        map.createNodeGroupLoading({all.at(i), all.at(i - 1)});
    return theme;
}

void BM_BuildMapReference(benchmark::State &state) {
    for (auto _ : state) {
        MindMap map;
        map.newMindMap(QString(), false);
        benchmark::DoNotOptimize(buildTheme(map, int(state.range(0))));
    }
    state.SetComplexityN(state.range(0));
}

void BM_SelectAllTopics(benchmark::State &state) {
    MindMap map;
    map.newMindMap(QString(), false);
    buildTheme(map, int(state.range(0)));
    for (auto _ : state) {
        map.selectAll(ElementTypeNode);
        benchmark::DoNotOptimize(map.selection().size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_DeleteWholeTheme(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<MindMap>();
        map->newMindMap(QString(), false);
        MindMapNode *theme = buildTheme(*map, int(state.range(0)));
        map->addNode(nullptr, QPointF(0, -500)); // a second theme stays
        map->selectAll(ElementTypeNode);         // every topic selected, the theme focused
        state.ResumeTiming();
        map->removeMindMapNode(theme);
        benchmark::DoNotOptimize(map->nodes().size());
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_DeleteWholeThemeSelectedButNotFocused(benchmark::State &state) {
    // The hardest selection case: every topic selected, the focus elsewhere.
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<MindMap>();
        map->newMindMap(QString(), false);
        MindMapNode *theme = buildTheme(*map, int(state.range(0)));
        MindMapNode *other = map->addNode(nullptr, QPointF(0, -500));
        map->selectAll(ElementTypeNode);
        map->focusSelectedElement(other);
        state.ResumeTiming();
        map->removeMindMapNode(theme);
        benchmark::DoNotOptimize(map->selection().size());
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
} // namespace

BENCHMARK(BM_BuildMapReference)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_SelectAllTopics)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DeleteWholeTheme)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_DeleteWholeThemeSelectedButNotFocused)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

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
