// The editor window's work after every turn of input, beside the repaint such a
// turn brings (an arrow key moving the selection on the same map, as the canvas
// repaints where the selected look was and is), in the same run:
// - one update pass of the main window (toolbar and menus validated, the
//   read-only state, the focused element handed to the inspector) on maps of
//   1,000, 10,000 and 50,000 topics with 1,000 of them selected;
// - validating every item of the window once (the menu bar, the toolbar, and
//   the rule table behind them) on the 50,000-topic map;
// - 100 input events in one turn of the event loop, which give one pass.
// Read: pass ÷ repaint against 1 (and the 50k pass ÷ the 1k pass against
// 1.2), all items ÷ repaint against 1, "passes" against 1.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app_bench_main.h"
#include "app_bench_support.h"
#include "canvas_bench_support.h"
#include "core/initialize_core.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "ratio_report.h"
#include "store/mind_map_providers.h"
#include "styles/style_manager.h"
#include "window/shell/editor_window_controller.h"
#include "window/toolbar/qv_toolbar.h"
#include "window_bench_support.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

// The main window with 1,000 topics of the shown map selected.
struct Shell : WindowBenchShell {
    void show(int count) {
        if (open(count))
            select(1000);
    }
};

Shell &shell() {
    static Shell *instance = new Shell;
    return *instance;
}

void BM_SelectionRepaint(benchmark::State &state) {
    measureSelectionRepaint(state, shell());
}

void BM_UpdatePass(benchmark::State &state) {
    Shell &s = shell();
    s.show(int(state.range(0)));
    for (auto _ : state)
        s.window->windowDidUpdate();
    state.counters["selected"] = double(s.editor->mindMap()->selection().size());
    state.counters["canvas_focused"] = s.window->mindMapView()->hasFocus() ? 1 : 0;
}

// Every item of the window: each menu bar item and each toolbar segment asks the chain.
void BM_ValidateAllItems(benchmark::State &state) {
    Shell &s = shell();
    s.show(int(state.range(0)));
    for (auto _ : state) {
        s.window->router().validateAll();
        s.window->toolbar()->validateVisibleItems();
    }
    int enabled = 0;
    for (QAction *item : s.window->window()->findChildren<QAction *>())
        enabled += item->isEnabled() && !item->property("quorvixAction").toString().isEmpty();
    state.counters["enabled_items"] = enabled;
}

// 100 key events in one turn of the event loop, then the loop: one pass.
void BM_HundredEventsInOneTurn(benchmark::State &state) {
    Shell &s = shell();
    s.show(1000);
    int passes = 0;
    for (auto _ : state) {
        const int before = s.window->updatePassCount();
        for (int i = 0; i < 100; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(s.window->mindMapView(), &press);
        }
        QApplication::processEvents();
        passes = s.window->updatePassCount() - before;
    }
    state.counters["passes"] = passes;
}

} // namespace

BENCHMARK(BM_SelectionRepaint)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatePass)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateAllItems)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredEventsInOneTurn)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return runApplicationBenchmarks(
        argc, argv, [] {},
        [] {
            const char *Repaint1k = "BM_SelectionRepaint/1000/iterations:5/manual_time";
            const char *Repaint10k = "BM_SelectionRepaint/10000/iterations:5/manual_time";
            const char *Repaint50k = "BM_SelectionRepaint/50000/iterations:5/manual_time";
            RatioReporter reporter({
                {"update pass ÷ arrow-key repaint, 1,000 topics", "BM_UpdatePass/1000", Repaint1k, 1},
                {"update pass ÷ arrow-key repaint, 10,000 topics", "BM_UpdatePass/10000", Repaint10k, 1},
                {"update pass ÷ arrow-key repaint, 50,000 topics", "BM_UpdatePass/50000", Repaint50k, 1},
                {"update pass 50,000 ÷ 1,000 topics", "BM_UpdatePass/50000", "BM_UpdatePass/1000", 1.2},
                {"every window item ÷ arrow-key repaint, 50,000 topics", "BM_ValidateAllItems/50000",
                 Repaint50k, 1},
            });
            return quorvix::bench::runBenchmarks(reporter);
        },
        [] { delete &shell(); });
}
