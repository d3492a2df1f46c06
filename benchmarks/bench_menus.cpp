// Validating the whole menu bar of an editor window on a 50,000-topic map with
// every topic selected, beside the repaint that a turn of input brings on a map
// of that size (an arrow key: the canvas repaints where the selected look was
// and is). Menus are validated on every window update and before each menu
// opens, so validation must stay below that repaint.
// Read: validate ÷ repaint against 1 (the "ratio" counter of BM_MenuBarAgainstRepaint).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app_bench_main.h"
#include "app_bench_support.h"
#include "canvas/mind_map_viewer.h"
#include "canvas_bench_support.h"
#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "ratio_report.h"
#include "store/mind_map_providers.h"
#include "styles/style_manager.h"
#include "window/shell/editor_window_controller.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

struct Shell : EditorWindowShell {
    explicit Shell(int count) {
        addStrictMap(*provider, QStringLiteral("big"), count);
        editor->openStorage(provider.get(), QStringLiteral("big"), QVariant());
        if (editor->mindMap()->nodes().size() != count)
            qFatal("the map of %d topics opened with %d", count, int(editor->mindMap()->nodes().size()));
        window->showWindow();
        QApplication::setActiveWindow(window->window());
        window->mindMapView()->setFocus();
        QApplication::processEvents();
        editor->mindMap()->selectAll(ElementTypeNode);
    }
};

Shell &shell() {
    static Shell *instance = new Shell(50000);
    return *instance;
}

void BM_ValidateMenuBar(benchmark::State &state) {
    Shell &s = shell();
    for (auto _ : state)
        s.window->router().validateAll();
    state.counters["selected"] = double(s.editor->mindMap()->selection().size());
    // The map answers as for a focused canvas: the editing commands are validated in full.
    state.counters["canvas_focused"] = s.window->mindMapView()->hasFocus() ? 1 : 0;
    int enabled = 0;
    for (QAction *item : s.window->window()->findChildren<QAction *>())
        enabled += item->isEnabled() && !item->property("quorvixAction").toString().isEmpty();
    state.counters["enabled_items"] = enabled;
}

// The reference canvas of a map of the same size, laid out as the shell's.
// Made on first use; released before the application object goes away.
std::unique_ptr<StrictCanvas> &referenceCanvasSlot() {
    static std::unique_ptr<StrictCanvas> canvas;
    return canvas;
}

StrictCanvas &referenceCanvas() {
    std::unique_ptr<StrictCanvas> &slot = referenceCanvasSlot();
    if (!slot) {
        slot = std::make_unique<StrictCanvas>();
        buildStrictCanvas(*slot, 50000);
    }
    return *slot;
}

// Both in one run, alternating, so that the ratio does not depend on the load of the machine.
void BM_MenuBarAgainstRepaint(benchmark::State &state) {
    Shell &s = shell();
    StrictCanvas &canvas = referenceCanvas();
    double validate = 0, repaint = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        s.window->router().validateAll();
        validate += clock.nsecsElapsed();
        repaint += selectionRepaintMs(canvas, 5) * 1e6;
    }
    const double n = double(state.iterations());
    state.counters["validate_ms"] = validate / n / 1e6;
    state.counters["repaint_ms"] = repaint / n / 1e6;
    state.counters["ratio"] = validate / repaint;
    state.counters["goal"] = 1;
}

} // namespace

BENCHMARK(BM_ValidateMenuBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuBarAgainstRepaint)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv) {
    return runApplicationBenchmarks(
        argc, argv, [] {}, [] { return quorvix::bench::runBenchmarks(); },
        [] {
            delete &shell();
            referenceCanvasSlot().reset();
        });
}
