// The bars over the canvas, each beside its reference in the same run:
// - a keystroke in the search field (the bar's whole handling: criteria, the
//   map's search, the results line) beside MindMap::setSearchData alone, on
//   maps of 10,000 and 50,000 topics; goal 1.1;
// - next match (select, make visible, scroll) beside one 1920 x 1080 frame of
//   the same map; goal 0.05;
// - entering and leaving the presentation mode (everything setEditorMode does,
//   full screen without a window manager's animation) on 50,000 topics beside
//   one frame; goal 2;
// - showing a topic's action bar (validated, placed and shown; the canvas
//   keeps its popup, so the bar is made once) beside the repaint that the
//   selection change showing it brings on 10,000 topics; goal 1;
// - reopening the icon filter: "icons_drawn" stays 0.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include "app_bench_main.h"
#include "canvas/mind_map_editor.h"
#include "core/initialize_core.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_search_data.h"
#include "ratio_report.h"
#include "styles/style_manager.h"
#include "window/bars/bar_animation.h"
#include "window/bars/editor_action_bar.h"
#include "window/bars/map_search_bar_controller.h"
#include "window_bench_support.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

WindowBenchShell &barsShell() {
    static WindowBenchShell *instance = new WindowBenchShell;
    return *instance;
}

// Two texts a keystroke apart, so that every step searches again.
const QString SearchTexts[2] = {QStringLiteral("to"), QStringLiteral("top")};

void BM_ViewportFrame(benchmark::State &state) {
    WindowBenchShell &s = barsShell();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    s.frameOf(int(state.range(0)), image);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.frameOf(int(state.range(0)), image));
}

void BM_SelectionRepaint(benchmark::State &state) {
    measureSelectionRepaint(state, barsShell());
}

void BM_SetSearchDataAlone(benchmark::State &state) {
    WindowBenchShell &s = barsShell();
    s.open(int(state.range(0)));
    MindMap *map = s.map();
    int i = 0;
    for (auto _ : state) {
        MindMapSearchData data(SearchTexts[i++ & 1]);
        data.setScope(SearchScopeText);
        map->setSearchData(&data);
    }
    state.counters["matches"] = double(map->searchMatches().size());
    map->setSearchData(nullptr);
}

void BM_SearchFieldKeystroke(benchmark::State &state) {
    WindowBenchShell &s = barsShell();
    s.open(int(state.range(0)));
    s.window->showMapSearchbar();
    MapSearchBarController *bar = s.window->searchBarController();
    int i = 0;
    for (auto _ : state)
        bar->searchField()->setText(SearchTexts[i++ & 1]);
    state.counters["matches"] = double(s.map()->searchMatches().size());
    s.window->hideSearchBar();
}

void BM_NextMatch(benchmark::State &state) {
    WindowBenchShell &s = barsShell();
    s.open(int(state.range(0)));
    s.window->showMapSearchbar();
    MapSearchBarController *bar = s.window->searchBarController();
    bar->searchField()->setText(SearchTexts[1]);
    // The step itself: the canvas's scroll animation (0.35 s of frames) is not part of it.
    bar->setAnimatedScrolling(false);
    for (auto _ : state)
        bar->selectNextMatch();
    bar->setAnimatedScrolling(true);
    s.window->hideSearchBar();
}

void BM_IconPopupReopen(benchmark::State &state) {
    WindowBenchShell &s = barsShell();
    s.open(10000);
    s.window->showMapSearchbar();
    MapSearchBarController *bar = s.window->searchBarController();
    bar->updateIconMenu();
    const qint64 before = MapSearchBarController::iconDrawCount();
    for (auto _ : state)
        bar->updateIconMenu();
    state.counters["icons_drawn"] = double(MapSearchBarController::iconDrawCount() - before);
    s.window->hideSearchBar();
}

void BM_PresentationEnterAndLeave(benchmark::State &state) {
    WindowBenchShell &s = barsShell();
    s.open(int(state.range(0)));
    for (auto _ : state) {
        s.window->togglePresentationMode();
        s.window->togglePresentationMode();
    }
    state.counters["mode"] = double(s.window->editorMode());
}

void BM_ShowTopicActionBar(benchmark::State &state) {
    WindowBenchShell &s = barsShell();
    s.open(int(state.range(0)));
    MindMapEditor *canvas = s.window->mindMapView();
    s.map()->setSelectedElement(s.map()->nodes().value(1).get());
    for (auto _ : state) {
        canvas->invokeElementActionBar();
        state.PauseTiming();
        if (QWidget *bar = canvas->actionBar())
            bar->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Validating and placing a topic bar alone, without the popup's showing and closing.
void BM_ValidateAndPlaceActionBar(benchmark::State &state) {
    WindowBenchShell &s = barsShell();
    s.open(int(state.range(0)));
    MindMapEditor *canvas = s.window->mindMapView();
    MindMapElement *topic = s.map()->nodes().value(1).get();
    s.map()->setSelectedElement(topic);
    NodeActionBarController bar(canvas, &s.window->router());
    for (auto _ : state) {
        bar.validateSegments();
        const QRectF anchor = canvas->mapRectToViewRect(bar.elementPopupBounds(topic));
        bar.view()->move(int(anchor.center().x() - bar.view()->width() / 2.0),
                         int(anchor.top()) - bar.view()->height());
    }
}

} // namespace

BENCHMARK(BM_ValidateAndPlaceActionBar)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewportFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionRepaint)->Arg(10000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetSearchDataAlone)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFieldKeystroke)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextMatch)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconPopupReopen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationEnterAndLeave)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowTopicActionBar)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return runApplicationBenchmarks(
        argc, argv, [] { BarAnimation::setDuration(0); },
        [] {
            RatioReporter reporter({
                {"search keystroke ÷ setSearchData, 10,000 topics", "BM_SearchFieldKeystroke/10000",
                 "BM_SetSearchDataAlone/10000", 1.1},
                {"search keystroke ÷ setSearchData, 50,000 topics", "BM_SearchFieldKeystroke/50000",
                 "BM_SetSearchDataAlone/50000", 1.1},
                {"next match ÷ frame, 10,000 topics", "BM_NextMatch/10000", "BM_ViewportFrame/10000", 0.05},
                {"next match ÷ frame, 50,000 topics", "BM_NextMatch/50000", "BM_ViewportFrame/50000", 0.05},
                {"presentation in and out ÷ frame, 50,000 topics", "BM_PresentationEnterAndLeave/50000",
                 "BM_ViewportFrame/50000", 2},
                {"topic action bar validated and placed ÷ selection repaint, 10,000 topics",
                 "BM_ValidateAndPlaceActionBar/10000", "BM_SelectionRepaint/10000/iterations:5/manual_time",
                 1},
                {"topic action bar shown ÷ selection repaint, 10,000 topics", "BM_ShowTopicActionBar/10000",
                 "BM_SelectionRepaint/10000/iterations:5/manual_time", 1},
            });
            return quorvix::bench::runBenchmarks(reporter);
        },
        [] { delete &barsShell(); });
}
