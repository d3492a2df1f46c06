// The Style tab's work beside the repaint that an arrow key brings on the same
// map (the canvas repainting where the selected look was and is), in the same run:
// - the refresh after a selection change with every topic of a 1,000- and a
//   50,000-topic map selected (the focused topic alternates, the sections stay);
// - the same with a change of kind (topic and parent relation alternate, the
//   stack is rebuilt each time);
// - a font change from the font section's bold segment with 1,000 topics
//   selected, beside the map's command alone.
// Read: refresh ÷ repaint against 1, rebuild ÷ repaint against 2, the 50k
// refresh ÷ the 1k refresh against 1.2, control ÷ command against 1.05.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "app/qvr_document_controller.h"
#include "app_bench_main.h"
#include "core/initialize_core.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "panels/style/style_inspector.h"
#include "panels/style/style_sections.h"
#include "ratio_report.h"
#include "styles/style_manager.h"
#include "window/kit/segmented_control.h"
#include "window/shell/editor_window_controller.h"
#include "window_bench_support.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

// The main window with its Style tab showing.
struct StyleShell : WindowBenchShell {
    StyleInspectorViewController *inspector = nullptr;

    StyleShell() {
        window->showStyleInspectorPanel();
        inspector = dynamic_cast<StyleInspectorViewController *>(
            window->inspectorPanel(InspectorTabIdentifier::Style));
    }
    // The map of `count` topics with `selected` of them selected.
    void show(int count, int selected) {
        open(count);
        select(selected);
        window->windowDidUpdate();
    }
};

StyleShell &styleShell() {
    static StyleShell *instance = new StyleShell;
    return *instance;
}

void BM_SelectionRepaint(benchmark::State &state) {
    measureSelectionRepaint(state, styleShell());
}

// Two topics of different levels (different fonts and shapes) focused in turn.
void BM_StyleRefresh(benchmark::State &state) {
    StyleShell &s = styleShell();
    const int count = int(state.range(0));
    s.show(count, count);
    MindMapElement *first = s.map()->nodes().value(0).get();
    MindMapElement *second = s.map()->nodes().value(1).get();
    const int rebuilds = s.inspector->rebuildCount();
    bool flip = false;
    for (auto _ : state) {
        s.inspector->selectionChanged((flip = !flip) ? first : second);
    }
    state.counters["selected"] = double(s.map()->selection().size());
    state.counters["rebuilds"] = s.inspector->rebuildCount() - rebuilds;
}

// A topic and a parent relation in turn: every refresh rebuilds the stack.
void BM_StyleRefreshKindChange(benchmark::State &state) {
    StyleShell &s = styleShell();
    const int count = int(state.range(0));
    s.show(count, count);
    auto *topic = s.map()->nodes().value(1).get();
    MindMapElement *line = topic->parentRelation();
    bool flip = false;
    for (auto _ : state)
        s.inspector->selectionChanged((flip = !flip) ? static_cast<MindMapElement *>(topic) : line);
}

// Bold on and off for 1,000 selected topics: through the section's segment, or the map's command.
void BM_BoldFromTheSection(benchmark::State &state) {
    StyleShell &s = styleShell();
    s.show(10000, 1000);
    SegmentedControl *traits = s.inspector->fontSection()->fontStyleSegments();
    // Warmed up alike: the map's first changes after opening lay it out, and the undo stack
    // reaches its limit (30 steps), after which every change also drops the oldest step.
    for (int i = 0; i < 32; ++i) {
        traits->performClick(0);
        s.window->windowDidUpdate();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        traits->performClick(0);
        state.PauseTiming();
        s.window->windowDidUpdate();
        state.ResumeTiming();
    }
}

void BM_BoldByTheMapCommand(benchmark::State &state) {
    StyleShell &s = styleShell();
    s.show(10000, 1000);
    auto *node = static_cast<MindMapNode *>(s.map()->focusedElement());
    for (int i = 0; i < 32; ++i) {
        s.map()->changeFontStyle(node->getFontStyle() ^ FontStyleBold);
        s.window->windowDidUpdate();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        s.map()->changeFontStyle(node->getFontStyle() ^ FontStyleBold);
        state.PauseTiming();
        s.window->windowDidUpdate();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_SelectionRepaint)
    ->Arg(1000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleRefresh)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleRefreshKindChange)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoldByTheMapCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoldFromTheSection)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return runApplicationBenchmarks(
        argc, argv, [] {},
        [] {
            RatioReporter reporter({
                {"style refresh ÷ arrow-key repaint, 50,000 selected", "BM_StyleRefresh/50000",
                 "BM_SelectionRepaint/50000/iterations:5/manual_time", 1},
                {"style rebuild ÷ arrow-key repaint, 50,000 selected", "BM_StyleRefreshKindChange/50000",
                 "BM_SelectionRepaint/50000/iterations:5/manual_time", 2},
                {"style refresh 50,000 ÷ 1,000 selected", "BM_StyleRefresh/50000", "BM_StyleRefresh/1000",
                 1.2},
                {"bold from the section ÷ the map command, 1,000 selected", "BM_BoldFromTheSection",
                 "BM_BoldByTheMapCommand", 1.05},
            });
            return quorvix::bench::runBenchmarks(reporter);
        },
        [] { delete &styleShell(); });
}
