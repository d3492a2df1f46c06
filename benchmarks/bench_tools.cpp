// The canvas's editing aids on large maps, each figure beside the 1920 x 1080
// repaint that follows it on the same map, measured in the same run (counter
// of_frame, the repaint in frame_ms):
// - one snap of a dragged topic with all six guide lines on 10,000 and 50,000
//   topics, beside the frame a drag step paints after the topic moved (goal: at
//   most 1/10 of it at 50,000, growing linearly);
// - one rearrange hit test of a topic dragged over a 10,000-topic strict layout,
//   beside the same drag-step frame (goal: at most 1/10 of it);
// - the auto-focus update before a paint of a 50,000-topic map, beside the
//   frame it is done for (auto focus repaints the whole view; goal: at most 1/4
//   of it): after the selection changed, and while nothing changed;
// - one rotate step of a 10,000-topic branch, beside one layout pass of the same
//   branch (counter of_layout).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "base/node_shapes.h"
#include "canvas/auto_focusser.h"
#include "canvas/mind_map_viewer.h"
#include "canvas/node_creator_tools.h"
#include "canvas/rearrange_marker_hit_tester.h"
#include "canvas/snap_engine.h"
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
    double frameSeconds = 0;     // a frame of the unchanged map
    double dragFrameSeconds = 0; // the frame a drag step paints after its topic moved
};

std::map<int, std::unique_ptr<Fixture>> &fixtures() {
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

// A strictly laid-out map on a 1920 x 1080 canvas, with the times of its frames at zoom 1.
Fixture &fixture(int count) {
    auto &slot = fixtures()[count];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        buildStrictCanvas(*slot, count);
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        frame(*slot->viewer, image); // the first frame prepares the read-only passes
        QElapsedTimer clock;
        clock.start();
        constexpr int frames = 10;
        for (int i = 0; i < frames; ++i)
            frame(*slot->viewer, image);
        slot->frameSeconds = double(clock.nsecsElapsed()) / 1e9 / frames;
        slot->dragFrameSeconds = dragRepaintMs(*slot) / 1e3;
    }
    return *slot;
}

MindMapNode *centreTopic(Fixture &f) {
    return topicNearViewCentre(f);
}

// Sets the counters that read each figure beside the repaint that follows it.
void report(benchmark::State &state, const Fixture &f, double seconds, double frameSeconds, double goal) {
    const double perIteration = seconds / double(state.iterations());
    state.counters["frame_ms"] = frameSeconds * 1000;
    state.counters["of_frame"] = perIteration / frameSeconds;
    state.counters["goal_of_frame"] = goal;
    expectTopics(state, f.map.get(), state.range(0));
}

} // namespace

static void BM_CanvasFrame(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        frame(*f.viewer, image);
    expectTopics(state, f.map.get(), state.range(0));
}

static void BM_SnapAllGuideLines(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    SnapEngineOptions options;
    options.setActiveGuideLines(GuideLinesAll);
    SnapEngine engine(&options);
    // A free topic dragged around the view's centre.
    MindMapNode *dragged = centreTopic(f);
    dragged->setLayout(LayoutFree, DirectionAuto, FlowDefault);
    const QPointF start = f.viewer->viewToMapSpace(f.viewer->getViewCenterPoint());
    int step = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        ++step;
        benchmark::DoNotOptimize(engine.snapNodeToGuideLines(f.map.get(), dragged,
                                                             start + QPointF(step % 40, step % 30)));
    }
    report(state, f, double(clock.nsecsElapsed()) / 1e9, f.dragFrameSeconds, 0.1);
}

static void BM_RearrangeHitTest(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    RearrangeMarkerHitTester::install();
    MindMapNode *dragged = centreTopic(f);
    f.map->setSelectedElement(dragged);
    const QList<MindMapNode *> roots{dragged};
    // A point in no band: every topic of the layout is tested.
    const QPointF point = f.map->getVisualArea(false).bottomRight() + QPointF(500, 500);
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        f.map->hitTestRearrangeMarker(dragged, roots, point);
    report(state, f, double(clock.nsecsElapsed()) / 1e9, f.dragFrameSeconds, 0.1);
    f.map->setSelectedElement(nullptr);
}

// The selection changes between the paints. Mode 3 switching between two main
// branches (a quarter of the map each) walks both; mode 2 with topics near the
// view's centre touches only what was and is focused.
static void BM_AutoFocusUpdate(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    AutoFocusser focusser;
    const bool branch = state.range(1) == AutoFocusBranch;
    MindMapNode *theme = f.map->centralThemes().first().get();
    MindMapNode *near = centreTopic(f);
    MindMapNode *choices[2] = {branch ? theme->childAtIndex(0) : near,
                               branch ? theme->childAtIndex(1) : (near->parent() ? near->parent() : near)};
    focusser.setAutoFocusMode(int(state.range(1)));
    int step = 0;
    qint64 nanoseconds = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        f.map->setSelectedElement(choices[++step % 2]);
        state.ResumeTiming();
        clock.start();
        focusser.updateMindMap(f.map.get());
        nanoseconds += clock.nsecsElapsed();
    }
    report(state, f, double(nanoseconds) / 1e9, f.frameSeconds, 0.25);
    state.counters["mode"] = double(state.range(1));
    f.map->setSelectedElement(nullptr);
}

// Paints of an unchanged map: the flags set before still hold.
static void BM_AutoFocusUnchanged(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    AutoFocusser focusser;
    f.map->setSelectedElement(f.map->centralThemes().first()->childAtIndex(0));
    focusser.setAutoFocusMode(AutoFocusBranch);
    focusser.updateMindMap(f.map.get());
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        focusser.updateMindMap(f.map.get());
    report(state, f, double(clock.nsecsElapsed()) / 1e9, f.frameSeconds, 0.25);
    f.map->setSelectedElement(nullptr);
}

static void BM_RotateStep(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    MindMapNode *theme = f.map->centralThemes().first().get();
    // One layout pass of the branch, the reference.
    QElapsedTimer layoutClock;
    layoutClock.start();
    constexpr int passes = 3;
    for (int i = 0; i < passes; ++i)
        f.map->performAutoLayoutForNode(theme);
    const double layoutSeconds = double(layoutClock.nsecsElapsed()) / 1e9 / passes;
    // The laid-out branch turned freely around its theme.
    theme->setLayout(LayoutFree, DirectionAuto, FlowDefault);
    f.map->setSelectedElement(theme);
    NodeCreatorTools *tools = f.viewer->tools();
    tools->attachToSelection();
    const QPointF c = theme->location();
    tools->startRotateBranch(theme);
    int step = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        ++step;
        const double a = (step % 90 + 1) * (M_PI / 48);
        tools->rotateBranch(c + 100 * QPointF(std::sin(a), std::cos(a)), theme);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    report(state, f, seconds, f.frameSeconds, 0);
    state.counters["layout_ms"] = layoutSeconds * 1000;
    state.counters["of_layout"] = seconds / double(state.iterations()) / layoutSeconds;
    f.map->clearDelayedUndoState();
    f.map->setSelectedElement(nullptr);
    // The fixture is laid out freely now: drop it.
    fixtures().erase(int(state.range(0)));
}

BENCHMARK(BM_CanvasFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SnapAllGuideLines)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_RearrangeHitTest)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_AutoFocusUpdate)
    ->Args({50000, AutoFocusBranch})
    ->Args({50000, AutoFocusChildren})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(BM_AutoFocusUnchanged)->Arg(50000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_RotateStep)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    fixtures().clear();
    return status;
}
